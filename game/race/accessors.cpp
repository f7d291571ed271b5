// Racers, views, profiles, bodies and route sections by index, checked
// against the arrays that hold them.
#include <cmath>

#include "game/core/address.h"
#include "game/race/race.h"
#include "zp2_data.h"

namespace {

constexpr s32 kRacers = 8, kViews = 4, kBikes = 13;
constexpr u32 kTrackData = 8, kSections = 56;  // header word, then the data's word

}  // namespace

RacerState* RacerAt(s32 n) { return n >= 0 && n < kRacers ? &D_80170880[n] : nullptr; }

ViewRecord* ViewAt(s32 v) { return v >= 0 && v < kViews ? &D_80090EA0[v] : nullptr; }

ProfileRecord* ProfileOf(s32 player) {
    if (player < 0 || player >= kRacers) return nullptr;
    const u32 word = D_80182EA8.setup.players[player];
    return word != 0 ? GamePtr<ProfileRecord>(word) : nullptr;
}

s32 BikeIndex(s32 b) {
    const s32 r = b % kBikes;
    return r < 0 ? r + kBikes : r;
}

ArenaBody* ArenaBodyOf(s32 n) {
    static_assert(sizeof D_8016BE58 == kArenaBodies * sizeof(ArenaBody));
    return n >= 0 && n < kArenaBodies ? GamePtr<ArenaBody>(GameWord(D_8016BE58)) + n : nullptr;
}

Vec3 Normalised(Vec3 v, Vec3 fallback, f32 minLength) {
    const f32 length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A length that is not a number or infinite would put one in the record too.
    if (!(length >= minLength) || std::isinf(length)) return fallback;
    return {v.x / length, v.y / length, v.z / length};
}

TrackSection* SectionAt(s32 i) {
    if (i < 0 || i >= TrackSectionCount() || D_8017CCB8 == 0) return nullptr;
    const u32 data = GameLoad32(D_8017CCB8 + kTrackData);
    const u32 sections = data != 0 ? GameLoad32(data + kSections) : 0;
    return sections != 0 ? GamePtr<TrackSection>(sections) + i : nullptr;
}
