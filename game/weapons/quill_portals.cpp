// The Quill Warp's trap: two linked portals. The first opens where the user
// fires, the second where the user is at the next press (or when the wait
// runs out). For a while the second sends the first racer through it back to
// the first, keeping its speed; then both close. Their ring surface is one
// shared vertex grid that a small object animates once a drawn frame.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "game/weapons/portal_draw.h"
#include "game/weapons/shot_vec.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace {

using namespace shotvec;

constexpr s16 kFirstType = 15, kSecondType = 16;
// The first portal goes through opening, awaiting the press, open and closing. The second starts
// in waiting, and AwaitPress of the first moves it to opening; it then goes straight to open and
// on to closing.
constexpr s16 kOpening = 0, kWaiting = 1, kAwaitingPress = 2, kOpen = 3, kClosing = 4;
constexpr s16 kWait = 300, kCatching = 1800;
// A portal opens or closes fully in 32 ticks, as 4096 / 128 = 32.
constexpr f32 kFull = 4096.0f, kRate = 128.0f;
constexpr s32 kMarked = -1, kGaveUp = -2;  // the owner's warpMark
constexpr s32 kOpenSound = 52, kWarpSound = 80, kHum = 79;
constexpr s32 kTint = 1;
constexpr u32 kShips = 0x400;
constexpr f32 kWindowDepth = 200.0f, kLift = 40.0f;

constexpr s32 kGrid = 10, kVertices = kGrid * kGrid;
constexpr u32 kGridBytes = kVertices * sizeof(DrawVertex);
constexpr u32 kSurfaceTexture = 0x10072;

constexpr u32 kEnvColour = 0xFB000000, kFogColour = 0xF8000000;
constexpr s32 kCommands = 64;

EffectSlot& Slot(u32 word) { return *GamePtr<EffectSlot>(word); }
PortalWork& Work(u32 word) { return *reinterpret_cast<PortalWork*>(Slot(word).work); }
RacerState& Racer(u32 word) { return *GamePtr<RacerState>(word); }
s32 Side(const PositionTracker& t) { return t.side & 1; }
template <typename F>
u32 Code(F* f) {
    return GameWord(reinterpret_cast<const void*>(f));
}
// Doubles as a mark: func_80128704 compares a record's update with it to see that the portal has
// just ended.
u32 FinishWord() { return Code(&func_800FFC78); }

V3 Point(const PositionTracker& t) { return Load(t.point[Side(t)]); }
V3 Down(const PositionTracker& t) { return Load(t.down[Side(t)]); }
V3 Along(const PositionTracker& t) { return Load(t.forward[Side(t)]); }
V3 Across(const PositionTracker& t) { return Load(t.sideAxis[Side(t)]); }
// Extents of 200 on both sides give size 1. The window in Catch then reaches 100 to either side,
// half of the track's width.
f32 SizeAt(const PositionTracker& t) { return (t.extentPos + t.extentNeg) * 0.0025f; }

void Install(u32 record, const RacerState& owner) {
    EffectSlot& e = Slot(record);
    e.update = Code(&func_80128664);
    e.draw = Code(&func_8012921C);
    Store(e.pos, Point(owner.tracker));
    e.drawFlags |= 0x01;  // deferred, translucent
}

// Links a portal to its partner and copies what a warp needs from the owner. The first portal's
// lights, gravity and tracker are later handed to the racer who is sent back to it.
void Pair(PortalWork& w, const RacerState& owner, u32 partner, s16 kind, s16 state) {
    w.partner = partner;
    w.owner = GameWord(&owner);
    w.lights = owner.lights;
    Store(w.gravity, Load(owner.gravity));
    w.tracker = owner.tracker;
    w.state = state;
    w.kind = kind;
    w.countdown = 0;
    w.opening = 0.0f;
    w.size = SizeAt(w.tracker);
    w.hum = 0;
    w.grid[0] = D_8016B678[0];
    w.grid[1] = D_8016B678[1];
}

// The first portal waits for the user's press (the holder changes warpMark)
// or for its countdown; then the second one opens where the user is now.
void AwaitPress(PortalWork& w, s32 ticks) {
    // Stays true when there is no countdown left at all, so a portal without one does not wait
    // forever.
    bool expired = true;
    if (w.countdown > 0) {
        w.countdown = s16(w.countdown - ticks);
        expired = w.countdown <= 0;
    }
    RacerState& owner = Racer(w.owner);
    // The press shows as a mark other than -1. If the countdown ends in the same update, expiry
    // wins and the mark becomes -2.
    if (owner.warpMark == kMarked && !expired) return;
    // -2 makes the item use press fire by itself, to clear the held code.
    owner.warpMark = expired ? kGaveUp : kMarked;
    w.state = kOpen;
    w.countdown = kCatching;
    PortalWork& q = Work(w.partner);
    // Replaces the tracker copied when the pair was made, so the second portal and its size belong
    // to where the owner is now.
    q.tracker = owner.tracker;
    q.state = kOpening;
    // Both portals get 1800 ticks, but the second counts them only once it is open, so it outlasts
    // the first by about the 32 ticks of its opening.
    q.countdown = kCatching;
    q.opening = 0.0f;
    q.size = SizeAt(q.tracker);
    func_8005E004(w.owner, kOpenSound);
}

// The racer sent from the second portal q to the first p: the same speed
// along p's way, the same place across it, the distance between them lost.
void Warp(RacerState& r, f32 a, const PortalWork& q, const PortalWork& p) {
    const u32 racer = GameWord(&r);
    func_8005E004(racer, kWarpSound);
    const f32 speed = Length(Load(r.velocity));
    // Keeps the relative place across the track: 50 out at size 1 becomes 25 out at a portal of
    // size 0.5.
    const f32 across = a / q.size * p.size;
    // Saved before the tracker is overwritten, as both corrections below need the old progress.
    const u32 old = r.tracker.lapProgress;
    r.lights = p.lights;
    Store(r.gravity, Load(p.gravity));
    r.tracker = p.tracker;
    // Keeps how far the racer was past the second portal: 0x2A010 there, with portals at 0x2A000
    // and 0x28000, becomes 0x28010.
    r.tracker.lapProgress = old - q.tracker.lapProgress + p.tracker.lapProgress;
    // The lap number is in the upper 16 bits. A racer on lap 3 sent to a portal on lap 2 has 1
    // taken off this count, and within the same lap nothing changes.
    r.backCrossings -= s32(old - 65536u * (p.tracker.lapProgress >> 16)) >> 16;
    V3 u = Down(p.tracker);
    if (u.x == 0.0f && u.y == 0.0f && u.z == 0.0f) u = V3{0.0f, 0.7f, 0.0f};
    Normalise(u);
    const V3 along = Along(p.tracker);
    const V3 rear = Point(p.tracker) - u * kLift + Across(p.tracker) * across;
    const V3 front = rear + along * r.bodyLength;
    // All copies of the rear and front points move together, so none of them keeps a place from
    // before the jump.
    for (f32* v : {r.rearPoint, r.rearPoint2, r.rearSweepFrom, r.rearLastSweep}) Store(v, rear);
    for (f32* v : {r.frontPoint, r.frontPoint2, r.frontSweepFrom, r.frontLastSweep}) Store(v, front);
    Store(r.position, (rear + front) * 0.5f);
    // Every velocity copy gets the full old speed along the first portal's direction; sideways and
    // vertical motion is turned into forward motion.
    for (f32* v : {r.frontVel, r.rearVel, r.frontVel2, r.rearVel2}) Store(v, along * speed);
    Store(r.forward, along);
    r.bumpLock = 1;
    if (r.view != 0) func_80097F10(r.view, 1);
    if ((D_80092B88 & kShips) != 0) func_8014B404(racer);
    func_8012A290(racer, kTint, 1.0f, 1.0f);
}

// The second portal's window: the first racer through it goes back to the
// first portal, and both close.
void Catch(u32 record, PortalWork& q) {
    // The console went on catching into a first portal already given back to
    // the pool, whose record may by then be another effect's.
    const EffectSlot& partner = Slot(q.partner);
    if (partner.type != kFirstType || Work(q.partner).partner != record) return;
    PortalWork& p = Work(q.partner);
    const V3 point = Point(q.tracker), across = Across(q.tracker), down = Down(q.tracker), along = Along(q.tracker);
    // Scales with the portal, while the limits along the other two axes are fixed at 200.
    const f32 reach = 100.0f * q.size;
    const u32 progress = q.tracker.lapProgress;
    for (u32 head : {func_800F7FA8(progress), func_800F7FC8(progress)}) {
        for (u32 at = head; at != 0; at = Racer(at).bucketNext) {
            RacerState& r = Racer(at);
            if (r.finished != 0) continue;
            const V3 d = Load(r.position) - point;
            const f32 a = Dot(d, across);
            // Written as a negated range test, so a value that is not a number is turned away as
            // well.
            if (!(a > -reach && a < reach)) continue;
            const f32 b = Dot(d, down);
            if (!(b > -kWindowDepth && b <= kWindowDepth)) continue;
            // What is left after taking away the sideways and downward parts, measured along the
            // track. The window starts at the portal's plane and reaches 200 past it, so a racer
            // still in front of it is not caught.
            const f32 c = Dot(d - across * a - down * b, along);
            if (!(c >= 0.0f && c < kWindowDepth)) continue;
            Warp(r, a, q, p);
            // Both portals are set to close before returning, so a pair sends back a single racer.
            q.state = kClosing;
            p.state = kClosing;
            return;
        }
    }
}

// 0 up to half the view's fog value, then rising to 255 at the far distance.
// The console divided by the far distance and by 1000 - h unguarded.
u32 FogAlpha(f32 distance, const ViewRecord& v) {
    // With a fog value of 1000 this is 500. At three quarters of the far distance e is 750,
    // halfway from 500 to 1000, and the result is 127.
    const f32 h = f32(v.w180) / 2.0f;
    if (v.farDistance == 0 || h >= 1000.0f) return 0;
    const f32 e = distance * 1000.0f / f32(v.farDistance);
    if (e <= h) return 0;
    return u32(std::min(255, s32((e - h) / (1000.0f - h) * 255.0f)));
}

// Loads count vertices from index 0 of the vertex buffer; the low field is the end index, doubled.
// For 30 vertices the word is 0x0101E03C.
u32 Vertices(s32 count) { return 0x01000000u | u32(count) << 12 | u32(count) << 1; }

}  // namespace

extern "C" {

void func_80126E14(u32 racer) {
    RacerState& r = Racer(racer);
    const u32 first = func_800FF954(kFirstType);
    if (first == 0) return;
    Install(first, r);
    const u32 second = func_800FF954(kSecondType);
    if (second == 0) {
        // A lone portal is useless, so the first is handed over to be finished. Its work was not
        // filled in yet, and func_80128664 does not run on it.
        Slot(first).update = FinishWord();
        return;
    }
    Install(second, r);
    Pair(Work(first), r, second, 0, kOpening);
    Work(first).countdown = kWait;
    Pair(Work(second), r, first, 1, kWaiting);
    // Tells AwaitPress that no press has come yet. The holder changes this mark at the second
    // press.
    r.warpMark = kMarked;
    func_8005E004(racer, kOpenSound);
}

void func_80128664(u32 record, u32 /*previous*/) {
    EffectSlot& e = Slot(record);
    PortalWork& w = Work(record);
    // Until it opens, the second portal travels with its owner.
    if (w.state == kWaiting) Store(e.pos, Point(Racer(w.owner).tracker));
    func_80128704(record, w.partner, GameWord(e.pos));
    func_800FFAFC(record);
}

void func_80128704(u32 record, u32 /*partner*/, u32 position) {
    EffectSlot& e = Slot(record);
    PortalWork& w = Work(record);
    const s32 ticks = D_8017CC58;
    switch (w.state) {
    case kOpening:
        w.opening += kRate * f32(ticks);
        if (w.opening >= kFull) {
            w.opening = kFull;
            w.state = w.kind == 0 ? kAwaitingPress : kOpen;
        }
        break;
    case kAwaitingPress:
        AwaitPress(w, ticks);
        break;
    case kOpen:
        if (w.kind == 1) Catch(record, w);
        // Catch may just have closed the portal, and then the countdown must not run as well.
        if (w.state != kOpen) break;
        w.countdown = s16(w.countdown - ticks);
        if (w.countdown <= 0) {
            w.state = kClosing;
            w.opening = kFull;
        }
        break;
    case kClosing:
        w.opening -= kRate * f32(ticks);
        if (w.opening <= 0.0f) {
            w.opening = 0.0f;
            w.countdown = 0;
            // The test after the switch sees this change in the same update and stops the hum.
            e.update = FinishWord();
        }
        break;
    default:
        break;
    }
    alignas(8) static f32 sDown[3];
    func_800F1604(GameWord(&w.tracker), position, GameWord(sDown));
    if (e.update == FinishWord()) {
        if (w.hum != 0) func_8005CE14(w.hum);
        w.hum = 0;
    } else if (w.state != kWaiting) {
        alignas(8) static const f32 kStill[3] = {0.0f, 0.0f, 0.0f};
        // The fourth argument follows the opening, from 0 up to 49152 at full size, and the hum's
        // handle comes back through the field whose address is passed.
        func_8005E2E4(position, GameWord(kStill), kHum, s32(w.opening * 12.0f), GameWord(&w.hum), 1.0f);
    }
}

void func_8012921C(u32 viewRecord, u32 record, s32 parity) {
    if (Work(record).state == kWaiting) {
        // The waiting portal still needs a valid list in its record, so it gets an empty one.
        Slot(record).displayList = SubListEnd();
        return;
    }
    func_80129268(viewRecord, record, parity);
}

void func_80129268(u32 viewRecord, u32 record, s32 parity) {
    EffectSlot& e = Slot(record);
    const PortalWork& w = Work(record);
    const ViewRecord& v = *GamePtr<ViewRecord>(viewRecord);
    u32 at = 0, matrix = 0;
    if (!PortalList(e, kCommands, at, matrix)) return;
    SubList list(at, kCommands);
    list.Put(kEnvColour, 0x0040FFFF);
    // Tells the surface object that a portal was drawn. It clears the flag and leaves the grid
    // alone when the flag is not set.
    D_8015C480 = 1;

    const V3 point = Point(w.tracker), down = Down(w.tracker), along = Along(w.tracker);
    const f32 open = w.opening / kFull;
    alignas(8) static f32 sScale[16], sTurn[16];
    func_80058294(GameWord(sTurn), along.x, along.y, along.z, -down.x, -down.y, -down.z);
    // Scaled in the portal's own axes before it is turned, so it grows in width and height from
    // nothing while opening. Only the width depends on the track.
    func_80056E5C(GameWord(sScale), w.size * open, open, 2.0f);
    func_80056EA8(GameWord(sScale), GameWord(sTurn), GameWord(sScale));
    const V3 rel = point - Load(v.pos);
    func_80056C2C(GameWord(sScale), matrix, rel.x, rel.y, rel.z);
    list.Put(kSubMatrixLoad, matrix);

    list.Put(kSubCallList, GameWord(D_80093A98));
    list.Put(kSubCallList, GameWord(D_8015C488));
    list.Texture(D_8016B670, 0);
    const u32 frame = D_80091E74;
    list.TileOrigin(0, frame, frame / 4);
    // The second layer scrolls the other way along s, so the two patterns slide across each other.
    list.TileOrigin(1, 0u - frame, frame / 4 + 64);

    const u32 fog = u32(v.colour[0]) << 24 | u32(v.colour[1]) << 16 | u32(v.colour[2]) << 8;
    list.Put(kSubPrimColour, 0xFFFFFF80);
    list.Put(kFogColour, fog | FogAlpha(Length(rel), v));
    // Without the shared surface (no room for it at track load) the rim's sparks still show.
    if (const u32 grid = w.grid[parity & 1]; grid != 0) {
        // Rows of ten vertices, loaded from index 0 again each time. A load of 20 leaves the third
        // row of the load before in place at 20 to 29, which joins the bands: row 2 to row 3 and
        // row 6 to row 7. The last load of 10 likewise keeps row 8 at 10 to 19. The order
        // therefore matters.
        static constexpr struct {
            s32 first, count;
        } kBands[] = {{0, 30}, {30, 20}, {40, 30}, {70, 20}, {90, 10}};
        for (const auto& b : kBands) {
            list.Put(Vertices(b.count), grid + u32(b.first) * sizeof(DrawVertex));
            list.Put(kSubCallList, b.count == 30   ? GameWord(D_8015C4C8)
                                   : b.count == 20 ? GameWord(D_8015C560)
                                                   : GameWord(D_8015C5F8));
        }
    }
    // Puts the fog alpha back to full after the surface, ahead of the sparks.
    list.Put(kFogColour, fog | 0xFF);

    const u32 rgb = w.kind == 0 ? 0xFF00FFu : 0xFFFF00u;
    list.Put(kSubCallList, GameWord(D_80093A98));
    list.Put(kSubCallList, GameWord(D_8015BC00));
    V3 rim = Cross(down, along);
    Normalise(rim);
    // Twelve places 30 degrees apart circle the rim, turning one radian in 32 frames.
    for (s32 j = 0; j < 12; ++j) {
        const f32 angle = f32(j) * 3.14159265f / 6.0f + f32(frame) / 32.0f;
        const f32 s = func_8007B5A8(angle);
        // Along the down axis a negative sine points up, so only sparks on the upper half are
        // drawn.
        if (!(s < 0.0f)) continue;
        const f32 c = func_80079DB8(angle);
        alignas(8) static f32 sAt[3];
        Store(sAt, point + down * (s * 180.0f * open) + rim * (c * 90.0f * w.size * open));
        // The alpha fades to nothing at the sides: a sine of -0.5 puts the spark 90 up on an open
        // portal with alpha 100, and the top has 200.
        ViewSpark(list, v, sAt, 1.5f, rgb << 8 | (u32(s32(-200.0f * s)) & 0xFF));
    }
    list.Put(kSubEndList, 0);
}

s32 func_80129DF8() {
    D_8016B670 = func_800ABD7C(kSurfaceTexture);
    // Zeroed before anything can fail, so after an early return the portals copy empty buffers and
    // draw just their sparks.
    D_8016B678[0] = D_8016B678[1] = 0;
    D_8015C480 = 0;
    const u32 object = func_800978BC(sizeof(PortalSurface));
    if (object == 0) return -1;
    PortalSurface& s = *GamePtr<PortalSurface>(object);
    s.h.update = Code(&func_80129EF0);
    s.h.draw = Code(&func_80129EF8);
    s.h.flags = OBJ_ALL_VIEWS;
    s.stamp = D_8017C8A4 - 1;  // the first drawn frame animates
    const u32 a = func_8004D4A8(s32(kGridBytes)), b = func_8004D4A8(s32(kGridBytes));
    // The buffers are published as a pair or not at all.
    if (a == 0 || b == 0) return -1;
    D_8016B678[0] = a;
    D_8016B678[1] = b;
    func_80126C40(object, 0);
    return 0;
}

// Sets what stays the same, the positions and the alpha. The animation later writes just the
// texture coordinates and the shade, so this has to run first.
void func_80126C40(u32 /*object*/, s32 /*unused*/) {
    for (const u32 buffer : D_8016B678) {
        if (buffer == 0) continue;
        DrawVertex* v = GamePtr<DrawVertex>(buffer);
        for (s32 r = 0; r < kGrid; ++r) {
            for (s32 c = 0; c < kGrid; ++c) {
                DrawVertex& x = v[r * kGrid + c];
                x = DrawVertex{};
                // Columns run from -90 to 90 in steps of 20, narrowed by the row's factor. The
                // height below takes the same table from its other end.
                x.x = VertexCoord(D_8015C648[r] * f32(-90 + 20 * c));
                x.y = VertexCoord(180.0f * D_8015C648[kGrid - 1 - r]);
                const s32 edge = std::min({r, c, kGrid - 1 - r, kGrid - 1 - c});
                // The outermost ring of vertices is clear and the next one half clear, which gives
                // the surface a soft edge.
                x.colour[3] = edge == 0 ? 0 : edge == 1 ? 128 : 255;
            }
        }
    }
}

void func_80129EF0(u32 /*object*/, u32 /*previous*/) {}

// Waves across the surface's texture and shade, and a pulse running out from
// its middle; only in frames a portal was drawn, once for all views.
void func_80129EF8(u32 /*viewRecord*/, u32 object, s32 parity) {
    if (D_8015C480 == 0) return;
    D_8015C480 = 0;
    PortalSurface& s = *GamePtr<PortalSurface>(object);
    // The draw runs once for each view, and the stamp lets the first one through and turns the
    // others of that frame away.
    if (s.stamp == D_8017C8A4) return;
    s.stamp = D_8017C8A4;
    // The same parity picks the buffer in the portal's draw, so the grid written here is the one
    // that goes with this frame.
    const u32 buffer = D_8016B678[parity & 1];
    if (buffer == 0) return;
    const u32 frame = D_80091E74;
    s32 u[kGrid], w[kGrid];
    for (s32 k = 0; k < kGrid; ++k) {
        u[k] = func_8007B768(u16(frame * 0x2BF + 25000u * u32(k))) / 256;
        w[k] = func_8007B768(u16(frame * 0x280 + 20000u * u32(k))) / 256;
    }
    // Runs from -40 to 87 and starts again every 128 frames.
    const f32 wave = f32(s32(frame % 128) - 40);
    DrawVertex* v = GamePtr<DrawVertex>(buffer);
    for (s32 r = 0; r < kGrid; ++r) {
        for (s32 c = 0; c < kGrid; ++c) {
            DrawVertex& x = v[r * kGrid + c];
            const f32 dr = std::fabs(f32(r) - 4.5f), dc = std::fabs(f32(c) - 4.5f);
            const f32 q = std::max(dr, dc) + std::min(dr, dc) / 2.0f;
            // Strongest, at 80, where 8q equals the wave, and gone 8 units to either side. The
            // middle vertices have q = 0.75 and peak at frame 46; the corners have 6.75 and peak
            // at frame 94.
            const s32 pulse = std::max(0, s32(std::fabs(8.0f * q - wave) * -10.0f + 80.0f));
            x.s = s16(s32(D_8015C648[r] * 2048.0f * (f32(c) - 4.5f) / 9.0f + 1024.0f + f32(u[c])));
            x.t = s16(s32((1.0f - D_8015C648[kGrid - 1 - r]) * 2048.0f + f32(w[r])));
            // The sum is cut to a byte and wraps: with no waves, -96 becomes 160, and the full
            // pulse gives -176, which becomes 80. The pulse is thus a dark ring.
            const u8 shade = u8((u[c] + w[r]) / 8 - pulse - 96);
            x.colour[0] = x.colour[1] = x.colour[2] = shade;
        }
    }
}

}  // extern "C"
