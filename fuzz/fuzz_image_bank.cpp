// Image drawing over any bank bytes (image_input.h): the bank lies flush
// against the end of the game memory mirror, which is where the drawing
// code's memory ends, so a read past the bank is a read past game memory and
// stops the run.
#include <cstdint>
#include <cstring>

#include "fuzz/check.h"
#include "fuzz/draw_words.h"
#include "fuzz/image_input.h"
#include "game/core/address.h"
#include "game/draw/draw.h"
#include "port/log/log.h"
#include "zp2_data.h"

namespace {

void Quiet(const char*, size_t, void*) {}

s32 Word(const uint8_t* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return s32(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kImageInputHead) return 0;
    Zp2SetLogSink(Quiet, nullptr);
    const s32 n = data[0], flags = data[1];
    const s32 scaleX = Word(data + 2), scaleY = Word(data + 6);
    data += kImageInputHead;
    size -= kImageInputHead;
    if (size > kImageBankMax) size = kImageBankMax;
    const u32 end = zp2fuzz::MirrorWord(0x80000000) + zp2fuzz::kMirrorSize;
    const u32 bank = end - u32(size);
    std::memset(GamePtr<void>(end - kImageBankMax), 0, kImageBankMax);
    std::memcpy(GamePtr<void>(bank), data, size);

    zp2fuzz::ResetDrawing();
    const u32 list = GameWord(&D_80173CC0);
    const u32 endList[2] = {0xDF000000, 0};
    std::memcpy(D_80093F10, endList, 8);
    func_80073368(list);
    const bool quads = (flags & 2) != 0;
    if (quads) {
        func_800733EC(list, s16(scaleY));
        D_80188E2C = D_80188E30 = D_80188E34 = D_80188E38 = u32(scaleX);
    }
    func_80073480(list, bank, n, 0x40, -0x40, scaleX, scaleY, flags & 1);
    for (s32 k = 0; k < 4; ++k) func_80074E6C(list, bank, k, s16(scaleY), 16 * k, scaleX);
    func_800733A8(list);
    // Each image went out as one batch.
    if (quads) ZP2_FUZZ_CHECK(D_80092B68 == 0 && D_80092B6C == 0 && D_80092B70 == 0);
    ZP2_FUZZ_CHECK(D_80173CC0 >= zp2fuzz::ListStart() && D_80173CC0 <= zp2fuzz::ListStart() + zp2fuzz::kListRoom);
    return 0;
}
