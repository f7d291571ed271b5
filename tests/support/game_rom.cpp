#include "tests/support/game_rom.h"

#include <string>

#include "tests/support/boot_rom.h"
#include "tests/support/font_files.h"
#include "tests/support/frontend_kit.h"
#include "tests/support/skinned_model.h"
#include "tests/support/track_files.h"

namespace zp2test {

const std::vector<std::u16string>& GameRomTexts() {
    static const std::vector<std::u16string> kTexts = [] {
        std::vector<std::u16string> t = {u"ZEPHRANE 2", u"PRESS START", u"RACE",   u"OPTIONS",
                                         u"RESULTS",    u"LAP",         u"ARCADE", u"TIME TRIAL"};
        // Every id the front end's pages name has a text.
        while (t.size() < kGameRomTextCount) {
            const std::string n = "TEXT " + std::to_string(t.size());
            t.push_back(std::u16string(n.begin(), n.end()));
        }
        return t;
    }();
    return kTexts;
}

namespace {

// A flat square of road round the origin: two drawn triangles and their
// collision.
TrackBlockFile DemoBlock() {
    TrackBlockFile b;
    b.pieces.push_back({{0, 0, 0}, {-2048, -64, -2048}, {2048, 64, 2048}});
    b.stream = TrackOps()
                   .Prim(96, 96, 104)
                   .Vertices({{-2048, 0, -2048, 0, 90, 90, 90},
                              {2048, 0, -2048, 0, 90, 90, 90},
                              {2048, 0, 2048, 0, 90, 90, 90},
                              {-2048, 0, 2048, 0, 90, 90, 90}})
                   .Tri2(0, TrackTriangle(0, 1, 2), TrackTriangle(0, 2, 3))
                   .Collision({{-2048, 0, -2048}, {2048, 0, -2048}, {2048, 0, 2048}, {-2048, 0, 2048}})
                   .End()
                   .bytes();
    return b;
}

// A rider's riding clip: a turn of the first bone, a nod of the second.
std::vector<uint8_t> RiderAnimations() {
    SkinClipShape ride;
    ride.frames = 4;
    ride.tracks = {SkinAngles({0, 256, 512, 768}), SkinAngles({8, 16, 24, 32})};
    return BuildAnimTable({ride}).file.Rom();
}

// Two bikes with their riders, told apart by their size.
std::vector<uint8_t> BikeAndRider(int16_t scale) {
    SkinModelShape shape = TwoBoneModel();
    for (auto& p : shape.positions)
        for (auto& c : p) c = int16_t(c * scale);
    return BuildSkinModel(shape).file.Rom();
}

}  // namespace

SyntheticRom GameRom(uint32_t seed) {
    SyntheticRom rom = BootRom(seed);
    // Filler the game would take for addresses: the heap's words start at 0
    // (the heap then starts at its array), the view table names no viewports
    // or scissors to set for the frame size, no default best-time names, the
    // first vertex pool, no boot screen text.
    rom.Zero(0x80090CF8, 7 * 4);
    rom.Zero(0x80090D14, 12 * 32);
    rom.Zero(0x80093318, 7 * 4);
    rom.Zero(0x80091E70, 4);  // the vertex pool in use, 0 or 1
    // The boot screen's two format strings, empty: filler there reads as
    // directives whose arguments are not there.
    rom.Zero(0x8004C050, 16);
    const uint32_t pakScreen[4] = {0x8005FF2C, 0x8005FF2C, 0x8005FF34, 0x8005FF3C};
    for (uint32_t k = 0; k < 4; ++k) rom.Put32(0x80093EE4 + 4 * k, pakScreen[k]);

    std::vector<ArchiveFile> files = BootArchive();
    files[fekit::kTextBank] = {"COPY", TextBank(GameRomTexts()).Rom()};
    files[fekit::kButtons] = {"COPY", fekit::PictureBank(fekit::PlainPictures(14)).Rom()};
    files[fekit::kButtonsBig] = {"COPY", fekit::PictureBank(fekit::PlainPictures(6, 24, 24)).Rom()};
    files[fekit::kScene] = {"COPY", fekit::PlainScene().Rom()};
    PutArchiveAndTree(rom, files, TestFontShape());

    ShapeForARace(rom, kGameRomRaceData);
    // No bike or vehicle modules: rows of filler would load filler as one.
    rom.Zero(0x8004B7B0, 31 * 16);
    TrackFilesRom({DemoBlock()}, kGameRomTrackFile, 0).Into(rom, kGameRomTrack);

    rom.PutRom(kGameRomRiders, PackedBlock(RiderAnimations(), "LZSS"));
    rom.Put32(0x8004B6F8, kGameRomRiders);
    rom.PutRom(kGameRomBikes[0], PackedBlock(BikeAndRider(1), "LZSS"));
    rom.PutRom(kGameRomBikes[1], PackedBlock(BikeAndRider(2), "LHUF"));
    rom.Put32(0x8004B730, kGameRomBikes[0]);  // model rows 0 and 1
    rom.Put32(0x8004B758, kGameRomBikes[1]);
    return rom;
}

std::string WriteGameRom(const std::string& path, uint32_t seed) { return WriteSupportedRom(path, GameRom(seed)); }

}  // namespace zp2test
