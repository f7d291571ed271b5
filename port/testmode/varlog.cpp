/*
 * Watches chosen words of game memory and gives a line of text when one is due. Parse turns the
 * list into entries. Step, called once per read, checks them against their last value or their
 * period, and prints them all as soon as one is due.
 */
#include "port/testmode/varlog.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

uint32_t Read32(const void* at) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

}  // namespace

// In "801A3000/10,800D0000" the first word is due every 10 reads and the second whenever it
// changes; parsing stops at the first text that does not fit.
void Zp2VarLog::Parse(const char* text, Translate translate) {
    entries_.clear();
    const char* p = text ? text : "";
    for (;;) {
        uint32_t address = 0;
        int digits = 0;
        for (int d; (d = HexDigit(*p)) >= 0; ++p, ++digits) address = address << 4 | uint32_t(d);
        if (digits == 0) break;
        uint32_t period = 0;
        if (*p == '/')
            for (++p; std::isdigit(static_cast<unsigned char>(*p)); ++p) period = period * 10 + uint32_t(*p - '0');
        if (const void* at = translate(address)) entries_.push_back({at, period, 0xDEADBEEF});
        if (*p != ',') break;
        ++p;
    }
}

std::string Zp2VarLog::Step(uint32_t read) {
    std::vector<uint32_t> now(entries_.size());
    bool due = false;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        now[i] = Read32(e.at);
        if (e.period == 0 ? now[i] != e.last : read % e.period == 0) due = true;
    }
    if (!due) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "[zp2] vars at read %u:", read);
    std::string line = buf;
    for (size_t i = 0; i < entries_.size(); ++i) {
        // All entries take the new value, or a change already printed would count as due again.
        entries_[i].last = now[i];
        std::snprintf(buf, sizeof buf, " %08X", now[i]);
        line += buf;
    }
    return line + "\n";
}
