// The conversion rules applied inside the cartridge transfer: ROM ranges the
// game reads with plain transfers and uses at once.
#pragma once

#include <cstdint>
#include <vector>

using Zp2Converter = void (*)(void* address, uint32_t length);

struct Zp2Rule {
    uint32_t start;  // ROM offsets, end exclusive
    uint32_t end;
    int kind;  // 0: big-endian words from start; 1: one file, converted whole
    const char* description;
    Zp2Converter converter;  // kind 1
};

class Zp2Rules {
public:
    // Appends the rule unless one with the same start, end and kind exists.
    void Add(const Zp2Rule& rule);
    // Converts what the n bytes just read from ROM offset o to d cover.
    void Apply(uint32_t o, uint8_t* d, uint32_t n) const;
    const std::vector<Zp2Rule>& list() const { return rules_; }

private:
    void ApplyOne(const Zp2Rule& r, uint32_t o, uint8_t* d, uint32_t n) const;
    // Every read walks every rule: the ranges apart, in blocks the compiler
    // can test several at a time, keep that walk short.
    std::vector<uint32_t> starts_, ends_;
    std::vector<Zp2Rule> rules_;
};

// What the rule table is built from.
struct Zp2RuleSources {
    const uint8_t* rom;  // big-endian image, may be null
    uint32_t romSize;
    const uint8_t* fileTable;  // the game's file table, 392 big-endian words, may be null
    uint32_t musicTable;       // ROM offsets, and the tree file's size
    uint32_t archive;
    uint32_t tree;
    uint32_t treeSize;
};
inline constexpr uint32_t kZp2FileTableN64 = 0x8004B400;
inline constexpr uint32_t kZp2FileTableWords = 392;

// Adds the table's rules; answers the number of file-table words naming a
// packed-file header (a header named twice counts twice, its rule once).
int Zp2BuildRules(Zp2Rules& rules, const Zp2RuleSources& sources);

// The rules cartridge transfers apply (zp2_convert_dma).
Zp2Rules& Zp2GameRules();
// Adds to them.
void AddRule(uint32_t start, uint32_t end, int kind, const char* description, Zp2Converter converter);
