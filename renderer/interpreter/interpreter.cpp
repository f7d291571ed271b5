/*
 * Sets up and tears down an interpreter, the newest built being current.
 */
#include "renderer/interpreter/interpreter.h"

#include <sys/mman.h>

namespace Fast {

namespace {
Interpreter* sCurrent = nullptr;
}

Interpreter::Interpreter() {
    sCurrent = this;
    ucode_handler_index = ucode_f3dex2;
    mTextureCache.map.reserve(kTextureCacheSize);
}

Interpreter::~Interpreter() {
    // Destroying an older interpreter must leave a newer one current.
    if (sCurrent == this) sCurrent = nullptr;
    if (mTexUploadBuffer) munmap(mTexUploadBuffer, size_t(mTexUploadSide) * mTexUploadSide * 4);
}

Interpreter* Interpreter::Current() { return sCurrent; }

}  // namespace Fast
