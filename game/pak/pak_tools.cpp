// The pak character set, note names as 16-bit text, the save checksum and the
// note size of a payload.
#include "game/core/address.h"
#include "game/pak/pak.h"
#include "port/input/save_checksum.h"

namespace {

// Translates one-byte pak codes to characters and back through runs of consecutive codes, 52 to 65
// being the marks in kMarkChars order. Note names are built on that translation, while the
// checksum and the note size stand apart from it.
constexpr s32 kSpace = 15, kDigits = 16, kLetters = 26, kMarks = 52;
constexpr char kMarkChars[] = "!\"#'*+,-./:=?@";
constexpr s32 kMarkCount = sizeof(kMarkChars) - 1;
constexpr s32 kUnknown = '~';
constexpr s32 kNameBytes = 16;
constexpr char kOtherGame[] = "OTHER GAME.";
constexpr s32 kPage = 256;
constexpr s32 kChecksumBytes = 4;

}  // namespace

extern "C" {

s32 func_80070268(s32 code) {
    if (code == 0) return 0;
    if (code == kSpace) return ' ';
    if (code >= kDigits && code < kLetters) return '0' + (code - kDigits);
    if (code >= kLetters && code < kMarks) return 'A' + (code - kLetters);
    if (code >= kMarks && code < kMarks + kMarkCount) return u8(kMarkChars[code - kMarks]);
    // No code translates to '~', so func_80070454 can take it as the sign of an unknown code.
    return kUnknown;
}

s32 func_80070354(s32 character) {
    if (character == 0) return 0;
    if (character >= '0' && character <= '9') return kDigits + (character - '0');
    if (character >= 'A' && character <= 'Z') return kLetters + (character - 'A');
    // Lower case folds to upper, so 'c' and 'C' both give 28 and a round trip loses the case.
    if (character >= 'a' && character <= 'z') return kLetters + (character - 'a');
    for (s32 i = 0; i < kMarkCount; ++i)
        if (character == u8(kMarkChars[i])) return kMarks + i;
    return kSpace;
}

// Writes 17 16-bit characters, so out needs room for the terminator. Unknown codes count only
// before the first 0; one of them replaces the whole name.
void func_80070454(u32 name, u32 out) {
    const u8* in = GamePtr<const u8>(name);
    u16* text = GamePtr<u16>(out);
    bool foreign = false;
    bool ended = false;
    for (s32 i = 0; i < kNameBytes; ++i) {
        const s32 c = func_80070268(in[i]);
        if (in[i] == 0) ended = true;
        if (!ended && c == kUnknown) foreign = true;
        text[i] = u16(c);
    }
    text[kNameBytes] = 0;
    if (!foreign) return;
    for (s32 i = 0; i < kNameBytes; ++i) text[i] = i < s32(sizeof(kOtherGame)) - 1 ? u16(kOtherGame[i]) : 0;
}

u32 func_80070560(u32 data, u32 length) { return zp2_save_checksum(GamePtr<const void>(data), length); }

// The checksum's 4 bytes count too: a payload of 252 gives 256, one of 253 gives 512.
s32 func_800705D0(s32 payload) { return (payload + kChecksumBytes + kPage - 1) / kPage * kPage; }

}  // extern "C"
