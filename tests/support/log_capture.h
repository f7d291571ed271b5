// The "[zp2] " lines logged while it lives, instead of standard error.
#pragma once

#include <cstddef>
#include <string>

#include "port/log/log.h"

namespace zp2test {

class LogCapture {
public:
    LogCapture() { Zp2SetLogSink(Append, &text_); }
    ~LogCapture() { Zp2SetLogSink(nullptr, nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::string& Text() const { return text_; }

private:
    static void Append(const char* text, size_t length, void* to) { static_cast<std::string*>(to)->append(text, length); }
    std::string text_;
};

}  // namespace zp2test
