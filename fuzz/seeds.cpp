// Makes the seed corpora of the fuzz targets with the test kit's builders:
//   fuzz_seeds <folder>   writes <folder>/<target>/<seed name>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/interpreter_memory.h"
#include "port/romdata/rom_intake.h"
#include "port/testmode/recording.h"
#include "tests/support/asset_files.h"
#include "tests/support/bank_file.h"
#include "tests/support/be_bytes.h"
#include "tests/support/cseq_writer.h"
#include "tests/support/display_lists.h"
#include "tests/support/frontend_kit.h"
#include "fuzz/font_input.h"
#include "fuzz/image_input.h"
#include "fuzz/text_input.h"
#include "tests/support/font_files.h"
#include "tests/support/skinned_model.h"
#include "fuzz/skinned_input.h"
#include "tests/support/lz_encoders.h"
#include "tests/support/ogg_files.h"
#include "tests/support/pak_image_shape.h"
#include "tests/support/scene_script.h"
#include "tests/support/pack_files.h"
#include "tests/support/synthetic_rom.h"
#include "tests/support/track_block.h"
#include "tests/support/track_files.h"
#include "tests/support/wav_files.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zp2test::Reversed32;
using zp2test::Swapped16;
namespace fs = std::filesystem;

// Set by main before the first seed is written. Folder joins each target name to it, so while it
// is empty a seed would land relative to the working directory.
fs::path sTop;

// Ends the whole run with status 1 at the first failure. Seeds written before that stay on disk,
// so a failed run can leave a partly filled tree.
[[noreturn]] void Die(const std::string& what) {
    std::fprintf(stderr, "fuzz_seeds: %s\n", what.c_str());
    std::exit(1);
}

// create_directories accepts a folder that is already there, so each Put can call this and a
// second run writes into the same tree. Files of an earlier run under other names stay.
fs::path Folder(const std::string& target) {
    fs::path p = sTop / target;
    fs::create_directories(p);
    return p;
}

// The test after write covers a failed open too, since a stream that did not open is already in a
// failed state. Empty bytes still make a file, of length zero, which the empty-file seed of the
// config target needs.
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

// Works on a copy of base, so all but the two checksums, the name and the region stays as in the
// synthetic image. The name field is filled to kZp2RomNameLength: a shorter name gets spaces
// behind it, a longer one loses its end. Base must reach past the highest of these offsets,
// because nothing here grows it.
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

// One archive member for PutZip. With the defaults it is a deflated, unencrypted file, so a caller
// may give just name and bytes. When folder is set, PutZip uses the name alone and ignores bytes,
// method and encrypted.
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
    // ZIP_TRUNCATE drops what an earlier run left in the archive, so its old entries do not mix
    // with the new ones.
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) Die("cannot create " + path.string());
    for (const Entry& e : entries) {
        if (e.folder) {
            if (zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_UTF_8) < 0) Die(zip_strerror(za));
            continue;
        }
        // The last argument, 0, leaves the buffer with the entry: libzip keeps a pointer and reads
        // the bytes when zip_close writes the archive. The entries must therefore stay alive and
        // unchanged until then.
        zip_source_t* s = zip_source_buffer(za, e.bytes.data(), e.bytes.size(), 0);
        if (!s) Die(zip_strerror(za));
        const zip_int64_t i = zip_file_add(za, e.name.c_str(), s, ZIP_FL_OVERWRITE);
        if (i < 0) {
            // zip_file_add takes over the source when it succeeds. After a failure it still
            // belongs to the caller and is freed here; after success, freeing it would be a double
            // free.
            zip_source_free(s);
            Die(zip_strerror(za));
        }
        if (zip_set_file_compression(za, zip_uint64_t(i), e.method, 9) != 0) Die(zip_strerror(za));
        // Encryption covers the entry's data, not its name, so a reader can still list the file by
        // its extension but cannot read it without the password.
        if (e.encrypted && zip_file_set_encryption(za, zip_uint64_t(i), ZIP_EM_AES_128, "secret") != 0)
            Die(zip_strerror(za));
    }
    if (zip_close(za) != 0) Die("cannot write " + path.string());
}

// Puts a head of four bytes before rest: the mode, then the low 24 bits of request with the high
// byte first. A request of 4096 becomes 00 10 00. Higher bits are dropped, so a request must stay
// below 16777216.
Bytes WithRequest(uint8_t mode, uint32_t request, const Bytes& rest) {
    zp2test::BeBytes b;
    b.U8(mode).U8(uint8_t(request >> 16)).U8(uint8_t(request >> 8)).U8(uint8_t(request));
    return b.Bytes(rest).bytes();
}

// Writes the same cases for either codec; target and encode are all that differ. Seeds of mode 0
// carry a stream and the output length to ask for, while seeds of mode 1 carry plain bytes and a
// request of 0.
void DecoderSeeds(const std::string& target, Bytes (*encode)(const Bytes&, zp2test::LzStats*)) {
    const Bytes text = [] {
        const std::string s = "the quick brown fox jumps over the lazy dog; the quick brown fox again. ";
        return Bytes(s.begin(), s.end());
    }();
    Put(target, "empty", WithRequest(0, 0, {}));
    Put(target, "zero-bits", WithRequest(0, 4096, {}));
    Put(target, "text", WithRequest(0, uint32_t(text.size()), encode(text, nullptr)));
    // The stream encodes 72 bytes of text. This seed asks for 288 and the next for 24, so in one
    // the stream runs out before the output is full, and in the other the output is full before
    // the stream ends.
    Put(target, "text-asks-more", WithRequest(0, uint32_t(text.size() * 4), encode(text, nullptr)));
    Put(target, "text-asks-less", WithRequest(0, uint32_t(text.size() / 3), encode(text, nullptr)));
    Put(target, "round-trip-text", WithRequest(1, 0, text));
    uint32_t seed = 1;
    for (uint32_t size : {1u, 300u, 5000u, 40000u}) {
        // The generator seed goes up with each size: size 1 is made with 1, size 300 with 2, size
        // 5000 with 3 and size 40000 with 4. The request equals the filler's real length, unlike
        // in the two mismatched text seeds.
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
    // The name gZp2 holds a number and is also the first part of the dotted name gZp2.FrameRate. A
    // reader that turns dots into nesting meets a plain value where it needs an object.
    PutText(t, "clashing-names", R"({"CVars": {"gZp2": 5, "gZp2.FrameRate": "30"}})");
    // Values at the edges of the number types: 1e400 is too large for a double and -1e-400 too
    // small, 18446744073709551615 is the largest unsigned 64-bit value, the negative one is the
    // smallest signed one, and 2147483648 is one past a signed 32-bit integer. An R of 256 does
    // not fit a byte.
    PutText(t, "odd-numbers",
            R"({"CVars": {"a": 1e400, "b": -1e-400, "c": 18446744073709551615, "d": -9223372036854775808, "e": 2147483648,
               "f": {"R": 256, "G": 0, "B": 0, "A": 0}, "g": 3.5}})");
    // The doubled backslashes leave the escapes for the JSON reader: a surrogate pair that makes
    // one character, U+1F600, and an escaped NUL both inside a value and as a whole key. The last
    // value holds raw UTF-8 bytes instead. The literal itself contains no NUL byte, so the
    // conversion to std::string cuts nothing.
    PutText(t, "strings", "{\"Game\": {\"ROM\": \"\\u00e9\\ud83d\\ude00\\u0000x\"}, \"\\u0000\": \"\xc3\xa9\"}");
    PutText(t, "bom", "\xef\xbb\xbf{\"Game\": {\"ROM\": \"a\"}}");
    // Settings nest a few levels; far deeper files are refused as damaged.
    for (int levels : {90, 300}) {
        std::string deep;
        for (int i = 0; i < levels; ++i) deep += "{\"a\":";
        deep += "1";
        for (int i = 0; i < levels; ++i) deep += "}";
        // The object around CVars adds one level to those in deep, so the two files nest 91 and
        // 301 objects. Each opening brace has its closing one, which makes depth the one unusual
        // thing about them.
        PutText(t, "nested-objects-" + std::to_string(levels), "{\"CVars\": " + deep + "}");
    }
}

}  // namespace

// Display lists as packs and modules hold them, with the data they name.
void DisplayListSeeds() {
    using zp2test::DisplayList;
    // Joins the parts without padding. The addresses in the lists below are counted by hand from
    // the start of the result, so the length of each part decides whether a command finds its
    // data.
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
    // Three commands of eight bytes take 24, and Bytes(8) fills up to 0x20, where Vtx expects the
    // vertices on segment 5. Adding a command means changing the filler or the address. The next
    // seed has the same layout but names the vertices by the bare offset 0x20.
    Put(t, "vertices-triangle", cat({DisplayList().Vtx(0x05000020, 4).Tri1(0, 1, 2).End(), Bytes(8), vertices}));
    Put(t, "module-offsets", cat({DisplayList().Vtx(0x20, 4).Tri2(0, 1, 2, 2, 1, 3).End(), Bytes(8), vertices}));
    // Five commands take 40 bytes and the filler brings that to 0x30, the offset in Vtx. One
    // vertex of 16 bytes follows. The second list starts right behind the first End, and no
    // command points to it.
    Put(t, "two-lists", cat({DisplayList().Vtx(0x05000030, 1).End().PipeSync().Quad(0, 0, 0, 0).End(), Bytes(8),
                             Bytes(vertices.begin(), vertices.begin() + 16)}));
    Put(t, "matrix-viewport", cat({DisplayList().Mtx(0x05000020).Viewport(0x05000060).PopMtx().Dl(0x06000000)
                                       .Dl(0x05000000, true),
                                   Bytes(8), Bytes(64, 0x3F), Bytes(16, 0x01)}));
    // Eight commands fill exactly 0x40 bytes, so the texels start at the address SetTImg names and
    // no filler is needed.
    Put(t, "textures", cat({DisplayList().SetTImg(0, 2, 32, 0x05000040).LoadSync().LoadBlock(7, 16).LoadTlut(7, 16)
                                .LoadTile(7, 4, 2).TileSync().FullSync().End(),
                            Bytes(64, 0x77)}));
    Put(t, "static-addresses", DisplayList().Vtx(0x80100000, 32).Mtx(0x80200000).Segment(6, 0x80300000).End());
    Put(t, "lone-end", DisplayList().End().Cmd(0x08000000, 0).End().Dl(0x12345678, true));
}

// The interpreter's frames: a flag byte (1: the task word as it stands, 0: an
// offset into game memory), the task word, then game memory from its start,
// which N64 kFuzzN64 up names. Host-order lists, as they run.
void InterpreterSeeds() {
    using zp2test::DisplayList;
    using zp2test::kHostOrder;
    // Lays the blocks into a memory image that grows to the furthest end and has zeros in the
    // gaps; where blocks overlap, the later one wins. The head is five bytes, the flag and then
    // the task word with its low byte first. For the frame seed the image ends at 0x1400, as 512
    // texels lie at 0x1200.
    const auto input = [](uint8_t flag, uint32_t task, std::initializer_list<std::pair<uint32_t, Bytes>> placed) {
        Bytes memory;
        for (const auto& [at, bytes] : placed) {
            if (memory.size() < at + bytes.size()) memory.resize(at + bytes.size());
            std::copy(bytes.begin(), bytes.end(), memory.begin() + at);
        }
        Bytes out{flag, uint8_t(task), uint8_t(task >> 8), uint8_t(task >> 16), uint8_t(task >> 24)};
        out.insert(out.end(), memory.begin(), memory.end());
        return out;
    };
    // Both lambdas turn an offset in the memory image into a word that a command can carry. The
    // frame and nested lists use n64, the kit and s2dex lists use host. The offset must match the
    // one under which input places the block.
    const auto n64 = [](uint32_t at) { return kFuzzN64 + at; };
    const auto host = [](uint32_t at) { return uint32_t(kFuzzHost + at); };
    Bytes square;
    const int16_t corners[4][2] = {{-32, -32}, {32, -32}, {32, 32}, {-32, 32}};
    for (const auto& c : corners) {
        const Bytes v = zp2test::HostVertex(c[0], c[1], 0, 0, int16_t(c[0] * 4), int16_t(c[1] * 4), 0xFF8040FFu);
        square.insert(square.end(), v.begin(), v.end());
    }
    const float id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // An N64 viewport: scale for x, y and z with a spare word, then the centre in the same form.
    // Here x and y count quarter pixels, so 640 and 480 mean 160 and 120, half of a 320 by 240
    // screen.
    const int16_t vp[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    Bytes viewport(16);
    std::memcpy(viewport.data(), vp, 16);
    const Bytes matrix = zp2test::FixedMatrix(id);
    const Bytes texels(512, 0x5A);
    // The combiner computes (a - b) * c + d. With a and b equal the product is zero and d alone
    // comes out: 1 selects the texture, 4 the shade colour.
    const DisplayList::Cycle texel0{0, 0, 0, 1, 0, 0, 0, 1}, shade{0, 0, 0, 4, 0, 0, 0, 4}, none{};
    const char* t = "fuzz_interpreter";

    // Viewport and matrices come before Vtx, because vertices are transformed as they are loaded.
    // The texture is 16 by 16 texels of 16 bits: LoadBlock takes 256 texels, the 512 bytes at
    // 0x1200; a row is 32 bytes, four 8-byte words, hence line = 4; SetTileSize ends at 60, which
    // is 15 in quarter texels. FillRect needs the fill cycle type, 3 in the two bits at 20, and
    // the mode returns to 0 before TexRect, which draws in one-cycle mode.
    DisplayList frame(kHostOrder);
    frame.Viewport(n64(0x1000))
        .Mtx(n64(0x1040), 0x4 | 0x2)
        .Mtx(n64(0x1080), 0x2 | 0x1)
        .SetScissor(0, 0, 0, 1280, 960)
        .SetCombine(texel0, none)
        .SetTImg(0, 2, 16, n64(0x1200))
        .SetTile({.siz = 2, .tile = 7})
        .LoadSync()
        .LoadBlock(7, 256)
        .SetTile({.siz = 2, .line = 4, .tile = 0})
        .SetTileSize(0, 0, 0, 60, 60)
        .Texture(0xFFFF, 0xFFFF, 0, 0)
        .Vtx(n64(0x1100), 4)
        .Tri2(0, 1, 2, 0, 2, 3)
        .SetCombine(shade, none)
        .Quad(0, 1, 2, 3)
        .SetOtherModeH(20, 2, 3u << 20)
        .SetFillColor(0x07C107C1)
        .FillRect(40, 40, 196, 96)
        .SetOtherModeH(20, 2, 0)
        .TexRect(400, 400, 464, 464, 0, 0, 0, 0x400, 0x400)
        .PopMtx()
        .End();
    // Each offset repeats one that the list passes to n64. The list itself lies at 0 and must stay
    // below 0x1000 bytes, or the viewport would be copied over its end.
    const auto frameData = {std::pair<uint32_t, Bytes>{0, frame.bytes()}, {0x1000, viewport}, {0x1040, matrix},
                            {0x1080, matrix}, {0x1100, square}, {0x1200, texels}};
    Put(t, "frame", input(0, 0, frameData));

    // Segment 6 starts at 0x800, where inner lies. Inside it 0x06000300 is therefore 0xB00, the
    // square, and 0x06000340 is 0xB40, the matrix. DlIndex counts in commands: 0x40 * 8 = 0x200,
    // which leads to the lone End at 0xA00. The last Dl of nested is a branch that does not
    // return, so nested has no End and the one in branched finishes the frame.
    DisplayList nested(kHostOrder);
    nested.Segment(6, n64(0x800)).Dl(0x06000000).Dl(n64(0x900), true);
    DisplayList inner(kHostOrder), branched(kHostOrder);
    inner.Vtx(0x06000300, 4).Tri1(0, 1, 2).Mtx(0x06000340, 0x2).DlIndex(6, 0x40).End();
    branched.NumLights(1).Light(n64(0x1000), 1).LookAtX(n64(0x1000)).Fog(256, 0).End();
    Put(t, "nested", input(0, 0, {{0, nested.bytes()}, {0x800, inner.bytes()}, {0x900, branched.bytes()},
                                  {0xB00, square}, {0xB40, matrix}, {0xA00, DisplayList(kHostOrder).End().bytes()},
                                  {0x1000, viewport}}));

    DisplayList kit(kHostOrder);
    kit.SetTImgHash(0, 2, 16, 0xBAD)
        .DlHash(0xBAD)
        .CopyFb(2, 0, true, host(0x2000))
        .ReadFb(1, true, host(0x2100), 4, 4)
        .TexRectWide(-40, 0, 100, 100, 0, 0, 0, 0x400, 0x400)
        .FillWideRect(-10, -10, 20, 20)
        .PushShader(host(0x2200))
        .PopShader()
        .BranchZHash(0, 0x7FFFFFFF, 0xBAD)
        .CloseDisp(3)
        .End();
    // Just the list and the 32 bytes at 0x2200 are placed. The image grows to 0x2220 for them, so
    // 0x2000 and 0x2100, which CopyFb and ReadFb name, lie in its zero-filled gap.
    Put(t, "kit-commands", input(0, 0, {{0, kit.bytes()}, {0x2200, Bytes(32, 'a')}}));

    // A command byte is read by the microcode loaded at that moment: 0x01 is a vertex load in
    // F3DEX2 but an object rectangle in S2DEX. The three raw commands must therefore stand between
    // the two LoadUcode calls, and their data addresses must match the blocks placed at 0x400 and
    // 0x480.
    DisplayList s2dex(kHostOrder);
    s2dex.LoadUcode(5).Cmd(0x0A000000, host(0x400)).Cmd(0x09000000, host(0x400)).Cmd(0x01000000, host(0x480))
        .LoadUcode(4).End();
    Put(t, "s2dex", input(0, 0, {{0, s2dex.bytes()}, {0x400, Bytes(64, 0x10)}, {0x480, Bytes(64, 0x20)}}));

    // Lists that name memory the game lacks.
    Put(t, "task-without-memory", input(1, 0x67988168, {}));
    // Counted from 0x80000000, this is the first address after 8 MB, the most memory the console
    // can have.
    Put(t, "call-past-the-n64-range", input(0, 0, {{0, DisplayList(kHostOrder).Dl(0x80800000).End().bytes()}}));
    // The task starts 16 bytes before the end of game memory, room for two commands. No block is
    // placed, so no End stands there to stop the list before a third.
    Put(t, "running-off-the-end", input(0, kFuzzBytes - 16, {}));
    Put(t, "data-without-memory",
        input(0, 0, {{0, DisplayList(kHostOrder).Vtx(0x67988000, 4).Tri1(0, 1, 2).Mtx(0x67988040).Viewport(0x679880C0)
                             .SetTImg(0, 2, 4, 0x67988080).LoadBlock(7, 16).Segment(5, 0x67988000)
                             .Vtx(0x05000010, 2).LoadUcode(0).F3dMoveWord(6, 4 * 4, 0x80420000).LoadUcode(4)
                             .End().bytes()}}));
}

// Track blocks: header offset and length as host-order words, then the file.
void TrackBlockSeeds() {
    // Both words are copied as they lie in memory, so they follow the byte order of the machine
    // that runs this program. The length counts the file alone, without the eight bytes of this
    // head.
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
    // The thirteen fields of the loop get tables 0x60 bytes apart: field 32 points to 0x180, field
    // 40 to 0x1E0 and field 372 to 0x600. The last table thus ends at 0x660, before the 0x6C0 and
    // 0x700 that are set by hand afterwards.
    uint32_t at = 0x180;
    for (uint32_t field : {32u, 40u, 48u, 56u, 64u, 84u, 92u, 352u, 356u, 360u, 364u, 368u, 372u}) {
        all.Field(field, at);
        at += 0x60;
    }
    all.Field(8, 2).Field(12, 2).Field(28, 0x6C0).Field(80, 0x700).Field(88, 4);
    seed("every-table", std::move(all), 0);
}

// Track data chunks for the limits: as for the converter, built with the
// tables the preparation reads.
void TrackLimitsSeeds() {
    const auto seed = [](const std::string& name, zp2test::TrackDataChunk chunk) {
        const Bytes file = chunk.Bytes();
        Bytes out(8);
        const uint32_t header = 0, length = uint32_t(file.size());
        std::memcpy(&out[0], &header, 4);
        std::memcpy(&out[4], &length, 4);
        out.insert(out.end(), file.begin(), file.end());
        Put("fuzz_track_limits", name, out);
    };
    zp2test::TrackDataChunk full;
    full.gridCell = 1000;
    full.gridColumns = 2;
    full.gridRows = 2;
    // One value for each cell, so the list must be gridColumns * gridRows long, here 2 * 2 = 4.
    // Changing either number means changing this list.
    full.grid = {1, 2, 3, 4};
    full.sections = 3;
    full.polygons = {{0x0820, 1, 5, 0, 0}, {0x0C41, 3, 0x40, 1, 2}, {0x7FFF, 4, 0, 2, 0xFFFF}};
    full.collisionTree = {0, 3, 0xFE00, 1, 0, 0xFE02, 0};
    full.leaves = {2, 1};
    full.lightTree = {2, 0x8000, 3, 1, 0x8000, 0x8000};
    full.lightIndices = {1, 2, 3};
    full.staticLights = 2;
    full.vertexLights = 3;
    full.neighbourLinks = 2;
    full.motion = {1, 40, 10, 0, 0, 0, 0, 1, 0};
    full.tail = 12;
    seed("every-table", full);
    zp2test::TrackDataChunk capped;
    capped.polygons = {{0x0820, 1, 0, 0, 0}};
    // The count is set apart from the list: the chunk claims 5000 polygons while a single one is
    // laid down.
    capped.polygonCount = 5000;
    capped.sections = 1;
    seed("count-past-table", capped);
}

// Track streams: the eight count bytes, each texture's width, height and
// kind, then the stream (see track_stream_fuzz.cpp).
void TrackStreamSeeds() {
    using zp2test::TrackOps;
    using zp2test::TrackTriangle;
    // The head is taken by value and becomes the buffer for the rest, so the order in the file is
    // counts, textures, operations.
    const auto seed = [](const std::string& name, Bytes head, const Bytes& textures, const TrackOps& ops) {
        head.insert(head.end(), textures.begin(), textures.end());
        head.insert(head.end(), ops.bytes().begin(), ops.bytes().end());
        Put("fuzz_track_stream", name, head);
    };
    TrackOps batches;
    batches.Vertices({{1, 2, 3, 0, 4, 5, 6}, {-7, 8, 9, 1, 0, 0, 0}, {10, -11, 12, 2, 9, 9, 9}})
        .Tri1(0x09, TrackTriangle(0, 1, 2))
        .Tri2(0x99, TrackTriangle(0, 1, 2), TrackTriangle(2, 1, 0))
        .Collision({{1, 1, 1}, {2, 2, 2}})
        .Modify(2, 1)
        .End();
    // The next two seeds use the same operations and change just the count bytes, so a difference
    // in behaviour among the three comes from the head alone.
    seed("batches", {0x00, 0, 16, 16, 4, 0, 4, 15}, {}, batches);
    seed("batches-mirrored-two-views", {0x03, 0, 16, 16, 4, 0, 4, 15}, {}, batches);
    seed("batches-past-the-counts", {0x00, 1, 2, 1, 1, 0, 1, 15}, {}, batches);
    TrackOps textures;
    textures.Texture(0).Texture(1).Texture(2).Texture(3).Op(11).Texture(1).TwoTextures(0, 2).Prim(10, 20, 30).End();
    textures.Op(6).Op(7).Op(10).Op(18).Op(19).Op(12).U8(1).Op(13).U8(2).Op(14).Op(21).Texture(9).End();
    // Twelve bytes describe four textures, so Texture(0) to Texture(3) have an entry and the
    // Texture(9) near the end of the operations has none. The next seed keeps textures and
    // operations and differs in three of the count bytes.
    seed("textures", {0x04, 1, 8, 8, 8, 4, 2, 31}, {32, 32, 3, 32, 32, 1, 8, 8, 2, 16, 16, 0}, textures);
    seed("list-area-small", {0x00, 3, 8, 8, 8, 4, 2, 0}, {32, 32, 3, 32, 32, 1, 8, 8, 2, 16, 16, 0}, textures);
}

// Unpacked packs of models, object streams and display lists; modules with
// their header offset (two bytes, big-endian) in front.
void PackSeeds() {
    using zp2test::DisplayList;
    // The rom form of the stream is taken, because the pack converter does the turning to host
    // order itself. LevelRowSeeds takes the host form from the same builder.
    const Bytes stream = zp2test::BuildObjectStream({zp2test::BuildObjectRecord(2, 5, 1), zp2test::BuildObjectRecord(21, 7, 2),
                                                     zp2test::BuildObjectRecord(9, 2, 3)}, 3).rom;
    const Bytes list = DisplayList().Vtx(0x05000000, 1).Tri1(0, 0, 0).End();
    const char* t = "fuzz_pack";
    // The fourth entry has no bytes, so the table also names a resource of length zero.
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
    // From 0x40 the words form three commands: a load of one vertex from offset 0x50, a triangle
    // of vertices 0, 1 and 2, stored doubled as 00 02 04, and the end command. That end command
    // lies at 0x50 itself, so the same bytes are named as a vertex and run as a command. The size
    // of 0x80 leaves room for these words, the slot word at 0x60 and the slot at 0x70.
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
    // Read as a signed 16-bit number, 0xFFFC is -4, a header that starts four bytes before the
    // module.
    module("header-before", 0xFFFC, zp2test::BuildModule(textures));
}

// Level-object lists (see level_rows_fuzz.cpp): the rows' own lengths, then
// answers by type in front.
void LevelRowSeeds() {
    const auto rows = [](const std::vector<uint32_t>& types, uint32_t tail) {
        std::vector<zp2test::BuiltRecord> records;
        for (uint32_t i = 0; i < types.size(); ++i) records.push_back(zp2test::BuildObjectRecord(types[i], 1, i));
        return zp2test::BuildObjectStream(records, tail).host;
    };
    // The first byte says whether answers follow. With 0 the list comes at once; with 1 the
    // answers stand before it, in the seed below 27 bytes, one for each type from 0 to 26.
    const auto put = [](const std::string& name, const Bytes& answers, const Bytes& list) {
        Bytes in{uint8_t(answers.empty() ? 0 : 1)};
        in.insert(in.end(), answers.begin(), answers.end());
        in.insert(in.end(), list.begin(), list.end());
        Put("fuzz_level_rows", name, in);
    };
    put("every-spawner", {}, rows({0, 1, 2, 3, 6, 7, 8, 9, 10, 14, 16, 21, 22, 23, 24, 25, 26}, 3));
    put("end-first", {}, rows({}, 8));
    Bytes noSpawner = rows({23, 9}, 0);
    // With a tail of 0 the last byte of the list is its end mark. The four bytes must go in before
    // that mark to belong to the list; the no-end seed below takes the same mark off with
    // pop_back.
    noSpawner.insert(noSpawner.end() - 1, {4, 1, 0, 0});
    put("no-spawner", {}, noSpawner);
    Bytes noEnd = rows({0, 22}, 0);
    noEnd.pop_back();
    put("no-end", {}, noEnd);
    Bytes answers(27, 0);
    // Types 0, 3, 6 and so on answer 8, types 1, 4, 7 answer 0xF0, and types 2, 5, 8 answer 40.
    // The list below holds types 0, 6, 9, 21 and 24, multiples of three, so the answer at each of
    // their places is 8.
    for (uint32_t t = 0; t < 27; ++t) answers[t] = uint8_t(t % 3 == 0 ? 8 : t % 3 == 1 ? 0xF0 : 40);
    put("answers", answers, rows({0, 6, 9, 21, 24}, 16));
}

// Scene scripts from the test kit's builder: static and keyed channels, a
// camera with its target, triggers, rolls and invisible stretches.
void SceneScriptSeeds() {
    using namespace zp2test;
    SceneScriptSpec still;
    still.frameCount = 4;
    still.channels = {StillChannel(1, {0, 0, 0}, {0, 0, 1}), StillChannel(2, {10, 0, 0}, {1, 0, 0}),
                      StillChannel(13, {1, 2, 3}, {0, 1, 0})};
    Put("fuzz_scene_script", "still", BuildSceneScript(still));
    SceneScriptSpec moving;
    moving.frameCount = 30;
    for (uint16_t e : {1, 2, 24, 35, 3}) {
        SceneChannelSpec c = MovingChannel(e, {0, 0, float(e)}, {30, float(e), 0}, 30);
        c.segments = {{0, 1, 4096, 2, 6, 170 * 64}, {10, 0, 8192, 5, 7, -170 * 64}, {20, 1, 2048, 0, 9, 0}};
        // The three segments set above are matched by three curves, two of them copies of the
        // first. The standard allows push_back of an element of the same vector, even when the
        // vector has to move its storage.
        c.curves.push_back(c.curves[0]);
        c.curves.push_back(c.curves[0]);
        // Keys 0 to 9 name segment 0 and keys 10 to 19 segment 1. From frame 20 on, f / 10 is 2
        // and the key goes back to segment 1, so no key names the third segment.
        for (uint32_t f = 0; f < 30; ++f) c.keys[f].segment = uint16_t(f / 10 < 2 ? f / 10 : 1);
        moving.channels.push_back(c);
    }
    Put("fuzz_scene_script", "moving", BuildSceneScript(moving));
    SceneScriptSpec crowded;
    crowded.frameCount = 3;
    // Thirty channels share seven numbers: 0 and 1 come five times each, 2 to 6 four times each.
    // The first coordinate, e, still tells the channels apart.
    for (uint16_t e = 0; e < 30; ++e) crowded.channels.push_back(StillChannel(uint16_t(e % 7), {float(e), 0, 0}, {0, 0, 1}));
    Put("fuzz_scene_script", "crowded", BuildSceneScript(crowded));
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
    // Two rows of three words take 24 bytes, so the first file starts at 24 and the second right
    // behind it, at 24 plus the size of bmc. The two inserts must follow directly and in this
    // order for the offsets to hold.
    Bytes table = zp2test::BeBytes().U32(24).U32(0).U32(0).U32(24 + uint32_t(bmc.size())).U32(0).U32(0);
    table.insert(table.end(), bmc.begin(), bmc.end());
    table.insert(table.end(), bmc.begin(), bmc.end());
    seed("animation-table", 101, table);
    seed("image-bank", 102, zp2test::ImageBank({{4, {{5, 3}, {2, 2}}}, {16, {{3, 1}}}}).Rom());
    seed("image-bank-shared-tiles", 105, zp2test::SharedTileBank().Rom());
    // The two words in front take 8 bytes and the first gives the list's offset. The list has four
    // commands, 32 bytes, so the vertex appended after it lands at 40, the 0x28 in Vtx.
    Bytes model = zp2test::BeBytes().U32(8).U32(0);
    const Bytes list = DisplayList().PipeSync().Segment(6, 0).Vtx(0x05000028, 1).End();
    model.insert(model.end(), list.begin(), list.end());
    const Bytes vertex = zp2test::Vertex(1, 2, 3, 0, 4, 5, 0xFF00FF00u);
    model.insert(model.end(), vertex.begin(), vertex.end());
    seed("model", 103, model);
    // A skinned model: eight offsets, a list on segment 5, then the blocks.
    Bytes skinned = zp2test::BeBytes().U32(32).U32(56).U32(60).U32(64).U32(64).U32(56).U32(72).U32(68);
    // The eight offsets take 32 bytes, which is where the first one points. Three commands of
    // eight bytes then end at 56, the second offset. The resize fills the file with 0x11 up to
    // 232, which leaves 160 bytes from offset 72 on. Adding a command here would shift the list's
    // end past the offsets written above.
    const Bytes skinnedList = DisplayList().PipeSync().Tri1(0, 1, 2).End();
    skinned.insert(skinned.end(), skinnedList.begin(), skinnedList.end());
    skinned.resize(72 + 160, 0x11);
    skinned[72 + 4] = 0;  // one bone
    skinned[72 + 5] = 1;
    seed("skinned", 104, skinned);
}

// A bank file of two banks sharing an instrument, with ADPCM (looped and
// not, one book shared) and raw sounds; then the same with offsets to nowhere.
void SoundBankSeeds() {
    // Each At sets the place that Off calls elsewhere name, so the blocks are linked by these
    // numbers. Bank 0x010 leads to instrument 0x050, that to sound 0x090, and that to envelope
    // 0x0C0, key map 0x0D0 and wavetable 0x0E0. Moving a block means changing each Off that names
    // it.
    zp2test::BankFile f;
    f.At(0x000).U16(0x4231).U16(2).Off(0x010).Off(0x030);
    f.At(0x010).U16(2).U16(0x0100).U32(22050).Off(0).Off(0x050).Off(0x070);
    f.At(0x030).U16(1).U16(0).U32(32000).Off(0x070).Off(0x050);
    f.At(0x050).U32(0x01020304).U32(0x05060708).U32(0x090A0B0C).U16(200).U16(2).Off(0x090).Off(0x0A0);
    f.At(0x070).U32(0x11121314).U32(0x15161718).U32(0x191A1B1C).U16(100).U16(1).Off(0x0B0);
    f.At(0x090).Off(0x0C0).Off(0x0D0).Off(0x0E0).Bytes({64, 127, 0});
    f.At(0x0A0).Off(0x0C0).Off(0x0D0).Off(0x100).Bytes({32, 100, 1});
    f.At(0x0B0).Off(0x0C0).Off(0x0D0).Off(0x120).Bytes({96, 90, 0});
    f.At(0x0C0).U32(1000).U32(2000).U32(0xFFFFFFFF).Bytes({127, 0});
    f.At(0x0D0).Bytes({0, 127, 0, 127, 60, 0});
    f.At(0x0E0).SampleOff(0x1000).U32(0x900).Bytes({0, 1, 0, 0}).Off(0x140).Off(0x170);
    f.At(0x100).SampleOff(0).U32(0x400).Bytes({0, 0, 0, 0}).Off(0).Off(0x170);
    f.At(0x120).SampleOff(0x3000).U32(0x100).Bytes({1, 0, 0, 0}).Off(0x130);
    f.At(0x130).U32(8).U32(0x100).U32(2);
    // An ADPCM loop: start, end, a count of all ones for endless, and then sixteen words of
    // decoder state. The raw loop at 0x130 stops after its count, so the two take 44 and 12 bytes.
    f.At(0x140).U32(16).U32(0x880).U32(0xFFFFFFFF);
    for (int i = 0; i < 16; ++i) f.U16(uint16_t(0x100 * i + 1));
    // The book's order and number of predictors, then order * predictors * 8 coefficients, here 2
    // * 2 * 8 = 32. It ends at 0x170 + 8 + 64 = 0x1B8, inside the 0x1C0 bytes asked of Rom.
    f.At(0x170).U32(2).U32(2);
    for (int i = 0; i < 2 * 2 * 8; ++i) f.U16(uint16_t(0xF000 + i));
    const Bytes bank = f.Rom(0x1C0);
    Put("fuzz_sound_bank", "two-banks", bank);
    // Works on the finished big-endian bytes and changes two links in a wavetable: its book is at
    // offset 16 and its loop at offset 12. The loop is sent to 0x1BC, where four bytes of the file
    // are left, while a raw loop takes twelve.
    Bytes nowhere = bank;
    zp2test::PutBe32(&nowhere[0x0E0 + 16], 0x7FFFFFF0);  // a book past game memory
    zp2test::PutBe32(&nowhere[0x120 + 12], 0x1BC);        // a loop running off the file
    Put("fuzz_sound_bank", "offsets-to-nowhere", nowhere);
    Put("fuzz_sound_bank", "other-revision", zp2test::BeBytes().U16(0x4230).U16(1).U32(8).U32(0).bytes());
}

// Songs as the test writer makes them: plain, with running status, with
// back-references, with loops.
void SequenceSeeds() {
    using namespace zp2test;
    SeqTrack melody{0, {SeqNote(0, 0x90, 60, 100, 96), SeqMidi(48, 0xC0, 5), SeqNote(96, 0x90, 62, 90, 96),
                        SeqTempo(120, 500000), SeqNote(192, 0x90, 60, 100, 96)}, 384};
    SeqTrack bass{3, {SeqLoopStart(0), SeqNote(0, 0x93, 36, 80, 48), SeqNote(48, 0x93, 36, 80, 48),
                      SeqLoopEnd(96, 2)}, 192};
    // In a compressed sequence 0xFE starts a back-reference, so a data byte of that value has to
    // be escaped by the writer. The raw controller message carries one. The mask makes the note
    // number 0x7E, which fits MIDI's seven bits.
    SeqTrack escaped{5, {SeqRaw(0, {0xB5, 0x07, 0xFE}), SeqNote(10, 0x95, 0xFE & 0x7F, 64, 10)}, 40};
    Put("fuzz_cseq", "one-track", WriteCompressedSeq({melody}, 96));
    Put("fuzz_cseq", "running-status", WriteCompressedSeq({melody, bass}, 96, {.runningStatus = true}));
    // The melody is given as two tracks, which offers the compressor a long repeat to refer back
    // to.
    Put("fuzz_cseq", "compressed", WriteCompressedSeq({melody, melody, bass}, 96, {.runningStatus = true, .compress = true}));
    Put("fuzz_cseq", "escapes", WriteCompressedSeq({escaped}, 48));
}

// Recordings as the harness writes them, one cut inside a run.
void RecordingSeeds() {
    // Header and runs are written as they lie in memory, the same form in which the recording
    // target compares runs with its input. Just ports and rumble are set here; the header's other
    // fields keep what Zp2RecHeader gives them.
    const auto recording = [](uint32_t ports, uint32_t rumble, const std::vector<std::pair<uint32_t, uint8_t>>& runs) {
        Zp2RecHeader h;
        h.ports = ports;
        h.rumble = rumble;
        Bytes out(reinterpret_cast<const uint8_t*>(&h), reinterpret_cast<const uint8_t*>(&h) + sizeof h);
        for (const auto& [count, button] : runs) {
            Zp2Run r;
            r.count = count;
            r.pads[0] = button;
            r.pads[10] = 8;  // port 2 absent
            out.insert(out.end(), reinterpret_cast<const uint8_t*>(&r), reinterpret_cast<const uint8_t*>(&r) + sizeof r);
        }
        return out;
    };
    // The counts 1 + 1 + 4 + 1 + 3 make the ten reads of the name, held in five runs.
    Put("fuzz_recording", "ten-reads", recording(2, 1, {{1, 1}, {1, 2}, {4, 9}, {1, 4}, {3, 0}}));
    Put("fuzz_recording", "header-only", recording(0, 2, {}));
    Bytes cut = recording(1, 0, {{5, 0x10}, {2, 0x20}});
    // A run is longer than nine bytes, since its pads alone have at least eleven. The cut
    // therefore leaves the first run whole and breaks the second, and a reader that counts whole
    // runs finds one.
    cut.resize(cut.size() - 9);
    Put("fuzz_recording", "cut-inside-a-run", cut);
}

// Pak images as emulators, pak readers and DexDrives write them, and our
// older file, with the shapes that matter: scattered, looping, shared and
// damaged chains, and the game's own note.
void PakSeeds() {
    using zp2test::PakImageShape;
    const char* t = "fuzz_pak_image";
    // These five codes, together with 0x3459 and 0x4E5A324F below, are what PakGameIdentity
    // returns in pak_game_fake.cpp. They must change together, or the seeds' note stops being the
    // game's own. The other eleven bytes are zero.
    const std::array<uint8_t, 16> own = {30, 41, 28, 15, 17};
    std::vector<int> shared;
    for (int p = 5; p < 105; ++p) shared.push_back(p);
    Put(t, "empty", PakImageShape().Bytes());
    Put(t, "scattered", PakImageShape().Note(0, 0x4E5A324F, 0x3459, {9, 20, 7}, own).Note(3, 1, 2, {30}).Bytes());
    Put(t, "dexdrive", PakImageShape().Note(5, 7, 8, {40, 41}).DexDrive());
    // The note's chain runs from page 10 to page 11, and Link then turns page 11 back to 10, so
    // following it never reaches an end.
    Put(t, "loop", PakImageShape().Note(1, 5, 6, {10, 11}).Link(11, 10).Bytes());
    // Note 0 owns the hundred pages from 5 to 104. The entry added after it starts at page 5 as
    // well, so two notes claim one chain, while the third note has pages of its own.
    Put(t, "shared", PakImageShape().Note(0, 1, 1, shared).Entry(1, 2, 2, 5).Note(2, 3, 3, {110, 111}).Bytes());
    // An entry alone, with no chain laid for it. It starts at page 3, which lies in the pak's
    // system area: note data begins at page 5.
    Put(t, "damaged", PakImageShape().Entry(0, 1, 1, 3).Bytes());
    Bytes small = PakImageShape().Bytes();
    // One byte less than a whole pak, which is 128 pages of 256 bytes or 32768.
    small.resize(32767);
    Put(t, "too-small", small);

    std::vector<zp2test::OldPakRecord> records(3);
    records[0].company = 0x3459;
    records[0].game = 0x4E5A324F;
    records[0].name = own;
    // This is 36 whole pages of 256 bytes. The save stream size in pak_game_fake.cpp is 9190, so
    // the stream ends 26 bytes before the note does. The second record's 300 bytes, in contrast,
    // do not fill whole pages.
    records[0].data.assign(9216, 0x55);
    records[1].company = 7;
    records[1].data.assign(300, 0x31);
    records[2].used = 0;
    records[2].data.assign(40, 1);
    const Bytes old = zp2test::OldPakShape(records);
    const char* o = "fuzz_pak_old";
    Put(o, "three", old);
    Put(o, "cut-in-data", Bytes(old.begin(), old.end() - 20));
    // Counted along the file: 8 bytes of mark, a record head of 31 with 9216 bytes of data, a
    // second head with 300, and then 10 bytes into the third head.
    Put(o, "cut-in-header", Bytes(old.begin(), old.begin() + 8 + 31 + 9216 + 31 + 300 + 10));
    Put(o, "magic-only", Bytes(old.begin(), old.begin() + 8));
}

// The PC version's files: Steam's library list, the tune table, recordings.
void PcVersionSeeds() {
    PutText("fuzz_pcmusic_vdf", "two-libraries",
            "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/u/.local/share/Steam\"\n"
            "\t\t\"apps\"\n\t\t{\n\t\t\t\"1000\"\t\t\"1\"\n\t\t}\n\t}\n\t\"1\"\n\t{\n"
            "\t\t\"path\"\t\t\"D:\\\\Games\\\\Steam\"\n\t}\n}\n");
    // The first value ends in an escaped backslash and a line break with no closing quote, so a
    // quote must not be taken as escaped by the wrong backslash. The vdf target rejects a returned
    // path that holds a line break or a quote.
    PutText("fuzz_pcmusic_vdf", "unclosed", "\"path\" \"/a\\\\\n\"path\"\"\n");
    PutText("fuzz_pcmusic_table", "entries", "# song track [once|alternative]\n9 2 10\n17 12 once\n0 3\n\n22 18\n");
    // Lines with values out of range or missing: 99999999999 does not fit 32 bits, 5 has no track
    // behind it, and 99 and -3 lie outside the 0 to 31 that the table target allows for an
    // alternative. The last line also ends in a carriage return and line feed.
    PutText("fuzz_pcmusic_table", "ignored", "32 1\n-1 3\n5\n99999999999 1\n9 2 99\n9 2 -3\r\n");
    const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 300, -300, 12};
    using zp2test::WavChunk;
    const auto wav = [](const std::vector<WavChunk>& chunks) { return zp2test::WavFile(chunks); };
    Put("fuzz_wav", "mono16", zp2test::MonoWav(samples));
    // The LIST chunk has five bytes. RIFF chunks start at even offsets, so a pad byte that the
    // chunk's size does not count belongs between it and the data chunk.
    Put("fuzz_wav", "list-odd", wav({zp2test::FmtChunk(), WavChunk{"LIST", {'I', 'N', 'F', 'O', 'x'}},
                                     zp2test::DataChunk(samples)}));
    Put("fuzz_wav", "stereo", wav({zp2test::FmtChunk(1, 2, 16), zp2test::DataChunk(samples)}));
    Put("fuzz_wav", "data-first", wav({zp2test::DataChunk(samples), zp2test::FmtChunk()}));
    // The chunk claims 0xFFFFFFF0 bytes and holds two. A position kept in 32 bits would move back
    // by 16 when that size is added, instead of running past the end.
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
    // A Vorbis stream opens with three header packets, and the third holds the codebooks, which
    // take far more than 200 bytes. The cut comes before any audio.
    Put(t, "cut-in-headers", Bytes(stereo.begin(), stereo.begin() + 200));
    Put(t, "cut-in-audio", Bytes(stereo.begin(), stereo.end() - stereo.size() / 3));
}

// Packed meshes and relocatable models as the front end's tests build them.
void FrontEndSeeds() {
    using fekit::Joined;
    using fekit::MeshLoad;
    using fekit::MeshStream;
    using fekit::MeshTriangle;
    const Bytes three = MeshLoad({{-2, 300, 7, 1, 2, 3}, {4, 5, 6, 40, 50, 60}, {-32768, 32767, 0, 255, 0, 128}});
    const Bytes end{fekit::kMeshEnd};
    const char* pm = "fuzz_packed_mesh";
    Put(pm, "odd-triangles", MeshStream(6, 3, Joined({three, MeshTriangle(0, 1, 2), MeshTriangle(2, 1, 0),
                                                      MeshTriangle(1, 2, 0), end})));
    Put(pm, "two-loads-ignored-codes",
        MeshStream(6, 5, Joined({three, MeshLoad({{10, 11, 12, 9, 8, 7}, {13, 14, 15, 6, 5, 4}}), MeshTriangle(0, 1, 31),
                                 {0xA5, 0xC1}, MeshTriangle(3, 4, 5), end})));
    // The first two arguments are the command and vertex counts the header claims. Here it has
    // room for 2 commands while four triangles follow; the next seed claims 2 vertices while its
    // load brings three.
    Put(pm, "more-commands-than-c", MeshStream(2, 0, Joined({MeshTriangle(0, 1, 2), MeshTriangle(1, 2, 3),
                                                             MeshTriangle(2, 3, 4), MeshTriangle(3, 4, 5), end})));
    Put(pm, "more-vertices-than-v", MeshStream(3, 2, Joined({three, MeshTriangle(0, 1, 2), end})));
    Put(pm, "no-end-record", MeshStream(2, 0, Bytes(64, 0xA0)));
    Put(pm, "empty-header", MeshStream(0, 0, end));
    const char* mr = "fuzz_model_relocation";
    Put(mr, "empty-list", fekit::ModelWords({0, 0xDE000000, 0x1234}).Host());
    // The first two words are the offsets of the lists: 0x10, given on segment 5, is the fifth
    // word and 0x20 the ninth. Those are the words that begin with 0xE7 and 0xD7 and open the two
    // lists.
    Put(mr, "two-lists", fekit::ModelWords({0x05000010, 0x20, 0, 0, 0xE7000000, 0, 0x11111111, 0x22222222, 0xD7000002,
                                            0xFFFFFFFF, 0x33333333, 0x44444444})
                             .Host());
    Put(mr, "offset-past-size", fekit::ModelWords({0x10, 0x18, 0x1C, 0, 0xE7000000, 0, 0x11, 0x22}).Host());
    Put(mr, "no-end-word", fekit::ModelWords({1, 2, 3, 4}).Host());
}

// The test font as its load leaves it at kFontBase (the words of skipped
// tables kept as offsets), with a text bank behind it.
void FontSeed(const std::string& name, uint8_t size, uint8_t font, const zp2test::BuiltTree& tree, bool ranges,
              int skippedVariant) {
    Bytes f = tree.bytes;
    zp2test::TreeToHost(f.data(), tree);
    // Turns the offset stored at this place into an address. It has to run after TreeToHost, as
    // the sum would be wrong on big-endian words, and once for each word, or the base is added
    // twice. The memcpy avoids reading a byte buffer through a uint32_t pointer.
    auto relocate = [&f](uint32_t at) {
        uint32_t v;
        std::memcpy(&v, &f[at], 4);
        v += kFontBase;
        std::memcpy(&f[at], &v, 4);
    };
    relocate(tree.headerWord);
    // Without ranges just the header word becomes an address. With them the range and variant
    // words do too, and the glyph words of each variant but skippedVariant. A value of -1 matches
    // no variant, so nothing is skipped.
    if (ranges) {
        for (uint32_t at : tree.rangeWords) relocate(at);
        for (uint32_t at : tree.variantWords) relocate(at);
        for (size_t v = 0; v < tree.glyphWords.size(); ++v)
            if (int(v) != skippedVariant)
                for (uint32_t at : tree.glyphWords[v]) relocate(at);
    }
    const Bytes bank = zp2test::TextBank({u"ABC", u"A B\u00C0", u"", u"\u0100w`x"}).Host();
    // The font's length goes in as two bytes, low one first, so the font must stay below 65536
    // bytes. It marks where the text bank begins.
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

// Skinned models and tables as the loader leaves them, behind the head.
void SkinnedSeed(const std::string& name, const zp2test::SkinModelShape& model,
                 const std::vector<zp2test::SkinClipShape>& clips, uint8_t animation, int16_t frame, int8_t player) {
    const Bytes m = zp2test::BuildSkinModel(model).file.Host();
    const Bytes t = zp2test::BuildAnimTable(clips).file.Host();
    // The head is eight bytes; frame and model size are split into low and high byte. The sixth
    // byte is the number of the last clip, so clips must not be empty: size() - 1 would wrap and
    // be stored as 255. The model has to be shorter than 65536 bytes, since its size tells where
    // the table starts.
    Bytes in = {uint8_t(4), animation, uint8_t(frame), uint8_t(uint16_t(frame) >> 8), uint8_t(player),
                uint8_t(clips.size() - 1), uint8_t(m.size()), uint8_t(m.size() >> 8)};
    in.insert(in.end(), m.begin(), m.end());
    in.insert(in.end(), t.begin(), t.end());
    Put("fuzz_skinned", name, in);
}

void SkinnedSeeds() {
    using zp2test::SkinAngles;
    using zp2test::SkinClipShape;
    using zp2test::SkinMoves;
    const zp2test::SkinModelShape two = zp2test::TwoBoneModel();
    SkinClipShape ride;
    ride.tracks = {SkinMoves({0, 10, 20, 30}), SkinMoves({1, 2, 3, 4}), SkinMoves({5, 6, 7, 8}),
                   SkinAngles({0, 256, 512, 768}), SkinAngles({8, 16, 24, 32})};
    SkinClipShape sparse = ride;
    sparse.frames = 9;
    // Three gaps go with the three keys in each track below, and 2 + 3 + 4 adds up to the 9
    // frames. Changing one of these means changing the others.
    sparse.spacing = {2, 3, 4};
    sparse.tracks = {SkinMoves({0, 10, 20}), SkinMoves({1, 2, 3}), SkinMoves({5, 6, 7}), SkinAngles({0, 256, 512}),
                     SkinAngles({8, 16, 24})};
    SkinnedSeed("two-bones-per-frame", two, {ride, ride}, 0, 128, 1);
    SkinnedSeed("two-bones-sparse", two, {sparse, ride}, 0, 700, -1);
    // Fourteen bones: the lean reads bone 13's three turns.
    zp2test::SkinModelShape chain = two;
    chain.skeleton.bones.clear();
    // Bone i names bone i - 1 as its parent and the first gets -1, so the fourteen bones form one
    // chain with bone 13 at its far end.
    for (int16_t i = 0; i < 14; ++i) chain.skeleton.bones.push_back({int16_t(i - 1), {9}, zp2test::kSkinIdentity, {i, 0, 0}});
    SkinClipShape turns;
    turns.frames = 2;
    turns.tracks = {SkinMoves({0, 1}), SkinMoves({0, 1}), SkinMoves({0, 1})};
    // Three angle tracks for each of the fourteen bones follow the three moves, 45 tracks in all.
    // Bone 13's turns are the last three, so a shorter loop would leave them out.
    for (int i = 0; i < 3 * 14; ++i) turns.tracks.push_back(SkinAngles({uint16_t(8 * i), uint16_t(16 * i)}));
    SkinnedSeed("fourteen-bones", chain, {turns, ride}, 1, 300, 2);
    zp2test::SkinModelShape bad = two;
    // With 256 places numbered from 0, the last is 255, and 256 is the first number past them.
    bad.sources[2] = 256;
    SkinnedSeed("source-past-256", bad, {ride}, 0, 0, 0);
}

// The image tests' banks behind a head of image number, flags and scales.
void ImageSeed(const std::string& name, uint8_t n, uint8_t flags, uint32_t scaleX, uint32_t scaleY,
               const std::vector<zp2test::ImageEntry>& entries) {
    // Two bytes and two scales of four bytes, low byte first, make a head of ten. The test below
    // compares that with kImageInputHead, so a change to the head in one place alone stops the
    // run.
    Bytes in = {n, flags};
    for (uint32_t v : {scaleX, scaleY})
        for (int i = 0; i < 4; ++i) in.push_back(uint8_t(v >> (8 * i)));
    const Bytes bank = zp2test::ImageBank(entries).Host();
    in.insert(in.end(), bank.begin(), bank.end());
    if (in.size() != kImageInputHead + bank.size()) Die("image seed head");
    Put("fuzz_image_bank", name, in);
}

void ImageSeeds() {
    // Scales are 16.16 fixed point: 0x10000 is 1, 0x8000 one half and 0x20000 two.
    ImageSeed("half-scale-16-bit", 0, 0, 0x8000, 0x8000, {{16, {{64, 32}}, {{10, 6}}}});
    // Five 4-bit texels take two and a half bytes, so the end of a row falls inside a byte. The
    // positions put the 2 by 2 tile to the right of the 5 by 3 one, at x = 5, and the 3 by 1 tile
    // below it, at y = 3.
    ImageSeed("odd-4-bit-tiles", 0, 0, 0x10000, 0x10000, {{4, {{5, 3}, {2, 2}, {3, 1}}, {{0, 0}, {5, 0}, {0, 3}}}});
    ImageSeed("three-depths", 1, 0, 0x10000, 0x20000, {{8, {{4, 2}}}, {16, {{4, 2}}}, {4, {{4, 2}}}});
    ImageSeed("intensity", 0, 1, 0x10000, 0x10000, {{8, {{8, 2}}}, {4, {{8, 2}}}});
    ImageSeed("quad-mode", 0, 2, 0x20000, 0x10000, {{16, {{16, 8}, {8, 8}}, {{0, 0}, {16, 0}}}});
    ImageSeed("scale-zero", 0, 0, 0, 0x10000, {{8, {{4, 2}}}});
}

// A formatted call: format, 16-bit text, 8-bit text and argument words.
void TextSeed(const std::string& name, uint8_t flags, const std::string& format, const std::u16string& text,
              const std::string& narrow, const std::vector<uint32_t>& args) {
    // Each length is stored in one byte, so no part may be longer than 255. The second counts
    // 16-bit units: the 200 letters of the long-run seed take 400 bytes in the file.
    Bytes in = {uint8_t(format.size()), uint8_t(text.size()), uint8_t(narrow.size()), flags};
    in.insert(in.end(), format.begin(), format.end());
    for (char16_t c : text) in.insert(in.end(), {uint8_t(c), uint8_t(c >> 8)});
    in.insert(in.end(), narrow.begin(), narrow.end());
    for (uint32_t v : args)
        for (int i = 0; i < 4; ++i) in.push_back(uint8_t(v >> (8 * i)));
    if (in.size() < kTextInputHead) Die("text seed head");
    Put("fuzz_text_layout", name, in);
}

void TextLayoutSeeds() {
    // In these formats r takes four argument words, m and p one each, and s none, as its text
    // comes from the input's own part. So "rms" is given five words and "rmps" six, in the order
    // of the letters.
    TextSeed("wrap-two-words", 1, "rms", u"abc abc", "", {0, 100, 30, 100, 3});
    TextSeed("centred", 1, "rmps", u"ffffffffff", "", {0, 50, 320, 100, 0, 0});
    TextSeed("justified", 9, "rmps", u"ab cd ef gh", "", {0, 0, 200, 100, 6, 0});
    TextSeed("long-run", 0, "s", std::u16string(200, u'f'), "", {});
    TextSeed("narrow-box", 1, "rs", u"ffff", "", {0, 0, 4, 30});
    // Arguments follow the order of the format's letters, so a letter added in the middle shifts
    // the meaning of those after it. Taken low word first, the pair 0 and 0x40090000 is the double
    // 3.125.
    TextSeed("every-command", 7, "/C\\abcdfghilmptxyz#$\n", u"", "abc",
             {0xFF00FF, 'x', 0x123456, 42, 0, 0x40090000, 0x00FF00, 14, 7, 0x80, 2, 0xFE, 1, 10, 20, 12, 0xBEEF});
}

// The demo race's message texts: the list fixtures' shapes, as 16-bit text.
void MessageListSeeds() {
    // Each unit goes out low byte first and no terminator is added, so the end of the input is the
    // end of the text. The last seed below uses this to stop in the middle of a line.
    auto text = [](const std::u16string& t) {
        Bytes out;
        for (char16_t c : t) out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8)});
        return out;
    };
    const char* t = "fuzz_message_list";
    Put(t, "two-line-messages", text(u"First line\nSecond line\n\nNext\nOne\n"));
    Put(t, "title-card", text(u"Body+one\nBody two\nHeading\n"));
    Put(t, "one-line-messages", text(u"Alone\n\nX\nY\n\nAlone again\n"));
    Put(t, "blank-lines", text(u"\n\n\nX\nY\n\n\n\nP\nQ"));
}

// Driver profiles: the game's default button layout, one with A and Z
// swapped, and layouts that break a rule (a repeated button, Start).
void ProfileSeeds() {
    // One controller bit each. Entry 0 is Z, 0x2000, and entry 6 is A, 0x8000, the pair that the
    // second seed swaps. Of the 13 buttons besides Start, the eleven entries leave two free: D-pad
    // right, 0x0100, and D-pad left, 0x0200.
    const std::vector<uint32_t> standard = {0x2000, 0x0010, 0x0800, 0x0400, 0x4000, 0x0004,
                                            0x8000, 0x0001, 0x0002, 0x0020, 0x0008};
    auto profile = [](const char* name, std::vector<uint32_t> masks) {
        Bytes out(92, 0);
        // The name takes at most 11 bytes, 21 to 31, and the rest stays zero. "LongName1234" has
        // twelve letters and loses its last.
        std::memcpy(out.data() + 21, name, std::min<size_t>(std::strlen(name), 11));
        // Eleven masks of four bytes fill offsets 40 to 83. The length is fixed, so a shorter list
        // of masks would be read past its end.
        std::memcpy(out.data() + 40, masks.data(), 44);  // host order, as the game keeps them
        return out;
    };
    const char* t = "fuzz_profile_layout";
    Put(t, "standard", profile("Player1", standard));
    std::vector<uint32_t> swapped = standard;
    std::swap(swapped[0], swapped[6]);
    Put(t, "a-and-z-swapped", profile("Swapped", swapped));
    std::vector<uint32_t> closer = standard;
    // D-pad left is one of the two free buttons, so this layout still has each action on a button
    // of its own. D-pad up, 0x0800, becomes free instead.
    closer[2] = 0x0200;
    Put(t, "camera-closer-on-dpad-left", profile("LongName1234", closer));
    std::vector<uint32_t> repeated = standard;
    repeated[1] = repeated[0];
    Put(t, "repeated", profile("Rep", repeated));
    std::vector<uint32_t> start = standard;
    start[3] = 0x1000;
    // Both bytes of the name lie outside 0x20 to 0x7E, the range the profile target allows in a
    // shown name.
    Put(t, "start", profile("\x01\x7f", start));
}

// Route sections for the chase camera's walks: a head (start, start offset,
// count, layout), then link, flags, ceiling and x of each section.
void CameraWalkSeed(const std::string& name, uint8_t start, uint8_t count, const std::vector<std::array<uint16_t, 4>>& sections) {
    // The head is four bytes and each section four 16-bit words, low byte first, so section k
    // starts at 4 + 8 * k.
    Bytes out{start, 0, count, 0};
    for (const auto& t : sections)
        for (uint16_t w : t) {
            out.push_back(uint8_t(w));
            out.push_back(uint8_t(w >> 8));
        }
    Put("fuzz_camera_walks", name, out);
}

void CameraWalkSeeds() {
    std::vector<std::array<uint16_t, 4>> ring;
    ring.push_back({0x8000, 0, 500, 0});
    // Entry 0 and entry 31 close the list on both sides, so i is also the place in the vector,
    // which the changes below rely on. For i = 5 the flags are 0x1C with 1 << 11, which is 0x81C,
    // the ceiling is 305 and x is 500.
    for (uint16_t i = 1; i <= 30; ++i) ring.push_back({i, uint16_t(0x1C | (i % 4) << 11), uint16_t(300 + i), uint16_t(i * 100)});
    ring.push_back({0x8000, 0, 500, 0});
    CameraWalkSeed("ring", 3, 20, ring);
    // A copy, as are fork and wild, so each variant differs from the plain ring by its own changes
    // alone.
    auto looped = ring;
    looped[30][0] = 0;
    looped[1][0] = 31;
    CameraWalkSeed("closed-loop", 28, 40, looped);
    auto fork = ring;
    fork[5][0] = 20;
    // The top bit together with a section number, where the entries at both ends have the top bit
    // alone.
    fork[21][0] = uint16_t(0x8000 | 9);
    CameraWalkSeed("fork-and-jump", 4, 30, fork);
    auto wild = ring;
    wild[2][0] = 0x7FFF;
    wild[3][0] = 0xFFFF;
    CameraWalkSeed("links-past-the-end", 1, 63, wild);
}

// Stored ghosts in the pak's byte order: a short lap, a full one, and counts
// past the record either way.
void GhostRecordSeeds() {
    // The count is what the record claims and samples is how many are really written, so the two
    // can disagree. The record has 336 bytes in front and room for 675 samples of eight: 336 + 675
    // * 8 = 5736. The loop's second test keeps the writes inside that.
    const auto ghost = [](int32_t count, int32_t samples) {
        Bytes r(5736, 0);
        zp2test::PutBe32(&r[8], uint32_t(count));
        for (int32_t k = 0; k < samples && k < 675; ++k) {
            uint8_t* p = &r[336 + 8 * size_t(k)];
            const uint64_t v = uint64_t(0x0123456789ABCDEFull * uint64_t(k + 1));
            // The shift goes from 56 down to 0, so the highest byte comes first. The first sample
            // begins with 0x01 and ends with 0xEF.
            for (int b = 0; b < 8; ++b) p[b] = uint8_t(v >> (56 - 8 * b));
        }
        return r;
    };
    Put("fuzz_ghost_record", "three-samples", ghost(3, 3));
    Put("fuzz_ghost_record", "full-lap", ghost(675, 675));
    Put("fuzz_ghost_record", "one-too-many", ghost(676, 675));
    // Stored as 32 bits, -1 becomes 0xFFFFFFFF, which is past the 675 samples when read unsigned
    // and below zero when read signed.
    Put("fuzz_ghost_record", "negative", ghost(-1, 2));
}

// sTop has to be set before the first Put, and the search depth before DecoderSeeds encodes
// anything. After that no call reads what another has written, so seeds can be added in any place.
int main(int argc, char** argv) {
    if (argc != 2) Die("usage: fuzz_seeds <folder>");
    sTop = argv[1];
    zp2test::SetLzSearchDepth(8);

    // One synthetic image gives the header every ROM seed starts from.
    zp2test::SyntheticRom rom;
    const Bytes full = rom.Build({.checksum1 = kZp2RomCheck1, .checksum2 = kZp2RomCheck2});
    // These 0x1200 bytes hold the 0x40 bytes of header, the boot code up to 0x1000 and 0x200 bytes
    // more. That is also longer than the 4096 bytes at the start that the ROM image target
    // compares after turning.
    const Bytes us = Header(full, 0x1200);
    const Bytes eu = HeaderWith(us, "ZEPHRANE 2", 'P', 0x11111111, 0x22222222);
    const Bytes jp = HeaderWith(us, "ZEPHRANE 2", 'J', 0x33333333, 0x44444444);
    const Bytes fr = HeaderWith(us, "zephrane 2", 'F', kZp2RomCheck1, 0x0);
    // Flips the lowest bit of the first checksum and keeps the second, so the identity fails by a
    // single bit.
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
    // 67 bytes are 33 pairs and one byte left over. The ROM image target checks that such a byte
    // stays where it was while the pairs are turned.
    Put(ri, "odd-tail-v64", image(0, Swapped16(Header(us, 67))));
    // One byte less than the 64 of a cartridge header; the header-only seed above has exactly
    // those.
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
    // Goes through Put, since PutZip builds its files with libzip and could not write plain ROM
    // bytes under this target.
    Put("fuzz_rom_zip", "not-a-zip", us);

    DecoderSeeds("fuzz_lzss", zp2test::EncodeLzss);
    DecoderSeeds("fuzz_lzhuf", zp2test::EncodeLzhuf);
    ConfigSeeds();
    DisplayListSeeds();
    InterpreterSeeds();
    TrackBlockSeeds();
    TrackLimitsSeeds();
    TrackStreamSeeds();
    AssetSeeds();
    PakSeeds();
    SoundBankSeeds();
    SequenceSeeds();
    RecordingSeeds();
    PackSeeds();
    LevelRowSeeds();
    SceneScriptSeeds();
    PcVersionSeeds();
    OggSeeds();
    FrontEndSeeds();
    FontSeeds();
    SkinnedSeeds();
    ImageSeeds();
    GhostRecordSeeds();
    TextLayoutSeeds();
    MessageListSeeds();
    ProfileSeeds();
    CameraWalkSeeds();
    return 0;
}
