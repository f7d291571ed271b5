/*
 * Puts recording wrappers in front of four front-end calls, by the linker's __wrap_ and __real_
 * naming; page requests go on to the real function only while the flag is set.
 */
#include "tests/game/frontend/page_watch.h"

#include "game/core/core.h"
#include "tests/support/call_watch.h"

namespace fetest {
bool gPassPageRequests = false;
}  // namespace fetest

extern "C" {
void __real_func_800C9138(u32 page, s32 back);
void __wrap_func_800C9138(u32 page, s32 back) {
    zp2test::RecordCall("func_800C9138", zp2test::CallArgs(page, back));
    if (fetest::gPassPageRequests) __real_func_800C9138(page, back);
}
// This call and the next end at the record.
void __wrap_func_800C92DC(s32 text) { zp2test::RecordCall("func_800C92DC", zp2test::CallArgs(text)); }
void __wrap_func_800C9388(f32 scale) { zp2test::RecordCall("func_800C9388", zp2test::CallArgs(scale)); }
void __real_func_800C5860(f32 strength);
// Recorded and then carried out, whatever the flag says.
void __wrap_func_800C5860(f32 strength) {
    zp2test::RecordCall("func_800C5860", zp2test::CallArgs(strength));
    __real_func_800C5860(strength);
}
}
