// The warp that puts a lost racer back: a portal opens 100 above the next
// respawn point, holds the racer in it, lined up with the track, while it
// opens over 60 ticks, then lets it go.
#include <initializer_list>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "game/weapons/portal_draw.h"
#include "game/weapons/shot_vec.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "port/log/log.h"
#include "port/testmode/testmode.h"
#include "port/ultra/mtx.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace {

using namespace shotvec;

constexpr s32 kType = 15;
constexpr u16 kDeferred = 0x01;
constexpr s16 kRespawnPoint = 0x2;
constexpr f32 kOpenRate = 68.26667f;  // 4096 in 60 ticks
constexpr f32 kFull = 4096.0f;
constexpr f32 kAbove = 100.0f, kCameraBack = 700.0f;
constexpr f32 kParked = 1048576.0f;  // how far up a racer out of the race is moved
// About 10 degrees a tick, with 65536 to the full turn.
constexpr s32 kSparkTurn = 0x71C;
constexpr s32 kPortalSlot = 66;  // resource slot of the portal's first texture
// The first texture takes 2,048 bytes, which is 256 words of 64 bits, so the second follows it
// directly.
constexpr u32 kSecondTmem = 256;
constexpr u32 kLoadBlock256 = 0x070FF200;  // load tile 7: 256 16-bit texels, 16 to a line
constexpr s32 kCommands = 32;

EffectSlot& Slot(u32 word) { return *GamePtr<EffectSlot>(word); }
WarpResetWork& Work(u32 word) { return *reinterpret_cast<WarpResetWork*>(Slot(word).work); }
RacerState& Racer(u32 word) { return *GamePtr<RacerState>(word); }
s32 Side(const PositionTracker& t) { return t.side & 1; }
// Serves both to retire the record and to recognise one already retired, so the two must stay the
// same word.
u32 FinishWord() { return GameWord(reinterpret_cast<const void*>(&func_800FFC78)); }

// Null when the track has no section table; callers check before indexing.
const TrackSection* Sections() {
    const u32 s = TrackStaticSections();
    return s != 0 ? GamePtr<TrackSection>(s) : nullptr;
}

// The respawn point at or ahead of `start` along the route. The walk is
// bounded by the section count and stops at a dead end; without a respawn
// point on the way the start is used.
s32 RespawnSection(s32 start) {
    const TrackSection* s = Sections();
    const s32 count = TrackSectionCount();
    // An index off the table is replaced by section 0, so the fallback return is in range too
    // whenever there are sections.
    if (start < 0 || start >= count) start = 0;
    if (s == nullptr) return start;
    s32 k = start;
    for (s32 steps = 0; steps <= count && k >= 0 && k < count; ++steps) {
        if (s[k].flags & kRespawnPoint) return k;
        k = func_800F02A4(TrackStaticSections(), k);
    }
    static u32 sSaid = ~0u;
    const u32 race = zp2_race_starts(nullptr);
    // The race number last reported is remembered, so the message appears once a race and not at
    // each warp.
    if (sSaid != race) {
        sSaid = race;
        zp2_log("[zp2] no respawn section after section %d\n", start);
    }
    return start;
}

// Plain address arithmetic with no range check; the index must already be a valid section.
u32 SectionWord(s32 i) { return TrackStaticSections() + u32(i) * sizeof(TrackSection); }

// The section after i, or i itself at a dead end.
s32 Next(s32 i) {
    const s32 n = func_800F02A4(TrackStaticSections(), i);
    return n >= 0 ? n : i;
}

// The fallback is used when v has no usable length, so callers get a direction in either case.
V3 Unit(V3 v, V3 otherwise) { return Normalise(v) ? v : otherwise; }

// The racer lined up with the portal's tracker, motionless, 100 above it.
void Hold(WarpResetWork& w, RacerState& r) {
    // Lights and gravity go back to the values saved when the portal opened, on every update of
    // the hold.
    r.lights = w.lights;
    Store(r.gravity, Load(w.gravity));
    // Takes off the laps by which the racer's progress is ahead of the portal's: 0x30100 against
    // 0x20F00 gives 1, equal laps give 0. It has to come before the tracker is overwritten, which
    // removes the difference.
    r.backCrossings -= s32(r.tracker.lapProgress - 65536u * (w.tracker.lapProgress >> 16)) >> 16;
    r.tracker = w.tracker;
    const s32 i = Side(w.tracker);
    const V3 u = Unit(Load(w.tracker.down[i]) * -1.0f, V3{0, 1, 0});
    const V3 along = Load(w.tracker.forward[i]);
    Store(r.up, u);
    // Half a body length back from the raised point, with the front a full length further on, so
    // the midpoint lies exactly 100 above the track point.
    const V3 rear = Load(w.tracker.point[i]) + u * kAbove - along * (r.bodyLength * 0.5f);
    const V3 front = rear + along * r.bodyLength;
    // The sweep points move too; left behind, they would make the jump to the portal look like a
    // path travelled.
    for (f32* p : {r.rearPoint, r.rearPoint2, r.rearSweepFrom, r.rearLastSweep}) Store(p, rear);
    for (f32* p : {r.frontPoint, r.frontPoint2, r.frontSweepFrom, r.frontLastSweep}) Store(p, front);
    Store(r.position, (rear + front) * 0.5f);
    // Velocities are cleared on each update, so nothing gathered during the hold survives to the
    // release.
    for (f32* v : {r.frontVel, r.rearVel, r.frontVel2, r.rearVel2, r.lean, r.forward}) Store(v, V3{0, 0, 0});
    r.bumpLock = 1;
    if (r.shadow != 0) {
        GameStore32(r.shadow + 176, u32(D_8017CC58));
        GameStore32(r.shadow + 172, 0);
    }
}

// Runs once for a portal: it retires the record at its end, and the update checks for that before
// calling it.
void Release(u32 record, RacerState& r) {
    func_8005E004(GameWord(&r), 9);
    r.warpState = 2;
    r.wreckCount = 0;
    if (r.state == 5 || r.state == 3) {
        // Out of the race: parked far above the track, unseen.
        for (f32* p : {r.position, r.frontPoint, r.rearPoint, r.frontPoint2, r.rearPoint2}) p[1] += kParked;
        // Puts back the 255 that the hold used, undoing the 0 written above for a racer still in
        // the race.
        r.wreckCount = 255;
    }
    if (r.view != 0) func_80097F10(r.view, 1);
    Slot(record).update = FinishWord();
}

// The chase camera of a racer with a view, put behind the portal.
void PlaceCamera(RacerState& r, PositionTracker t, V3 portal, s32 section) {
    static PositionTracker sTracker;
    static f32 sAt[3], sDown[3];
    // The caller's tracker comes by value and is copied to a static, so finding the camera's place
    // leaves the portal's tracker alone.
    sTracker = t;
    const s32 i = Side(sTracker);
    // 700 back along the route, then fitted to the track by the route call, so the camera follows
    // a bend and not a straight line.
    Store(sAt, Load(sTracker.point[i]) - Load(sTracker.forward[i]) * kCameraBack);
    func_800F1604(GameWord(&sTracker), GameWord(sAt), GameWord(sDown));
    ViewRecord& v = *GamePtr<ViewRecord>(r.view);
    // The unnormalised down is kept for the up vector, while the unit one measures distances.
    const V3 raw = Load(sDown);
    Store(v.up, raw * -3.0f);
    const V3 d = Unit(raw, V3{0, -1, 0});
    // The camera sits at the section's clearance but no higher than 300: a clearance of 180 gives
    // 180, one of 500 gives 300.
    const s32 clearance = Sections() != nullptr ? Sections()[section].clearance : 300;
    const f32 h = f32(clearance < 300 ? clearance : 300);
    Store(v.pos, Load(sTracker.point[Side(sTracker)]) - d * h);
    Store(v.lookAt, portal - d * 70.0f);
    // The view gets the tracker that matches its new position, and its velocity and spring offset
    // are cleared so no old motion carries it away.
    v.tracker = sTracker;
    Store(v.camVel, V3{0, 0, 0});
    Store(v.springOffset, V3{0, 0, 0});
}

}  // namespace

extern "C" {

void func_80127154(u32 racer) {
    RacerState& r = Racer(racer);
    if (r.view != 0) func_8005E004(racer, 80);
    const u32 record = func_800FF954(kType);
    if (record == 0) {
        // Held with no portal the racer would never be tried again.
        r.warpState = 2;
        return;
    }
    EffectSlot& e = Slot(record);
    WarpResetWork& w = Work(record);
    e.update = GameWord(reinterpret_cast<const void*>(&func_80127918));
    e.draw = GameWord(reinterpret_cast<const void*>(&func_80128128));
    Store(e.pos, Load(r.tracker.point[Side(r.tracker)]));
    e.drawFlags |= kDeferred;

    static PositionTracker sT;
    static f32 sCorner[3];
    // The racer's own tracker stays as it was until Hold copies the portal's over it.
    sT = r.tracker;
    // With no respawn section recorded (-1) the search starts from the section the racer is in.
    const s32 start = sT.respawnSection == -1 ? sT.section[Side(sT)] : sT.respawnSection;
    s32 section = func_800F246C(racer, RespawnSection(start));
    // func_800F246C may return a different section, so the index is checked again before it is
    // used on the table.
    if (section < 0 || section >= TrackSectionCount()) section = RespawnSection(0);
    // The new tracker has a single section, on side 0, which is why the lines below read entry 0
    // directly.
    sT.side = 0;
    sT.section[0] = s16(section);
    sT.section[1] = -1;
    const TrackSection* s = Sections();
    if (s != nullptr) {
        for (int k = 0; k < 3; ++k) sCorner[k] = f32(s[section].position[k]);
        // The route call takes this section and the two after it; at a dead end Next repeats the
        // last one, so the addresses stay inside the table.
        const s32 next = Next(section);
        func_800F0600(GameWord(&sT), GameWord(sCorner), SectionWord(section), SectionWord(next),
                      SectionWord(Next(next)), 0, 1);
    }
    // Laps come from the racer and the place in the lap from the portal: 0x2F000 with a place of
    // 0x1000 becomes 0x21000. Taking the whole value from either would lose the lap count or the
    // new place.
    sT.lapProgress = (r.tracker.lapProgress & 0xFFFF0000u) | (sT.lapProgress & 0xFFFFu);
    const V3 portal = Load(sT.point[0]) - Unit(Load(sT.down[0]), V3{0, -1, 0}) * kAbove;
    Store(e.pos, portal);

    w.racer = racer;
    w.lights = r.lights;
    Store(w.gravity, Load(r.gravity));
    w.tracker = sT;
    w.scale = 10.0f;
    w.opening = 0.0f;
    // A racer without a view has no camera to move, and PlaceCamera would dereference its view.
    if (r.view != 0) PlaceCamera(r, sT, portal, section);
    alignas(8) static u8 sScratch[64];
    // The eye stands 100 behind the origin along the route. The matrix written to the scratch
    // buffer is not used again; the draw needs w.lookAt.
    const V3 eye = Load(sT.forward[0]) * -kAbove, up = Load(sT.down[0]) * -1.0f;
    func_8007A6D8(sScratch, w.lookAt, eye.x, eye.y, eye.z, 0.0f, 0.0f, 0.0f, up.x, up.y, up.z);
    const s32 a = func_80058940(32768), b = func_80058940(32768), c = func_80058940(32768), d = func_80058940(32768);
    // Each spark starts at its own angle, kept to 16 bits.
    w.spark[0] = a & 0xFFFF;
    w.spark[1] = (b + 0x4000) & 0xFFFF;
    w.spark[2] = (c ^ 0x8000) & 0xFFFF;
    w.spark[3] = (d - 0x4000) & 0xFFFF;
    // Stays at 255 through the hold; Release sets it to 0 for a racer still in the race.
    r.wreckCount = 255;
}

void func_80127918(u32 record, u32 /*previous*/) {
    EffectSlot& e = Slot(record);
    WarpResetWork& w = Work(record);
    RacerState& r = Racer(w.racer);
    const s32 ticks = D_8017CC58;
    static f32 sDown[3];
    func_800F1604(GameWord(&w.tracker), GameWord(e.pos), GameWord(sDown));
    // From the first update the position is the track point itself, no longer the raised one; the
    // sparks' centre adds the 100 back below.
    Store(e.pos, Load(w.tracker.point[Side(w.tracker)]));
    w.opening += kOpenRate * f32(ticks);
    // Must come before Release, which lifts a racer out of the race far up; holding afterwards
    // would bring it straight down again.
    Hold(w, r);
    // The second test keeps a record already retired from being released twice.
    if (w.opening >= kFull && e.update != FinishWord()) {
        w.opening = kFull;
        Release(record, r);
    }
    w.scrollS += 2 * ticks;
    w.scrollT += 4 * ticks;
    for (s32& a : w.spark) a = (a + kSparkTurn * ticks) & 0xFFFF;
    // The mesh closes in from 8 to 1 as the portal opens; halfway, at 2048, it is 4.5.
    w.scale = 8.0f + (1.0f - 8.0f) * w.opening / kFull;
    func_800FFAFC(record);
    // What follows serves the draw alone, so it is skipped when no view shows the portal.
    if (e.viewMask == 0) return;
    const s32 i = Side(w.tracker);
    const V3 along = Load(w.tracker.forward[i]), down = Load(w.tracker.down[i]);
    func_80058294(GameWord(w.matrix), along.x, along.y, along.z, down.x, down.y, down.z);
    // Scales the three axis rows and leaves the fourth, as the position is supplied at draw time.
    for (s32 k = 0; k < 12; ++k) w.matrix[k] *= w.scale;
    const V3 centre = Load(e.pos) + Unit(down * -1.0f, V3{0, 1, 0}) * kAbove;
    for (s32 k = 0; k < 4; ++k) {
        // Sine and cosine peak at 32768, so dividing by 409.6 gives an orbit of radius 80.
        const f32 s = f32(func_8007B768(u16(w.spark[k]))) / 409.6f, c = f32(func_80079F28(u16(w.spark[k]))) / 409.6f;
        // Roughly one over the square root of three, which brings the two slanted orbits near the
        // size of the flat ones; their distance varies between about 65 and 92.
        static constexpr f32 kSkew = 0.577f;
        const V3 off = k == 0   ? V3{0, s, c}
                       : k == 1 ? V3{s + c, s + c, s - c} * kSkew
                       : k == 2 ? V3{s, c, 0}
                                : V3{s + c, -(s + c), s - c} * kSkew;
        Store(w.sparks[k], centre + off);
    }
}

// The portal's mesh with its two scrolling textures, then the four sparks.
void func_80128128(u32 viewRecord, u32 record, s32 /*parity*/) {
    EffectSlot& e = Slot(record);
    WarpResetWork& w = Work(record);
    const ViewRecord& v = *GamePtr<ViewRecord>(viewRecord);
    u32 at = 0, matrix = 0;
    // On failure there is neither room nor matrix to write to, so the draw stops before touching
    // either.
    if (!PortalList(e, kCommands, at, matrix)) return;
    SubList list(at, kCommands);
    // Placed relative to the camera, for the same view position the rest of this draw uses.
    const V3 rel = Load(e.pos) - Load(v.pos);
    func_80056C2C(GameWord(w.matrix), matrix, rel.x, rel.y, rel.z);
    list.Put(kSubMatrixLoad, matrix);
    list.Put(kSubLookAtX, GameWord(w.lookAt));
    // The second look-at direction lies 16 bytes after the first.
    list.Put(kSubLookAtY, GameWord(w.lookAt) + 16);
    list.Put(kSubCallList, GameWord(D_80093A98));
    list.Put(kSubCallList, GameWord(D_8015CEB0));
    list.Texture(D_801747D0[kPortalSlot], 0);
    // The second texture is 256 texels.
    list.Put(kSubSetImage, GameWord(D_8015CCB0));
    list.Put(kSubSetTile | kSecondTmem, 0x07000000);
    list.Put(kSubLoadSync, 0);
    list.Put(kSubLoadBlock, kLoadBlock256);
    // Tile 0 slides 2 a tick both ways and tile 1 slides 4 a tick in t alone, so the two layers
    // move against each other.
    list.TileOrigin(0, u32(w.scrollS), u32(w.scrollT / 2));
    list.TileOrigin(1, 0, u32(w.scrollT));
    list.Put(kSubCallList, GameWord(D_8015CB10));
    list.Put(kSubCallList, GameWord(D_8015BC00));
    // The sparks shrink with the mesh, from 7.1 at a scale of 8 to 0.1 when fully open. The first
    // two are cyan, the others magenta.
    for (s32 k = 0; k < 4; ++k)
        ViewSpark(list, v, w.sparks[k], w.scale - 0.9f, (k < 2 ? 0x00FFFF00u : 0xFF00FF00u) | 0xFF);
    list.Put(kSubEndList, 0);
}

}  // extern "C"
