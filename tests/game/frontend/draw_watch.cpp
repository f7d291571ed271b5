/*
 * Stands in for the game's drawing, text and scene functions, so a test can run real front-end
 * code and then see what it called and with which arguments. Most wrappers append their name and
 * arguments to one shared log, in call order; a few just answer a question, such as a character's
 * width, from the tables in the fetest namespace. Tests fill those tables before the game code
 * runs, clear the log at the point of interest, and read it back through Calls, Commands or
 * WatchedCalls.
 */
#include "tests/game/frontend/draw_watch.h"

#include <cstdarg>
#include <cstring>

#include "game/core/address.h"
#include "game/draw/draw.h"
#include "zp2_data.h"

// The parameter order in these lists is the index order in which tests read the log: Commands
// takes w0 from args[0] and w1 from args[1].
ZP2_WATCH(bool, EmitCommand, (uint32_t w0, uint32_t w1), (w0, w1))
ZP2_WATCH(void, func_80063E4C, (int32_t size), (size))
ZP2_WATCH(void, func_80065224, (uint32_t list), (list))
ZP2_WATCH(void, func_80065274, (uint32_t list), (list))
ZP2_WATCH(void, func_80065370, (uint32_t list, int32_t depth), (list, depth))
ZP2_WATCH(void, func_80060960,
          (uint32_t list, int32_t x, int32_t y, int32_t w, int32_t h, int32_t z, int32_t s, int32_t t, uint32_t c0,
           uint32_t c1, uint32_t c2, uint32_t c3),
          (list, x, y, w, h, z, s, t, c0, c1, c2, c3))
ZP2_WATCH(void, func_8006114C, (uint32_t list), (list))
ZP2_WATCH(void, func_80073368, (uint32_t list), (list))
ZP2_WATCH(void, func_800733A8, (uint32_t list), (list))
ZP2_WATCH(void, func_80074E6C, (uint32_t list, uint32_t bank, int32_t n, int32_t x, int32_t y, int32_t scale),
          (list, bank, n, x, y, scale))
ZP2_WATCH(uint32_t, func_800639FC, (uint32_t n), (n))
ZP2_WATCH(void, func_8009DC54, (uint32_t instance), (instance))
ZP2_WATCH(void, func_8009E098, (uint32_t script, uint32_t instance), (script, instance))
ZP2_WATCH(void, func_8009EDA8, (uint32_t instance), (instance))
ZP2_WATCH(void, func_8009EEFC, (uint32_t instance), (instance))
// The rumble-pak query of the pak thread.
ZP2_FAKE(int32_t, func_80070F18, (), ())

extern "C" {

// The spacing setter as the text state keeps it.
void __wrap_func_80063ED0(int32_t spacing) {
    zp2test::RecordCall("func_80063ED0", zp2test::CallArgs(spacing));
    // The narrowing keeps -1 as -1 but wraps a spacing outside -128 to 127.
    D_80182E88 = int8_t(spacing);
}

int32_t __wrap_func_80065560(uint32_t text) {
    // The width depends on the first 16-bit unit alone, whatever follows it in the string.
    const uint16_t c = *GamePtr<uint16_t>(text);
    const auto it = fetest::sWidths.find(c);
    return it != fetest::sWidths.end() ? it->second : 10;
}

uint32_t __wrap_func_80061894(int32_t id) {
    const auto it = fetest::sTexts.find(id);
    // An id that was not registered answers 0, a null text address.
    return it != fetest::sTexts.end() ? it->second : 0;
}

uint32_t __wrap_EmitMatrixSlots(int32_t n) {
    zp2test::RecordCall("EmitMatrixSlots", zp2test::CallArgs(n));
    // The call is logged before this test, so a refused request still shows up in the log.
    if (fetest::sSlots == 0) return 0;
    const uint32_t at = fetest::sSlots;
    // Moves on 64 bytes per slot: a request for 2 at 0x1000 returns 0x1000 and leaves 0x1080 for
    // the next one. Slots are not given back; a test's reset sets the start again.
    fetest::sSlots += 64 * uint32_t(n);
    return at;
}

// The number of arguments each template takes.
int32_t __wrap_func_80066574(uint32_t list, uint32_t format, ...) {
    // A variadic callee cannot tell how many arguments it was given, so the count is looked up by
    // the template's address. An unlisted template logs just list and format. A count above what
    // the caller passed would make va_arg read undefined values.
    int n = 0;
    if (format == GameWord(D_800B6F48)) n = 1;
    if (format == GameWord(D_800B6F4C)) n = 6;
    if (format == GameWord(D_800B7150)) n = 8;
    if (format == GameWord(D_800B6194)) n = 5;
    if (format == GameWord(D_800B619C)) n = 3;
    if (format == GameWord(D_800B5E48)) n = 4;
    if (format == GameWord(D_800B5E20)) n = 8;
    if (format == GameWord(D_800B65F8)) n = 4;
    if (format == GameWord(D_800B65FC)) n = 1;
    if (format == GameWord(D_800B5D88)) n = 1;
    if (format == GameWord(D_800B6568)) n = 2;
    if (format == GameWord(D_800B6D18)) n = 11;
    if (format == GameWord(D_800B6D24)) n = 1;
    if (format == GameWord(D_800B6DA4)) n = 10;
    // A page's own one-character template.
    if (std::strcmp(GamePtr<const char>(format), "b") == 0) n = 1;
    // List and format take indexes 0 and 1, so the first variadic argument is args[2], and a
    // template with six arguments gives an entry of size 8.
    std::vector<uint64_t> args{list, format};
    va_list ap;
    va_start(ap, format);
    // Each int is sign-extended to 64 bits, so a reader that casts back to int64_t gets negative
    // coordinates right.
    for (int i = 0; i < n; ++i) args.push_back(uint64_t(int64_t(va_arg(ap, int))));
    va_end(ap);
    zp2test::RecordCall("func_80066574", args);
    return 0;
}

void __wrap_func_8009E318(uint32_t instance, int32_t frame, int32_t restart) {
    zp2test::RecordCall("func_8009E318", zp2test::CallArgs(instance, frame, restart));
    // A call without restart leaves the instance's frame as it was and is merely logged.
    if (restart != 0) GamePtr<SceneInstance>(instance)->frame = frame;
}

void __wrap_func_8009E3E4(uint32_t instance, float frames) {
    zp2test::RecordCall("func_8009E3E4", zp2test::CallArgs(instance, frames));
    if (fetest::sSceneAdvances) GamePtr<SceneInstance>(instance)->frame += 1;
}

}  // extern "C"

namespace fetest {

std::vector<zp2test::WatchedCall> Calls(const std::vector<std::string>& names) {
    std::vector<zp2test::WatchedCall> out;
    // The log is the outer loop, so calls of different names stay in the order they were made. A
    // name given twice would return its calls twice.
    for (const auto& c : zp2test::WatchedCalls())
        for (const auto& n : names)
            if (c.name == n) out.push_back(c);
    return out;
}

std::vector<Cmd> Commands() {
    std::vector<Cmd> out;
    for (const auto& c : zp2test::WatchedCalls("EmitCommand")) out.push_back({uint32_t(c.args[0]), uint32_t(c.args[1])});
    return out;
}

}  // namespace fetest
