// Makes the seed corpora of the fuzz targets with the test kit's builders:
//   fuzz_seeds <folder>   writes <folder>/<target>/<seed name>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "port/romdata/rom_intake.h"
#include "tests/support/asset_files.h"
#include "tests/support/be_bytes.h"
#include "tests/support/display_lists.h"
#include "fuzz/font_input.h"
#include "tests/support/font_files.h"
#include "tests/support/lz_encoders.h"
#include "tests/support/ogg_files.h"
#include "tests/support/pak_image_shape.h"
#include "tests/support/pack_files.h"
#include "tests/support/synthetic_rom.h"
#include "tests/support/track_block.h"
#include "tests/support/wav_files.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zp2test::Reversed32;
using zp2test::Swapped16;
namespace fs = std::filesystem;

fs::path sTop;

[[noreturn]] void Die(const std::string& what) {
    std::fprintf(stderr, "fuzz_seeds: %s\n", what.c_str());
    std::exit(1);
}

fs::path Folder(const std::string& target) {
    fs::path p = sTop / target;
    fs::create_directories(p);
    return p;
}

void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
    std::ofstream out(Folder(target) / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) Die("cannot write " + target + "/" + name);
}

void PutText(const std::string& target, const std::string& name, const std::string& text) {
    Put(target, name, Bytes(text.begin(), text.end()));
}

// The start of a cartridge image: the header the check reads and a little
// of what follows.
Bytes Header(const Bytes& fullImage, size_t length) { return Bytes(fullImage.begin(), fullImage.begin() + length); }

Bytes HeaderWith(const Bytes& base, const std::string& name, char region, uint32_t check1, uint32_t check2) {
    Bytes h = base;
    zp2test::PutBe32(&h[kZp2RomCheck1Offset], check1);
    zp2test::PutBe32(&h[kZp2RomCheck2Offset], check2);
    for (size_t i = 0; i < kZp2RomNameLength; ++i) h[kZp2RomNameOffset + i] = i < name.size() ? uint8_t(name[i]) : ' ';
    h[kZp2RomRegionOffset] = uint8_t(region);
    return h;
}

// The supported size, all zeros after the header: passes the identity test
// and packs to almost nothing.
Bytes Padded(const Bytes& header) {
    Bytes b = header;
    b.resize(kZp2RomSize);
    return b;
}

struct Entry {
    std::string name;
    Bytes bytes;
    int method = ZIP_CM_DEFLATE;
    bool encrypted = false;
    bool folder = false;
};

void PutZip(const std::string& name, const std::vector<Entry>& entries) {
    const fs::path path = Folder("fuzz_rom_zip") / name;
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) Die("cannot create " + path.string());
    for (const Entry& e : entries) {
        if (e.folder) {
            if (zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_UTF_8) < 0) Die(zip_strerror(za));
            continue;
        }
        zip_source_t* s = zip_source_buffer(za, e.bytes.data(), e.bytes.size(), 0);
        if (!s) Die(zip_strerror(za));
        const zip_int64_t i = zip_file_add(za, e.name.c_str(), s, ZIP_FL_OVERWRITE);
        if (i < 0) {
            zip_source_free(s);
            Die(zip_strerror(za));
        }
        if (zip_set_file_compression(za, zip_uint64_t(i), e.method, 9) != 0) Die(zip_strerror(za));
        if (e.encrypted && zip_file_set_encryption(za, zip_uint64_t(i), ZIP_EM_AES_128, "secret") != 0)
            Die(zip_strerror(za));
    }
    if (zip_close(za) != 0) Die("cannot write " + path.string());
}

Bytes WithRequest(uint8_t mode, uint32_t request, const Bytes& rest) {
    zp2test::BeBytes b;
    b.U8(mode).U8(uint8_t(request >> 16)).U8(uint8_t(request >> 8)).U8(uint8_t(request));
    return b.Bytes(rest).bytes();
}

void DecoderSeeds(const std::string& target, Bytes (*encode)(const Bytes&, zp2test::LzStats*)) {
    const Bytes text = [] {
        const std::string s = "the quick brown fox jumps over the lazy dog; the quick brown fox again. ";
        return Bytes(s.begin(), s.end());
    }();
    Put(target, "empty", WithRequest(0, 0, {}));
    Put(target, "zero-bits", WithRequest(0, 4096, {}));
    Put(target, "text", WithRequest(0, uint32_t(text.size()), encode(text, nullptr)));
    Put(target, "text-asks-more", WithRequest(0, uint32_t(text.size() * 4), encode(text, nullptr)));
    Put(target, "text-asks-less", WithRequest(0, uint32_t(text.size() / 3), encode(text, nullptr)));
    Put(target, "round-trip-text", WithRequest(1, 0, text));
    uint32_t seed = 1;
    for (uint32_t size : {1u, 300u, 5000u, 40000u}) {
        const Bytes filler = zp2test::SyntheticFiller(size, seed++);
        Put(target, "filler-" + std::to_string(size), WithRequest(0, size, encode(filler, nullptr)));
    }
    Put(target, "round-trip-filler", WithRequest(1, 0, zp2test::SyntheticFiller(2000, 9)));
}

void ConfigSeeds() {
    const char* t = "fuzz_config";
    PutText(t, "typical", R"({
    "CVars": {
        "gZp2": {
            "FrameRate": 60,
            "DrawDistance": 1.5,
            "PcMusic": "jukebox",
            "Tint": {"R": 10, "G": 20, "B": 30, "A": 255},
            "Hud": {"Hide": true, "Scale": 2}
        },
        "gMSAAValue": 4
    },
    "Game": {"ROM": "rom/zp2.z64"},
    "Window": {"Backend": {"Id": 2, "Name": "OpenGL"}, "Fullscreen": {"Enabled": false}, "Scale": 1.25}
}
)");
    PutText(t, "empty-object", "{}");
    PutText(t, "empty-file", "");
    PutText(t, "truncated", R"({"CVars": {"gZp2": {"FrameRate": 6)");
    PutText(t, "top-level-array", R"([{"CVars": {}}])");
    PutText(t, "wrong-types", R"({"CVars": {"gZp2": [1, 2]}, "Game": {"ROM": 7}, "Window": "x"})");
    PutText(t, "clashing-names", R"({"CVars": {"gZp2": 5, "gZp2.FrameRate": "30"}})");
    PutText(t, "odd-numbers",
            R"({"CVars": {"a": 1e400, "b": -1e-400, "c": 18446744073709551615, "d": -9223372036854775808, "e": 2147483648,
               "f": {"R": 256, "G": 0, "B": 0, "A": 0}, "g": 3.5}})");
    PutText(t, "strings", "{\"Game\": {\"ROM\": \"\\u00e9\\ud83d\\ude00\\u0000x\"}, \"\\u0000\": \"\xc3\xa9\"}");
    PutText(t, "bom", "\xef\xbb\xbf{\"Game\": {\"ROM\": \"a\"}}");
    // Settings nest a few levels; far deeper files are refused as damaged.
    for (int levels : {90, 300}) {
        std::string deep;
        for (int i = 0; i < levels; ++i) deep += "{\"a\":";
        deep += "1";
        for (int i = 0; i < levels; ++i) deep += "}";
        PutText(t, "nested-objects-" + std::to_string(levels), "{\"CVars\": " + deep + "}");
    }
}

}  // namespace

// Display lists as packs and modules hold them, with the data they name.
void DisplayListSeeds() {
    using zp2test::DisplayList;
    const auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    Bytes vertices;
    for (int i = 0; i < 4; ++i) {
        const Bytes v = zp2test::Vertex(int16_t(i), 2, 3, 0, 4, 5, 0xFF00FF00u);
        vertices.insert(vertices.end(), v.begin(), v.end());
    }
    const char* t = "fuzz_dls";
    Put(t, "vertices-triangle", cat({DisplayList().Vtx(0x05000020, 4).Tri1(0, 1, 2).End(), Bytes(8), vertices}));
    Put(t, "module-offsets", cat({DisplayList().Vtx(0x20, 4).Tri2(0, 1, 2, 2, 1, 3).End(), Bytes(8), vertices}));
    Put(t, "two-lists", cat({DisplayList().Vtx(0x05000030, 1).End().PipeSync().Quad(0, 0, 0, 0).End(), Bytes(8),
                             Bytes(vertices.begin(), vertices.begin() + 16)}));
    Put(t, "matrix-viewport", cat({DisplayList().Mtx(0x05000020).Viewport(0x05000060).PopMtx().Dl(0x06000000)
                                       .Dl(0x05000000, true),
                                   Bytes(8), Bytes(64, 0x3F), Bytes(16, 0x01)}));
    Put(t, "textures", cat({DisplayList().SetTImg(0, 2, 32, 0x05000040).LoadSync().LoadBlock(7, 16).LoadTlut(7, 16)
                                .LoadTile(7, 4, 2).TileSync().FullSync().End(),
                            Bytes(64, 0x77)}));
    Put(t, "static-addresses", DisplayList().Vtx(0x80100000, 32).Mtx(0x80200000).Segment(6, 0x80300000).End());
    Put(t, "lone-end", DisplayList().End().Cmd(0x08000000, 0).End().Dl(0x12345678, true));
}

// Track blocks: header offset and length as host-order words, then the file.
void TrackBlockSeeds() {
    const auto seed = [](const std::string& name, zp2test::TrackBlock block, uint32_t header) {
        const Bytes& file = block.bytes();
        Bytes out(8);
        const auto length = uint32_t(file.size());
        std::memcpy(&out[0], &header, 4);
        std::memcpy(&out[4], &length, 4);
        out.insert(out.end(), file.begin(), file.end());
        Put("fuzz_track_block", name, out);
    };
    seed("small", zp2test::SmallTrackBlock(), 0);
    seed("header-at-0x88", std::move(zp2test::TrackBlock(0x200, 0x88).Field(64, 0x10).Field(56, 0x40)), 0x88);
    zp2test::TrackBlock all(0x800);
    uint32_t at = 0x180;
    for (uint32_t field : {32u, 40u, 48u, 56u, 64u, 84u, 92u, 352u, 356u, 360u, 364u, 368u, 372u}) {
        all.Field(field, at);
        at += 0x60;
    }
    all.Field(8, 2).Field(12, 2).Field(28, 0x6C0).Field(80, 0x700).Field(88, 4);
    seed("every-table", std::move(all), 0);
}

// Unpacked packs of models, object streams and display lists; modules with
// their header offset (two bytes, big-endian) in front.
void PackSeeds() {
    using zp2test::DisplayList;
    const Bytes stream = zp2test::BuildObjectStream({zp2test::BuildObjectRecord(2, 5, 1), zp2test::BuildObjectRecord(21, 7, 2),
                                                     zp2test::BuildObjectRecord(9, 2, 3)}, 3).rom;
    const Bytes list = DisplayList().Vtx(0x05000000, 1).Tri1(0, 0, 0).End();
    const char* t = "fuzz_pack";
    Put(t, "model-stream-list", zp2test::BuildPack({zp2test::TwoListModel(), stream, list, {}}, "COPY").unpacked);
    Put(t, "stream-only", zp2test::BuildPack({stream}, "COPY").unpacked);
    Put(t, "table-only", zp2test::BuildPack({}, "COPY").unpacked);

    const auto module = [](const std::string& name, uint16_t header, const Bytes& bytes) {
        Bytes out{uint8_t(header >> 8), uint8_t(header)};
        out.insert(out.end(), bytes.begin(), bytes.end());
        Put("fuzz_module", name, out);
    };
    zp2test::ModuleShape textures = zp2test::TextureSetModule();
    module("texture-sets", 0, zp2test::BuildModule(textures));
    zp2test::ModuleShape lists = textures;
    lists.size = 0x80;
    lists.slotWord = 0x60;
    lists.slots = {0x70};
    for (const auto& [at, v] : std::vector<std::pair<uint32_t, uint32_t>>{
             {0x40, 0x01001002}, {0x44, 0x50}, {0x48, 0x05000204}, {0x4C, 0}, {0x50, 0xDF000000}, {0x54, 0}})
        lists.words.push_back({at, v});
    module("list-and-commands", 0, zp2test::BuildModule(lists));
    zp2test::ModuleShape later = textures;
    later.header = 0x20;
    module("header-inside", 0x20, zp2test::BuildModule(later));
    module("header-before", 0xFFFC, zp2test::BuildModule(textures));
}

// Archive assets: the asset number, then the file.
void AssetSeeds() {
    using zp2test::BmcKey;
    using zp2test::DisplayList;
    const auto seed = [](const std::string& name, uint8_t number, const Bytes& file) {
        Bytes out{number};
        out.insert(out.end(), file.begin(), file.end());
        Put("fuzz_asset", name, out);
    };
    const Bytes bmc = zp2test::Bmc("RIDER", 10, 7, {{BmcKey::kSpecial, 18}, {BmcKey::kRaw, 8}, {BmcKey::kEnd, 0}}).Rom();
    seed("text-bank", 78, zp2test::TextBank({u"Start", u"Options\n", u""}).Rom());
    seed("path-set", 4, zp2test::PathSet({{3, {1, 2}, {0x80001234}, {5}}, {8, {9}, {10, 11}, {}}}).Rom());
    seed("ghost", 180, Bytes(5800, 0x5A));
    seed("bmc", 100, bmc);
    Bytes table = zp2test::BeBytes().U32(24).U32(0).U32(0).U32(24 + uint32_t(bmc.size())).U32(0).U32(0);
    table.insert(table.end(), bmc.begin(), bmc.end());
    table.insert(table.end(), bmc.begin(), bmc.end());
    seed("animation-table", 101, table);
    seed("image-bank", 102, zp2test::ImageBank({{4, {{5, 3}, {2, 2}}}, {16, {{3, 1}}}}).Rom());
    Bytes model = zp2test::BeBytes().U32(8).U32(0);
    const Bytes list = DisplayList().PipeSync().Segment(6, 0).Vtx(0x05000028, 1).End();
    model.insert(model.end(), list.begin(), list.end());
    const Bytes vertex = zp2test::Vertex(1, 2, 3, 0, 4, 5, 0xFF00FF00u);
    model.insert(model.end(), vertex.begin(), vertex.end());
    seed("model", 103, model);
    // A skinned model: eight offsets, a list on segment 5, then the blocks.
    Bytes skinned = zp2test::BeBytes().U32(32).U32(56).U32(60).U32(64).U32(64).U32(56).U32(72).U32(68);
    const Bytes skinnedList = DisplayList().PipeSync().Tri1(0, 1, 2).End();
    skinned.insert(skinned.end(), skinnedList.begin(), skinnedList.end());
    skinned.resize(72 + 160, 0x11);
    skinned[72 + 4] = 0;  // one bone
    skinned[72 + 5] = 1;
    seed("skinned", 104, skinned);
}

// Pak images as emulators, pak readers and DexDrives write them, and our
// older file, with the shapes that matter: scattered, looping, shared and
// damaged chains, and the game's own note.
void PakSeeds() {
    using zp2test::PakImageShape;
    const char* t = "fuzz_pak_image";
    const std::array<uint8_t, 16> own = {30, 41, 28, 15, 17};
    std::vector<int> shared;
    for (int p = 5; p < 105; ++p) shared.push_back(p);
    Put(t, "empty", PakImageShape().Bytes());
    Put(t, "scattered", PakImageShape().Note(0, 0x4E5A324F, 0x3459, {9, 20, 7}, own).Note(3, 1, 2, {30}).Bytes());
    Put(t, "dexdrive", PakImageShape().Note(5, 7, 8, {40, 41}).DexDrive());
    Put(t, "loop", PakImageShape().Note(1, 5, 6, {10, 11}).Link(11, 10).Bytes());
    Put(t, "shared", PakImageShape().Note(0, 1, 1, shared).Entry(1, 2, 2, 5).Note(2, 3, 3, {110, 111}).Bytes());
    Put(t, "damaged", PakImageShape().Entry(0, 1, 1, 3).Bytes());
    Bytes small = PakImageShape().Bytes();
    small.resize(32767);
    Put(t, "too-small", small);

    std::vector<zp2test::OldPakRecord> records(3);
    records[0].company = 0x3459;
    records[0].game = 0x4E5A324F;
    records[0].name = own;
    records[0].data.assign(9216, 0x55);
    records[1].company = 7;
    records[1].data.assign(300, 0x31);
    records[2].used = 0;
    records[2].data.assign(40, 1);
    const Bytes old = zp2test::OldPakShape(records);
    const char* o = "fuzz_pak_old";
    Put(o, "three", old);
    Put(o, "cut-in-data", Bytes(old.begin(), old.end() - 20));
    Put(o, "cut-in-header", Bytes(old.begin(), old.begin() + 8 + 31 + 9216 + 31 + 300 + 10));
    Put(o, "magic-only", Bytes(old.begin(), old.begin() + 8));
}

// The PC version's files: Steam's library list, the tune table, recordings.
void PcVersionSeeds() {
    PutText("fuzz_pcmusic_vdf", "two-libraries",
            "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/u/.local/share/Steam\"\n"
            "\t\t\"apps\"\n\t\t{\n\t\t\t\"1000\"\t\t\"1\"\n\t\t}\n\t}\n\t\"1\"\n\t{\n"
            "\t\t\"path\"\t\t\"D:\\\\Games\\\\Steam\"\n\t}\n}\n");
    PutText("fuzz_pcmusic_vdf", "unclosed", "\"path\" \"/a\\\\\n\"path\"\"\n");
    PutText("fuzz_pcmusic_table", "entries", "# song track [once|alternative]\n9 2 10\n17 12 once\n0 3\n\n22 18\n");
    PutText("fuzz_pcmusic_table", "ignored", "32 1\n-1 3\n5\n99999999999 1\n9 2 99\n9 2 -3\r\n");
    const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 300, -300, 12};
    using zp2test::WavChunk;
    const auto wav = [](const std::vector<WavChunk>& chunks) { return zp2test::WavFile(chunks); };
    Put("fuzz_wav", "mono16", zp2test::MonoWav(samples));
    Put("fuzz_wav", "list-odd", wav({zp2test::FmtChunk(), WavChunk{"LIST", {'I', 'N', 'F', 'O', 'x'}},
                                     zp2test::DataChunk(samples)}));
    Put("fuzz_wav", "stereo", wav({zp2test::FmtChunk(1, 2, 16), zp2test::DataChunk(samples)}));
    Put("fuzz_wav", "data-first", wav({zp2test::DataChunk(samples), zp2test::FmtChunk()}));
    Put("fuzz_wav", "huge-chunk", wav({zp2test::FmtChunk(), WavChunk{"junk", {1, 2}, 0xFFFFFFF0},
                                       zp2test::DataChunk(samples)}));
}

// Soundtrack files: the shapes the player meets, and broken ones.
void OggSeeds() {
    using zp2test::EncodeOgg;
    using zp2test::ToneSamples;
    const char* t = "fuzz_ogg";
    const Bytes stereo = EncodeOgg(ToneSamples(4410, 2, 44100), 2, 44100);
    Put(t, "stereo-44100", stereo);
    Put(t, "mono-22050", EncodeOgg(ToneSamples(2205, 1, 22050), 1, 22050));
    Put(t, "stereo-48000-short", EncodeOgg(ToneSamples(300, 2, 48000), 2, 48000));
    Put(t, "rate-4000000", zp2test::WithOggRate(stereo, 4000000));
    Put(t, "cut-in-headers", Bytes(stereo.begin(), stereo.begin() + 200));
    Put(t, "cut-in-audio", Bytes(stereo.begin(), stereo.end() - stereo.size() / 3));
}

// The test font as its load leaves it at kFontBase (the words of skipped
// tables kept as offsets), with a text bank behind it.
void FontSeed(const std::string& name, uint8_t size, uint8_t font, const zp2test::BuiltTree& tree, bool ranges,
              int skippedVariant) {
    Bytes f = tree.bytes;
    zp2test::TreeToHost(f.data(), tree);
    auto relocate = [&f](uint32_t at) {
        uint32_t v;
        std::memcpy(&v, &f[at], 4);
        v += kFontBase;
        std::memcpy(&f[at], &v, 4);
    };
    relocate(tree.headerWord);
    if (ranges) {
        for (uint32_t at : tree.rangeWords) relocate(at);
        for (uint32_t at : tree.variantWords) relocate(at);
        for (size_t v = 0; v < tree.glyphWords.size(); ++v)
            if (int(v) != skippedVariant)
                for (uint32_t at : tree.glyphWords[v]) relocate(at);
    }
    const Bytes bank = zp2test::TextBank({u"ABC", u"A B\u00C0", u"", u"\u0100w`x"}).Host();
    Bytes in = {size, font, uint8_t(f.size()), uint8_t(f.size() >> 8)};
    in.insert(in.end(), f.begin(), f.end());
    in.insert(in.end(), bank.begin(), bank.end());
    Put("fuzz_font", name, in);
}

void FontSeeds() {
    const zp2test::BuiltTree tree = zp2test::BuildTree(zp2test::TestFontShape());
    FontSeed("size-8", 8, 0, tree, true, -1);
    FontSeed("size-10", 10, 0, tree, true, -1);
    FontSeed("font-1-size-12", 12, 1, tree, true, -1);
    FontSeed("size-0", 0, 0, tree, true, -1);
    FontSeed("glyph-count-past-the-end", 8, 0, zp2test::BuildTree(zp2test::TestFontShape(5000)), true, 0);
    FontSeed("range-count-past-the-end", 8, 0, zp2test::BuildTree(zp2test::TestFontShape(), 0, 1000), false, -1);
}

int main(int argc, char** argv) {
    if (argc != 2) Die("usage: fuzz_seeds <folder>");
    sTop = argv[1];
    zp2test::SetLzSearchDepth(8);

    // One synthetic image gives the header every ROM seed starts from.
    zp2test::SyntheticRom rom;
    const Bytes full = rom.Build({.checksum1 = kZp2RomCheck1, .checksum2 = kZp2RomCheck2});
    const Bytes us = Header(full, 0x1200);
    const Bytes eu = HeaderWith(us, "ZEPHRANE 2", 'P', 0x11111111, 0x22222222);
    const Bytes jp = HeaderWith(us, "ZEPHRANE 2", 'J', 0x33333333, 0x44444444);
    const Bytes fr = HeaderWith(us, "zephrane 2", 'F', kZp2RomCheck1, 0x0);
    const Bytes us_bad = HeaderWith(us, "ZP2", 'E', kZp2RomCheck1 ^ 1, kZp2RomCheck2);
    const Bytes other = HeaderWith(us, "SOME OTHER GAME", 'E', 0x55555555, 0x66666666);

    // ROM check: a flag byte (1 = pad to the supported size), then the file.
    const auto image = [](uint8_t flag, const Bytes& b) {
        Bytes out{flag};
        out.insert(out.end(), b.begin(), b.end());
        return out;
    };
    const char* ri = "fuzz_rom_image";
    Put(ri, "us-z64", image(1, us));
    Put(ri, "us-v64", image(1, Swapped16(us)));
    Put(ri, "us-n64", image(1, Reversed32(us)));
    Put(ri, "us-short", image(0, us));
    Put(ri, "eu-v64", image(0, Swapped16(eu)));
    Put(ri, "jp-n64", image(1, Reversed32(jp)));
    Put(ri, "fr-lower-case-name", image(0, fr));
    Put(ri, "us-bad-checksum", image(1, us_bad));
    Put(ri, "other-game", image(0, other));
    Put(ri, "header-only", image(0, Header(us, 64)));
    Put(ri, "odd-tail-v64", image(0, Swapped16(Header(us, 67))));
    Put(ri, "too-short", image(0, Header(us, 63)));
    Put(ri, "zeros", image(1, Bytes(64, 0)));

    // Archives, as the player might hand them over.
    PutZip("us", {{"zp2.z64", Padded(us)}});
    PutZip("jp-v64-stored", {{"zp2.v64", Swapped16(jp), ZIP_CM_STORE}});
    PutZip("us-n64-bzip2", {{"zp2.n64", Reversed32(Padded(us)), ZIP_CM_BZIP2}});
    PutZip("eu-then-us", {{"eu.z64", eu}, {"us.z64", Padded(us)}});
    PutZip("eu", {{"eu.z64", eu, ZIP_CM_STORE}});
    PutZip("jp-and-text", {{"readme.txt", Bytes(100, 'x')}, {"jp.n64", Reversed32(jp)}});
    PutZip("other-game", {{"game.z64", other}});
    PutZip("only-text", {{"readme.txt", Bytes(200, 'y'), ZIP_CM_STORE}});
    PutZip("short-entry", {{"a.z64", Header(us, 63), ZIP_CM_STORE}});
    PutZip("folder-and-rom", {{"roms/", {}, 0, false, true}, {"roms/zp2.z64", Padded(us)}});
    PutZip("encrypted", {{"zp2.z64", eu, ZIP_CM_STORE, true}});
    PutZip("empty", {});
    Put("fuzz_rom_zip", "not-a-zip", us);

    DecoderSeeds("fuzz_lzss", zp2test::EncodeLzss);
    DecoderSeeds("fuzz_lzhuf", zp2test::EncodeLzhuf);
    ConfigSeeds();
    DisplayListSeeds();
    TrackBlockSeeds();
    AssetSeeds();
    PakSeeds();
    PackSeeds();
    PcVersionSeeds();
    OggSeeds();
    FontSeeds();
    return 0;
}
