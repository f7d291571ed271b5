// The text tests' world on a game thread: a ROM with the test font and an
// archive whose entry 78 is a text bank, loaded through the game's own
// loaders and the port's conversion rules, the front end's areas taken, and a
// frame's list and dynamic data in test memory on a 320 x 240 screen.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "port/assets/assets.h"
#include "tests/game/core/resource_fixture.h"
#include "tests/support/asset_files.h"
#include "tests/support/font_files.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

namespace texttest {

constexpr uint32_t kBankEntry = 78;

// Entry n of the archive: small filler files, the bank at 78.
inline std::vector<zp2test::ArchiveFile> ArchiveWithBank(const std::vector<std::u16string>& texts, uint32_t entries = 79) {
    std::vector<zp2test::ArchiveFile> files;
    for (uint32_t n = 0; n < entries; ++n) files.push_back({"COPY", {uint8_t(n), 0, 0, 0}});
    if (entries > kBankEntry) files[kBankEntry].data = zp2test::TextBank(texts).Rom();
    return files;
}

inline std::vector<std::u16string> NumberedTexts(int n) {
    std::vector<std::u16string> t;
    for (int i = 0; i < n; ++i) t.push_back(u"text" + std::u16string(1, char16_t('A' + i % 26)) + char16_t('0' + i / 26));
    return t;
}

inline restest::Placed PlaceWorld(const std::vector<zp2test::TreeRangeShape>& font = zp2test::TestFontShape(),
                                  const std::vector<zp2test::ArchiveFile>& files = ArchiveWithBank(NumberedTexts(40))) {
    return restest::Place(zp2test::BuildArchive(files), zp2test::BuildTree(font));
}

// Composites: 0xC0 is 'A' under the accent; 0x100 and 0x101 name each other.
inline void SetComposites() {
    std::memset(D_80092F40, 0, sizeof(D_80092F40));
    const u16 rows[][3] = {{0xC0, 'A', '`'}, {0x100, 0x101, '`'}, {0x101, 0x100, '`'}, {0xC1, 0x20, '`'}};
    std::memcpy(D_80092F40, rows, sizeof(rows));
}

inline u32 List() { return zp2test::TestWord(0x100000); }
inline u32 Data() { return zp2test::TestWord(0x200000); }

// Inside the game thread, with a GameCore over p.rom alive: loads what the
// game loads, takes the front end's areas and resets the drawing state.
inline void Load(const restest::Placed& p, bool frontEndAreas = true) {
    restest::PointGameWords(p);
    zp2_assets_init();
    func_80063650();
    func_80063CD8();
    if (frontEndAreas) {
        func_80063DF0();
        D_801821E8 = func_80063800(512);
        D_80092B78 = 0;
        func_80061800();
    }
    D_80092CAC = 0;
    D_80092B68 = D_80092B6C = D_80092B70 = 0;
    if (D_801821E8 != 0) std::memset(GamePtr<void>(D_801821E8), 0, 512);
    SetComposites();
    const u32 end[2] = {0xDF000000, 0};
    std::memcpy(D_800930A8, end, 8);
    for (uint32_t i = 0; i < 16; ++i) D_80093110[i] = uint8_t("0123456789ABCDEF"[i]);
    D_80178694 = 1.0f;
    D_8017869C = 1.0f;
    D_80173CC0 = List();
    D_80178690 = Data();
}

// The glyph record of code at the current font and size, through the game's
// call (its out words on the game thread's stack).
inline u32 Glyph(u32 code, u32* scale = nullptr, u32* accent = nullptr) {
    u32 s = 0xDEAD, a = 0xDEAD;
    const u32 g = func_80063F7C(code, GameWord(&s), accent ? GameWord(&a) : 0);
    if (scale) *scale = s;
    if (accent) *accent = a;
    return g;
}

// The glyph record at index i of set k of range r in the loaded font.
inline u32 FontGlyph(int r, int k, int i) {
    const TreeHeader& h = *GamePtr<TreeHeader>(D_801823E8);
    const TreeRange& range = GamePtr<TreeRange>(h.ranges)[r];
    return GamePtr<TreeVariant>(range.variants)[k].glyphs + 8 * i;
}

// Runs body(checks) on a game thread of a child over the loaded world.
template <typename Body>
zp2test::ChildResult OnWorld(const restest::Placed& p, Body body, bool frontEndAreas = true) {
    return zp2test::RunGameThread([&p, &body, frontEndAreas] {
        zp2test::GameCore core(p.rom);
        zp2test::ChildChecks check;
        Load(p, frontEndAreas);
        body(check);
        return check.Failures();
    });
}

}  // namespace texttest
