// The track-block main data file: its 376-byte header and the tables the
// header names turn to host order in place (N64 addresses and offsets keep
// their values), and the converted ranges are remembered for later views.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "port/assets/assets.h"
#include "port/assets/byte_order.h"
#include "port/assets/track_records.h"
#include "port/log/log.h"
#include "port/romdata/audit.h"
#include "port/romdata/romdata.h"

namespace {

constexpr uint32_t kHeaderBytes = 376;
constexpr uint32_t kTableFields[] = {32, 40, 48, 56, 64, 84, 92, 352, 356, 360, 364, 368, 372};

uint32_t Word(const uint8_t* header, uint32_t field) { return Zp2Load32(header + field); }
// Offsets in the header count from the file's start in their low 24 bits.
uint32_t Offset(const uint8_t* header, uint32_t field) { return Word(header, field) & 0xFFFFFF; }

void Dump(const uint8_t* data, uint32_t length, uint32_t headerOffset) {
    static const char* const name = std::getenv("ZP2_DUMP_TRACK");
    if (!name || !*name) return;
    FILE* file = std::fopen(name, "wb");
    if (!file) return;
    std::fwrite(&headerOffset, 4, 1, file);
    std::fwrite(data, 1, length, file);
    std::fclose(file);
}

// Whole records of the kind from `at`, each through its layout.
uint32_t ConvertRecords(uint8_t* at, uint32_t bytes, uint32_t kind) {
    const uint32_t size = Zp2KindElement(kind);
    const uint32_t count = bytes / size;
    Zp2RecordsToHost(at, count, kind);
    return count * size;
}

}  // namespace

extern "C" void zp2_convert_track_blk(void* address, uint32_t length, uint32_t headerOffset) {
    auto* data = static_cast<uint8_t*>(address);
    // The loader passes a difference of two ROM fields, near 2^32 when they
    // are out of order: compare without letting the sum wrap.
    if (headerOffset > length || length - headerOffset < kHeaderBytes) {
        zp2_log("[zp2] track blocks: header at %X outside %X bytes\n", headerOffset, length);
        return;
    }
    Dump(data, length, headerOffset);
    uint8_t* header = data + headerOffset;
    std::vector<Zp2LiveRange> claimed{{headerOffset, headerOffset + kHeaderBytes}};
    std::vector<Zp2TrackRegion> regions{{headerOffset, headerOffset + kHeaderBytes, kZp2KindWords}};
    zp2_swap32s(header, kHeaderBytes / 4);

    // The console tested these sizes in 32 bits, where a large count wraps
    // to a small product; here they are compared whole.
    const uint32_t faces = Offset(header, 80);
    const uint32_t faceCount = Word(header, 88);
    if (faces != 0 && uint64_t{faces} + 12 * uint64_t{faceCount} <= length) {
        const uint32_t end = faces + 12 * faceCount;
        ConvertRecords(data + faces, end - faces, kZp2KindFaces);
        claimed.push_back({faces, end});
        regions.push_back({faces, end, kZp2KindFaces});
    }
    const uint32_t grid = Offset(header, 28);
    const uint32_t w = Word(header, 8), h = Word(header, 12);
    if (grid != 0 && w <= 0xFFFF && h <= 0xFFFF && grid <= length && 4 * uint64_t{w} * h <= length - grid) {
        const uint32_t words = w * h;
        zp2_swap32s(data + grid, words);
        claimed.push_back({grid, grid + 4 * words});
        regions.push_back({grid, grid + 4 * words, kZp2KindWords});
    }

    std::vector<uint32_t> bounds;
    for (uint32_t field : kTableFields) {
        const uint32_t v = Offset(header, field);
        if (v != 0 && v < length) bounds.push_back(v);
    }
    for (const auto& c : claimed) bounds.push_back(c.start);
    bounds.push_back(length);
    std::sort(bounds.begin(), bounds.end());

    int typed = 0, left = 0;
    for (uint32_t field : kTableFields) {
        const uint32_t v = Offset(header, field);
        if (v == 0 || v >= length) continue;
        if (std::any_of(claimed.begin(), claimed.end(), [v](const Zp2LiveRange& c) { return c.start <= v && v < c.end; }))
            continue;
        const uint32_t size = *std::upper_bound(bounds.begin(), bounds.end(), v) - v;
        uint8_t* table = data + v;
        uint32_t kind = field, done = size;
        switch (field) {
        case 48:
        case 368: done = ConvertRecords(table, size, field); break;
        case 56:
            Zp2StrayLog("table %08X %u\n", zp2_pc_to_n64(table), size);
            done = ConvertRecords(table, size, field);
            break;
        case 84:
        case 92:
            done = size - size % 4;
            zp2_swap32s(table, size / 4);
            break;
        case 32:
        case 40:
            if (zp2_autotype_buffer(table, size)) {
                kind = kZp2KindWords;
                done = size - size % 4;
                ++typed;
            } else {
                kind = kZp2KindBytes;
                ++left;
            }
            break;
        default:
            done = size - size % 2;
            zp2_swap16s(table, size / 2);
            break;
        }
        regions.push_back({v, v + done, kind});
        claimed.push_back({v, v + size});
    }

    zp2_log("[zp2] track blocks: %u bytes, %u faces, %d unknown tables typed 32-bit, %d left\n", length, faceCount,
            typed, left);
    Zp2AddTrackRecord({data, length, std::move(regions), {{0, length}}});
}
