// Behind the options page: the typed progress password checked and answered,
// and the language page, whose choice reloads the text bank at once and shows
// the language's flag waving on the ring's face.
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/frontend/framework.h"
#include "game/frontend/text_entry.h"
#include "game/sound/sound.h"
#include "port/ultra/mtx.h"

namespace {

// Answers the messages a front-end page sends its handler, here for the language page, and reports
// the result of the typed password. func_800CAF98 creates a waving sheet on opening, steps it on
// each update, has func_800CABA0 draw it with the chosen item's picture, and frees it on closing.
// The sheet is held by the handle in D_800E4A64, which is 0 when there is none. Choosing an item
// reloads the texts and leaves for the options page or the page used otherwise.
enum Message : s32 {
    kOpen = 0,
    kClose = 1,
    kUpdate = 2,
    kFacePictures = 6,
    kSelect = 13,
    kBack = 14,
    kRingParameters = 15,
    kRingColour = 17,
};

constexpr s32 kAccepted = 196, kRefused = 197;
constexpr u32 kGrey = 0x202020FF;
constexpr f32 kWaveScale = 1.5f;
constexpr u32 kMultiplyPush = 0xDA380000, kPop = 0xD8380002, kCallList = 0xDE000000, kEnd = 0xDF000000;
// The flag shaded, or, with no picture to show, the shade alone.
constexpr u32 kFlagCombine[2] = {0xFC121824, 0xFF33FFFF};
constexpr u32 kShadeCombine[2] = {0xFCFFFFFF, 0xFFFE793C};

const FrontEndItem& Item(const FrontEndPage& p, s32 i) { return GamePtr<const FrontEndItem>(p.items)[i]; }
u32 Word(const FrontEndPage& p, s32 i) { return Item(p, i).word; }
bool FromOptions() { return frontend::Menu().previousPage == GameWord(&D_800E3A44); }
// Gives 0 when no sheet is held, so each message can skip the flag and the page still works
// without it.
u32 Sheet() { return D_800E4A64 != 0 ? func_800639B0(D_800E4A64) : 0; }

}  // namespace

extern "C" {

void func_800CA4C0(s32 confirmed) {
    if (confirmed == 0) return;
    if (func_800DF880(GameWord(D_800E4438)) != 0) {
        func_8005CCE0(22, 0x10000, 64, 0, 1.0f);
        func_800DAC0C(kAccepted, 0, 0, 255, 0, 0, 0, 0);
        return;
    }
    func_8005CCE0(9, 0x10000, 64, 0, 1.5f);
    func_800DAC0C(kRefused, 0, 255, 0, 0, 0, 0, 0);
}

void func_800CABA0(u32 sheet, u32 resource, s32 index) {
    const u32 slot = EmitMatrixSlots(1);
    if (slot == 0) return;
    // Translate by (-160, -120, 0), then scale by (0.4, 0.45, 0): the sheet's
    // 320 x 240 centred and flattened onto the face.
    f32 m[4][4] = {{0.4f, 0, 0, 0}, {0, 0.45f, 0, 0}, {0, 0, 0, 0}, {-160.0f * 0.4f, -120.0f * 0.45f, 0, 1}};
    // The sheet's corners (0, 0) and (320, 240) land on (-64, -54) and (64, 54), centred on the
    // face.
    func_8007A758(m, GamePtr<void>(slot));
    EmitCommand(kMultiplyPush, slot);
    WavingSheet& s = *GamePtr<WavingSheet>(sheet);
    frontend::SheetPicture picture{};
    if (resource != 0 &&
        frontend::SheetPictureAt(func_800639B0(resource), func_800639D0(resource), index, picture)) {
        s.width = picture.width;
        s.height = picture.height;
        EmitCommand(kFlagCombine[0], kFlagCombine[1]);
        frontend::SheetPictureLoad(picture);
    } else {
        EmitCommand(kShadeCombine[0], kShadeCombine[1]);
    }
    // One command more than the mesh needs leaves room for the end command.
    const u32 list = EmitData(u32(kSheetMeshCommands + 1) * 8);
    if (list != 0) {
        // The mesh is built in its own buffer by pointing the list pointer there for a while. The
        // pointer must be put back before the call command is emitted, or the call would land
        // inside the list it is meant to run.
        const u32 main = D_80173CC0;
        D_80173CC0 = list;
        func_800D9EB0(sheet, 255, D_800E4A96, 1, D_800E4A95, 255, 255, 255);
        EmitCommand(kEnd, 0);
        D_80173CC0 = main;
        EmitCommand(kCallList, list);
    }
    // Undoes the push above, and is also needed when no buffer was left for the mesh.
    EmitCommand(kPop, 64);
}

s32 func_800CAF98(u32, u32 page, s32 message, s32 x, s32 index) {
    FrontEndPage& p = frontend::Page(page);
    switch (message) {
    case kOpen: {
        // Places the cursor on the item whose word matches the current language; with no match it
        // stays where it was.
        const u32 marker = func_80061884();
        for (s32 i = 0; i < p.count; ++i)
            if (Word(p, i) == marker) {
                p.cursor[0] = i;
                break;
            }
        D_800E4A64 = func_80063730(sizeof(WavingSheet));
        if (const u32 sheet = Sheet()) {
            func_800D9968(sheet, -1, 0, 0);
            GamePtr<WavingSheet>(sheet)->scale = kWaveScale;
        }
        return 0;
    }
    case kClose:
        if (const u32 sheet = Sheet()) {
            func_800D9A70(sheet);
            func_80063878(D_800E4A64);
            // Clearing the handle keeps later messages from reaching the freed sheet.
            D_800E4A64 = 0;
        }
        return 0;
    case kUpdate:
        if (const u32 sheet = Sheet()) func_800D9B68(sheet);
        return 0;
    case kFacePictures: {
        const u32 sheet = Sheet();
        // A negative index uses the first cursor and others keep their low two bits, so 5 reads
        // cursor 1.
        const s32 c = p.cursor[index < 0 ? 0 : index & 3];
        if (sheet != 0 && c >= 0 && c < p.count) func_800CABA0(sheet, p.handles[0], Item(p, c).picture);
        return 0;
    }
    case kSelect: {
        func_8005CCE0(25, 0x10000, 64, 32, 1.0f);
        const s32 c = p.cursor[0];
        const u32 marker = c >= 0 && c < p.count ? Word(p, c) : 0;
        // Only a real change restarts the help text and forgets the heading. With D_800E4A48 at 0
        // the heading code sees a new heading, so its width is measured again in the new language.
        if (marker != func_80061884()) {
            func_800D8570();
            D_800E4A48 = D_800E4A4C = 0;
        }
        func_80061800();
        D_80092B7C = 0;
        if (FromOptions())
            func_800C9138(GameWord(&D_800E3A44), 1);
        else
            func_800C9138(GameWord(&D_800E3848), 0);
        return 0;
    }
    case kBack:
        if (FromOptions())
            func_800C9138(GameWord(&D_800E3A44), 1);
        else
            func_800C0810(4);
        return 0;
    case kRingParameters: {
        // For the ring messages x carries an address. The scales are multiplied in place, so they
        // build on what the caller has put there, and the result is left for it to read.
        RingParameters& r = *GamePtr<RingParameters>(u32(x));
        r.outerScale *= 2.0f;
        r.innerScale *= 1.5f;
        r.rowsAbove = r.rowsBelow = 4;
        return 0;
    }
    case kRingColour: *GamePtr<u32>(u32(x)) = kGrey; return 0;
    default: return 0;
    }
}

}  // extern "C"
