// The formatter for the game's 16-bit texts: a template with "%1" to "%3"
// placeholders for up to three texts.
#include "game/core/address.h"
#include "game/core/core.h"

namespace {

// Characters stop at end, which keeps the room for the 0; no end, no bound.
struct Out {
    u16* at;
    u16* end;
    void Put(u16 c) {
        if (end == nullptr || at < end) *at++ = c;
    }
};

void Append(Out& out, u32 text, bool breaksToSpaces) {
    if (text == 0) return;
    for (const u16* in = GamePtr<const u16>(text); *in != 0; ++in)
        out.Put(breaksToSpaces && (*in == 10 || *in == 13) ? u16(32) : *in);
}

u16* Format(Out out, u32 format, u32 text1, u32 text2, u32 text3, bool breakFlag) {
    for (const u16* in = GamePtr<const u16>(format); *in != 0; ++in) {
        if (*in != '%') {
            out.Put(*in);
            continue;
        }
        const u16 code = *++in;
        if (code == 0) break;  // a lone '%' at the end: nothing past the 0 is read
        if (code == '%') out.Put('%');
        if (code == '1') Append(out, text1, breakFlag);
        if (code == '2') Append(out, text2, false);
        if (code == '3') Append(out, text3, false);
    }
    *out.at = 0;
    return out.at;
}

}  // namespace

extern "C" {

u32 func_80061CF0(u32 destination, u32 format, u32 text1, u32 text2, u32 text3, s32 breakFlag) {
    Format({GamePtr<u16>(destination), nullptr}, format, text1, text2, text3, breakFlag != 0);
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

u32 FormatTextWithin(u32 destination, u32 room, u32 format, u32 text1) {
    u16* at = GamePtr<u16>(destination);
    return GameWord(Format({at, at + room}, format, text1, 0, 0, false));
}

}  // extern "C"
