// The front-end screen: every page is shown on it. Its update owns time and
// input (transitions, fades, idle, cursors); the page's handler is asked the
// rest through its messages.
#include <algorithm>
#include <cmath>

#include "game/draw/draw.h"
#include "game/frontend/framework.h"
#include "game/sound/sound.h"

namespace {

using frontend::Menu;
using frontend::Page;

// Answers differ in sense: non-zero to kIgnorePlayer, kUnavailable or kNoInput holds something
// back, while 0 to kRingMotion or kMoved asks for the default motion or sound.
enum Message : s32 {
    kUpdate = 2,
    kIgnorePlayer = 12,
    kSelect = 13,
    kBack = 14,
    kRingMotion = 16,
    kBackdrop = 18,
    kAttract = 20,
    kPerPlayer = 22,
    kUnavailable = 24,
    kNoInput = 25,
    kMoved = 29,
};

constexpr u32 kNext = 0x50500, kPrevious = 0xA0A00, kChoose = 0x9000, kGoBack = 0x6000;
constexpr s32 kMoveSound = 16;
constexpr s32 kIdleAttract = 3600, kIdleSecondAttract = 5401;
constexpr f32 kStep = 0.025f;
// Forty steps of 0.025 add up short of 1 in floats; the ends allow for it.
constexpr f32 kEndSlack = 1e-5f;
constexpr s32 kBackdropEntry = 120, kSceneEntry = 4;
constexpr s32 kDemo = 14;
constexpr s32 kCaptions = 8;

u32 Screen() { return GameWord(&D_800E1F30); }
u32 Current() { return Menu().currentPage; }
// The current page is read at each call, so once func_800C5AA0 has switched pages, the rest of the
// update's messages go to the new one.
s32 Ask(s32 message, s32 x, s32 index) { return PageMessage(Current(), message, x, index); }

// The owner of the attract help text.
s32 Owner() { return s32(GameWord(reinterpret_cast<const void*>(&func_800C5C9C))); }

// Frees nothing: handles still held must be released first, as func_800C5320 does.
void ClearCaptions() {
    for (CaptionCacheEntry& c : D_800E49E8) c = {-1, 0, {}, 0};
}

// A cursor move of one item forward or back, past unavailable items; a page
// of no items has nowhere to go.
void Move(s32 player, s32 direction) {
    FrontEndPage& p = Page(Current());
    const s32 n = p.count;
    if (n <= 0) return;
    // Limits how far a move may skip: 10 items give 5 tries, 12 give 8, and a single item gives 0,
    // so its cursor stays put.
    const s32 tries = n < 11 ? n / 2 : 2 * n / 3;
    const s32 from = p.cursor[player];
    for (s32 t = 1; t <= tries; ++t) {
        // The second remainder brings a negative one back into range: from 0 back one of 5 is -1,
        // then 4.
        const s32 c = ((from + direction * t) % n + n) % n;
        if (Ask(kUnavailable, c, player) != 0) continue;
        p.cursor[player] = c;
        if (Ask(kMoved, 0, player) == 0) func_8005CCE0(kMoveSound, 0x10000, 64, 0, 1.0f);
        D_800E4AB0[player] = direction;
        frontend::MoveTarget(player, c, n, direction);
        return;
    }
}

// Shared by all the Steps of one update; first lets the common transition advance once, however
// many players are stepped.
struct Update {
    bool input;
    bool first = true;
};

// The buttons come from the pad D_80092CC8 selects, not from player, so the caller sets it
// beforehand.
void Step(Update& u, s32 player) {
    const MenuInput& r = D_801820D8[D_80092CC8];
    const bool first = u.first;
    u.first = false;
    s32 state = D_800E4A9C;
    if (state == frontend::kComingIn && first) {
        D_800E1F78 += kStep;
        if (D_800E1F78 >= 1.0f - kEndSlack) {
            D_800E1F78 = 1.0f;
            D_800E4A9C = state = frontend::kIdle;
            D_800E4990 = 0;
        }
    }
    // Cursors already move while a page comes in, but select, back and attract wait for idle. One
    // action is taken per player, next winning over previous.
    if (state == frontend::kIdle || state == frontend::kComingIn) {
        if (u.input && Ask(kIgnorePlayer, 0, player) == 0) {
            if (r.repeat & kNext) {
                Move(player, 1);
            } else if (r.repeat & kPrevious) {
                Move(player, -1);
            } else if ((r.pressed & kChoose) && state == frontend::kIdle) {
                Ask(kSelect, 0, player);
            } else if ((r.pressed & kGoBack) && state == frontend::kIdle) {
                Ask(kBack, 0, player);
            } else if (D_800E4988 > kIdleAttract && state == frontend::kIdle) {
                const s32 a = Ask(kAttract, 0, player);
                if (a >= 0 && a <= 2) {
                    func_800D8100(D_800E3684, Owner());
                    D_800E4A9C = a == 0 ? 3 : a == 1 ? 5 : 6;
                }
            }
            // The action may have queued a page or opened another screen; input then stays off for
            // the players still to be stepped in this update.
            u.input = Menu().pendingPage == 0 && func_80062278() == Screen() && Menu().queuedPage == 0;
        }
        if (Ask(kRingMotion, s32(GameWord(&frontend::Ring(player))), player) == 0) frontend::DefaultMotion(player);
    } else if (state == frontend::kGoingOut) {
        if (first) {
            D_800E1F78 -= kStep;
            if (D_800E1F78 <= kEndSlack) func_800C5AA0();
        }
        frontend::GoingOutMotion(player);
    } else if (state >= frontend::kAttractFirst && state <= frontend::kAttractLast) {
        frontend::AttractMotion(player, state);
        // The press that ends the attract is used up here and does not also select. The text is
        // removed with the same owner it was pushed with.
        if (r.pressed != 0) {
            D_800E4988 = 0;
            D_800E4A9C = frontend::kIdle;
            func_800D835C(D_800E3684, Owner(), 0);
        } else if (state == 3 && D_800E4988 >= kIdleSecondAttract) {
            D_800E4A9C = 4;
        }
    }
    if (r.held != 0) D_800E4988 = 0;
    frontend::NormaliseTarget(player);
}

void Fade() {
    MenuScreenRecord& m = Menu();
    f32& level = D_800E1F7C;
    if (m.pendingPage == 0) {
        level -= std::min(level, 0.05f * level + 0.1f);
        if (level == 0.0f) D_80092B64 = 0;
        return;
    }
    // The rise slows from 9 a step at level 0 to about 1 near 255; measuring from 288 keeps it
    // from stalling short of full. The demo's flat 2.5 takes 102 updates.
    const f32 rise = D_80092B60 != 0 && D_80182EA8.setup.mode == kDemo ? 2.5f : (288.0f - level) / 32.0f;
    level += std::min(255.0f - level, rise);
    D_80092B64 = 0;
    // The pending page is acted on only at full level; clearing it afterwards lets the next update
    // start the fall.
    if (level < 255.0f) return;
    if (D_80092B60 != 0) {
        func_80061FB4(m.pendingPage, -2, 1);
        func_800620CC(Screen());
    } else {
        func_80062F1C(0, 64, 3, 4, 0xFFFFFF);
        func_80062D98(m.pendingPage, 0);
    }
    m.pendingPage = 0;
}

void Caption() {
    const FrontEndPage& p = Page(Current());
    const s32 step = p.count / 2 + 15;
    if (Current() == GameWord(&D_800E3E00) || D_800E4C78 == p.cursor[0]) {
        D_800E4C7C += std::min(step, 255 - D_800E4C7C);
        return;
    }
    // The old value is kept until the level reaches 0, and only then follows the cursor. With 10
    // items the step is 20, so a full fade takes 13 updates.
    D_800E4C7C -= std::min(step, D_800E4C7C);
    if (D_800E4C7C == 0) D_800E4C78 = p.cursor[0];
}

f32 Ease(f32 old, f32 target) {
    const f32 v = 0.925f * old + 0.075f * target;
    // Each step covers 7.5% of the gap and would only creep towards the target, so the last
    // hundredth is snapped.
    return std::fabs(v - target) < 0.01f ? target : v;
}

void Backdrop() {
    // These targets stand wherever the page leaves the block alone. Alpha moves by 6 and snaps
    // within 5: 0 to 255 takes 42 steps to 252, then one more.
    BackdropBlock b{255, 0.0f, 1.0f};
    Ask(kBackdrop, s32(GameWord(&b)), 0);
    BackdropBlock& d = D_800E4998;
    const s32 gap = b.alpha - d.alpha;
    d.alpha = std::abs(gap) < 6 ? b.alpha : d.alpha + (gap > 0 ? 6 : -6);
    d.turn = Ease(d.turn, b.turn);
    d.scale = Ease(d.scale, b.scale);
}

}  // namespace

extern "C" {

void func_800C51D8(u32 inputs) {
    if (D_800E498C != 0) {
        func_8004D330();
        func_800D40A8(kSceneEntry);
        if (func_8006216C(GameWord(&D_800E40F8)) == 0) func_80061FB4(GameWord(&D_800E40F8), -2, 0);
    }
    func_800C1560();
    func_800C2308();
    D_800E4998 = {0, 0.0f, 1.0f};
    D_800E49A4 = u16(func_80063B0C(kBackdropEntry));
    for (s32 i = 0; i < 4; ++i) {
        D_800E4978[i] = 0.0f;
        CarouselRing& r = frontend::Ring(i);
        r.tiltA = r.tiltB = r.rotation = 0.0f;
    }
    // The rings are levelled before the page is built, so the page may set them; state and pending
    // page are reset afterwards, so the screen opens idle.
    func_800C3A44(inputs, Current());
    D_800E4A9C = frontend::kIdle;
    D_800E1F78 = 1.0f;
    Menu().pendingPage = 0;
    Menu().closingCount = 0;
    ClearCaptions();
    D_80092B60 = 0;
}

void func_800C5320(u32 inputs) {
    MenuScreenRecord& m = Menu();
    // The page is released while it is still current; its number is cleared only afterwards.
    if (m.currentPage != 0) func_800C50F4(inputs, m.currentPage);
    m.currentPage = m.queuedPage = 0;
    frontend::ReleaseAll(inputs);
    if (D_800E49A4 != 0) func_80063878(D_800E49A4);
    D_800E49A4 = 0;
    for (CaptionCacheEntry& c : D_800E49E8)
        if (c.handle != 0) func_80063878(c.handle);
    ClearCaptions();
    if (D_800E498C != 0) {
        func_800D4140();
        func_8004D344();
    }
}

void func_800C5C9C(u32 inputs, s32 focused) {
    MenuScreenRecord& m = Menu();
    frontend::ReleaseAged(inputs);
    if (m.queuedPage != 0) {
        // The slot advances once per page change, wrapping from 3 to 0. A page caught coming in
        // turns round from the progress it has reached.
        if (D_800E4A9C != frontend::kComingIn && D_800E4A9C != frontend::kGoingOut) {
            D_800E1F80 = D_800E1F84;
            D_800E1F84 = (D_800E1F84 + 1) & 3;
            D_800E1F88 = D_800E4898;
        }
        D_800E4A9C = frontend::kGoingOut;
    }
    const bool blocked = Ask(kNoInput, 0, -1) != 0;
    Update u{focused != 0 && m.pendingPage == 0 && !blocked};
    if (Ask(kPerPlayer, 0, -1) == 0) {
        Step(u, 0);
    } else {
        for (s32 p = 0; p < 4; ++p) {
            if (Ask(kPerPlayer, 0, p) == 0) continue;
            // Without input the pad selection is left as it was.
            if (u.input) D_80092CC8 = p;
            Step(u, p);
        }
    }
    // No player was stepped, so nothing would run the transition down; the switch is made at once.
    if (u.first && D_800E4A9C == frontend::kGoingOut) {
        func_800C5AA0();
        D_800E4990 = 1;
    }
    Fade();
    const f32 clear = 255.0f - D_800E1F7C;
    // Squared, so it drops faster than the level rises: level 0 gives 255, 127.5 gives 63 and 255
    // gives 0.
    D_800E6DF0 = s32(clear * clear / 255.0f);
    Caption();
    D_80091E54 = 1;
    Ask(kUpdate, u.input ? 1 : 0, 0);
    Backdrop();
    // Counted after the steps, so an update with a button held on the last stepped pad ends at 1.
    D_800E4988 += 1;
    if (D_800E498C != 0) func_800D41A0();
    func_800C1594();
}

}  // extern "C"
