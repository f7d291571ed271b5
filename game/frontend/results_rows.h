// The result rows as the results step and its records share them.
#pragma once

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/frontend/frontend.h"
#include "zp2_data.h"

namespace results {

constexpr s32 kMaxRows = 8;
constexpr s32 kBikes = 13;

inline ResultRow* Rows() { return GamePtr<ResultRow>(D_800E6484); }
inline s32 RowCount() { return D_800E6484 != 0 ? D_800E64B0 : 0; }

// A slot without a profile (set-up list entry 0) earns and stores nothing.
inline ProfileRecord* Profile(const ResultRow& row) {
    return row.profile != 0 ? GamePtr<ProfileRecord>(row.profile) : nullptr;
}
inline RacerState& Racer(const ResultRow& row) { return *GamePtr<RacerState>(row.state); }
inline bool IsHuman(const ResultRow& row) {
    const ProfileRecord* p = Profile(row);
    return p != nullptr && p->human != 0;
}

}  // namespace results
