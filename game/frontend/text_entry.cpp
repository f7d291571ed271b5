// The on-screen keyboard: a title, the text being edited with a blinking
// cursor, and a ring of symbols the player turns and picks from. A name that
// is one of the cheat passwords toggles that cheat instead of being stored.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "game/draw/draw.h"
#include "game/draw/font.h"
#include "game/frontend/framework.h"
#include "game/frontend/text_entry.h"
#include "game/sound/sound.h"
#include "port/ultra/trig.h"

namespace {

enum Message : s32 {
    kOpen = 0,
    kClose = 1,
    kCaption = 3,
    kTextLine = 8,
    kInput = 12,
    kAccept = 13,
    kAbandon = 14,
    kRingParameters = 15,
    kRingStep = 16,
    kBackdrop = 18,
    kAnswersOne = 23,
};

enum Button : u32 { kA = 0x8000, kB = 0x4000, kR = 0x0010, kCUp = 0x0008, kCDown = 0x0004, kCLeft = 0x0002, kCRight = 0x0001 };

constexpr s32 kHint = 154;
constexpr s32 kSymbols = 36, kPasswordSymbols = 29;
constexpr s32 kCheatBits = 32;  // bits of the cheat word; later entries name none
constexpr f32 kFastRepeat = 0.5f;
constexpr u32 kCursorGlyph = '_';
constexpr char kOneCharacter[] = "b";

using Callback = void(s32 accepted, u32 argument);

u8* Edit() { return D_800E4708; }
bool PasswordMode() { return D_800E471C != 0; }
u32 List() { return GameWord(&D_80173CC0); }
void Sound(s32 id, s32 mix, f32 pitch) { func_8005CCE0(id, 0x10000, 64, mix, pitch); }
void Select() { Sound(25, 0x20, 1.0f); }

// Gives 0 for an item outside the page's list, which the caption takes as nothing to draw.
u32 Symbol(s32 item) {
    const FrontEndPage& p = D_800E1EF0;
    return item >= 0 && item < p.count ? GamePtr<const FrontEndItem>(p.items)[item].word : 0;
}

// The title with its %1 filled, cut to the room before the backdrop lights.
void Title(u32 text, u32 argument) {
    u16* out = D_800E4738;
    s32 n = 0;
    auto put = [&](u16 c) {
        // Characters past kTitleRoom are dropped, and the closing 0 goes in at n, so the buffer
        // needs one entry more than kTitleRoom.
        if (n < kTitleRoom) out[n++] = c;
    };
    for (const u16* in = GamePtr<const u16>(text); text != 0 && *in != 0; ++in) {
        // Without an argument a percent sign is copied like any other character, and no codes are
        // read.
        if (argument == 0 || *in != '%') {
            put(*in);
            continue;
        }
        // %% gives one percent sign and %1 the argument, so "%1 5%%" with "Al" becomes "Al 5%".
        // Any other code vanishes with its sign, and a sign at the very end closes the title.
        const u16 code = *++in;
        if (code == 0) break;
        if (code == '%') put('%');
        if (code == '1')
            for (const u16* a = GamePtr<const u16>(argument); *a != 0; ++a) put(*a);
    }
    out[n] = 0;
}

void Close(s32 accepted) {
    // The callback runs first, while the keyboard is still the current page; only then does the
    // menu go back to the previous one, if there is one.
    if (D_800E4718 != 0) GamePtr<Callback>(D_800E4718)(accepted, D_800E4720);
    const u32 previous = frontend::Menu().history[0];
    if (previous != 0) func_800C9138(previous, 1);
}

void Insert(u8 c) {
    const s32 length = D_800E4728, at = D_800E472C;
    if (length >= D_800E4724) return;
    // The count takes in the closing 0. With "AC" and the cursor at 1, two bytes move up and the
    // new character lands between A and C.
    std::memmove(Edit() + at + 1, Edit() + at, size_t(length - at + 1));
    Edit()[at] = c;
    D_800E4728 = length + 1;
    D_800E472C = at + 1;
    Select();
    func_800C5860(1.0f);
}

// Handles one button a call, the first that matches in the order A, C-left, C-right, C-up or
// C-down, B, R. It returns 1 for those taken here, even if the text could not change; R returns 0
// even when it adds a space.
s32 Input(u32 inputs) {
    const u32 b = GamePtr<const MenuInput>(inputs)[D_80092CC8].repeat;
    const s32 length = D_800E4728, at = D_800E472C;
    if (b & kA) {
        Insert(u8(Symbol(frontend::Page(GameWord(&D_800E1EF0)).cursor[0])));
        return 1;
    }
    if (b & kCLeft) {
        if (at > 0) {
            D_800E472C = at - 1;
            Sound(24, 0, 1.0f);
        }
        return 1;
    }
    if (b & kCRight) {
        if (at < length) {
            D_800E472C = at + 1;
            Sound(24, 0, 1.0f);
        }
        return 1;
    }
    if (b & (kCUp | kCDown)) {
        if (PasswordMode()) return 0;
        if (length > 0) {
            // At the end of the text there is no character under the cursor, so the last one is
            // changed instead.
            u8& c = Edit()[at < length ? at : length - 1];
            c = u8(func_800C0A30(c, (b & kCUp) != 0 ? 1 : 0));
            Select();
        }
        return 1;
    }
    if (b & kB) {
        if (at > 0) {
            // Removes the character before the cursor, moving the closing 0 along: "ABC" with the
            // cursor at 2 moves two bytes down and leaves "AC".
            std::memmove(Edit() + at - 1, Edit() + at, size_t(length - at + 1));
            D_800E4728 = length - 1;
            D_800E472C = at - 1;
            func_800C5860(-1.0f);
            Select();
        }
        return 1;
    }
    if ((b & kR) && !PasswordMode()) Insert(' ');
    return 0;
}

// Each character advances by its width up to 8, less one, the line centred;
// the cursor blinks over the character it stands before.
void TextLine() {
    const u32 list = List();
    func_80066574(list, GameWord(D_800B5D88), GameWord(D_800E4738));
    struct Glyph {
        u32 glyph, scale;
        s32 advance;
    };
    Glyph g[kEditRoom + 1] = {};
    // Keeps the loops inside g, whatever the stored length says.
    const s32 length = std::clamp(D_800E4728, 0, kEditRoom);
    auto look = [](u32 code) {
        Glyph r{};
        r.glyph = func_80063F7C(code, GameWord(&r.scale), 0);
        // A character with no glyph still takes up room, with a width worked out from D_80182EA4.
        const s32 w = r.glyph != 0 ? GlyphAdvance(*GamePtr<const TreeGlyph>(r.glyph), r.scale) : s32(D_80182EA4 / 4 + 6);
        r.advance = std::min(8, w) - 1;
        return r;
    };
    s32 width = 0;
    for (s32 i = 0; i < length; ++i) {
        g[i] = look(Edit()[i]);
        width += g[i].advance;
    }
    // Three characters that advance 7 each make 21, so the line starts at -10. The cursor begins
    // at the same place, which is where it stays for an empty text.
    s32 x = -width / 2, cursorX = x;
    for (s32 i = 0; i < length; ++i) {
        if (i == D_800E472C) cursorX = x;
        func_8006421C(list, g[i].glyph, g[i].scale, x, 0, D_80182E84);
        x += g[i].advance;
    }
    // A cursor past the last character is never met in the loop, so it is placed at the line's end
    // here.
    if (D_800E472C >= length) cursorX = x;
    const s32 alpha = s32(127.0f + 127.0f * func_8007B5A8(f32(D_80092B5C) / 6.0f));
    const Glyph c = look(kCursorGlyph);
    // The blinking alpha replaces the top byte of the text colour and keeps its lower three.
    func_8006421C(list, c.glyph, c.scale, cursorX, 0, u32(alpha) << 24 | (D_80182E84 & 0xFFFFFF));
}

}  // namespace

extern "C" {

// Sets up the edit and opens the keyboard page. Only addresses are kept for the buffer and
// callback, so both must stay valid until the page closes; the buffer itself is not changed before
// the text is accepted.
void func_800C1408(s32 title, s32 maxLength, u32 buffer, u32 callbackArg, u32 callback, u32 formatArg) {
    // A longer text is cut to the edit buffer's room.
    const u8* in = GamePtr<const u8>(buffer);
    s32 n = 0;
    for (; n < kEditRoom && in[n] != 0; ++n) Edit()[n] = in[n];
    Edit()[n] = 0;
    D_800E4728 = D_800E472C = n;
    D_800E1BF0 = buffer;
    D_800E4718 = callback;
    D_800E4720 = callbackArg;
    // The unsigned comparison makes a negative maximum count as a huge one, so -1 gives the whole
    // edit room.
    D_800E4724 = u32(maxLength) < u32(kEditRoom) ? maxLength : kEditRoom;
    // Must be set before PasswordMode is asked below, as it decides which symbols the ring gets.
    D_800E471C = title == kPasswordTitle ? 1 : 0;
    Title(func_80061894(title), formatArg);
    FrontEndPage& p = D_800E1EF0;
    p.items = GameWord(PasswordMode() ? D_800E1E08 : D_800E1CE8);
    p.count = PasswordMode() ? kPasswordSymbols : kSymbols;
    p.cursor[0] = p.count - 1;
    func_800C9138(GameWord(&D_800E1EF0), 0);
}

s32 func_800C0C24(u32 inputs, u32 page, s32 message, s32 x, s32) {
    switch (message) {
    case kOpen:
        func_800D8100(kHint, s32(page));
        // Applies only while the keyboard is open; kClose puts the value back to 1.
        D_80092CDC = kFastRepeat;
        return 0;
    case kClose: D_80092CDC = 1.0f; return 0;
    case kCaption:
        func_800C9388(3.0f);
        if (const u32 c = Symbol(D_800E4C78); c != 0) func_80066574(List(), GameWord(kOneCharacter), c);
        func_80065274(List());
        return 0;
    case kTextLine: TextLine(); return 0;
    case kInput: return Input(inputs);
    case kAccept:
        // A cheat is looked up only outside password mode. On a match the callback hears 0 and the
        // caller's buffer stays as it was, so the password does not become a name.
        if (!PasswordMode() && func_800C0B34() != 0) {
            Close(0);
            return 0;
        }
        Select();
        // Copies the closing 0 too, so the caller's buffer needs room for one byte more than the
        // text.
        std::memcpy(GamePtr<u8>(D_800E1BF0), Edit(), size_t(std::clamp(D_800E4728, 0, kEditRoom) + 1));
        Close(1);
        return 0;
    case kAbandon: Close(0); return 0;
    case kRingParameters: {
        RingParameters& r = *GamePtr<RingParameters>(u32(x));
        // The scales are multiplied and not set, so the block has to arrive with fresh values each
        // time or they would keep growing.
        r.outerScale *= 1.5f;
        r.innerScale *= 1.5f;
        r.rowsAbove = r.rowsBelow = 3;
        // Two segments for each symbol, so the ring follows the shorter password list as well.
        r.segments = frontend::Page(page).count * 2;
        return 0;
    }
    case kRingStep: {
        CarouselRing& r = *GamePtr<CarouselRing>(u32(x));
        auto w = [](f32& f) { return GameWord(&f); };
        func_800C549C(w(r.tiltAVelocity), w(r.tiltA), 1, 0.0f);
        func_800C549C(w(r.tiltBVelocity), w(r.tiltB), 1, 0.0f);
        func_800C5834(u32(x));
        func_800C549C(w(r.faceAVelocity), w(r.faceA), 0, 0.0f);
        func_800C549C(w(r.faceBVelocity), w(r.faceB), 0, 0.0f);
        func_800C549C(w(r.faceDVelocity), w(r.faceD), 0, 0.0f);
        return 1;
    }
    case kBackdrop: GamePtr<BackdropBlock>(u32(x))->scale = 0.37f; return 0;
    case kAnswersOne: return 1;
    default: return 0;
    }
}

s32 func_800C0B34() {
    // Read from its address: the list ends at its 0, wherever that lies.
    const u32* list = GamePtr<const u32>(GameWord(D_800E1CA8));
    // An entry's place in the list is its bit in the cheat word: the fourth entry toggles 0x8. The
    // first match ends the search.
    for (s32 i = 0; i < kCheatBits && list[i] != 0; ++i) {
        if (func_800C0ACC(list[i], GameWord(Edit())) != 0) continue;
        const u32 bit = 1u << i;
        if ((u32(D_80092B8C) & bit) != 0) {
            Sound(9, 0, 1.5f);
            D_80092B8C &= ~bit;
        } else {
            Sound(22, 0, 1.0f);
            D_80092B8C |= bit;
        }
        return 1;
    }
    return 0;
}

// Compares without regard to ASCII case and returns 0 for equal, -1 for anything else, with no
// ordering. A shorter text differs at its closing 0, so neither is read past its end.
s32 func_800C0ACC(u32 a, u32 b) {
    auto fold = [](u8 c) { return c >= 'A' && c <= 'Z' ? u8(c + 32) : c; };
    for (const u8 *p = GamePtr<const u8>(a), *q = GamePtr<const u8>(b);; ++p, ++q) {
        if (fold(*p) != fold(*q)) return -1;
        if (*p == 0) return 0;
    }
}

s32 func_800C0A30(s32 character, s32 next) {
    const u16* g = D_800E1BF4;
    const u16* const end = g + std::size(D_800E1BF4);
    // The table is a run of groups, each closed by a 0, and an empty group ends it.
    while (g < end && *g != 0) {
        const u16* first = g;
        while (g < end && *g != 0) ++g;
        // The step wraps within the group. In a group of A, B and C, next from C is (2 + 1) % 3 =
        // 0, which is A, and previous from A is (0 + 3 - 1) % 3 = 2, which is C; adding n keeps
        // the index from going negative.
        const s32 n = s32(g - first);
        for (s32 i = 0; i < n; ++i)
            if (first[i] == character) return first[next != 0 ? (i + 1) % n : (i + n - 1) % n];
        ++g;
    }
    // A character in no group is handed back unchanged.
    return character;
}

}  // extern "C"
