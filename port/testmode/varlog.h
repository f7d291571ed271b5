// Watched game variables for test runs: a line whenever a watched word changes
// or its period comes round.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Zp2VarLog {
public:
    using Translate = const void* (*)(uint32_t n64);

    // "ADDR[/PERIOD],..." with hexadecimal addresses and decimal periods;
    // parsing stops at the first entry without hexadecimal digits, and an
    // address that does not translate is dropped.
    void Parse(const char* text, Translate translate);
    // The line to log at this read ("" when none is due).
    std::string Step(uint32_t read);
    size_t Count() const { return entries_.size(); }

private:
    struct Entry {
        const void* at;
        uint32_t period;
        uint32_t last;
    };
    std::vector<Entry> entries_;
};
