// The pak thread's world for a test: the test's game thread (priority 1,
// below the pak thread's 5, so every wake it sends runs the pak thread until
// that waits again) plays the transition thread, one front-end frame at a
// time, and the scheduler (pad-read words, wakes); a home screen holds the
// focus before each post; the completion callback is recorded.
#pragma once

#include <functional>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/pak/pak.h"
#include "tests/support/child_process.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/pak_pages.h"
#include "zp2_data.h"

namespace pakfix {

struct Done {
    u32 inputs;
    s32 outcome;
    bool operator==(const Done&) const = default;
};
inline std::vector<Done> sDone;
inline void Callback(u32 inputs, s32 outcome) { sDone.push_back({inputs, outcome}); }
inline u32 CallbackWord() { return GameWord(reinterpret_cast<const void*>(&Callback)); }

inline u32 RelayQueue() { return zp2test::TestWord(0x40); }
inline u32 RelayMessages() { return zp2test::TestWord(0x60); }
inline u32 Home() { return zp2test::TestWord(0x100); }
inline u32 PakScreen() { return GameWord(&D_80093EE4); }
inline u32 Inputs() { return GameWord(D_801820D8); }

inline void Quiet(u32) {}
inline void QuietFocused(u32, s32) {}

// Empty screen list with the home screen focused, the pages installed, menu
// input count at steps (the thread serves from 9), the pak thread started.
inline void Start(s32 steps = 9) {
    D_80092CB8 = 0;
    D_80092CBC = -5;
    D_80092CC0 = -5;
    for (OSContPad& pad : D_8017CA08) pad = {0, 0, 0, 8, 0};
    ScreenRecord& home = *GamePtr<ScreenRecord>(Home());
    home.open = home.close = GameWord(reinterpret_cast<const void*>(&Quiet));
    home.update = home.draw = GameWord(reinterpret_cast<const void*>(&QuietFocused));
    home.period = 1;
    pakpages::Install();
    sDone.clear();
    func_80061FB4(Home(), -1, kScreenFocused);
    func_800625C0();
    D_80092CD4 = steps;
    func_8007BCD8(RelayQueue(), RelayMessages(), 8);
    func_80070B24(RelayQueue());
}

// One update of the screen list and its closing countdown, as the transition
// thread runs it.
inline void Frame() {
    func_800625C0();
    func_80062A6C();
}
inline void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
}
inline bool InList(u32 screen) { return func_8006216C(screen) != 0; }

// The scheduler's wake of a pak thread that waits for a pad read to end.
inline void SchedulerWake() {
    if (D_80093EDC == 0 && D_80093EE0 != 0) func_8007CE48(GameWord(&D_801887B8), GameWord(&D_8017C948), 0);
}

// Runs body on a game thread below the pak thread, in a child process.
inline zp2test::ChildResult Run(const std::function<int()>& body) {
    return zp2test::RunInChild([&] { return zp2test::CallOnGameThread(body, 1); });
}

}  // namespace pakfix
