// Controller pak files as other tools write them, built field by field: an
// image with notes on any pages (scattered, looping or shared chains), the
// same inside a DexDrive file, and our older single-file format.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zp2test {

constexpr size_t kPakShapeSize = 32768;

// The bytes of page p in a shape's notes: every page different.
inline uint8_t PakPageByte(int page, size_t i) { return uint8_t(page * 37 + i * 3 + 1); }

class PakImageShape {
public:
    // A formatted, empty pak: id blocks, every data page free.
    PakImageShape() : b_(kPakShapeSize, 0) {
        for (size_t at : {0x20, 0x60, 0x80, 0xC0}) {
            for (int i = 0; i < 24; ++i) b_[at + i] = uint8_t(0x58 + 7 * i);
            b_[at + 25] = 1;
            b_[at + 26] = 1;
        }
        for (int p = 5; p < 128; ++p) Link(p, 0x0003);
    }
    // A note-table entry: codes, start page, name and extension codes.
    PakImageShape& Entry(int slot, uint32_t game, uint16_t company, int startPage,
                         const std::array<uint8_t, 16>& name = {}, const std::array<uint8_t, 4>& extension = {}) {
        uint8_t* e = &b_[0x300 + 32 * slot];
        for (int i = 0; i < 4; ++i) e[i] = uint8_t(game >> (24 - 8 * i));
        e[4] = uint8_t(company >> 8);
        e[5] = uint8_t(company);
        e[7] = uint8_t(startPage);
        e[8] = 2;
        std::memcpy(e + 12, extension.data(), 4);
        std::memcpy(e + 16, name.data(), 16);
        return *this;
    }
    // Page p's page-table entry (page 1 only; page 2 is left as it is).
    PakImageShape& Link(int page, uint16_t next) {
        b_[0x100 + 2 * page] = uint8_t(next >> 8);
        b_[0x100 + 2 * page + 1] = uint8_t(next);
        return *this;
    }
    // Chains the pages in order, the last one ending the note.
    PakImageShape& Chain(const std::vector<int>& pages) {
        for (size_t i = 0; i < pages.size(); ++i) Link(pages[i], i + 1 < pages.size() ? uint16_t(pages[i + 1]) : 1);
        return *this;
    }
    // Fills each page with its PakPageByte pattern.
    PakImageShape& Fill(const std::vector<int>& pages) {
        for (int p : pages)
            for (size_t i = 0; i < 256; ++i) b_[p * 256 + i] = PakPageByte(p, i);
        return *this;
    }
    // Entry, chain and page contents at once.
    PakImageShape& Note(int slot, uint32_t game, uint16_t company, const std::vector<int>& pages,
                        const std::array<uint8_t, 16>& name = {}, const std::array<uint8_t, 4>& extension = {}) {
        Entry(slot, game, company, pages.empty() ? 0 : pages[0], name, extension);
        return Chain(pages).Fill(pages);
    }
    const std::vector<uint8_t>& Bytes() const { return b_; }
    // The image behind a DexDrive header ("123-456-STD", 4,160 bytes).
    std::vector<uint8_t> DexDrive() const {
        std::vector<uint8_t> out(4160, 0);
        std::memcpy(out.data(), "123-456-STD", 11);
        out.insert(out.end(), b_.begin(), b_.end());
        return out;
    }

private:
    std::vector<uint8_t> b_;
};

// What a note read from a shape holds: the pages' patterns in chain order.
inline std::vector<uint8_t> PakPagesData(const std::vector<int>& pages) {
    std::vector<uint8_t> out;
    for (int p : pages)
        for (size_t i = 0; i < 256; ++i) out.push_back(PakPageByte(p, i));
    return out;
}

// One record of the older file: "ZP2PAK1\0", then per slot a used flag,
// little-endian codes, name, extension, length and the data.
struct OldPakRecord {
    uint8_t used = 1;
    uint16_t company = 0;
    uint32_t game = 0;
    std::array<uint8_t, 16> name{};
    std::array<uint8_t, 4> extension{};
    std::vector<uint8_t> data;
    int64_t length = -1;  // the length field; -1: the data's size
};

inline std::vector<uint8_t> OldPakShape(const std::vector<OldPakRecord>& records) {
    std::vector<uint8_t> out = {'Z', 'P', '2', 'P', 'A', 'K', '1', 0};
    const auto le = [&](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    for (const OldPakRecord& r : records) {
        out.push_back(r.used);
        le(r.company, 2);
        le(r.game, 4);
        out.insert(out.end(), r.name.begin(), r.name.end());
        out.insert(out.end(), r.extension.begin(), r.extension.end());
        le(r.length < 0 ? r.data.size() : uint64_t(r.length), 4);
        out.insert(out.end(), r.data.begin(), r.data.end());
    }
    return out;
}

}  // namespace zp2test
