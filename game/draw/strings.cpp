// The game's 16-bit strings: copies, lengths, numbers and a small sprintf.
#include <cstdarg>

#include "game/core/address.h"
#include "game/draw/draw.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

// Returns the address of the terminator it wrote, so a further write can carry on from there. A
// null source still ends the string.
u16* Copy(u16* out, const u16* in) {
    if (in != nullptr)
        while (*in != 0) *out++ = *in++;
    *out = 0;
    return out;
}

u16* End(u16* s) {
    while (*s != 0) ++s;
    return s;
}

// The magnitude is taken unsigned, so the most negative value keeps its digits.
u16* Decimal(u16* out, s32 n) {
    u32 magnitude = n < 0 ? 0u - u32(n) : u32(n);
    if (n < 0) *out++ = '-';
    // Ten digits are enough: the largest magnitude is 2147483648.
    u16 digits[10];
    int count = 0;
    // The digits come lowest first and are written out backwards: 305 is collected as 5, 0, 3.
    // Testing at the end makes 0 give one digit.
    do {
        digits[count++] = u16('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) *out++ = digits[--count];
    *out = 0;
    return out;
}

// Meant for 0 to 99, with no check: 7 gives "07", while from 100 on the first character runs past
// '9'.
u16* TwoDigits(u16* out, s32 n) {
    *out++ = u16('0' + n / 10);
    *out++ = u16('0' + n % 10);
    *out = 0;
    return out;
}

// Writes no leading zeros, so the result takes between three and ten units with its dollar sign
// and terminator.
u16* Hex(u16* out, u32 n) {
    *out++ = '$';
    u16 digits[8];
    int count = 0;
    do {
        digits[count++] = D_80093110[n & 0xF];
        n >>= 4;
    } while (n != 0);
    while (count > 0) *out++ = digits[--count];
    *out = 0;
    return out;
}

// The sign comes from the integer part alone, as the game writes it.
u16* Hundredths(u16* out, f64 x) {
    const s32 a = Zp2FloatToS32(x * 100.0 + 0.5);
    out = Decimal(out, a / 100);
    // Unsigned again, so that the two decimals carry no sign of their own: 314 hundredths give
    // "3", then '.', '1' and '4'.
    const u32 magnitude = a < 0 ? 0u - u32(a) : u32(a);
    *out++ = '.';
    *out++ = u16('0' + magnitude % 100 / 10);
    *out++ = u16('0' + magnitude % 10);
    *out = 0;
    return out;
}

}  // namespace

extern "C" {

// The answer is the address of the new terminator, not of the destination's start.
u32 func_80065618(u32 destination, u32 source) {
    const u16* in = source != 0 ? GamePtr<const u16>(source) : nullptr;
    return GameWord(Copy(GamePtr<u16>(destination), in));
}

// Appends by copying over the destination's terminator, so the destination must already hold a
// terminated string.
u32 func_80065648(u32 destination, u32 source) {
    return func_80065618(GameWord(End(GamePtr<u16>(destination))), source);
}

// Counts 16-bit units without the terminator.
u16 func_80065670(u32 s) {
    u16* p = GamePtr<u16>(s);
    return u16(End(p) - p);
}

// The count includes the minus sign: -45 answers 3.
s32 func_80065694(u32 destination, s32 n) {
    u16* out = GamePtr<u16>(destination);
    return s32(Decimal(out, n) - out);
}

void func_80065764(u32 destination, s32 n) { TwoDigits(GamePtr<u16>(destination), n); }

void func_800657A8(u32 destination, u32 n) { Hex(GamePtr<u16>(destination), n); }

void func_80065838(u32 destination, f64 x) { Hundredths(GamePtr<u16>(destination), x); }

// The format is a byte string while the output is 16-bit. Nothing bounds the output, so the caller
// must provide enough room.
void func_80065958(u32 destination, u32 format, ...) {
    va_list args;
    va_start(args, format);
    u16* out = GamePtr<u16>(destination);
    for (const u8* f = GamePtr<const u8>(format); *f != 0; ++f) {
        if (*f != '%') {
            *out++ = *f;
            continue;
        }
        if (*++f == 0) break;  // a percent sign at the end is dropped
        switch (*f) {
        case 'd': out = Decimal(out, va_arg(args, s32)); break;
        case 'i': out = TwoDigits(out, va_arg(args, s32)); break;
        case 'f': out = Hundredths(out, va_arg(args, f64)); break;
        case 's': {
            const u32 s = va_arg(args, u32);
            out = Copy(out, s != 0 ? GamePtr<const u16>(s) : nullptr);
            break;
        }
        // Takes a byte string and widens it, where 's' takes a 16-bit one.
        case 'a':
            for (const u8* a = GamePtr<const u8>(va_arg(args, u32)); *a != 0; ++a) *out++ = *a;
            break;
        case '%': *out++ = '%'; break;
        default: break;  // dropped with its percent sign
        }
    }
    *out = 0;
    va_end(args);
}

// Unlike func_80065670 this reads bytes and counts the terminator, so an empty string answers 1.
s32 func_80075B58(u32 s) {
    const u8* p = GamePtr<const u8>(s);
    s32 n = 0;
    while (p[n] != 0) ++n;
    return n + 1;
}

}  // extern "C"
