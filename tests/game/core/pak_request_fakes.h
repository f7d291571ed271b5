// The controller-pak requests the boot screen posts (presence check, note
// state, note read), as recording fakes for one test binary to include: each
// completes inside its post, calling back with 0, while gCompleteAtOnce is set.
#pragma once

#include <cstdint>

#include "game/core/types.h"
#include "tests/support/call_watch.h"

namespace paktest {

inline bool gCompleteAtOnce = false;

inline void Complete(u32 context, u32 callback) {
    if (gCompleteAtOnce) reinterpret_cast<void (*)(u32, s32)>(uintptr_t(callback))(context, 0);
}

}  // namespace paktest

extern "C" {
void func_80070C3C(u32 context, u32 callback) {
    zp2test::RecordCall("func_80070C3C", zp2test::CallArgs(context, callback));
    paktest::Complete(context, callback);
}
void func_80070CD4(u32 context, u32 callback, s32 port, s32 size) {
    zp2test::RecordCall("func_80070CD4", zp2test::CallArgs(context, callback, port, size));
    paktest::Complete(context, callback);
}
void func_80070D50(u32 context, u32 callback, s32 port, u32 reader) {
    zp2test::RecordCall("func_80070D50", zp2test::CallArgs(context, callback, port, reader));
    paktest::Complete(context, callback);
}
}
