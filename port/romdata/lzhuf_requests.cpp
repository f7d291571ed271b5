// The game's LZHUF block and stream requests, served from the loaded ROM.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "port/log/log.h"
#include "port/romdata/image.h"
#include "port/romdata/lzhuf.h"
#include "port/romdata/romdata.h"

namespace {

constexpr uint32_t kStreamFirst = 128 * 1024;
constexpr uint32_t kStreamMax = 16 * 1024 * 1024;

bool GameDecodes() {
    static const bool set = std::getenv("ZP2_GAME_LZHUF") != nullptr;
    return set;
}

// Decodes `size` bytes from a ROM offset with the rest of the ROM as input.
std::vector<uint8_t> DecodeAt(uint32_t offset, size_t size) {
    size_t avail = offset < gRom.size() ? gRom.size() - offset : 0;
    UnLzhuf dec;
    return dec.Run(avail ? gRom.data() + offset : nullptr, avail, size);
}

// One stream at a time; a growth decodes again from the start, since the
// first bytes of the output do not depend on how many are asked for.
std::vector<uint8_t> gStream;
uint32_t gStreamRom = 0;
uint32_t gStreamAhead = 0;
size_t gStreamPos = 0;

// The comparison under ZP2_GAME_LZHUF runs one request behind: the game's
// decoder fills the destination after we return.
struct Pending {
    bool have = false;
    uint8_t* destination = nullptr;
    uint32_t rom = 0;
    std::vector<uint8_t> reference;
};
Pending sPending;

}  // namespace

extern "C" int32_t zp2_unlzhuf(uint32_t romAddress, void* destination, uint32_t size) {
    uint32_t offset = romAddress & 0x0FFFFFFF;
    if (!GameDecodes()) {
        if (offset >= gRom.size()) return 0;
        std::vector<uint8_t> out = DecodeAt(offset, size);
        if (out.size() != size) return 0;
        if (size) std::memcpy(destination, out.data(), size);
        return 1;
    }
    if (sPending.have) {
        const std::vector<uint8_t>& ref = sPending.reference;
        size_t differ = 0, first = ~size_t(0);
        for (size_t i = 0; i < ref.size(); ++i)
            if (sPending.destination[i] != ref[i]) {
                if (!differ) first = i;
                ++differ;
            }
        zp2_log("[zp2] LZHUF check ROM %08X (%zu bytes): %zu differ, first at %zX\n", sPending.rom, ref.size(),
                differ, first);
    }
    sPending = Pending{};
    if (offset >= gRom.size()) return 0;
    sPending.reference = DecodeAt(offset, size);
    sPending.destination = static_cast<uint8_t*>(destination);
    sPending.rom = offset;
    sPending.have = true;
    return 0;
}

extern "C" int32_t zp2_lzhuf_stream_active() { return GameDecodes() ? 0 : 1; }

extern "C" int32_t zp2_lzhuf_stream_begin(uint32_t romAddress) {
    if (GameDecodes()) return 0;
    uint32_t offset = romAddress & 0x0FFFFFFF;
    if (offset >= gRom.size()) return 0;
    gStreamRom = offset;
    gStreamAhead = kStreamFirst;
    gStream = DecodeAt(offset, gStreamAhead);
    gStreamPos = 0;
    return 1;
}

extern "C" int32_t zp2_lzhuf_stream_byte() {
    if (gStreamPos >= gStream.size() && gStream.size() == gStreamAhead && gStreamAhead && gStreamAhead < kStreamMax) {
        gStreamAhead *= 2;
        gStream = DecodeAt(gStreamRom, gStreamAhead);
    }
    if (gStreamPos >= gStream.size()) return 0;
    return gStream[gStreamPos++];
}
