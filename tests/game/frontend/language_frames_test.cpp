// The language page through the real front-end screen with scripted pads:
// the framework opens it, steps its flag's sheet every update, has each draw
// of the ring's face show the flag of the item under the cursor, and closes
// it when select leads on.
#include <algorithm>
#include <cstring>
#include <vector>

#include "game/frontend/framework.h"
#include "game/frontend/text_entry.h"
#include "tests/game/frontend/frontend_fixture.h"
#include "tests/support/call_watch.h"

ZP2_FAKE(u32, func_8005CCE0, (s32 sound, s32 volume, s32 pan, s32 mix, f32 pitch), (sound, volume, pan, mix, pitch))
ZP2_FAKE(s32, func_80061800, (), ())
extern "C" u32 func_80061884() { return 0x656E554B; }

namespace {

using fetest::ChildChecks;
using zp2test::WatchedCalls;

constexpr u32 kA = 0x8000, kRight = 0x0100;
constexpr u32 kFlags = 41;  // archive entry of the page's pictures
constexpr u32 kMarkers[3] = {0x64654B4B, 0x656E554B, 0x66724B4B};
constexpr s8 kPictures[3] = {2, 0, 1};

u32 W(const void* p) { return GameWord(p); }
u32 LanguagePage() { return zp2test::TestWord(0x12000); }

fekit::Pads Press(uint16_t buttons) {
    fekit::Pads p;
    p.buttons[0] = buttons;
    return p;
}
bool Until(u32 page) {
    for (int i = 0; i < 200; ++i) {
        fekit::Frame();
        if (frontend::Menu().currentPage == page && D_800E4A9C == 0) return true;
    }
    return false;
}

// The palette loads of the frame's flags: the picture each one shows.
std::vector<u32> FlagPalettes(u32 bank) {
    std::vector<u32> out;
    const auto cmds = fetest::Commands();
    for (size_t i = 0; i + 1 < cmds.size(); ++i)
        if (cmds[i].w0 == 0xFC121824 && cmds[i + 1].w0 == 0xE3000E02 && i + 2 < cmds.size())
            for (u32 p = 0; p < 3; ++p)
                if (cmds[i + 2].w1 == bank + *GamePtr<u32>(bank + 24 * p + 12) + 8) out.push_back(p);
    return out;
}

TEST(LanguagePage, ScriptedPadsShowTheFlagWavingAndSelectLeadsOn) {
    zp2test::FieldFile backdrop;
    backdrop.Str("BACKDROP").Size(64);
    fekit::Archive a = fetest::HelpArchive();
    a.Put(120, backdrop);
    a.Put(kFlags, fekit::PictureBank(fekit::PlainPictures(3, 16, 8)));
    fetest::OnFrontEnd(a, [](fekit::FrontEnd&) {
        ChildChecks check;
        auto fn = [](auto f) { return W(reinterpret_cast<const void*>(f)); };
        D_800E1F30 = {};
        D_800E1F30.screen = {fn(&func_800C51D8), fn(&func_800C5320), fn(&func_800C5C9C), fn(&func_800C8790), 1, {}};
        D_800E1F7C = 0.0f;
        D_800E3684 = fetest::kShort;
        const u32 page = LanguagePage();
        FrontEndPage& p = frontend::Page(page);
        p = {};
        p.handler = fn(&func_800CAF98);
        p.pictures = kFlags;
        p.count = 3;
        p.items = zp2test::TestWord(0x13000);
        for (s32 i = 0; i < 3; ++i) GamePtr<FrontEndItem>(p.items)[i] = {kMarkers[i], kPictures[i], 0, {}};
        D_800E3848 = {};  // the main menu: a page of no items
        frontend::Menu().previousPage = 0;
        frontend::Menu().currentPage = page;
        D_800E4A64 = 0;
        const u32 before = fetest::FreeBytes();
        func_80061FB4(W(&D_800E1F30), -1, 1);
        fekit::Frame();
        check.Case("opened: the cursor on the loaded bank, a sheet for the flag");
        CHILD_CHECK(check, Until(page));
        CHILD_CHECK_EQ(check, p.cursor[0], 1);
        CHILD_CHECK(check, D_800E4A64 != 0);
        if (D_800E4A64 == 0 || p.handles[0] == 0) return check.Failures();
        const WavingSheet& sheet = *GamePtr<WavingSheet>(func_800639B0(D_800E4A64));
        CHILD_CHECK(check, sheet.scale == 1.5f && sheet.pictureHandle == 0);
        const u32 bank = func_800639B0(p.handles[0]);
        check.Case("every update steps the waves, every draw shows the cursor's flag");
        const f32 main = sheet.main;
        zp2test::ClearWatchedCalls();
        fekit::Frame();
        CHILD_CHECK_NEAR(check, sheet.main - main, 0.1f, 0.13f);  // 0.1, swayed by up to 0.125
        CHILD_CHECK(check, sheet.main > main);
        CHILD_CHECK(check, FlagPalettes(bank) == std::vector<u32>{u32(kPictures[1])});
        CHILD_CHECK(check, sheet.width == 16 && sheet.height == 8);
        check.Case("right: the next language's flag");
        fekit::Frame(Press(kRight));
        for (int i = 0; i < 30; ++i) fekit::Frame();
        CHILD_CHECK_EQ(check, p.cursor[0], 2);
        zp2test::ClearWatchedCalls();
        fekit::Frame();
        CHILD_CHECK(check, FlagPalettes(bank) == std::vector<u32>{u32(kPictures[2])});
        check.Case("select: the bank reloaded, on to the main menu, the sheet freed");
        const u32 open = fetest::FreeBytes();
        zp2test::ClearWatchedCalls();
        fekit::Frame(Press(kA));
        CHILD_CHECK(check, Until(W(&D_800E3848)));
        CHILD_CHECK_EQ(check, WatchedCalls("func_80061800").size(), 1u);
        for (int i = 0; i < 20; ++i) fekit::Frame();
        CHILD_CHECK_EQ(check, D_800E4A64, 0u);
        // The main menu holds a few bytes of its own; the sheet's record and
        // vertices (2,624 bytes) are back.
        const u32 after = fetest::FreeBytes();
        CHILD_CHECK(check, after > open && before - after < 1280);
        return check.Failures();
    });
}

}  // namespace
