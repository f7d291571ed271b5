// The formatted-text call over any 8-bit format with any 16-bit and 8-bit
// text and arguments (text_input.h), on the test font. Texts and format lie
// in game memory with everything around them poisoned; the text state behind
// the line buffer must survive whatever the layout buffers.
#include <pthread.h>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/draw_words.h"
#include "fuzz/text_input.h"
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "port/log/log.h"
#include "tests/support/font_files.h"
#include "zp2_data.h"

namespace {

constexpr u32 kFont = 0x80300000, kTexts = 0x80700000, kTextRoom = 0x10000, kAreas = 0x80680000;

void Quiet(const char*, size_t, void*) {}

// The test font as its load leaves it: host order, offsets turned into addresses.
void LoadFont() {
    static const bool sLoaded = [] {
        const zp2test::BuiltTree tree = zp2test::BuildTree(zp2test::TestFontShape());
        std::vector<uint8_t> f = tree.bytes;
        zp2test::TreeToHost(f.data(), tree);
        const u32 base = zp2fuzz::MirrorWord(kFont);
        auto relocate = [&f, base](uint32_t at) {
            u32 v;
            std::memcpy(&v, &f[at], 4);
            v += base;
            std::memcpy(&f[at], &v, 4);
        };
        relocate(tree.headerWord);
        for (uint32_t at : tree.rangeWords) relocate(at);
        for (uint32_t at : tree.variantWords) relocate(at);
        for (const auto& glyphs : tree.glyphWords)
            for (uint32_t at : glyphs) relocate(at);
        std::memcpy(GamePtr<void>(base), f.data(), f.size());
        D_801823E8 = base;
        D_8004B654 = u32(f.size());
        return true;
    }();
    (void)sLoaded;
}

// The arguments each command takes: integers, texts, doubles.
struct Takes {
    int ints, doubles;
};
Takes TakesOf(u8 c) {
    switch (c) {
    case 'r': return {4, 0};
    case 'f': return {0, 1};
    case '#': case '$': case 'C': case 'a': case 'b': case 'c': case 'd': case 'g': case 'h': case 'i':
    case 'l': case 'm': case 'p': case 's': case 't': case 'x': case 'y': case 'z': return {1, 0};
    default: return {0, 0};
    }
}

u32 Word(const uint8_t*& p, const uint8_t* end) {
    u32 v = 0;
    for (int i = 0; i < 4 && p < end; ++i) v |= u32(*p++) << (8 * i);
    return v;
}

}  // namespace

// What the resource code calls beyond the text state: nothing here loads.
extern "C" {
void func_8004D138(u32, u32, u32) {}
u32 func_8004D4A8(s32) { return 0; }
void func_8005AB80(u32, u32, u32) {}
void func_8005AC70(u32, u32, u32, u32) {}
s32 func_8005B224(u32, u32, u32) { return 0; }
void zp2_convert_asset(uint32_t, void*, uint32_t) {}
void* zp2_n64_to_pc(uint32_t) { return nullptr; }
void zp2_area_reused(void*) {}
}

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
};

void RunOne(const uint8_t* data, size_t size);

// The layout keeps its short texts on the stack and hands their addresses
// on, as the game does on its threads' low stacks: each input runs on a
// thread whose stack lies below 4 GB.
void* Body(void* in) {
    const Input& i = *static_cast<const Input*>(in);
    RunOne(i.data, i.size);
    return nullptr;
}

void OnLowStack(const uint8_t* data, size_t size) {
    constexpr size_t kStack = 1u << 20;
    static void* sStack = [] {
        void* want = GamePtr(0x38000000);
        void* p = mmap(want, kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (p != want) std::abort();
        return p;
    }();
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, sStack, kStack);
    Input in{data, size};
    pthread_t t;
    if (pthread_create(&t, &attr, Body, &in) != 0) std::abort();
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kTextInputHead) return 0;
    Zp2SetLogSink(Quiet, nullptr);
    OnLowStack(data, size);
    return 0;
}

namespace {

void RunOne(const uint8_t* data, size_t size) {
    const uint8_t* end = data + size;
    u32 formatLength = data[0], textLength = data[1], narrowLength = data[2];
    const u32 flags = data[3];
    const uint8_t* p = data + kTextInputHead;
    auto take = [&p, end](u32& n, u32 unit) {
        if (u64(n) * unit > u64(end - p)) n = u32(end - p) / unit;
        const uint8_t* at = p;
        p += n * unit;
        return at;
    };
    const uint8_t* format = take(formatLength, 1);
    const uint8_t* text = take(textLength, 2);
    const uint8_t* narrow = take(narrowLength, 1);

    // Format, 16-bit text and 8-bit text, each ended, nothing else readable.
    u8* room = FuzzGame(kTexts);
    ASAN_UNPOISON_MEMORY_REGION(room, kTextRoom);
    std::memset(room, 0, kTextRoom);
    const u32 formatAt = GameWord(room), textAt = formatAt + ((formatLength + 2) & ~1u);
    const u32 narrowAt = textAt + 2 * (textLength + 1), used = narrowAt + narrowLength + 1 - formatAt;
    u8* f = GamePtr<u8>(formatAt);
    std::memcpy(GamePtr<void>(textAt), text, 2 * textLength);
    std::memcpy(GamePtr<void>(narrowAt), narrow, narrowLength);
    ASAN_POISON_MEMORY_REGION(room + used, kTextRoom - used);

    // The format as far as the arguments passed reach; texts go where texts are taken.
    u32 ints[kTextInts] = {};
    f64 doubles[kTextDoubles] = {};
    int nInts = 0, nDoubles = 0;
    bool boxSet = false;
    for (u32 i = 0; i < formatLength; ++i) {
        const u8 c = format[i];
        if (c == 0) break;
        const Takes t = TakesOf(c);
        if (nInts + t.ints > kTextInts || nDoubles + t.doubles > kTextDoubles) break;
        f[i] = c;
        boxSet = boxSet || c == 'r';
        if (c == 's') {
            ints[nInts++] = textAt;
        } else if (c == 'a') {
            ints[nInts++] = narrowAt;
        } else if (t.doubles) {
            const u64 bits = u64(Word(p, end)) | u64(Word(p, end)) << 32;
            std::memcpy(&doubles[nDoubles++], &bits, 8);
        } else {
            for (int k = 0; k < t.ints; ++k) ints[nInts++] = Word(p, end);
        }
    }

    LoadFont();
    zp2fuzz::ResetDrawing();
    D_80182408 = zp2fuzz::MirrorWord(kAreas);
    D_80182410 = zp2fuzz::MirrorWord(kAreas + 1024 * sizeof(GlyphNode));
    const u16 rows[][3] = {{0xC0, 'A', '`'}, {0xC1, 0xC0, '^'}, {0x100, 0x101, '`'}, {0x101, 0x100, '`'}};
    std::memset(D_80092F40, 0, sizeof(D_80092F40));
    std::memcpy(D_80092F40, rows, sizeof(rows));
    for (u32 i = 0; i < 16; ++i) D_80093110[i] = u8("0123456789ABCDEF"[i]);
    const u32 endList[2] = {0xDF000000, 0};
    std::memcpy(D_800930A8, endList, 8);
    const u32 list = GameWord(&D_80173CC0);
    func_80065224(list);
    func_80063F18(s32(flags & 1));
    if (flags & 2) func_80065370(list, 3);
    D_80182E7C = (flags >> 2) & 1;
    if (flags & 8) D_80182E9C = 6;
    D_80182E92 = 160;

    func_80066574(list, formatAt, ints[0], ints[1], ints[2], ints[3], ints[4], ints[5], ints[6], ints[7], ints[8],
                  ints[9], ints[10], ints[11], ints[12], ints[13], ints[14], ints[15], ints[16], ints[17], ints[18],
                  ints[19], doubles[0], doubles[1], doubles[2], doubles[3], doubles[4], doubles[5], doubles[6],
                  doubles[7]);
    func_80065274(list);

    // The call emits what it buffered, and the box behind the line buffer is
    // only what a box command made it.
    ZP2_FUZZ_CHECK(D_80182E68 == 0);
    if (!boxSet) ZP2_FUZZ_CHECK(D_80182E92 == 160 && D_80182E90 == 240 && D_80182E94 == 0 && D_80182E96 == 0);
    ZP2_FUZZ_CHECK(D_80173CC0 >= zp2fuzz::ListStart() && D_80173CC0 <= zp2fuzz::ListStart() + zp2fuzz::kListRoom);
}

}  // namespace
