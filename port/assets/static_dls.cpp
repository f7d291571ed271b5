// The display lists in the game's static data: every raw-byte row of the
// typed copy is scanned, the table the audit questions read.
#include "port/assets/assets.h"
#include "port/assets/display_lists.h"
#include "port/romdata/audit.h"
#include "port/romdata/tables.h"

int Zp2ConvertStaticDls(uint32_t lo, uint32_t hi, std::vector<Zp2HostRange>* converted) {
    DlScan scan;
    scan.kept = converted;
    uint32_t count = 0;
    const Zp2DataOp* ops = Zp2AuditOps(&count);
    int lists = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Zp2DataOp& op = ops[i];
        if (op.kind > 1 || op.count < 16 || op.n64 < lo || op.n64 >= hi) continue;
        // Commands sit on 8-byte boundaries of N64 memory.
        const uint32_t skip = (8 - op.n64 % 8) % 8;
        auto* at = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(op.host)) + skip;
        lists += ScanRange(scan, at, (op.count - skip) & ~7u);
    }
    return lists;
}

extern "C" int32_t zp2_convert_static_dls(uint32_t lo, uint32_t hi) { return Zp2ConvertStaticDls(lo, hi, nullptr); }
