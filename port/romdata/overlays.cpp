// Overlay loads: the game's code already runs natively, so loading an overlay
// only resets its data; and the live flags that say whose data an area holds.
#include <atomic>

#include "port/assets/assets.h"
#include "port/log/log.h"
#include "port/romdata/audit.h"
#include "port/romdata/fill.h"
#include "port/romdata/image.h"
#include "port/romdata/romdata.h"
#include "port/romdata/tables.h"

namespace {

// Read by the renderer on the main thread while game threads change them.
std::atomic<uint8_t> sOverlayLive[3];

bool InArea(int i, uint32_t n64) { return n64 >= kOverlays[i].start && n64 - kOverlays[i].start < kOverlays[i].loadSize; }

void Retire(int i) {
    if (sOverlayLive[i].exchange(0)) zp2_log("[zp2] overlay %08X's area is heap now\n", kOverlays[i].start);
}

}  // namespace

bool Zp2OverlayLive(int i) { return i >= 0 && i < 3 && sOverlayLive[i].load() != 0; }

int Zp2OverlayAreaOf(uint32_t n64) {
    for (int i = 0; i < 3; ++i)
        if (InArea(i, n64)) return i;
    return -1;
}

extern "C" int32_t zp2_overlay_load(void* hostPointer, uint32_t size) {
    uint32_t n64 = zp2_pc_to_n64(hostPointer);
    if (!n64) return 0;
    for (int i = 0; i < 3; ++i) {
        if (n64 != kOverlays[i].start || size != kOverlays[i].loadSize) continue;
        sOverlayLive[i].exchange(1);
        for (uint32_t s = 0; s < zp2_data_seg_count; ++s) {
            const Zp2DataSeg& row = zp2_data_segs[s];
            if (row.n64Start != kOverlays[i].start) continue;
            __builtin_memset(reinterpret_cast<void*>(uintptr_t(row.hostStart)), 0, row.n64End - row.n64Start);
            Zp2ForgetStaticDlBlocks(kOverlays[i].start, kOverlays[i].start + kOverlays[i].loadSize);
            ApplyOps(gImg, row.n64Start, row.n64End);
            ApplyFixups(row.n64Start, row.n64End);
            Zp2AuditSnapN64(row.n64Start, row.n64End);
            break;
        }
        zp2_log("[zp2] overlay %08X loaded (data reset)\n", kOverlays[i].start);
        return 1;
    }
    int area = Zp2OverlayAreaOf(n64);
    if (area >= 0) Retire(area);  // something else is unpacked into the area
    return 0;
}

extern "C" void zp2_area_reused(void* hostPointer) {
    if (!Zp2OverlayLive(0) && !Zp2OverlayLive(1) && !Zp2OverlayLive(2)) return;
    int area = Zp2OverlayAreaOf(zp2_pc_to_n64(hostPointer));
    if (area >= 0) Retire(area);
}
