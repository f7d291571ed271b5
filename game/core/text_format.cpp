// The formatter for the game's 16-bit texts: a template with "%1" to "%3"
// placeholders for up to three texts.
#include "game/core/address.h"
#include "game/core/core.h"

namespace {

u16* Append(u16* out, u32 text, bool breaksToSpaces) {
    if (text == 0) return out;
    for (const u16* in = GamePtr<const u16>(text); *in != 0; ++in)
        *out++ = breaksToSpaces && (*in == 10 || *in == 13) ? u16(32) : *in;
    return out;
}

}  // namespace

extern "C" {

u32 func_80061CF0(u32 destination, u32 format, u32 text1, u32 text2, u32 text3, s32 breakFlag) {
    u16* out = GamePtr<u16>(destination);
    for (const u16* in = GamePtr<const u16>(format); *in != 0; ++in) {
        if (*in != '%') {
            *out++ = *in;
            continue;
        }
        const u16 code = *++in;
        if (code == 0) break;  // a lone '%' at the end: nothing past the 0 is read
        if (code == '%') *out++ = '%';
        if (code == '1') out = Append(out, text1, breakFlag != 0);
        if (code == '2') out = Append(out, text2, false);
        if (code == '3') out = Append(out, text3, false);
    }
    *out = 0;
    return destination;
}

u32 func_80061EA4(u32 destination, u32 format, u32 text1) { return func_80061CF0(destination, format, text1, 0, 0, 0); }

u32 func_80061EC8(u32 destination, u32 format, u32 text1, u32 text2) {
    return func_80061CF0(destination, format, text1, text2, 0, 0);
}

u32 func_80061EE8(u32 destination, u32 format, u32 text1, u32 text2, u32 text3) {
    return func_80061CF0(destination, format, text1, text2, text3, 0);
}

u32 func_80061F0C(u32 destination, u32 format, u32 text1) { return func_80061CF0(destination, format, text1, 0, 0, 1); }

}  // extern "C"
