// How often a piece of text occurs in captured output (overlaps counted).
#pragma once

#include <cstddef>
#include <string>

namespace zp2test {

inline size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace zp2test
