// Test screens for the screen list: records in test memory whose callbacks
// note each call (frame, focused, the running index) and can act (open, close,
// focus) while they run, and a front-end frame as the transition thread runs
// it: update, then draw and the closing countdown.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "tests/support/child_process.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

namespace screens {

enum Kind { kOpen, kClose, kUpdate, kDraw };
constexpr int kScreens = 10;
constexpr u32 kNotCalled = 0xFFFFFFFF;

struct Call {
    int screen;
    Kind kind;
    int frame;
    s32 focused;  // -1 for open and close
    s32 selected;  // D_80092CBC during the call
    u32 context;
    bool operator==(const Call&) const = default;
};

inline std::vector<Call> sCalls;
inline int sFrame = 0;
// What a screen does inside its callbacks, after the call is noted.
inline std::function<void(int screen, Kind kind)> sAction;
// Draw callbacks append one marker command each: 0xC0DE0000 | screen.
inline u32 sList[4096];

// Where each test screen's record lies: test memory, unless a test puts it
// on one of the game's own records (Use).
inline u32 sRecords[kScreens];
inline u32 Record(int n) { return sRecords[n]; }
inline int Index(u32 screen) {
    for (int n = 0; n < kScreens; ++n)
        if (Record(n) == screen) return n;
    return -1;
}

template <int N>
void Note(Kind kind, u32 context, s32 focused) {
    sCalls.push_back({N, kind, sFrame, focused, D_80092CBC, context});
    if (kind == kDraw) {
        u32* cmd = GamePtr<u32>(D_80173CC0);
        cmd[0] = 0xC0DE0000 | N;
        cmd[1] = 0;
        D_80173CC0 += 8;
    }
    if (sAction) sAction(N, kind);
}
template <int N>
void Open(u32 context) { Note<N>(kOpen, context, -1); }
template <int N>
void Close(u32 context) { Note<N>(kClose, context, -1); }
template <int N>
void Update(u32 context, s32 focused) { Note<N>(kUpdate, context, focused); }
template <int N>
void Draw(u32 context, s32 focused) { Note<N>(kDraw, context, focused); }

template <int N>
void Make(u8 period, u32 record = zp2test::TestWord(0x100 + 32 * u32(N))) {
    sRecords[N] = record;
    ScreenRecord& r = *GamePtr<ScreenRecord>(record);
    r.open = GameWord(reinterpret_cast<const void*>(&Open<N>));
    r.close = GameWord(reinterpret_cast<const void*>(&Close<N>));
    r.update = GameWord(reinterpret_cast<const void*>(&Update<N>));
    r.draw = GameWord(reinterpret_cast<const void*>(&Draw<N>));
    r.period = period;
}
// Test screen N on one of the game's screen records.
template <int N>
void Use(ScreenRecord& record) {
    Make<N>(1, GameWord(&record));
}

template <int... N>
void MakeAll(u8 period, std::integer_sequence<int, N...>) {
    (Make<N>(period), ...);
}

// An empty list, every test screen of period 1 (Make<N> changes one), the
// fade screen's own callbacks in its record, the screen size 320 x 240.
inline void Reset() {
    MakeAll(1, std::make_integer_sequence<int, kScreens>{});
    D_80092CE0.open = GameWord(reinterpret_cast<const void*>(&func_80062ACC));
    D_80092CE0.close = GameWord(reinterpret_cast<const void*>(&func_80062B04));
    D_80092CE0.update = GameWord(reinterpret_cast<const void*>(&func_80062B0C));
    D_80092CE0.draw = GameWord(reinterpret_cast<const void*>(&func_80062CE8));
    D_80092CE0.period = 1;
    D_80092CB8 = 0;
    D_80092CBC = -5;
    D_80092CC0 = -5;
    D_80092CDC = 1.0f;
    D_80092CC4 = -1;
    D_8017CA44 = 320;
    D_80173C18 = 240;
    for (OSContPad& pad : D_8017CA08) pad = {0, 0, 0, 8, 0};
    D_80173CC0 = GameWord(sList);
    sCalls.clear();
    sFrame = 0;
    sAction = nullptr;
}

inline void OpenScreen(int n, s32 position, u32 flags = 0) { func_80061FB4(Record(n), position, flags); }

// One front-end frame; the display list starts again at sList.
inline void Frame() {
    ++sFrame;
    func_800625C0();
    D_80173CC0 = GameWord(sList);
    func_80062878(0);
    func_80062A6C();
}

// The list's screens in order, as test screen numbers (the fade screen -2,
// others -1).
inline std::vector<int> Order() {
    std::vector<int> out;
    for (s32 i = 0; i < func_800621B0(); ++i) {
        const u32 s = func_800621C0(i, 0);
        out.push_back(s == GameWord(&D_80092CE0) ? -2 : Index(s));
    }
    return out;
}

inline std::vector<Call> CallsOf(int screen, Kind kind) {
    std::vector<Call> out;
    for (const Call& c : sCalls)
        if (c.screen == screen && c.kind == kind) out.push_back(c);
    return out;
}
inline std::vector<int> FramesOf(int screen, Kind kind) {
    std::vector<int> out;
    for (const Call& c : CallsOf(screen, kind)) out.push_back(c.frame);
    return out;
}

inline std::string Str(const std::vector<int>& v) {
    std::string s;
    for (int x : v) s += (s.empty() ? "" : " ") + std::to_string(x);
    return s;
}

// A check of two sequences inside a child, saying both when they differ.
inline bool Same(zp2test::ChildChecks& check, const std::vector<int>& got, const std::vector<int>& want,
                 const char* what, int line) {
    const std::string text = std::string(what) + ": got [" + Str(got) + "], expected [" + Str(want) + "]";
    return check.True(got == want, text.c_str(), line);
}
#define SAME(check, got, ...) ::screens::Same(check, got, std::vector<int>{__VA_ARGS__}, #got, __LINE__)

}  // namespace screens
