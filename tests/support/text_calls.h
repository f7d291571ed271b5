// Watching the formatted-text call of game/draw/draw.h in a test linked with
// `WRAP func_80066574`: each call is recorded with the arguments its format
// takes, by the number the test gives for that format's address, and nothing
// is laid out. The text block's begin and end and the batching switch are
// recording fakes (call_watch.h) beside it.
//
//   ZP2_TEXT_CALLS();  // once, at namespace scope
//   zp2test::SetTextArguments(GameWord(D_800E7BF0), 9);
//   ... auto calls = zp2test::TextCalls();  // format, then the arguments
#pragma once

#include <cstdarg>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/call_watch.h"

namespace zp2test {

struct TextCall {
    uint32_t format;
    std::string text;  // the format's commands, as 8-bit text
    std::vector<uint32_t> args;
};

inline std::map<uint32_t, int>& TextArgumentCounts() {
    static std::map<uint32_t, int> counts;
    return counts;
}
inline std::vector<TextCall>& TextCalls() {
    static std::vector<TextCall> calls;
    return calls;
}
inline void SetTextArguments(uint32_t format, int count) { TextArgumentCounts()[format] = count; }
// For a format the test cannot name by address (a constant of the code under
// test): by its commands.
inline std::map<std::string, int>& TextArgumentCountsByText() {
    static std::map<std::string, int> counts;
    return counts;
}
inline void SetTextArguments(const std::string& commands, int count) { TextArgumentCountsByText()[commands] = count; }
inline std::string FormatText(uint32_t format) {
    std::string s;
    const char* p = reinterpret_cast<const char*>(uintptr_t(format));
    for (int i = 0; p != nullptr && i < 64 && p[i] != 0; ++i) s += p[i];
    return s;
}
inline int TextArgumentCount(uint32_t format, const std::string& text) {
    auto& byAddress = TextArgumentCounts();
    if (auto it = byAddress.find(format); it != byAddress.end()) return it->second;
    auto& byText = TextArgumentCountsByText();
    auto it = byText.find(text);
    return it != byText.end() ? it->second : 0;
}

}  // namespace zp2test

// Every argument of the formats watched is a 32-bit integer or address.
#define ZP2_TEXT_CALLS()                                                            \
    extern "C" int32_t __wrap_func_80066574(uint32_t, uint32_t format, ...) {       \
        va_list a;                                                                  \
        va_start(a, format);                                                        \
        ::zp2test::TextCall call{format, ::zp2test::FormatText(format), {}};        \
        const int n = ::zp2test::TextArgumentCount(format, call.text);              \
        for (int i = 0; i < n; ++i) call.args.push_back(va_arg(a, uint32_t));      \
        va_end(a);                                                                  \
        ::zp2test::TextCalls().push_back(call);                                     \
        return 0;                                                                   \
    }                                                                               \
    ZP2_FAKE(void, func_80065224, (uint32_t list), (list))                          \
    ZP2_FAKE(void, func_80065274, (uint32_t list), (list))                          \
    ZP2_FAKE(void, func_80063F18, (int32_t on), (on))
