// Runs a converter on a copy of a file in a buffer of exactly its length and
// keeps the log lines it writes.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "port/log/log.h"

namespace assettest {

inline void Capture(const char* text, size_t length, void* user) { static_cast<std::string*>(user)->append(text, length); }

template <typename Fn>
std::vector<uint8_t> Convert(const std::vector<uint8_t>& file, std::string& log, Fn convert) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[file.size() + !file.size()]);
    if (!file.empty()) std::memcpy(exact.get(), file.data(), file.size());
    log.clear();
    Zp2SetLogSink(Capture, &log);
    convert(exact.get(), uint32_t(file.size()));
    Zp2SetLogSink(nullptr, nullptr);
    return std::vector<uint8_t>(exact.get(), exact.get() + file.size());
}

// Bytes that fit no shape: the words 11223344 over and over (no offsets, no
// display-list end, neither small values nor floats nor addresses).
inline std::vector<uint8_t> Filler(size_t n) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(0x11 * (i % 4 + 1));
    return b;
}

}  // namespace assettest
