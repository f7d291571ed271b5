// The two screens that serve the pak thread's dialogs: a message with up to
// three choices (request type 10) and the list of the pak's notes, from which
// the player deletes notes to make room (type 11). Each answers its request,
// fades out and hands the screen list back to the pak screen.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/frontend/frontend.h"
#include "game/pak/pak.h"
#include "game/sound/sound.h"
#include "zp2_data.h"

namespace {

// Drives two dialogs around one pending request, looked up in D_801887D0 through the index
// D_80188930. Opening fills a static item array, resets the fade and loads pictures; the update
// hands input to the list through func_800D9040 and acts on the chosen item; drawing reads the
// same fade value and items. A negative fade step marks a dialog that is closing: from then on it
// takes no answers, and Leave runs once the alpha has come down to 0. Opening keeps the selected
// player D_80092CC4 and closing puts it back, so the two calls must pair up.
constexpr u32 kB = 0x4000, kZ = 0x2000, kCUp = 0x8, kCDown = 0x4;
constexpr s32 kMaxAlpha = 255;

// Message kinds with a meaning of their own.
constexpr u32 kSecondIsDefault = 56, kAnswersAfterWait = 71, kFixed = 75, kAnswersAfterLongWait = 77;
constexpr u32 kHiddenChoice = 75, kOkText = 185;
constexpr s32 kWait = 240, kLongWait = 900;

// Note screen: six rows of notes, then the refresh and leave buttons.
constexpr s32 kRows = 6, kRefresh = 6, kLeave = 7, kNoteItems = 8;
// With sixteen notes and six rows the scroll ends at 10, where the rows show notes 10 to 15.
constexpr s32 kNotes = 16, kMaxScroll = kNotes - kRows;
constexpr s32 kPage = 256;
constexpr s32 kTooManyNotes = 15;
constexpr u32 kNormal = 0xC0C0C0, kNormalDark = 0x808080, kSelected = 0xFF40FFFF, kSelectedDark = 0xFF0080FF;
constexpr u32 kRed = 0xFF4040FF;
// Where a note's size, extension and name lie in its state record.
constexpr s32 kStateExtension = 10, kStateName = 14;
// The labels of the refresh and leave buttons (ROM texts).
constexpr s32 kRefreshText = 82, kLeaveText = 49;
constexpr s32 kTitleText = 84, kFreeText = 66, kNeededText = 85;
constexpr s32 kHeadings[3] = {68, 67, 69};
constexpr s32 kColumns[3] = {48, 210, 296};

ListItem sChoices[4];
// The list calls get the array's address but no count. The entry past the last item is zeroed on
// opening and left so; sChoices keeps its fourth entry the same way.
ListItem sNoteRows[kNoteItems + 1];
u16 sButtons;  // resource 110: the button pictures
u16 sArrows;   // resource 105: the scroll arrows
s32 sHeadingWidths[3];
// Texts made up for one draw.
u16 sText[160];
u16 sNumber[8];
u16 sNumber2[8];

u32 List() { return GameWord(&D_80173CC0); }
u32 MessagePage() { return PakMessagePage(); }
u32 NotePage() { return PakNoteManagerPage(); }
u32 Choices() { return GameWord(sChoices); }
u32 NoteRows() { return GameWord(sNoteRows); }

// Null while the index is negative, so callers must test the result. Look it up again on each
// update: the pak thread can end a request between two calls.
PakRequest* Current() { return D_80188930 >= 0 ? &D_801887D0[D_80188930] : nullptr; }
const MenuInput& Active(u32 inputs) { return GamePtr<MenuInput>(inputs)[D_80092CC8]; }

void Sound(s32 sound, s32 mix) { func_8005CCE0(sound, 0x10000, 64, mix, 1.0f); }

// The dialog's request is done: the console dropped the index even when the
// request had gone already (the screen closed twice, or the pak thread ended
// it), leaving it at -2; we drop it only from a request.
void Leave(u32 page) {
    // From index 0 this gives -1, after which Current() returns null; from a higher index the
    // request below becomes current.
    if (D_80188930 >= 0) D_80188930 -= 1;
    func_800620CC(page);
    func_8006211C(GameWord(&D_80093EE4));
}

// A screen closed: its items told, its pictures given back, the selected
// player it kept restored.
void Closed(u32 items, u16& pictures, s32 player) {
    func_800D8780(items);
    if (pictures != 0) func_80063878(pictures);
    // Zeroing the caller's handle keeps a second close from giving the pictures back twice, and
    // makes the draw code skip them.
    pictures = 0;
    D_80092CC4 = player;
}

// Steps the caller's alpha and holds it in 0 to 255, so the closing test can compare with exactly
// 0. From 255 in steps of -32, seven steps leave 31 and the eighth would give -1, which becomes 0.
s32 Faded(s32& alpha, s32 step) {
    alpha += step;
    if (alpha > kMaxAlpha) alpha = kMaxAlpha;
    if (alpha < 0) alpha = 0;
    return alpha;
}

// These globals are shared by whatever list is drawn, so both draw functions set them just before
// func_800D91E4, with their own fade alpha.
void Style(s32 alpha) {
    D_800E6DF8 = 16;
    D_800E6DFC = alpha;
    D_800E6E00 = kNormal;
    D_800E6E04 = kNormalDark;
    D_800E6E08 = kSelected;
    D_800E6E0C = kSelectedDark;
}

// A text laid in a box in the item template, quad text at depth 0 already set.
void Lay(u32 text, s32 x, s32 y, s32 w, s32 h, u32 colour, s32 alpha, s32 align) {
    // A text that was not found draws nothing, which lets the column headings pass their lookup
    // straight in.
    if (text == 0) return;
    const s32 s = 16;
    func_80066574(List(), GameWord(D_800B70AC), s, s + s / 4, align, colour, colour, alpha, x, y, w, h, text);
}

// The number n as text: into one of the two number buffers.
u32 Number(u16* buffer, s32 n) {
    // The result is the address of the buffer, not a copy: a second number in the same buffer
    // overwrites the first. Two numbers needed together must use both buffers.
    func_80065694(GameWord(buffer), n);
    return GameWord(buffer);
}

// Swaps red and blue and puts alpha in the top byte: 0x302040 with alpha 0xBF becomes 0xBF402030.
u32 Corner(u32 rgb, s32 alpha) {
    return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16 | u32(alpha) << 24;
}

void Panel(s32 x, s32 y, s32 w, s32 h, s32 alpha) {
    const u32 list = List();
    EmitCommand(0xE7000000, 0);
    EmitCommand(0xE200001C, 0x00404240);
    EmitCommand(0xFCFFFFFF, 0xFFFE793C);
    // The panel takes three quarters of the fade alpha, so at 255 it reaches 191 and stays
    // translucent. The upper two corners share the lighter colour and the lower two the darker,
    // which makes a vertical gradient.
    const u32 top = Corner(0x302040, alpha * 3 / 4), bottom = Corner(0x100818, alpha * 3 / 4);
    func_80060960(list, x, y, w, h, 0, 0, 0, top, top, bottom, bottom);
    func_8006114C(list);
}

// ---- the message screen

u32 Kind() {
    // Without a request the kind is 0, which matches none of the special kinds.
    const PakRequest* r = Current();
    return r != nullptr ? r->w[1] : 0;
}

s32 Shown() {
    s32 n = 0;
    for (s32 i = 0; i < 3; ++i) n += (sChoices[i].flags & kItemHidden) == 0;
    return n;
}
s32 LastShown() {
    // Choice 0 is the fallback and is not tested, so the result is a valid index even when all
    // three are hidden.
    for (s32 i = 2; i > 0; --i)
        if ((sChoices[i].flags & kItemHidden) == 0) return i;
    return 0;
}

// ---- the note screen

const PakNoteEntry& Note(s32 n) { return reinterpret_cast<const PakNoteEntry*>(D_80188B5C)[n]; }
s32 NotesUsed() {
    s32 n = 0;
    for (s32 i = 0; i < kNotes; ++i) n += Note(i).listed != 0;
    return n;
}
// The size is the first four bytes of the state record; copying them avoids reading a byte array
// through a u32 pointer.
u32 NoteBytes(const PakNoteEntry& e) {
    u32 size;
    __builtin_memcpy(&size, e.state, 4);
    return size;
}
// -1 means that no amount was asked for. It has to differ from 0, which is a possible amount, so
// callers test for >= 0.
s32 Needed() {
    const PakRequest* r = Current();
    return r != nullptr && r->type == kPakNoteManager ? s32(r->w[1]) : -1;
}

}  // namespace

u32 PakMessageItems() { return Choices(); }
u32 PakNoteItems() { return NoteRows(); }

extern "C" {

// Sets up one choice from its text number. Number 75 hides it in any position; 0 hides it too,
// except in the first, which then gets the OK text. A request with texts 0, 0, 0 therefore shows a
// single OK choice.
void func_800DBA14(u32 item, s32 text, s32 first) {
    ListItem& it = *GamePtr<ListItem>(item);
    it.handler = GameWord(reinterpret_cast<const void*>(&func_800D95EC));
    it.width = 320;
    it.flags = 0;
    it.text = u32(text);
    if (text == s32(kHiddenChoice) || (text == 0 && first == 0))
        it.flags = kItemHidden | kItemNoFocus;
    else if (text == 0)
        it.text = kOkText;
}

void func_800DBA5C(u32) {
    const PakRequest* r = Current();
    const u32 kind = Kind();
    D_800E421C = D_80092CC4;
    // Kinds 75 and 77 leave the selected player alone. The old one was kept above in either case,
    // so closing needs no such test.
    if (r != nullptr && kind != kFixed && kind != kAnswersAfterLongWait) D_80092CC4 = s32(r->w[0]);
    for (s32 i = 0; i < 3; ++i) {
        sChoices[i] = {};
        sChoices[i].x = 0;
        sChoices[i].y = 130 + 24 * i;
        sChoices[i].height = 20;
        func_800DBA14(GameWord(&sChoices[i]), r != nullptr ? s32(r->w[2 + i]) : 0, i == 0);
    }
    sChoices[3] = {};
    // Must follow the loop, which resets the flags, and come before func_800D867C takes over the
    // list.
    if (kind == kSecondIsDefault) sChoices[1].flags |= kItemFocused;
    func_800D867C(Choices());
    D_800E4210 = 0;
    D_800E4214 = 32;
    D_800E4218 = 0;
    sButtons = u16(func_80063B0C(110));
}

void func_800DBB74(u32) { Closed(Choices(), sButtons, D_800E421C); }

void func_800DBBB8(u32 inputs, s32 focused) {
    const MenuInput& in = Active(inputs);
    // Counts updates in a row without a held button, so the timed kinds measure idle time and any
    // button starts their wait again.
    if (in.held != 0)
        D_800E4218 = 0;
    else
        D_800E4218 += 1;
    Faded(D_800E4210, D_800E4214);
    PakRequest* r = Current();
    if (D_800E4214 >= 0) {
        if (r == nullptr || r->type != kPakMessage) {
            D_800E4214 = -32;  // the request went without us
        } else if (r->w[1] != kFixed) {
            // Kind 75 does not get here: it offers no answer and stays up until its request goes.
            // Without focus the list still runs, but with input switched off.
            const bool input = focused != 0;
            s32 answer = func_800D9040(inputs, Choices(), input ? 1 : 0);
            // B or Z counts as the last visible choice, and only when the list itself gave no
            // answer. With choices 0 and 1 shown, the answer is 1.
            if (answer < 0 && input && (in.pressed & (kB | kZ)) != 0) {
                Sound(25, 32);
                answer = LastShown();
            }
            // After the wait these kinds answer 1, the second choice, as if it had been picked:
            // kind 71 after 240 idle updates, kind 77 after 900.
            if (answer < 0 && r->w[1] == kAnswersAfterWait && D_800E4218 >= kWait) answer = 1;
            if (answer < 0 && r->w[1] == kAnswersAfterLongWait && D_800E4218 >= kLongWait) answer = 1;
            // Written on each update while the dialog is open, so the result stays negative until
            // there is a choice.
            r->result = answer;
            if (answer >= 0) D_800E4214 = -32;
        }
    }
    // The request stays in place during the fade. From full alpha, Leave comes on the eighth
    // update after the answer.
    if (D_800E4214 < 0 && D_800E4210 == 0) Leave(MessagePage());
}

void func_800DB34C() { Panel(16, 40, 288, 160, D_800E4210); }

void func_800DBDC4(u32, s32) {
    const s32 alpha = D_800E4210;
    const PakRequest* r = Current();
    // Drawn before the request is tested, so the panel can still fade out when the request has
    // gone.
    func_800DB34C();
    if (r == nullptr || r->type != kPakMessage) return;
    const u32 list = List();
    if (r->w[1] != kFixed && sButtons != 0) {
        const s32 shown = Shown();
        const s32 y = shown >= 3 ? 520 : shown == 2 ? 640 : 700;
        func_80073368(list);
        func_800733EC(list, 0);
        // All four corners are white with an eighth of the fade alpha, 31 at full. The globals
        // must be set before the pictures are drawn.
        D_80188E2C = D_80188E30 = D_80188E34 = D_80188E38 = Corner(0xFFFFFF, alpha / 8);
        const u32 bank = func_800639B0(sButtons);
        func_80074E6C(list, bank, 0, 360, y, 0x10000);
        func_80074E6C(list, bank, 1, 920, y, 0x10000);
        func_800733A8(list);
    }
    func_80065224(list);
    func_80065370(list, 0);
    // The message kind is also the number of its text.
    const u32 message = func_80061894(s32(r->w[1]));
    if (message != 0) {
        // Ports count from 0, but the player reads them from 1.
        func_80061EE8(GameWord(sText), message, Number(sNumber, s32(r->w[0]) + 1), r->w[6], r->w[7]);
        Lay(GameWord(sText), 24, 64, 272, 60, kNormal, alpha, 2);
    }
    func_80065274(list);
    Style(alpha);
    func_800D91E4(Choices());
}

// ---- the note screen

void func_800DC0BC(u32) {
    const PakRequest* r = Current();
    const s32 port = r != nullptr ? s32(r->w[0]) : 0;
    D_800E6E30 = D_80092CC4;
    D_80092CC4 = port;
    // Kept apart from the request, because the update and the title still need the port after the
    // request may have gone.
    D_800E4410 = port;
    for (s32 i = 0; i <= kNoteItems; ++i) sNoteRows[i] = {};
    for (s32 i = 0; i < kRows; ++i) {
        ListItem& row = sNoteRows[i];
        // The six rows carry no text of their own: their handler works out the note from the
        // scroll position each time it is called.
        row.handler = GameWord(reinterpret_cast<const void*>(&func_800DCA74));
        row.x = 40;
        row.y = 56 + 18 * i;
        row.width = 280;
        row.height = 16;
    }
    const s32 texts[2] = {kRefreshText, kLeaveText};
    for (s32 i = 0; i < 2; ++i) {
        ListItem& b = sNoteRows[kRefresh + i];
        b.handler = GameWord(reinterpret_cast<const void*>(&func_800D95EC));
        b.x = 40 + 140 * i;
        b.y = 176;
        b.width = 120;
        b.height = 20;
        b.text = u32(texts[i]);
    }
    for (s32 i = 0; i < 3; ++i) {
        const u32 heading = func_80061894(kHeadings[i]);
        sHeadingWidths[i] = heading != 0 ? func_80065560(heading) : 0;
    }
    // Focus starts on the leave button, so a confirming press straight after opening deletes no
    // note.
    sNoteRows[kLeave].flags = kItemFocused;
    func_800D867C(NoteRows());
    D_800E4408 = 0;
    // In steps of 16 the fade takes sixteen updates each way.
    D_800E440C = 16;
    D_800E6E2C = 0;
    func_80071200(0, port);
    sArrows = u16(func_80063B0C(105));
}

void func_800DC260(u32) { Closed(NoteRows(), sArrows, D_800E6E30); }

void func_800DC2A4(u32 inputs, s32 focused) {
    Faded(D_800E4408, D_800E440C);
    const PakRequest* r = Current();
    // When another kind of request is current, this screen stays up but ignores input; only a
    // missing request makes it close by itself.
    const bool ours = r != nullptr && r->type == kPakNoteManager;
    if (D_800E440C >= 0 && r == nullptr) D_800E440C = -16;  // the request went without us
    const bool input = ours && D_800E440C >= 0 && focused != 0;
    const s32 answer = func_800D9040(inputs, NoteRows(), input ? 1 : 0);
    if (input) {
        const MenuInput& in = Active(inputs);
        const s32 port = D_800E4410;
        if ((in.pressed & kCDown) != 0) {
            Sound(24, 0);
            if (D_800E6E2C < kMaxScroll) D_800E6E2C += 1;
        }
        if ((in.pressed & kCUp) != 0) {
            Sound(24, 0);
            if (D_800E6E2C > 0) D_800E6E2C -= 1;
        }
        if (answer == kLeave) {
            D_800E440C = -16;
        } else if (answer == kRefresh) {
            func_80071200(0, port);
        } else if (answer >= 0 && answer < kRows) {
            // The answer is a row, not a note: row 5 at scroll 10 is note 15.
            const s32 note = D_800E6E2C + answer;
            if (note < kNotes) func_8007128C(0, port, note, 1);
        } else if ((in.pressed & (kB | kZ)) != 0) {
            Sound(25, 32);
            D_800E440C = -16;
        }
    }
    // No result is written here, unlike in the message screen; Leave just drops the request.
    if (D_800E440C < 0 && D_800E4408 == 0) Leave(NotePage());
}

// Serves the six note rows, by message: 2 updates whether the row can take focus, 8 tells whether
// the buttons in the argument choose it, and 5 draws it. Scrolling changes which note a row stands
// for, so nothing about the note is kept in the row.
s32 func_800DCA74(u32 list, s32 index, s32 message, u32 argument, s32) {
    ListItem& row = GamePtr<ListItem>(list)[index];
    const s32 n = D_800E6E2C + index;
    const bool used = n < kNotes && Note(n).listed != 0;
    switch (message) {
    case 2:
        if (used)
            row.flags &= u16(~kItemNoFocus);
        else
            row.flags |= kItemNoFocus;
        return 0;
    case 8:
        // Either bit of 0x9000 chooses the row; B (0x4000) and Z (0x2000) do not.
        return (argument & 0x9000) != 0 ? 1 : 0;
    case 5: {
        // Rows without a note are drawn at a third of the alpha, 85 at full. This relies on the
        // flag that message 2 keeps up to date.
        const s32 alpha = D_800E4408 / ((row.flags & kItemNoFocus) != 0 ? 3 : 1);
        const u32 colour = (row.flags & kItemFocused) != 0 ? kSelected : kNormal;
        // Two digits, a leading 0 for the first nine.
        sNumber[0] = u16('0' + (n + 1) / 10 % 10);
        sNumber[1] = u16('0' + (n + 1) % 10);
        sNumber[2] = 0;
        Lay(GameWord(sNumber), row.x, row.y + row.height, 24, row.height, colour, alpha, 0);
        // An empty slot shows its number and nothing else.
        if (!used) return 0;
        const PakNoteEntry& e = Note(n);
        func_80070454(GameWord(&e.state[kStateName]), GameWord(sText));
        const u8 ext = e.state[kStateExtension];
        u16* end = sText;
        while (*end != 0) ++end;
        // The extension goes over the name's terminator, so a new one must follow it. An extension
        // of 0 means none, and the name stays without a dot.
        if (ext != 0) {
            end[0] = '.';
            end[1] = u16(func_80070268(ext));
            end[2] = 0;
        }
        Lay(GameWord(sText), kColumns[1] - 8, row.y + row.height, 200, row.height, colour, alpha, 0);
        // Uses the second buffer, as sNumber still holds the note's own number. 2560 bytes show as
        // 10 pages.
        Lay(Number(sNumber2, s32(NoteBytes(e) / kPage)), kColumns[2], row.y + row.height, 40, row.height, colour,
            alpha, 0);
        return 0;
    }
    default:
        return 0;
    }
}

void func_800DB7E4() { Panel(16, 16, 288, 208, D_800E4408); }

void func_800DC51C(u32, s32) {
    const s32 alpha = D_800E4408;
    const u32 list = List();
    func_800DB7E4();
    func_80065224(list);
    func_80065370(list, 0);
    const u32 title = func_80061894(kTitleText);
    if (title != 0) {
        func_80061EA4(GameWord(sText), title, Number(sNumber, D_800E4410 + 1));
        Lay(GameWord(sText), 16, 34, 288, 16, kNormal, alpha, 2);
    }
    for (s32 i = 0; i < 3; ++i) Lay(func_80061894(kHeadings[i]), kColumns[i], 52, 120, 12, kNormalDark, alpha, 0);
    const s32 needed = Needed();
    const s32 free = D_80188E1C;
    // The free line turns red when all sixteen slots are taken, whatever the free space, or when
    // fewer bytes are free than asked for. A need of -1 leaves just the first test.
    const bool short_ = NotesUsed() > kTooManyNotes || (needed >= 0 && free < needed);
    const u32 freeText = func_80061894(kFreeText);
    if (freeText != 0) {
        func_80061EA4(GameWord(sText), freeText, Number(sNumber, free / kPage));
        Lay(GameWord(sText), 16, 214, 288, 12, short_ ? kRed : kNormal, alpha, 2);
    }
    const u32 neededText = func_80061894(kNeededText);
    if (needed >= 0 && neededText != 0) {
        // The need is rounded up to whole pages while the free space is rounded down: 300 bytes
        // needed show as 2, 300 free as 1.
        func_80061EA4(GameWord(sText), neededText, Number(sNumber2, (needed + kPage - 1) / kPage));
        Lay(GameWord(sText), 16, 226, 288, 12, kNormal, alpha, 2);
    }
    func_80065274(list);
    Style(alpha);
    func_800D91E4(NoteRows());
    if (sArrows == 0) return;
    func_80073368(list);
    func_800733EC(list, 0);
    const u32 bank = func_800639B0(sArrows);
    // An arrow that can still scroll gets alpha 31 at full fade, one at its limit 10.
    const u32 lit = Corner(0xFFFFFF, alpha / 8), dim = Corner(0xFFFFFF, alpha / 24);
    D_80188E2C = D_80188E30 = D_80188E34 = D_80188E38 = D_800E6E2C > 0 ? lit : dim;
    func_80074E6C(list, bank, 2, 1152, 128, 0x10000);
    D_80188E2C = D_80188E30 = D_80188E34 = D_80188E38 = D_800E6E2C < kMaxScroll ? lit : dim;
    func_80074E6C(list, bank, 3, 1152, 768, 0x10000);
    func_800733A8(list);
}

}  // extern "C"
