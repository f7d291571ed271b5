// Putting a racer on the track: its body points from the model and the
// heading, its sub-records started again and its race fields reset.
#include <bit>
#include <cmath>
#include <initializer_list>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/track/track.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

namespace {

// The model record's two body points, in model space.
constexpr u32 kModelFront = 52, kModelRear = 64;

void Copy3(f32* to, const f32* from) {
    for (int i = 0; i < 3; ++i) to[i] = from[i];
}

void Set3(f32* to, f32 x, f32 y, f32 z) {
    to[0] = x;
    to[1] = y;
    to[2] = z;
}

s32 FloatBits(f32 v) { return std::bit_cast<s32>(v); }

void ResetFields(RacerState& r) {
    const s32 mode = D_80182EA8.setup.mode;
    r.w76 = 5;
    r.w80 = 0;
    for (s32& w : r.w184) w = 0;
    for (int i = 0; i < 3; ++i) r.w220[i] = r.w184[3 + i];
    for (s32& w : r.w232) w = 0;
    r.w216 = 0;
    r.engineLevel = 0.0f;
    r.w392 = 0;
    r.w1096 = 0;
    r.startTime = -1;
    r.w680 = 0;
    for (s32& t : r.lapTimes) t = -1;
    r.w716 = mode == 4 ? 10800 : 0;
    for (s32& w : r.w720) w = 0;
    r.w732 = 0.0f;
    r.w756 = 0;
    const s32 count = r.state == 1 ? 6 : mode == 1 ? 1 : 3;
    r.count736 = r.count740 = count;
    for (s32 i = 0; i < count; ++i) r.h744[i] = -1;
    r.w776 = 0;
    r.energy = 100.0f;
    r.w788 = GamePtr<u32>(r.bikeDefinition)[6];
    r.w792 = 100.0f;
    r.w800 = 0;
    r.heldWeapon = 60;
    r.w844 = -1;
    r.w848 = 0;
    r.w1080 = 1;
    r.raceOver = 0;
    r.endClock = -1;
    r.time = -1;
    // +1240 to +1268: memo counters, warp mark, sound fields, pod count.
    const s32 w1240[8] = {0, 0, -1, 0, 0, 0, FloatBits(1.0f), 0};
    for (int i = 0; i < 8; ++i) r.w1240[i] = w1240[i];
    r.w1352 = 0;
    r.w1364 = 0;
    r.wreckTimer = 0;
    r.w1372 = 0;
    r.w1380 = 0;
    r.camera = 0;
    r.contact = 0;
    r.contactThisStep = 0;
    for (s32& w : r.w1396) w = 0;
    r.notListed = 0;
    for (s32& w : r.w1436) w = 0;
    r.finishWait = 0;
    // +1448 to +1476: weapon timers and the computer driver's gun state.
    const s32 w1448[8] = {0, -1, -1, 0, 0, 0, 1020, 0};
    for (int i = 0; i < 8; ++i) r.w1448[i] = w1448[i];
    r.w1556 = r.engineTuning = r.w1564 = 0;
    r.hush = 0.0f;
    r.w1616 = 0;
    r.w1624 = 0;
    r.variant = D_8017C958 != 0 ? 1 : 0;
}

}  // namespace

extern "C" {

void func_8005252C(u32 racer, u32 heading, u32 position, s32 search) {
    RacerState& r = *GamePtr<RacerState>(racer);
    if (r.model == 0) return;
    const f32* h = GamePtr<f32>(heading);
    const f32* p = GamePtr<f32>(position);

    f32 o[16];
    func_80058294(GameWord(o), h[0], h[1], h[2], 0.0f, 1.0f, 0.0f);
    Copy3(o + 12, p);
    func_800576FC(GameWord(o), r.model + kModelFront, GameWord(r.front));
    func_800576FC(GameWord(o), r.model + kModelRear, GameWord(r.rear));

    Set3(r.up, 0.0f, 1.0f, 0.0f);
    Copy3(r.up2, r.up);
    Copy3(r.up3, r.up);
    f32 body[3];
    for (int i = 0; i < 3; ++i) body[i] = r.front[i] - r.rear[i];
    r.bodyLength = std::sqrt(body[0] * body[0] + body[1] * body[1] + body[2] * body[2]);
    for (int i = 0; i < 3; ++i) r.bodyDirection[i] = body[i] / r.bodyLength;
    for (int i = 0; i < 3; ++i) r.position[i] = (r.rear[i] + r.front[i]) * 0.5f;

    Copy3(r.front2, r.front);
    Copy3(r.rear2, r.rear);
    Copy3(r.front3, r.front);
    Copy3(r.rear3, r.rear);
    Copy3(r.front4, r.front);
    Copy3(r.rear4, r.rear);

    func_8004E594(GameWord(r.lightState));
    func_8004E5D8(GameWord(r.v664));
    func_8004EF78(GameWord(r.rear), GameWord(r.tracker), search);
    func_800F1604(GameWord(r.tracker), GameWord(r.rear));
    func_800EEC78(GameWord(r.lightState));
    for (u32* record : {r.rec280, r.rec336, r.rec1128, r.rec1184}) func_8004F2F0(GameWord(record));

    // A racer placed again keeps the objects it already has.
    if (r.created == 0) {
        r.weaponHolder = func_801114CC(racer);
        r.marker = func_801304A8(racer);
        r.created = 1;
    }

    for (int i = 0; i < 3; ++i) r.bodyAxis[i] = r.front[i] - r.rear[i];
    func_80056788(GameWord(&r.bodyAxis[0]), GameWord(&r.bodyAxis[1]), GameWord(&r.bodyAxis[2]));
    Copy3(r.bodyAxis2, r.bodyAxis);
    func_80057B74(GameWord(r.bodyAxis), GameWord(r.up), GameWord(r.side));
    func_80056788(GameWord(&r.side[0]), GameWord(&r.side[1]), GameWord(&r.side[2]));

    ResetFields(r);
}

}  // extern "C"
