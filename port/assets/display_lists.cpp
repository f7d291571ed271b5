// Display lists inside big-endian game data have no directory: a list is
// found by its end command, walking back over the commands that can precede
// it, and converted with the vertices, matrices and viewports it names.
// Texture bytes stay as they are. Only the C functions of the ROM-data layer
// are used, so tests can run the buffer paths without game memory.
#include "port/assets/display_lists.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "port/assets/byte_order.h"
#include "port/romdata/audit.h"
#include "port/romdata/romdata.h"

namespace {

// Set by an entry point for one call, 0 otherwise.
uint32_t sOffsetLimit = 0;    // module size: offsets below it are plausible
uint32_t sProtectedHead = 0;  // bytes at the buffer start that are never a list or a target
uint32_t sOwnSegment = 0;     // when set, only this segment's addresses resolve

class ForOneCall {
public:
    ForOneCall(uint32_t& setting, uint32_t value) : setting_(setting) { setting_ = value; }
    ~ForOneCall() { setting_ = 0; }
    ForOneCall(const ForOneCall&) = delete;
    ForOneCall& operator=(const ForOneCall&) = delete;

private:
    uint32_t& setting_;
};

// Static data blocks reversed in place through their N64 address, by the
// N64 address of each vertex or block. Overlay loads and module loads scan
// again while such data is not refilled; without this it would flip back.
std::unordered_set<uint32_t> sStaticBlocks;

bool IsN64Ram(uint32_t a) { return a >= 0x80000000u && a < 0x80800000u; }
bool IsSegmented(uint32_t a) { return (a >> 24) >= 1 && (a >> 24) <= 15; }
bool Plausible(uint32_t a) { return a < sOffsetLimit || IsSegmented(a) || IsN64Ram(a); }

bool EndsList(uint32_t w0, uint32_t w1) {
    return (w0 == 0xDF000000u && w1 == 0) || (w0 == 0xDE010000u && Plausible(w1));
}

bool Valid(uint32_t w0, uint32_t w1) {
    const uint32_t op = w0 >> 24;
    switch (op) {
    case 0x00: return w0 == 0 && w1 == 0;
    case 0x01: {
        const uint32_t n = (w0 >> 12) & 0xFF, e = (w0 >> 1) & 0x7F;
        return n >= 1 && n <= 32 && !(w0 & 1) && n <= e && e <= 64 && Plausible(w1);
    }
    case 0x02:
    case 0x03:
    case 0x04: return true;
    case 0x05: return !(w0 & 0x818181) && w1 == 0;
    case 0x06:
    case 0x07: return !(w0 & 0x818181) && !(w1 >> 24) && !(w1 & 0x818181);
    case 0xD7: return true;
    case 0xD8: return w0 == 0xD8380002u;
    case 0xD9: return true;
    case 0xDA: return (w0 >> 16) == 0xDA38 && Plausible(w1);
    case 0xDB: return true;
    case 0xDC: return Plausible(w1);
    case 0xDE: return w0 == 0xDE000000u && Plausible(w1);
    case 0xE6:
    case 0xE7:
    case 0xE8:
    case 0xE9: return !(w0 & 0xFFFFFF) && w1 == 0;
    case 0xFD:
    case 0xFE:
    case 0xFF: return Plausible(w1);
    default: return (op >= 0xE0 && op <= 0xE5) || (op >= 0xEA && op <= 0xFC);
    }
}

// Where a command's data lies; n64 is set when it was reached as static
// data through its N64 address.
struct Target {
    uint8_t* host = nullptr;
    uint32_t n64 = 0;
};

Target Resolve(const DlScan& scan, uint32_t a, uint32_t n) {
    if (scan.module && scan.start && uint64_t{a} + n <= scan.size) return {scan.start + a};
    if (IsSegmented(a)) {
        const uint32_t off = a & 0xFFFFFF;
        if (sOwnSegment && (a >> 24) != sOwnSegment) return {};
        if (off < sProtectedHead || !scan.start || uint64_t{off} + n > scan.size) return {};
        return {scan.start + off};
    }
    if (IsN64Ram(a) && zp2_n64_is_raw(a)) return {static_cast<uint8_t*>(zp2_n64_to_pc(a)), a};
    return {};
}

// Whether the block at offset `at` of the target is met for the first time.
bool FirstTime(DlScan& scan, const Target& t, uint32_t at) {
    if (!scan.converted.Insert(reinterpret_cast<uintptr_t>(t.host + at))) return false;
    return !t.n64 || sStaticBlocks.insert(t.n64 + at).second;
}

// Position, flag and texture coordinates; the four colour or normal bytes stay.
void SwapVertex(uint8_t* v) {
    for (int f = 0; f < 6; ++f) Zp2Swap16At(v + 2 * f);
}

struct Texture {
    bool set = false;
    uint32_t address = 0;
    uint32_t sizeCode = 0;
    uint32_t width = 0;
};

// Bytes a texture load command takes from the recorded image, or 0.
uint32_t LoadLength(uint32_t op, uint32_t w1, const Texture& t) {
    switch (op) {
    case 0xF3: return ((((w1 >> 12) & 0xFFF) + 1) << (t.sizeCode + 2)) >> 3;
    case 0xF0: return ((w1 >> 13) & 0x7FE) + 2;
    case 0xF4: return ((((w1 & 0xFFFF) >> 2) & 0x3FF) + 1) * ((t.width << (t.sizeCode + 2)) >> 3);
    default: return 0;
    }
}

void ConvertVertices(DlScan& scan, uint32_t w0, uint32_t a) {
    const uint32_t n = (w0 >> 12) & 0xFF;
    const Target t = Resolve(scan, a, n * 16);
    if (t.host) {
        Keep(scan, t.host, n * 16, kZp2KindVertex);
        for (uint32_t i = 0; i < n; ++i)
            if (FirstTime(scan, t, 16 * i)) SwapVertex(t.host + 16 * i);
        return;
    }
    // The typed fill converted these bytes with another layout: start again
    // from the ROM's bytes, which makes this path safe to repeat.
    if (!IsN64Ram(a) || !scan.kept || !zp2_n64_is_typed(a)) return;
    auto* host = static_cast<uint8_t*>(zp2_n64_to_pc(a));
    const uint8_t* rom = zp2_image(a, n * 16);
    if (!host || !rom) return;
    Keep(scan, host, n * 16, kZp2KindVertex);
    for (uint32_t i = 0; i < n; ++i) {
        if (!scan.converted.Insert(reinterpret_cast<uintptr_t>(host + 16 * i))) continue;
        std::memcpy(host + 16 * i, rom + 16 * i, 16);
        SwapVertex(host + 16 * i);
    }
}

// A block of `length` bytes of values `width` bytes wide.
void ConvertBlock(DlScan& scan, uint32_t a, uint32_t length, uint32_t width) {
    const Target t = Resolve(scan, a, length);
    if (!t.host) return;
    Keep(scan, t.host, length, kZp2KindMatrix);
    if (!FirstTime(scan, t, 0)) return;
    for (uint32_t i = 0; i < length; i += width) width == 2 ? Zp2Swap16At(t.host + i) : Zp2Swap32At(t.host + i);
}

void ConvertCommand(DlScan& scan, uint8_t* cmd, Texture& texture) {
    const uint32_t w0 = Zp2LoadBe32(cmd), w1 = Zp2LoadBe32(cmd + 4);
    const uint32_t op = w0 >> 24;
    if (op == 0xDC && (w0 & 0xFF) == 8) {
        ConvertBlock(scan, w1, 16, 2);  // a viewport: eight 16-bit values
    } else if (op == 0xDA) {
        ConvertBlock(scan, w1, 64, 4);  // a fixed-point matrix: sixteen words
    } else if (op == 0x01) {
        ConvertVertices(scan, w0, w1);
    } else if (scan.kept) {
        if (op == 0xFD) {
            texture = {true, w1, (w0 >> 19) & 3, (w0 & 0xFFF) + 1};
        } else if (const uint32_t n = texture.set ? LoadLength(op, w1, texture) : 0) {
            const Target t = Resolve(scan, texture.address, n);
            if (t.host) Keep(scan, t.host, n, kZp2KindTexture);
        }
    }
    Zp2Swap32At(cmd);
    Zp2Swap32At(cmd + 4);
    if (scan.offsets) {
        const auto off = static_cast<uint32_t>(cmd - scan.start);
        scan.offsets->insert(off);
        scan.offsets->insert(off + 4);
    }
    Keep(scan, cmd, 8, kZp2KindDl);
}

DlScan BufferScan(void* address, uint32_t length) {
    DlScan scan;
    scan.start = static_cast<uint8_t*>(address);
    scan.size = length;
    return scan;
}

}  // namespace

bool AddressSet::Insert(uintptr_t address) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    uint64_t h = uint64_t{address} * 0x9E3779B97F4A7C15ull;
    for (size_t i = size_t(h ^ (h >> 29)) & mask;; i = (i + 1) & mask) {
        if (slots_[i] == address) return false;
        if (slots_[i] == 0) {
            slots_[i] = address;
            ++count_;
            return true;
        }
    }
}

void AddressSet::Grow() {
    std::vector<uintptr_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
    count_ = 0;
    for (uintptr_t a : old)
        if (a) Insert(a);
}

void Keep(DlScan& scan, void* address, uint32_t length, uint32_t auditKind) {
    if (scan.kept && address) scan.kept->push_back({address, length});
    zp2_tag_static(address, length, auditKind);
}

int ScanRange(DlScan& scan, uint8_t* at, uint32_t length) {
    if (!at) return 0;
    const uint64_t end = length & ~7u;
    const uint64_t first = at == scan.start ? (uint64_t{sProtectedHead} + 7) & ~uint64_t{7} : 0;
    int lists = 0;
    for (uint64_t p = first; p + 8 <= end; p += 8) {
        if (!EndsList(Zp2LoadBe32(at + p), Zp2LoadBe32(at + p + 4))) continue;
        uint64_t q = p;
        while (q >= first + 8 && Valid(Zp2LoadBe32(at + q - 8), Zp2LoadBe32(at + q - 4))) q -= 8;
        if (q == p) continue;  // a lone end command stays as it is
        Texture texture;
        for (uint64_t r = q; r <= p; r += 8) ConvertCommand(scan, at + r, texture);
        ++lists;
    }
    return lists;
}

int Zp2ConvertModuleDls(void* module, uint32_t size, std::set<uint32_t>* offsets, std::vector<Zp2HostRange>* kept) {
    const ForOneCall limit(sOffsetLimit, size);
    DlScan scan = BufferScan(module, size);
    scan.module = true;
    scan.offsets = offsets;
    scan.kept = kept;
    return ScanRange(scan, scan.start, size);
}

void Zp2ForgetStaticDlBlocks(uint32_t lo, uint32_t hi) {
    std::erase_if(sStaticBlocks, [&](uint32_t a) { return a >= lo && a < hi; });
}

extern "C" {

int32_t zp2_convert_dls(void* address, uint32_t length) {
    DlScan scan = BufferScan(address, length);
    return ScanRange(scan, scan.start, length);
}

int32_t zp2_convert_dls_seg(void* address, uint32_t length, uint32_t segment) {
    const ForOneCall own(sOwnSegment, segment);
    DlScan scan = BufferScan(address, length);
    return ScanRange(scan, scan.start, length);
}

int32_t zp2_convert_dls_skip(void* address, uint32_t length, uint32_t head) {
    const ForOneCall protect(sProtectedHead, head);
    DlScan scan = BufferScan(address, length);
    return ScanRange(scan, scan.start, length);
}

int32_t zp2_convert_dls_range(void* address, uint32_t length, uint32_t head, uint32_t position, uint32_t maximum) {
    if (!address || position >= length) return 0;
    const ForOneCall protect(sProtectedHead, head);
    DlScan scan = BufferScan(address, length);
    return ScanRange(scan, scan.start + position, std::min(maximum, length - position));
}

}  // extern "C"
