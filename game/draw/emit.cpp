// The bounded takes from the frame's parts. The console checked nothing here:
// an overfull frame wrote on into the next frame's list or data, the look-at
// records ran over the matrix pool's base word. Here a take that does not fit
// is refused instead, and said once a frame.
#include "game/core/address.h"
#include "game/draw/emit.h"
#include "game/draw/frame_parts.h"
#include "port/log/log.h"
#include "zp2_data.h"

namespace {

enum Kind : u32 { kList, kData, kPool, kLookAt };
constexpr const char* kKindName[] = {"display list", "dynamic data", "matrix pool", "look-at records"};

// The first offset in the list part at which a command no longer fits before
// the kept closing room; up to the part's end (included) commands are refused.
constexpr u32 kListFull = kFrameListRoom - kFrameCloseBytes - 8 + 1;
constexpr u32 kListFullSpan = kFramePartBytes - kListFull + 1;

u32 sListPart = 0;
u32 sListFull = 0;  // the part's kListFull; 0 with a span of 0 before any frame
u32 sListFullSpan = 0;
u32 sDataPart = 0;
u32 sFrame = 0;
u32 sRefused = 0;  // a bit per kind that refused this frame

void Refuse(Kind kind) {
    if (sRefused & 1u << kind) return;
    sRefused |= 1u << kind;
    zp2_log("[zp2] frame %u: %s full, the rest dropped\n", sFrame, kKindName[kind]);
}

// A pointer within the frame's part (its end included) is bounded by it.
inline bool InPart(u32 at, u32 part) { return part != 0 && at - part <= kFramePartBytes; }

inline void Put(u32 at, u32 w0, u32 w1) {
    u32* cmd = GamePtr<u32>(at);
    cmd[0] = w0;
    cmd[1] = w1;
    D_80173CC0 = at + 8;
}

}  // namespace

void EmitFrameStarted(u32 listPart, u32 dataPart) {
    sListPart = listPart;
    sListFull = listPart + kListFull;
    sListFullSpan = listPart != 0 ? kListFullSpan : 0;
    sDataPart = dataPart;
    sFrame += 1;
    sRefused = 0;
}

bool EmitClosing(u32 w0, u32 w1) {
    const u32 at = D_80173CC0;
    if (at == 0 || (InPart(at, sListPart) && at - sListPart + 8 > kFrameListRoom)) return false;
    Put(at, w0, w1);
    return true;
}

extern "C" {

bool EmitCommand(u32 w0, u32 w1) {
    const u32 at = D_80173CC0;
    if (at == 0) return false;
    if (at - sListFull < sListFullSpan) {  // one compare on the hot path
        Refuse(kList);
        return false;
    }
    Put(at, w0, w1);
    return true;
}

u32 EmitData(u32 bytes) {
    const u32 at = D_80178690;
    if (at == 0) return 0;
    if (InPart(at, sDataPart) && bytes > kFramePartBytes - (at - sDataPart)) {
        Refuse(kData);
        return 0;
    }
    D_80178690 = at + bytes;
    return at;
}

u32 EmitMatrixSlots(s32 n) {
    if (D_8017C7F0 == 0 || n <= 0) return 0;
    if (D_8017C118 < 0 || n > kMatrixPoolSlots - D_8017C118) {
        Refuse(kPool);
        return 0;
    }
    const u32 at = D_8017C7F0 + u32(D_8017C118) * 128 + u32(D_80091E70) * 64;
    D_8017C118 += n;
    return at;
}

u32 EmitLookAt() {
    if (D_8017C114 < 0 || D_8017C114 >= kLookAtRecords) {
        Refuse(kLookAt);
        return 0;
    }
    const u32 at = GameWord(D_8017C1B0) + u32(D_8017C114) * 64 + u32(D_80091E70) * 32;
    D_8017C114 += 1;
    return at;
}

}  // extern "C"
