// The reasons WhyNotOurs gives for an image that is not the supported ROM.
#pragma once

#include <set>
#include <string>

namespace zp2fuzz {

inline const std::set<std::string> kNotOursReasons = {
    "That is a different N64 game. Zephrane 2 is needed.",
    "That is the European version of Zephrane 2. For now only the US version works.",
    "That is the Japanese version of Zephrane 2. For now only the US version works.",
    "That is Zephrane 2, but not the US release this port needs (a modified or bad dump?).",
};

}  // namespace zp2fuzz
