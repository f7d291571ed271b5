// The open-screen list of the front end: opening, closing and focusing
// screens, and the per-frame update, draw and closing countdown. It belongs to
// the transition thread, whose steps and screen callbacks are its only users.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/core/gfx_append.h"
#include "port/log/log.h"
#include "zp2_data.h"

namespace {

constexpr int kListSize = 8;
// Lies below the four position codes, so func_80061F38 hands it back unchanged and InList rejects
// it.
constexpr s32 kNone = -5;
constexpr s32 kFirst = -4, kSelected = -3, kAfterSelected = -2, kAfterLast = -1;

constexpr u32 kPipeSync = 0xE7000000;
constexpr u32 kLoadProjection = 0xDA380007, kLoadModelView = 0xDA380003;

ScreenListEntry* Entries() { return reinterpret_cast<ScreenListEntry*>(D_80182348); }
ScreenRecord& Screen(const ScreenListEntry& e) { return *GamePtr<ScreenRecord>(e.screen); }

bool InList(s32 i) { return i >= 0 && i < D_80092CB8; }

// Runs a callback of entry i as the selected entry. A callback may open
// screens in front of itself, which moves it up: the caller goes on from
// where the entry is now.
s32 RunOpenClose(s32 i, u32 callback) {
    // The index is shared so that func_80061FB4 can raise it if the callback inserts at or before
    // this entry; reading it back gives the new place.
    D_80092CBC = i;
    GamePtr<void(u32)>(callback)(GameWord(D_801820D8));
    i = D_80092CBC;
    D_80092CBC = kNone;
    return i;
}

s32 RunUpdateDraw(s32 i, u32 callback) {
    const s32 focused = Entries()[i].flags & kScreenFocused ? 1 : 0;
    D_80092CBC = i;
    GamePtr<void(u32, s32)>(callback)(GameWord(D_801820D8), focused);
    i = D_80092CBC;
    D_80092CBC = kNone;
    return i;
}

void Remove(s32 i) {
    ScreenListEntry* list = Entries();
    for (s32 k = i; k + 1 < D_80092CB8; ++k) list[k] = list[k + 1];
    D_80092CB8 -= 1;
    // If the focused entry itself goes, focus falls to the one before it; removing a focused entry
    // 0 leaves -1, which matches no entry.
    if (D_80092CC0 >= i) D_80092CC0 -= 1;
}

// The screens that draw from the front end's vertex pools.
bool UsesVertexPool(u32 screen) {
    return screen == GameWord(&D_800E412C) || screen == GameWord(&D_800E4220) || screen == GameWord(&D_80093EE4);
}

}  // namespace

extern "C" {

// Turns a position code into an index. With no callback running, the selected codes fall back to
// the front or the end. Other values pass through unchecked, so callers that read must test the
// result with InList.
s32 func_80061F38(s32 position) {
    switch (position) {
    case kFirst:
        return 0;
    case kSelected:
        return D_80092CBC >= 0 ? D_80092CBC : 0;
    case kAfterSelected:
        return D_80092CBC >= 0 ? D_80092CBC + 1 : D_80092CB8;
    case kAfterLast:
        return D_80092CB8;
    default:
        return position;
    }
}

void func_80061FB4(u32 screen, s32 position, u32 flags) {
    // The console took a ninth screen and wrote it over the fade state that
    // follows the list; we keep the list and the fade as they are.
    if (D_80092CB8 >= kListSize) {
        static bool said;
        if (!said) zp2_log("[zp2] screen list full: screen %08X not opened\n", screen);
        said = true;
        return;
    }
    // Resolved before the indices below move. With entry 1 selected, kSelected gives 1 and pushes
    // the caller to 2, while kAfterSelected gives 2 and leaves it at 1.
    const s32 i = func_80061F38(position);
    if (D_80092CC0 >= i) D_80092CC0 += 1;
    if (D_80092CBC >= i) D_80092CBC += 1;
    ScreenListEntry* list = Entries();
    for (s32 k = D_80092CB8; k > i; --k) list[k] = list[k - 1];
    // The open callback waits for the next opening pass of func_800625C0.
    list[i] = {screen, kScreenNew, 0};
    D_80092CB8 += 1;
    if (flags & kScreenFocused) D_80092CC0 = i;
}

void func_800620CC(u32 screen) {
    ScreenListEntry* list = Entries();
    for (s32 i = 0; i < D_80092CB8; ++i) {
        if (list[i].screen != screen) continue;
        // Four calls of func_80062A6C follow: three take the tick from 3 to 0, the fourth marks
        // the entry for removal. The close callback then runs in func_800625C0.
        list[i].tick = 3;
        list[i].flags |= kScreenClosing;
    }
}

// Focuses the first match, or nothing if the screen is not listed. The entry's own flag follows at
// the end of func_800625C0.
s32 func_8006211C(u32 screen) {
    const ScreenListEntry* list = Entries();
    for (s32 i = 0; i < D_80092CB8; ++i) {
        if (list[i].screen == screen) return D_80092CC0 = i;
    }
    return D_80092CC0 = kNone;
}

s32 func_8006216C(u32 screen) {
    const ScreenListEntry* list = Entries();
    for (s32 i = 0; i < D_80092CB8; ++i) {
        if (list[i].screen == screen) return 1;
    }
    return 0;
}

s32 func_800621B0() { return D_80092CB8; }

// Returns 0 and leaves the flags output untouched when the position names no entry, as kAfterLast
// does.
u32 func_800621C0(s32 position, u32 flagsOut) {
    const s32 i = func_80061F38(position);
    if (!InList(i)) return 0;
    if (flagsOut != 0) *GamePtr<u32>(flagsOut) = Entries()[i].flags;
    return Entries()[i].screen;
}

u32 func_80062240() { return InList(D_80092CBC) ? Entries()[D_80092CBC].screen : 0; }

u32 func_80062278() { return InList(D_80092CC0) ? Entries()[D_80092CC0].screen : 0; }

s32 func_800625C0() {
    if (D_80092CB8 == 0) return 0;
    ScreenListEntry* list = Entries();
    // No step in the header: after a removal the next entry already sits at i.
    for (s32 i = 0; i < D_80092CB8;) {
        if (list[i].flags & kScreenNew) {
            i = RunOpenClose(i, Screen(list[i]).open);
            list[i].flags &= ~u32(kScreenNew);
            // A full tick makes the first update due in the pass below. With period 2 it goes to
            // 3, runs and resets, then runs on every second call.
            list[i].tick = Screen(list[i]).period;
            ++i;
        } else if (list[i].flags & kScreenRemove) {
            i = RunOpenClose(i, Screen(list[i]).close);
            Remove(i);
        } else {
            ++i;
        }
    }
    for (s32 i = 0; i < D_80092CB8; ++i) {
        ScreenListEntry& e = list[i];
        if (e.flags & (kScreenNew | kScreenClosing)) continue;
        e.tick += 1;
        if (e.tick < s32(Screen(e).period)) continue;
        // Reset before the callback, because an insertion during it can leave e referring to
        // another entry.
        e.tick = 0;
        if (e.flags & kScreenFocused) func_800622C0();
        i = RunUpdateDraw(i, Screen(e).update);
    }
    // Done last, so updates see the focus of the previous call: a screen opened with focus gets 0
    // in its first update.
    for (s32 i = 0; i < D_80092CB8; ++i) {
        if (i == D_80092CC0)
            list[i].flags |= kScreenFocused;
        else
            list[i].flags &= ~u32(kScreenFocused);
    }
    return 1;
}

void func_80062878(s32 fill) {
    ScreenListEntry* list = Entries();
    u32 dynamic = 0;
    bool drawn = false, pooled = false;
    for (s32 i = 0; i < D_80092CB8; ++i) {
        if (list[i].flags & (kScreenNew | kScreenClosing)) continue;
        // Switched once, at the first screen that needs it, and kept for the screens after it
        // until the saved pointer is restored below.
        if (!pooled && UsesVertexPool(list[i].screen)) {
            dynamic = D_80178690;
            D_80178690 = D_80181EF0[D_80091E70];
            pooled = true;
        }
        // Loaded again for each screen, so matrices left by one draw callback do not carry into
        // the next.
        GfxAppend(kLoadProjection, GameWord(D_80182078));
        GfxAppend(kLoadModelView, GameWord(D_80181EB0));
        i = RunUpdateDraw(i, Screen(list[i]).draw);
        GfxAppend(kPipeSync, 0);
        drawn = true;
    }
    if (pooled) D_80178690 = dynamic;
    if (!drawn && fill != 0) func_80052C88(255, 255, 255);
}

void func_80062A6C() {
    ScreenListEntry* list = Entries();
    for (s32 i = 0; i < D_80092CB8; ++i) {
        if (!(list[i].flags & kScreenClosing)) continue;
        if (list[i].tick < 1)
            list[i].flags |= kScreenRemove;
        else
            list[i].tick -= 1;
    }
}

}  // extern "C"
