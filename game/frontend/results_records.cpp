// The results' row orders: the contest standings, the order racers were
// knocked out in, and points with the knock-out order behind them.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/frontend/frontend.h"

namespace {

constexpr s32 kPlaces = 8;

const ResultRow& Row(u32 row) { return *GamePtr<const ResultRow>(row); }

// A slot without a profile ranks as one with no points and no places.
const ProfileRecord* Profile(const ResultRow& r) {
    return r.profile != 0 ? GamePtr<const ProfileRecord>(r.profile) : nullptr;
}
s32 Points(const ResultRow& r) {
    const ProfileRecord* p = Profile(r);
    return p != nullptr ? s32(p->w0) : 0;
}
s32 PlaceCount(const ResultRow& r, s32 place) {
    const ProfileRecord* p = Profile(r);
    return p != nullptr ? p->places[place] : 0;
}

}  // namespace

extern "C" {

s32 func_800CD0FC(u32 a, u32 b) {
    const ResultRow &ra = Row(a), &rb = Row(b);
    if (Points(ra) != Points(rb)) return Points(ra) < Points(rb) ? 1 : -1;
    for (s32 place = 0; place < kPlaces; ++place)
        if (PlaceCount(ra, place) != PlaceCount(rb, place)) return PlaceCount(ra, place) < PlaceCount(rb, place) ? 1 : -1;
    if (ra.place == rb.place) return 0;
    return ra.place > rb.place ? 1 : -1;
}

s32 func_800CD188(u32 a, u32 b) {
    const ResultRow &ra = Row(a), &rb = Row(b);
    if (ra.time < 0) return -1;
    if (rb.time < 0) return 1;
    return ra.time < rb.time ? 1 : -1;
}

s32 func_800CD1BC(u32 a, u32 b) {
    const ResultRow &ra = Row(a), &rb = Row(b);
    if (Points(ra) < Points(rb)) return 1;
    if (Points(ra) > Points(rb)) return -1;
    return func_800CD188(a, b);
}

}  // extern "C"
