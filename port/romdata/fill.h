// Filling the game's static data from the unpacked regions: the typed copy,
// the fix-ups it cannot express, overlay data resets and the region dump.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/assets/assets.h"
#include "port/romdata/unpack.h"

struct Zp2DataOp;

// Kind-4 words that held an N64 address and were relocated, over all fills.
extern uint32_t gIntPointers;

// The typed copy of every op row whose N64 address lies in [lo, hi).
void ApplyOps(const Image& image, uint32_t lo, uint32_t hi);
// The same over a given table (the build's table by default).
void Zp2ApplyOpRows(const Zp2DataOp* rows, uint32_t count, const Image& image, uint32_t lo, uint32_t hi);
// The fix-ups for [lo, hi), in order: menu nodes, runtime entries, static
// display lists, code vertices, auto-typing of untyped data.
void ApplyFixups(uint32_t lo, uint32_t hi);

// The load-time fill: installs the ROM and its unpacked regions, then fills
// the small-data and main segments from them (overlays wait for their loads).
void Zp2FillGameData(std::vector<uint8_t>&& rom, Image&& image);

// The overlay areas as the game loads them.
struct Zp2Overlay {
    uint32_t start;
    uint32_t loadSize;  // the region's size rounded up to 8 bytes
};
inline constexpr Zp2Overlay kOverlays[3] = {
    {kRegions[2].n64, (kRegions[2].size + 7) & ~7u},
    {kRegions[3].n64, (kRegions[3].size + 7) & ~7u},
    {kRegions[4].n64, (kRegions[4].size + 7) & ~7u},
};
// Whether overlay i's area holds the overlay's data (atomic; any thread).
bool Zp2OverlayLive(int i);
// The overlay whose area holds the N64 address, or -1.
int Zp2OverlayAreaOf(uint32_t n64);

// Writes each region whole as "region_<i>.bin" into the folder ZP2_DUMP_IMAGE
// names; nothing when it is unset. Files that cannot be written are skipped.
void Zp2DumpImage(const Image& image);
void Zp2DumpImageTo(const Image& image, const std::string& folder);

// Tests replace the static display-list converter; null restores it.
using Zp2StaticDlConverter = int (*)(uint32_t lo, uint32_t hi, std::vector<Zp2HostRange>* converted);
void Zp2SetStaticDlConverter(Zp2StaticDlConverter converter);
