// Item lists: boxes laid out freely on a screen (the pak screens'), each with
// its own handler, one of them focused. The active player's menu input goes to
// the focused item; what it leaves moves the focus to the nearest item in the
// direction pressed. Ready-made: a text button and a cross-fading selector.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/frontend/frontend.h"
#include "game/sound/sound.h"
#include "zp2_data.h"

namespace {

// Runs an array of items that ends at the first one with handler 0, talking to each through its
// handler by message number: 0 from func_800D867C, 1 from func_800D8780, 2 on each update, 3 to 7
// while drawing, and 8, 9 and 10 for pressed, repeated and held bits. func_800D9040 is the update:
// it offers input to the focused item through func_800D87EC and, if nothing was handled, lets
// func_800D8D9C move the focus. Focus lives only in the items' flags and is found by scanning.
// func_800D95EC and func_800D968C are two ready handlers.
constexpr u32 kLastBit = 0x80000;
constexpr u32 kRight = 0x10100, kLeft = 0x20200, kDown = 0x40400, kUp = 0x80800;
constexpr u32 kA = 0x8000, kSelect = 0x9000;  // A or Start
constexpr u32 kSelectorNext = 0x10000 | kA | 0x100, kSelectorPrevious = 0x20000 | 0x200;
constexpr s32 kFadeStep = 16, kFadeEnd = 256;

// What func_800D87EC reports: no bit taken, a bit taken that ends the whole update, or bits taken
// with the update going on.
enum Dispatched : s32 { kNotHandled, kStop, kContinue };
enum Direction { kNone, kGoRight, kGoLeft, kGoDown, kGoUp, kUpRight, kUpLeft, kDownRight, kDownLeft };

ListItem* Items(u32 list) { return GamePtr<ListItem>(list); }

s32 Send(u32 list, s32 i, s32 message, u32 argument) {
    return GamePtr<ItemHandler>(Items(list)[i].handler)(list, i, message, argument, 0);
}

template <typename F>
void Each(u32 list, F f) {
    for (s32 i = 0; Items(list)[i].handler != 0; ++i) f(Items(list)[i], i);
}

s32 CentreX(const ListItem& it) { return it.x + it.width / 2; }
s32 CentreY(const ListItem& it) { return it.y + it.height / 2; }

// Maps the screen's 320 pixels to the middle half of the range: x = 0 gives 32, 160 gives 63 and
// 320 gives 95. The clamp matters only for items placed well off the screen.
s32 Pan(s32 x) {
    const s32 pan = x * 63 / 320 + 32;
    return pan < 0 ? 0 : pan > 127 ? 127 : pan;
}

s32 Abs(s32 v) { return v < 0 ? -v : v; }

// Diagonals are tested first, since their bits would also satisfy the single directions. With
// opposite bits alone, up beats down and left beats right.
Direction DirectionOf(u32 bits) {
    const bool r = bits & kRight, l = bits & kLeft, d = bits & kDown, u = bits & kUp;
    if (u && l) return kUpLeft;
    if (l && d) return kDownLeft;
    if (r && u) return kUpRight;
    if (r && d) return kDownRight;
    if (u) return kGoUp;
    if (d) return kGoDown;
    if (l) return kGoLeft;
    if (r) return kGoRight;
    return kNone;
}

// The item's score from the reference point, or false when it lies outside
// the direction.
bool Score(Direction d, s32 px, s32 py, const ListItem& it, s32& score) {
    // Lower is better. In the straight directions distance off the axis costs four times distance
    // along it: an item 100 to the right and 10 off scores 140 and beats one 60 to the right and
    // 30 off, which scores 180. The diagonals compare the item's top edge, not its centre, with
    // the reference point.
    const s32 cx = CentreX(it), cy = CentreY(it), top = it.y;
    s32 g = 0;
    switch (d) {
    case kGoRight:
        if (cx <= px) return false;
        score = 4 * Abs(py - cy) + (cx - px);
        return true;
    case kGoLeft:
        if (cx >= px) return false;
        score = 4 * Abs(py - cy) + (px - cx);
        return true;
    case kGoDown:
        if (cy <= py) return false;
        score = 4 * Abs(px - cx) + (cy - py);
        return true;
    case kGoUp:
        if (cy >= py) return false;
        score = 4 * Abs(px - cx) + (py - cy);
        return true;
    case kUpRight:
        if (cx < px || top > py) return false;
        g = (cx - px) + (py - cy);
        break;
    case kUpLeft:
        if (cx > px || top > py) return false;
        g = (px - cx) + (py - cy);
        break;
    case kDownRight:
        if (cx < px || top < py) return false;
        g = (cx - px) + (cy - py);
        break;
    case kDownLeft:
        if (cx > px || top < py) return false;
        g = (px - cx) + (cy - py);
        break;
    case kNone:
        return false;
    }
    // g can be negative, because an item's top may lie above the point while its centre lies below
    // it. The absolute value keeps the score positive: -10 gives 30, while 10 gives 50.
    score = 4 * Abs(g) + g;
    return true;
}

// Sends one message to all the visible items of this pass before the next message, so the picture
// and text setups are opened once per pass and each layer lies over the previous one for the whole
// list. Message 6 comes before 5 because func_80065370 is called between them.
void DrawPass(u32 list, bool second) {
    const u32 dl = GameWord(&D_80173CC0);
    auto send = [&](s32 message) {
        Each(list, [&](const ListItem& it, s32 i) {
            if ((it.flags & kItemHidden) != 0 || ((it.flags & kItemSecondPass) != 0) != second) return;
            Send(list, i, message, 0);
        });
    };
    send(3);
    func_80073368(dl);
    send(4);
    func_800733A8(dl);
    func_80065224(dl);
    send(6);
    func_80065370(dl, 0);
    send(5);
    func_80065274(dl);
    send(7);
}

s32 ChoiceText(const ListItem& it, s32 choice) { return GamePtr<s32>(it.text)[choice]; }

}  // namespace

extern "C" {

void func_800D867C(u32 list) {
    Each(list, [&](ListItem&, s32 i) { Send(list, i, 0, 0); });
    bool focused = false;
    // Leaves at most one item focused: the first flagged one wins and later flags are cleared.
    // With none flagged, the first item that accepts focus gets it. This runs after message 0, so
    // flags a handler sets there count.
    Each(list, [&](ListItem& it, s32) {
        if ((it.flags & kItemFocused) == 0) return;
        if (focused) it.flags &= u16(~kItemFocused);
        focused = true;
    });
    if (focused) return;
    for (ListItem* it = Items(list); it->handler != 0; ++it)
        if ((it->flags & kItemNoFocus) == 0) {
            it->flags |= kItemFocused;
            return;
        }
}

void func_800D8780(u32 list) {
    Each(list, [&](ListItem&, s32 i) { Send(list, i, 1, 0); });
}

s32 func_800D85E8(u32 list) {
    for (s32 i = 0; Items(list)[i].handler != 0; ++i)
        if ((Items(list)[i].flags & kItemFocused) != 0) return i;
    return -1;
}

// An index that matches no item, such as -1, leaves the list without focus.
void func_800D8620(u32 list, s32 index) {
    Each(list, [&](ListItem& it, s32 i) {
        if (i == index)
            it.flags |= kItemFocused;
        else
            it.flags &= u16(~kItemFocused);
    });
}

// Offers the set bits one at a time, lowest first. Answers 1 and 2 end the update, 3 and 4 let it
// go on, and 1 and 3 also play the sound; any other answer leaves the bit unhandled. A handled bit
// is cleared from all three sets, so one press is not offered again as a repeat or a hold.
s32 func_800D87EC(u32 list, s32 index, u32 bits, u32 other1, u32 other2, s32 message) {
    u32& set = *GamePtr<u32>(bits);
    u32& a = *GamePtr<u32>(other1);
    u32& b = *GamePtr<u32>(other2);
    s32 result = kNotHandled;
    for (u32 bit = 1; bit <= kLastBit; bit <<= 1) {
        if ((set & bit) == 0) continue;
        const s32 answer = Send(list, index, message, bit);
        if (answer < 1 || answer > 4) continue;
        if (answer == 1 || answer == 3) {
            const ListItem& it = Items(list)[index];
            func_8005CCE0(25, 0x10000, Pan(CentreX(it)), 32, 1.0f);
        }
        set &= ~bit;
        a &= ~bit;
        b &= ~bit;
        if (answer <= 2) return kStop;
        result = kContinue;
    }
    return result;
}

// Moves the focus to the best-scoring item in the direction, measuring from the first item when
// none is focused. If no item lies that way, the focus stays and no sound plays.
void func_800D8D9C(u32 list, u32 bits) {
    const Direction d = DirectionOf(bits);
    if (d == kNone || Items(list)[0].handler == 0) return;
    const s32 focused = func_800D85E8(list);
    const ListItem& from = Items(list)[focused >= 0 ? focused : 0];
    const s32 px = CentreX(from), py = CentreY(from);
    s32 winner = -1, best = 0;
    Each(list, [&](const ListItem& it, s32 i) {
        if ((it.flags & (kItemFocused | kItemNoFocus)) != 0) return;
        s32 score;
        if (!Score(d, px, py, it, score)) return;
        // The strict comparison gives ties to the item earlier in the list.
        if (winner < 0 || score < best) {
            winner = i;
            best = score;
        }
    });
    if (winner < 0) return;
    ListItem& to = Items(list)[winner];
    func_8005CCE0(24, 0x10000, Pan(CentreX(to)), 0, 1.0f);
    Items(list)[focused >= 0 ? focused : 0].flags &= u16(~kItemFocused);
    to.flags |= kItemFocused;
}

// Returns the index of the item that ended the update, or -1. Items after that one do not get
// message 2 in this call.
s32 func_800D9040(u32 inputs, u32 list, s32 withInput) {
    if (withInput == 0) {
        for (s32 i = 0; Items(list)[i].handler != 0; ++i)
            if (Send(list, i, 2, 0) == 1) return i;
        return -1;
    }
    const MenuInput& in = GamePtr<MenuInput>(inputs)[D_80092CC8];
    // These are copies, since handling a bit clears it; the player's own input record stays as it
    // was.
    u32 held = in.held, pressed = in.pressed, repeat = in.repeat;
    const u32 heldWord = GameWord(&held), pressedWord = GameWord(&pressed), repeatWord = GameWord(&repeat);
    bool handled = false;
    for (s32 i = 0; Items(list)[i].handler != 0; ++i) {
        if ((Items(list)[i].flags & kItemFocused) != 0) {
            // Each set in turn; a bit one of them handles leaves the other two.
            const u32 steps[3][4] = {{pressedWord, repeatWord, heldWord, 8},
                                     {repeatWord, pressedWord, heldWord, 9},
                                     {heldWord, pressedWord, repeatWord, 10}};
            for (const auto& s : steps) {
                const s32 r = func_800D87EC(list, i, s[0], s[1], s[2], s32(s[3]));
                if (r == kStop) return i;
                if (r == kContinue) handled = true;
            }
        }
        if (Send(list, i, 2, 0) == 1) return i;
    }
    // The focus moves only after the loop, so the newly focused item cannot receive the press that
    // brought it there.
    if (!handled) func_800D8D9C(list, repeat);
    return -1;
}

void func_800D91E4(u32 list) {
    DrawPass(list, false);
    DrawPass(list, true);
}

// Items that take no focus are drawn at a third of the alpha, so 255 becomes 85, before the common
// factor in D_800E6DFC is applied.
void func_800D94B0(s32 text, s32 x, s32 y, s32 w, s32 h, s32 alpha, s32 flags) {
    if ((flags & kItemNoFocus) != 0) alpha /= 3;
    alpha = alpha * D_800E6DFC / 256;
    const bool focused = (flags & kItemFocused) != 0;
    const u32 c0 = focused ? D_800E6E08 : D_800E6E00;
    const u32 c1 = focused ? D_800E6E0C : D_800E6E04;
    const u32 string = func_80061894(text);
    if (string == 0) return;
    const s32 s = D_800E6DF8;
    func_80066574(GameWord(&D_80173CC0), GameWord(D_800B70AC), s, s + s / 4, (flags & kItemAlign) != 0 ? 2 : 0,
                  c0, c1, alpha, x, y + 8 * h / 10, w, h, string);
}

s32 func_800D95EC(u32 list, s32 index, s32 message, u32 argument, s32) {
    const ListItem& it = Items(list)[index];
    // Answering 1 makes func_800D9040 return this item's index, which is how the page learns that
    // the button was chosen.
    if (message == 8) return (argument & kSelect) != 0 ? 1 : 0;
    if (message == 5) func_800D94B0(s32(it.text), it.x, it.y, it.width, it.height, 255, it.flags);
    return 0;
}

// The settled choice is value and the one coming in is shown; they differ only during a change.
// Input changes shown at once, and message 2 then raises fade by 16 per update until, on the
// sixteenth, value takes over shown and fade returns to 0.
s32 func_800D968C(u32 list, s32 index, s32 message, u32 argument, s32) {
    ListItem& it = Items(list)[index];
    const bool noWrap = (it.flags & kItemNoWrap) != 0;
    const bool busy = it.fade != 0 || s32(it.shown) != it.value;
    switch (message) {
    case 0:
        it.fade = 0;
        it.shown = u16(it.value);
        return 0;
    case 2:
        if (it.fade != 0) {
            if (it.fade + kFadeStep >= kFadeEnd) {
                it.fade = 0;
                it.value = it.shown;
            } else {
                it.fade = u16(it.fade + kFadeStep);
            }
        } else if (s32(it.shown) != it.value) {
            it.fade = kFadeStep;
        }
        return 0;
    case 5:
        // The two alphas add up to 255, so the old choice goes out as fast as the new one comes
        // in.
        func_800D94B0(ChoiceText(it, it.value), it.x, it.y, it.width, it.height, 255 - it.fade, it.flags);
        if (it.fade != 0) func_800D94B0(ChoiceText(it, it.shown), it.x, it.y, it.width, it.height, it.fade, it.flags);
        return 0;
    case 8:
        if ((argument & kSelectorNext) != 0) {
            // At the last choice without wrapping, the direction is left unhandled so that it can
            // move the focus; A still goes round to the first choice. The comparison works because
            // bits arrive one at a time.
            if (noWrap && argument != kA && s32(it.shown) == it.count - 1) return 0;
            // During a change the press is used up without effect, so shown cannot move again
            // before value has caught up.
            if (busy) return 1;
            it.shown = u16(s32(it.shown) + 1 >= it.count ? 0 : it.shown + 1);
            return 3;
        }
        if ((argument & kSelectorPrevious) != 0) {
            if (noWrap && it.shown == 0) return 0;
            if (busy) return 1;
            it.shown = u16(it.shown == 0 ? it.count - 1 : it.shown - 1);
            return 3;
        }
        return 0;
    default:
        return 0;
    }
}

}  // extern "C"
