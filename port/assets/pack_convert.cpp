// Resource packs arrive unpacked but big-endian. The pack is converted once,
// as it is loaded: its entry table, the track object streams by their record
// layouts and the display lists of everything else. Models stay big-endian
// until the game copies one out, when the copy goes to the shape guesser.
#include <array>
#include <cstdint>
#include <cstdlib>

#include "port/assets/assets.h"
#include "port/assets/byte_order.h"
#include "port/assets/converters.h"
#include "port/log/log.h"

namespace {

// One object type of a track object stream: the record's size and its fields
// from the start, 'b' a byte kept, 'h' 16 bits, 'w' 32 bits; bytes past the
// layout stay as they are. Size 0: the type never occurs in a stream.
struct ObjectRecord {
    uint32_t size;
    const char* layout;
};

constexpr ObjectRecord kObjectRecords[] = {
    {40, "bbhhhwwwhhhbbhhhhh"},
    {32, "bbhhhwwwwwbbbb"},
    {24, "bbhhhwwww"},
    {32, "bbhhhwwwwbbbbbbb"},
    {0, ""},
    {0, ""},
    {32, "bbhhhwwwbbhbbbb"},
    {32, "bbhhhwwwbbhbbbb"},
    {24, "bbhhhwww"},
    {32, "bbhwwwwbbbbhhhbb"},
    {24, "bbhhhwwww"},
    {0, ""},
    {0, ""},
    {0, ""},
    {24, "bbhhhwwww"},
    {0, ""},
    {40, "bbhhhwwwwwbbbbbb"},
    {0, ""},
    {0, ""},
    {0, ""},
    {0, ""},
    {56, "bbhwwwwwbbbbhhhhhhbbbbhhbbbbbbh"},
    {24, "bbhhhwwwhh"},
    {40, "bbhhhwwwwwww"},
    {40, "bbhhhwwwwhhhhw"},
    {64, "bbhhhwwwwwwwwwwwwwbbb"},
    {64, "bbhhhwwwwwwwwwwwwwbbb"},
};
constexpr uint32_t kObjectTypes = sizeof kObjectRecords / sizeof kObjectRecords[0];
static_assert(kObjectTypes == 27);

// The 16- and 32-bit fields of each type, found once from its layout.
struct Fields {
    uint32_t count = 0;
    uint8_t at[32] = {};
    uint8_t wide[32] = {};  // 1: 32 bits, 0: 16 bits
};

constexpr std::array<Fields, kObjectTypes> FieldsOf() {
    std::array<Fields, kObjectTypes> all{};
    for (uint32_t t = 0; t < kObjectTypes; ++t) {
        uint32_t at = 0;
        for (const char* f = kObjectRecords[t].layout; *f; ++f) {
            const uint32_t width = *f == 'w' ? 4 : *f == 'h' ? 2 : 1;
            if (width > 1) {
                all[t].at[all[t].count] = uint8_t(at);
                all[t].wide[all[t].count++] = width == 4;
            }
            at += width;
        }
        if (at > kObjectRecords[t].size) throw "a record layout runs past its record";
    }
    return all;
}
constexpr std::array<Fields, kObjectTypes> kFields = FieldsOf();

constexpr uint8_t kStreamEnd = 0xFF;

// The number of records when the resource is a track object stream, else 0:
// known types only, ended by 0xFF with fewer than 17 bytes from it to the
// resource's end (more is display-list data that happens to walk).
uint32_t StreamRecords(const uint8_t* r, uint32_t size) {
    uint32_t records = 0;
    for (uint64_t at = 0; at < size;) {
        const uint8_t type = r[at];
        if (type == kStreamEnd) return records >= 1 && size - at < 17 ? records : 0;
        if (type >= kObjectTypes || kObjectRecords[type].size == 0) return 0;
        at += kObjectRecords[type].size;
        ++records;
    }
    return 0;
}

void ConvertRecord(uint8_t* record, const Fields& fields) {
    for (uint32_t i = 0; i < fields.count; ++i) {
        if (fields.wide[i]) Zp2Swap32At(record + fields.at[i]);
        else Zp2Swap16At(record + fields.at[i]);
    }
}

void ListRecord(uint32_t index, const uint8_t* record, const ObjectRecord& r) {
    const uint8_t layouts = record[1];
    const uint32_t first = r.layout[3] == 'h' ? 8 : 4;
    zp2_log("[zp2] object %3u: type %2u layouts %c%c%c at %d %d %d\n", index, record[0], layouts & 1 ? '0' : '-',
            layouts & 2 ? '1' : '-', layouts & 4 ? '2' : '-', int32_t(Zp2Load32(record + first)),
            int32_t(Zp2Load32(record + first + 4)), int32_t(Zp2Load32(record + first + 8)));
}

void ConvertStream(uint8_t* r, uint32_t records) {
    static const bool sList = std::getenv("ZP2_LIST_OBJECTS") != nullptr;
    for (uint32_t i = 0; i < records; ++i) {
        const ObjectRecord& type = kObjectRecords[r[0]];
        ConvertRecord(r, kFields[r[0]]);
        if (sList) ListRecord(i, r, type);
        r += type.size;
    }
}

}  // namespace

extern "C" {

void zp2_convert_pack(void* pack, uint32_t size) {
    auto* p = static_cast<uint8_t*>(pack);
    if (size < 12) return;
    const uint32_t n = Zp2LoadBe32(p) / 12;
    if (uint64_t{n} * 12 > size) return;
    zp2_swap32s(p, 3 * n);
    uint32_t models = 0;
    for (uint32_t j = 0; j < n; ++j) {
        const uint32_t offset = Zp2Load32(p + 12 * j), length = Zp2Load32(p + 12 * j + 4);
        if (offset >= size || length > size - offset) continue;
        uint8_t* r = p + offset;
        if (ModelOffsets(r, length) != 0) {
            ++models;
            continue;
        }
        if (length == 0) continue;
        if (const uint32_t records = StreamRecords(r, length)) {
            ConvertStream(r, records);
            zp2_log("[zp2] pack resource %u: track object stream, %u records\n", j, records);
            continue;
        }
        // The entry table is never a list; segmented addresses resolve
        // against the whole pack.
        zp2_convert_dls_range(p, size, 12 * n, offset, length);
    }
    if (models != 0) zp2_log("[zp2] pack: %u resources, %d models left for when they are copied out\n", n, models);
}

void zp2_convert_resource(uint32_t id, void* address, uint32_t size) { ConvertUnknown("pack resource", id, address, size); }

}  // extern "C"
