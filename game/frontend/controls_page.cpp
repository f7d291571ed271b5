// The controller layout page: a player's eleven actions with their buttons.
// Pressing a button gives it to the action under the cursor (swapping with
// the action that had it); the page also restores the default layout and
// renames the profile.
#include <algorithm>
#include <iterator>

#include "game/draw/draw.h"
#include "game/frontend/framework.h"
#include "game/frontend/text_entry.h"
#include "game/sound/sound.h"

namespace {

// Answers the framework's messages for the layout page through func_800BD958. Edits act on the
// item under the cursor, while glyph and help follow D_800E4AA0, which lags until the ring's card
// has turned. func_800BD754 makes the swap in the profile's button words, sets D_80182EA8.w0 and
// kicks the card. The glyph bank's handle is held from kOpen to kClose, and without it no glyph is
// drawn.
enum Message : s32 {
    kOpen = 0,
    kClose = 1,
    kUpdate = 2,
    kCaption = 3,
    kImages = 7,
    kHelp = 8,
    kInput = 12,
    kSelect = 13,
    kBack = 14,
    kRingParameters = 15,
};

constexpr u32 kStart = 0x1000;
constexpr s32 kItems = 14, kActions = 11;
constexpr s32 kRename = 0, kRestore = 12, kDone = 13;
constexpr s32 kGlyphBank = 105;
constexpr s32 kCaptions[kItems] = {51, 14, 20, 61, 52, 68, 69, 29, 22, 21, 23, 24, 56, 55};
// Items 1 to 11: the button word (from +40) and the action's name.
constexpr s32 kWord[kActions] = {0, 4, 1, 5, 6, 7, 8, 3, 2, 9, 10};
constexpr s32 kActionName[kActions] = {36, 37, 44, 40, 41, 43, 38, 46, 45, 47, 48};
// Glyph of each button, by bit from C-right up to A; -1 none.
constexpr s32 kGlyph[16] = {5, 4, 3, 2, 9, 8, -1, -1, 13, 12, 11, 10, -1, 7, 0, 1};

// Can be 0, so it is tested before Buttons, which forms a reference into the record.
u32 Profile() { return D_800E4448[D_80092CC4 & 3].profile; }
ButtonMap& Buttons(u32 profile) { return GamePtr<ProfileRecord>(profile)->buttons; }
s32 CursorItem(u32 page) { return frontend::Page(page).cursor[0]; }
s32 Shown(s32 index) { return D_800E4AA0[index < 0 ? 0 : index & 3]; }
void Select() { func_8005CCE0(25, 0x10000, 64, 0x20, 1.0f); }

}  // namespace

extern "C" {

s32 func_800BD754(u32 buttons, s32 item, u32 pressed) {
    const u32 bits = pressed & 0xFFFF;
    if (bits == 0 || item < 1 || item > kActions) return 0;
    // The lowest set bit, so two buttons pressed together count as one: 0xC000 gives 0x4000.
    const u32 b = bits & (~bits + 1);
    u32* words = GamePtr<u32>(buttons);
    u32& mine = words[kWord[item - 1]];
    u32* other = std::find(words, words + kActions, b);
    // The other action takes the old button before mine changes; the reverse order would leave
    // both with b. With 0x8000 here and 0x4000 there, pressing 0x4000 exchanges them. If b is
    // already mine, other is the same word and the layout stays as it was.
    if (other != words + kActions) *other = mine;
    mine = b;
    D_80182EA8.w0 = 1;
    func_800C5860(1.0f);
    return 1;
}

void func_800BD864(u32 button) {
    // Exactly one bit of the low 16 may pass: __builtin_ctz is undefined for 0, and its result
    // indexes kGlyph. 0x8000 is bit 15, glyph 1.
    if (D_800E46A4 == 0 || button == 0 || (button & (button - 1)) != 0 || button > 0x8000) return;
    const s32 glyph = kGlyph[__builtin_ctz(button)];
    if (glyph < 0) return;
    func_80074E6C(GameWord(&D_80173CC0), func_800639B0(D_800E46A4), glyph, 0, 64, 0x10000);
}

s32 func_800BD958(u32 inputs, u32 page, s32 message, s32 x, s32 index) {
    const u32 profile = Profile();
    switch (message) {
    case kOpen: D_800E46A4 = u16(func_80063B0C(kGlyphBank)); return 0;
    case kClose:
        if (D_800E46A4 != 0) func_80063878(D_800E46A4);
        D_800E46A4 = 0;
        return 0;
    case kUpdate: {
        const s32 c = CursorItem(page);
        func_800D8100(c == kRename || c == kRestore || c == kDone ? 148 : 137, s32(page));
        return 0;
    }
    case kCaption: return D_800E4C78 >= 0 && D_800E4C78 < kItems ? kCaptions[D_800E4C78] : 0;
    case kImages: {
        const s32 item = Shown(index);
        if (profile != 0 && item >= 1 && item <= kActions) func_800BD864(Buttons(profile).mask[kWord[item - 1]]);
        return 0;
    }
    case kHelp: {
        const s32 item = Shown(index);
        if (item == kRename) func_800C92DC(39);
        if (item == kRestore) func_800C92DC(42);
        if (item == kDone) func_800C92DC(203);
        if (item >= 1 && item <= kActions) func_800C92DC(kActionName[item - 1]);
        return 0;
    }
    case kInput: {
        const u32 b = GamePtr<const MenuInput>(inputs)[D_80092CC8].repeat;
        // Start is never assigned: a press that includes it is answered 0, as is one on items 0,
        // 12 and 13, which func_800BD754 refuses.
        if ((b & kStart) != 0 || profile == 0) return 0;
        if (func_800BD754(GameWord(&Buttons(profile)), CursorItem(page), b) == 0) return 0;
        Select();
        return 1;
    }
    case kSelect: {
        Select();
        const s32 item = CursorItem(page);
        if (item == kRestore && profile != 0) {
            // The whole map is copied from computers[0], whose layout serves as the default.
            Buttons(profile) = D_80182EA8.computers[0].buttons;
            D_80182EA8.w0 = 1;
            func_800C5860(1.0f);
        } else if (item == kRename && profile != 0) {
            func_800DFEFC(profile, 0, 0, 0);
        } else if (item != kRestore && item != kRename) {
            // Reached for the actions as well as kDone. Restore and rename without a profile are
            // kept out, so they do not leave the page as kBack does.
            func_800C9138(GameWord(&D_800E1794), 1);
        }
        return 0;
    }
    case kBack: func_800C9138(GameWord(&D_800E1794), 1); return 0;
    case kRingParameters: {
        // x carries the address of the caller's parameters, which are changed in place.
        RingParameters& r = *GamePtr<RingParameters>(u32(x));
        r.outerScale *= 1.4f;
        r.rowsAbove = r.rowsBelow = 4;
        return 0;
    }
    default: return 0;
    }
}

}  // extern "C"
