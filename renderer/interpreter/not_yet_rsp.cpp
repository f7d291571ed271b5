// Stand-in until the frame run is written. It is weak, so the real one
// replaces it as soon as its code is linked in.
#include <map>
#include <string>

#include "port/romdata/romdata.h"
#include "renderer/interpreter/interpreter.h"

extern "C" __attribute__((weak)) void zp2_audit_note(uint32_t use, const void* address, uint32_t, const char* text) {
    static std::map<uint64_t, std::string> notes;
    const uint32_t n64 = zp2_pc_to_n64(address);
    const uint64_t at = n64 ? n64 : uint32_t(reinterpret_cast<uintptr_t>(address));
    notes.emplace(uint64_t(use) | at << 8, text);  // the first note wins
}

