#include "renderer/interpreter/interpreter.h"

namespace Fast {

namespace {
Interpreter* sCurrent = nullptr;
}

Interpreter::Interpreter() {
    sCurrent = this;
    ucode_handler_index = ucode_f3dex2;
}

Interpreter::~Interpreter() {
    if (sCurrent == this) sCurrent = nullptr;
}

Interpreter* Interpreter::Current() { return sCurrent; }

}  // namespace Fast
