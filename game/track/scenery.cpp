// The track's decoration besides its geometry: scripted scenes played in the
// race world (some looping, others started on chosen laps when the camera
// comes near), and two placed objects, a camera-facing image that can blink
// or flicker on a moving block and a spinning disc that fades out close up.
#include <algorithm>
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "game/weapons/sub_list.h"
#include "port/interp/interp.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

// Scene() reads the stored bytes as a SceneInstance, so the sizes must agree; the fields below
// must lie where GameObject has them, as the same memory is read as either type.
static_assert(sizeof(SceneInstance) == sizeof(SceneryInstance::scene));
static_assert(offsetof(PlacedImage, displayList) == offsetof(GameObject, displayList));
static_assert(offsetof(PlacedDisc, flags) == offsetof(GameObject, flags));

constexpr s32 kTracks = 19;
constexpr s32 kEntries = sizeof D_800B3348 / sizeof D_800B3348[0];
constexpr s32 kLongAgo = -65536;
constexpr s32 kImageRow = 32, kDiscRow = 40;
constexpr u32 kDiscTexture0 = 0x10010, kDiscTexture1 = 0x10011;
constexpr s32 kFollowedBlock = 99;
constexpr u32 kUnresolved = 0xFFFFFFFF;
constexpr u32 kPipeSync = 0xE7000000, kLoadSync = 0xE6000000;

template <typename F>
u32 CodeWord(F* f) {
    return GameWord(reinterpret_cast<const void*>(f));
}

SceneryInstance& Scenery(u32 w) { return *GamePtr<SceneryInstance>(w); }
SceneInstance& Scene(SceneryInstance& s) { return *reinterpret_cast<SceneInstance*>(s.scene); }
const SceneryEntry& EntryOf(const SceneryInstance& s) { return *GamePtr<const SceneryEntry>(s.entry); }

s32 Now() { return s32(D_80091E74); }

// A racer's lap index: lap numbers 0 and 1 both give 0.
s32 LapIndex(u32 racer) {
    // The lap number is the high half of lapProgress. As s16 it can be negative after driving back
    // over the start, which also gives 0.
    const s32 lap = s16(GamePtr<const RacerState>(racer)->tracker.lapProgress >> 16);
    return lap >= 2 ? lap - 1 : 0;
}
// The bits repeat every three lap indices: lapBits 5 allows 0 and 2, then 3 and 5.
bool LapAllowed(const SceneryEntry& e, s32 l) { return (e.lapBits >> (l % 3) & 1) != 0; }

// Waiting on its first frame for a lap the entry allows.
bool Waiting(SceneryInstance& s, s32 l) {
    // A scene already past frame 0 plays on even when the new lap is not allowed.
    return EntryOf(s).kind == 1 && Scene(s).frame == 0 && !LapAllowed(EntryOf(s), l);
}

// Takes the first channel with element 12 as the offset and the first with 13 or more as the
// trigger; without them the offset is zero and the trigger is channel 0. It reads the scene's
// channels, so the resource must be bound before the call.
void FindChannels(SceneryInstance& s) {
    SceneInstance& in = Scene(s);
    bool offsetFound = false, triggerFound = false;
    s.triggerChannel = 0;
    s.offset[0] = s.offset[1] = s.offset[2] = 0.0f;
    for (s32 c = 0; c < kSceneChannels; ++c) {
        const SceneChannel& ch = in.channels[c];
        if (!offsetFound && ch.element == 12) {
            offsetFound = true;
            // Channel positions have y and z swapped against the world and are scaled by 16: (1,
            // 2, 3) becomes (16, 48, 32).
            s.offset[0] = 16.0f * ch.pos[0];
            s.offset[1] = 16.0f * ch.pos[2];
            s.offset[2] = 16.0f * ch.pos[1];
        }
        if (!triggerFound && ch.element >= 13) {
            triggerFound = true;
            s.triggerChannel = c;
        }
    }
}

// Matrices the maths library works on, in game memory (the logic thread's).
f32 sOrient[16], sModel[16], sTurn[16], sScale[16];
f32 sOut[3];

// The object's sub-list in the frame's dynamic data; an end of its own when
// the frame has no room.
SubList TakeSubList(u32& displayList, s32 commands) {
    // A command takes eight bytes, so 20 need 160. The count must cover each Put the caller makes,
    // the end included.
    const u32 at = EmitData(u32(commands) * 8);
    displayList = at != 0 ? at : SubListEnd();
    return SubList(at, at != 0 ? commands : 0);
}

// A 16 x 32 8-bit intensity image in tile 0, and the 4-bit one in tile 1.
void ImageTile0(SubList& l, u32 image) {
    l.Put(0xFD88000F, image);
    l.Put(0xF5880400, 0x07014050);
    l.Put(kLoadSync, 0);
    l.Put(0xF4000000, 0x0703E07C);
    l.Put(kPipeSync, 0);
    l.Put(0xF5800400, 0x00014050);
    l.Put(0xF2000000, 0x0007C07C);
}
void ImageTile1(SubList& l, u32 image) {
    l.Put(0xFD900000, image);
    l.Put(0xF5900100, 0x07014050);
    l.Put(kLoadSync, 0);
    l.Put(0xF3000000, 0x070FF400);
    l.Put(kPipeSync, 0);
    l.Put(0xF5800500, 0x01014050);
    l.Put(0xF2000000, 0x0107C07C);
}

// A 64 x 64 4-bit intensity texture, wrapping, in tile 0 or 1.
void DiscTile(SubList& l, u32 image, u32 tile) {
    l.Put(0xFD900000, image);
    // tile << 8 puts tile 1 at texture memory word 0x100. A 64 x 64 4-bit image is 2048 bytes, or
    // 256 words of eight, so the two images lie end to end.
    l.Put(0xF5900000 | tile << 8, 0x07018060);
    l.Put(kLoadSync, 0);
    l.Put(0xF3000000, 0x073FF200);
    l.Put(kPipeSync, 0);
    l.Put(0xF5800800 | tile << 8, tile << 24 | 0x00018060);
    l.Put(0xF2000000, tile << 24 | 0x000FC0FC);
}

u32 RgbWith(const u8* c, u32 a) { return u32(c[0]) << 24 | u32(c[1]) << 16 | u32(c[2]) << 8 | (a & 0xFF); }

// The first block of the chain whose motion is the followed kind; 0 none.
u32 FollowedBlock() {
    for (u32 node = D_80174BF8; node != 0; node = GamePtr<const TrackBlock>(node)->next) {
        const u32 header = GamePtr<const TrackBlock>(node)->header;
        if (header == 0) continue;
        const u32 data = GamePtr<const TrackBlockHeader>(header)->data;
        if (data == 0) continue;
        const u32 motion = GamePtr<const TrackBlockData>(data)->motion;
        if (motion != 0 && GamePtr<const TrackBlockMotion>(motion)->kind == kFollowedBlock) return data;
    }
    return 0;
}

// Until the first update a following image holds kUnresolved, which must not be used as an
// address, so it counts as unbound.
bool Bound(const PlacedImage& p) { return p.block != 0 && p.block != kUnresolved; }

}  // namespace

extern "C" {

// Builds the chain at D_8018D73C from the table entries that match the track, layout and view
// limit. New instances go in at the head, so the chain runs opposite to the table; one whose
// resource cannot be had is never linked.
void func_800A666C(s32 track) {
    func_8009F528(track);
    D_8018D73C = 0;
    if (track < 0 || track >= kTracks) return;
    for (s32 i = 0; i < kEntries; ++i) {
        const SceneryEntry& e = D_800B3348[i];
        if (e.track != track || (e.layoutMask & D_80091FD0) == 0 || D_8017C950 > s32(e.viewLimit)) continue;
        const u32 w = func_8004D4A8(s32(sizeof(SceneryInstance)));
        if (w == 0) continue;
        SceneryInstance& s = Scenery(w);
        s.entry = GameWord(&e);
        s.active = e.kind == 1 ? 1 : 0;
        s.lastSeen = s.lastActivity = kLongAgo;
        // Below the first lap index, 0, so that a trigger on that lap passes the test against
        // lastLap.
        s.lastLap = -1;
        s.resource = func_800ABD7C(e.resource);
        // Bound to nothing, the instance would play a script at address 0.
        if (s.resource == 0) continue;
        func_8009DC54(w);
        func_8009E098(s.resource, w);
        FindChannels(s);
        s.next = D_8018D73C;
        D_8018D73C = w;
    }
}

// Steps the running scenes. At the last frame kind 1 starts over and kind 0 goes back to sleep.
// Sleeping scenes wake through lastSeen, which func_800A69B4 sets.
void func_800A6844() {
    const s32 now = Now();
    for (u32 w = D_8018D73C; w != 0; w = Scenery(w).next) {
        SceneryInstance& s = Scenery(w);
        SceneInstance& in = Scene(s);
        const SceneryEntry& e = EntryOf(s);
        if (s.active != 0) {
            // The first racer's lap decides here; func_800A69B4 uses the lap of the view's own
            // racer.
            if (Waiting(s, LapIndex(GameWord(&D_80170880[0])))) {
                s.lastActivity = now;
                continue;
            }
            func_8009E3E4(w, 0.25f * f32(D_8017CC58));
            if (in.frame >= in.frameCount - 1) {
                if (e.kind == 1) {
                    func_8009E318(w, 0, 1);
                } else if (e.kind == 0) {
                    s.active = 0;
                    func_8009E318(w, 0, 1);
                }
            }
            s.lastActivity = now;
        } else if (s.lastSeen >= now - 4) {
            // A sleeping scene seen within the last 4 counts starts if idle for over 300. At 1000,
            // last activity at 600 lets it start, while 800 holds it back, not being below 700.
            // Being seen refreshes lastActivity, so the wait begins again.
            if (s.lastActivity < now - 300) s.active = 1;
            s.lastActivity = now;
        }
    }
}

// Draws the running scenes for one view and notes when the view comes near a sleeping one. Both
// leave the time in lastSeen, which func_800A6844 reads.
void func_800A69B4(u32 viewWord) {
    const ViewRecord& r = *GamePtr<const ViewRecord>(viewWord);
    if (r.eventView != 0 || r.racer == 0) return;
    D_8018D610 = viewWord;
    const s32 now = Now();
    const s32 l = LapIndex(r.racer);
    for (u32 w = D_8018D73C; w != 0; w = Scenery(w).next) {
        SceneryInstance& s = Scenery(w);
        const SceneryEntry& e = EntryOf(s);
        const f32 a[3] = {r.pos[0] + s.offset[0], r.pos[1] + s.offset[1], r.pos[2] + s.offset[2]};
        if (s.active != 0) {
            if (Waiting(s, l)) continue;
            D_8018D634 = a[0];
            D_8018D638 = a[1];
            D_8018D63C = a[2];
            D_800B3328 = 1;
            // The larger distance counts: a cullRadius of 3000 with a farDistance of 4000 gives
            // 4500.
            D_8018D640 = std::max(e.cullRadius, f32(r.farDistance + 500));
            func_8009EDA8(w);
            D_800B3328 = 0;
            s.lastSeen = now;
            continue;
        }
        // Each lap index can trigger a scene once. lastLap moves upward, so a racer who drives
        // back over the line does not set it off again.
        if (!LapAllowed(e, l) || l <= s.lastLap) continue;
        const f32* c = Scene(s).channels[s.triggerChannel].pos;
        // The parts are added, so the trigger point lies where the view's position cancels offset
        // plus channel, with the channel's y and z swapped as in FindChannels. With D_80091FCC
        // set, x is subtracted instead, which mirrors that point.
        f32 d[3] = {a[0] + c[0], a[1] + c[2], a[2] + c[1]};
        if (D_80091FCC != 0) d[0] = r.pos[0] - s.offset[0] - c[0];
        const f32 reach = f32(r.farDistance) * e.triggerRange;
        if (reach * reach > d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) {
            s.lastLap = l;
            s.lastSeen = now;
        }
    }
}

// Makes a PlacedImage from one table row. The row size is returned on every path, so it does not
// depend on whether an object was made.
s32 func_800A89C8(u32 rowWord) {
    u8* row = GamePtr<u8>(rowWord);
    if ((row[1] & D_80091FD0) == 0) return kImageRow;
    const u32 object = func_800978BC(s32(sizeof(PlacedImage)));
    if (object == 0) return kImageRow;
    s32 pos[3], scale;
    s16 imageNumber, delay;
    u16 on, off;
    __builtin_memcpy(pos, row + 4, sizeof pos);
    if (D_80091FCC != 0) {
        pos[0] = -pos[0];
        __builtin_memcpy(row + 4, pos, 4);
    }
    __builtin_memcpy(&imageNumber, row + 2, 2);
    __builtin_memcpy(&scale, row + 16, 4);
    __builtin_memcpy(&delay, row + 24, 2);
    __builtin_memcpy(&on, row + 26, 2);
    __builtin_memcpy(&off, row + 28, 2);
    PlacedImage& p = *GamePtr<PlacedImage>(object);
    p.update = CodeWord(&func_800A8B4C);
    p.draw = CodeWord(&func_800A8D1C);
    p.flags |= OBJ_DEFERRED | OBJ_USE_VIEW_MASK;
    for (int c = 0; c < 3; ++c) p.pos[c] = f32(pos[c]);
    p.scale = f32(scale) / 65536.0f;
    // An image is 16 x 32 bytes, so number 3 begins 1536 bytes in.
    p.image = GameWord(D_800B4DC0) + 512u * u32(s32(imageNumber));
    for (int c = 0; c < 3; ++c) p.colour[c] = row[20 + c];
    p.colour[3] = 255;
    p.delay = delay;
    p.onTime = s16(on);
    p.offTime = s16(off);
    p.blinking = row[30];
    if (delay != 0) {
        p.dark = 1;
        p.timer = delay;
    } else {
        p.dark = 0;
        p.timer = p.onTime;
    }
    p.block = row[31] != 0 ? kUnresolved : 0;
    p.shown = 1;
    return kImageRow;
}

// Runs once: it hands the update over to func_800A8BC4 and settles the block. An image that should
// follow a block but finds none is hidden rather than drawn at its row position.
void func_800A8B4C(u32 object, u32 /*previous*/) {
    PlacedImage& p = *GamePtr<PlacedImage>(object);
    p.update = CodeWord(&func_800A8BC4);
    if (p.block == 0) return;
    p.block = FollowedBlock();
    if (p.block == 0) p.shown = 0;
}

// Runs the blink timer, then prepares the scale matrix for the draw. An image still dark returns
// early, leaving viewMask and matrix as they were.
void func_800A8BC4(u32 object, u32 /*previous*/) {
    PlacedImage& p = *GamePtr<PlacedImage>(object);
    const s32 ticks = D_8017CC58;
    if (p.dark == 1) {
        p.timer -= ticks;
        if (p.timer > 0) return;
        p.timer += p.onTime;
        p.dark = 0;
    }
    if (p.dark == 0 && p.blinking != 0) {
        p.timer -= ticks;
        if (p.timer <= 0) {
            p.dark = 1;
            // Adding instead of setting keeps the overrun: timer 1 less 3 ticks is -2, and an
            // offTime of 20 then leaves 18.
            p.timer += p.offTime;
            return;
        }
    }
    if (D_800B2A20 == 0) {
        func_80097954(object);
        if (p.viewMask == 0) return;
    }
    const f32 s = p.scale;
    f32 tall = s;
    // A returned 512 makes the height 1.5 times the scale; the width is unchanged, so a bound
    // image flickers in height alone.
    if (Bound(p)) tall = s * (1.0f + f32(func_80058940(1536)) / 1024.0f);
    func_80056E5C(GameWord(p.scaleMatrix), s, tall, s);
}

void func_800A8D1C(u32 viewWord, u32 object, s32 parity) {
    const ViewRecord& r = *GamePtr<const ViewRecord>(viewWord);
    PlacedImage& p = *GamePtr<PlacedImage>(object);
    const bool bound = Bound(p);
    // These counts must match the Puts below: 1 when hidden and 20 for a plain image. A bound one
    // puts two more, 0xFC5095FF and the tile scroll, making 22.
    SubList list = TakeSubList(p.displayList, p.shown == 0 ? 1 : bound ? 22 : 20);
    if (p.shown == 0) {
        list.Put(kSubEndList, 0);
        return;
    }
    f32 at[3] = {p.pos[0], p.pos[1], p.pos[2]};
    if (bound) {
        func_800576FC(GameWord(GamePtr<TrackBlockData>(p.block)->localToWorld), GameWord(p.pos), GameWord(sOut));
        for (int c = 0; c < 3; ++c) at[c] = sOut[c];
    }
    func_80058294(GameWord(sOrient), r.lookAt[0] - r.pos[0], r.lookAt[1] - r.pos[1], r.lookAt[2] - r.pos[2],
                  r.up[0], r.up[1], r.up[2]);
    func_80056EA8(GameWord(p.scaleMatrix), GameWord(sOrient), GameWord(sModel));
    zp2_mtx_id(object, viewWord, 2000);
    const u32 slot = EmitMatrixSlots(1);
    if (slot == 0) {
        // Without a matrix the list taken above stays unfilled, so the object is pointed at an
        // empty one instead.
        p.displayList = SubListEnd();
        return;
    }
    func_80056C2C(GameWord(sModel), slot, at[0] - r.pos[0], at[1] - r.pos[1], at[2] - r.pos[2]);
    (void)parity;
    list.Put(kSubMatrixLoad, slot);
    list.Put(kSubCallList, GameWord(D_80093A98));
    list.Put(kSubCallList, GameWord(D_800B38F0));
    list.Put(kSubPrimColour, RgbWith(p.colour, 255));
    if (bound) {
        list.Put(0xFC5095FF, 0x3FFDFE38);
        ImageTile0(list, GameWord(D_800B36F0));
        ImageTile1(list, GameWord(D_800B34F0));
        // Slides tile 1 by 10 a count, wrapped to 12 bits. It must follow ImageTile1, which sets
        // the same tile's size and would undo it.
        list.Put(0xF2000000 | ((10 * D_80091E74) & 0xFFE), 0x0107C07C);
        list.Put(kSubCallList, GameWord(D_800B3960));
    } else {
        ImageTile0(list, p.image);
        ImageTile1(list, GameWord(D_800B53C0));
        list.Put(kSubCallList, GameWord(D_800B4040));
    }
    list.Put(kSubEndList, 0);
}

s32 func_800A92A8(u32 rowWord) {
    u8* row = GamePtr<u8>(rowWord);
    if (D_8017C950 > 1 || (row[1] & D_80091FD0) == 0) return kDiscRow;
    const u32 object = func_800978BC(s32(sizeof(PlacedDisc)));
    if (object == 0) return kDiscRow;
    s16 facing[3];
    s32 pos[3], scale, spin;
    __builtin_memcpy(facing, row + 2, sizeof facing);
    __builtin_memcpy(pos, row + 8, sizeof pos);
    if (D_80091FCC != 0) {
        // The facing's x is negated with the position's, or the mirrored disc would face the wrong
        // way.
        facing[0] = s16(-facing[0]);
        pos[0] = -pos[0];
        __builtin_memcpy(row + 2, facing, 2);
        __builtin_memcpy(row + 8, pos, 4);
    }
    __builtin_memcpy(&scale, row + 20, 4);
    __builtin_memcpy(&spin, row + 24, 4);
    if (D_800B2A24 == 0) {
        D_8018D7D8 = func_800ABD7C(kDiscTexture0);
        D_8018D7DC = func_800ABD7C(kDiscTexture1);
    }
    PlacedDisc& d = *GamePtr<PlacedDisc>(object);
    d.update = CodeWord(&func_800A94C0);
    d.draw = CodeWord(&func_800A94F8);
    d.flags |= OBJ_DEFERRED | OBJ_NO_FACING_TEST;
    for (int c = 0; c < 3; ++c) {
        d.pos[c] = f32(pos[c]);
        d.facing[c] = facing[c];
        d.envColour[c] = row[28 + c];
        d.primColour[c] = row[31 + c];
    }
    d.scale = f32(scale) / 65536.0f;
    d.spinPerTick = f32(spin) / 65536.0f;
    d.spin = 0.0f;
    d.scroll = 0;
    d.scroll2 = 0;
    // One behind the counter, so the first draw finds the stamp stale and builds the matrix.
    d.stamp = s16(D_8017C8A4 - 1);
    return kDiscRow;
}

void func_800A94C0(u32 object, u32 /*previous*/) {
    PlacedDisc& d = *GamePtr<PlacedDisc>(object);
    d.spin += f32(D_8017CC58) * d.spinPerTick;
    // The u16 wrap does not show: the draw uses the low 12 bits, and 65536 is a multiple of 4096.
    d.scroll = u16(d.scroll + D_8017CC58);
}

void func_800A94F8(u32 viewWord, u32 object, s32 parity) {
    const ViewRecord& r = *GamePtr<const ViewRecord>(viewWord);
    PlacedDisc& d = *GamePtr<PlacedDisc>(object);
    (void)parity;
    const f32 dx = d.pos[0] - r.pos[0], dy = d.pos[1] - r.pos[1], dz = d.pos[2] - r.pos[2];
    const f32 far = std::sqrt(dx * dx + dy * dy + dz * dz);
    const f32 fx = d.facing[0], fy = d.facing[1], fz = d.facing[2];
    const f32 len = std::sqrt(fx * fx + fy * fy + fz * fz);
    const f32 k = len > 0.0f ? 1.0f / len : 0.0f;  // a zero facing row has no plane
    const f32 plane = std::fabs((dx * fx + dy * fy + dz * fz) * k);
    // Alpha from the distance to the disc's plane: 0 up to 512, then half the excess, so 768 gives
    // 128, and 255 from 1024 on.
    const s32 a1 = plane < 512.0f ? 0 : plane < 1024.0f ? Zp2FloatToS32((plane - 512.0f) / 2.0f) : 255;
    // Distance beyond the disc's edge, with a radius of 50 times the scale. Inside the radius it
    // is negative and gives 0.
    const f32 out = far - 50.0f * d.scale;
    const s32 a2 = out < 0.0f ? 0 : out < 512.0f ? Zp2FloatToS32(out / 2.0f) : 255;
    // The larger wins, so the disc fades just when the view is near both its plane and its edge.
    // On the plane but 600 beyond the edge, alpha is 255.
    const s32 alpha = std::max(a1, a2);

    // Scale, spin and facing are the same for every view, so the matrix is built once for each
    // value of D_8017C8A4 and reused. The offset from the view is added below for each view.
    if (d.stamp != s16(D_8017C8A4)) {
        d.stamp = s16(D_8017C8A4);
        func_80056E5C(GameWord(sScale), d.scale, d.scale, d.scale);
        func_80056980(GameWord(sTurn), d.spin);
        func_80058294(GameWord(sOrient), fx, fy, fz, fx, fz, -fy);
        func_80056EA8(GameWord(sScale), GameWord(sTurn), GameWord(sModel));
        func_80056EA8(GameWord(sModel), GameWord(sOrient), GameWord(d.matrix));
    }
    SubList list = TakeSubList(d.displayList, 23);
    const u32 slot = EmitMatrixSlots(1);
    if (slot == 0) {
        d.displayList = SubListEnd();
        return;
    }
    func_80056C2C(GameWord(d.matrix), slot, dx, dy, dz);
    list.Put(kSubMatrixLoad, slot);
    list.Put(kSubCallList, GameWord(D_80093A98));
    list.Put(kSubCallList, GameWord(D_800B3980));
    list.Put(0xE200001C, D_800B3228 != 0 ? 0xC81049D8 : 0xC8104340);
    DiscTile(list, D_8018D7D8, 0);
    DiscTile(list, D_8018D7DC, 1);
    // Replaces the size DiscTile gave tile 0, so it must come after it; the changing corner is
    // what moves the texture.
    list.Put(0xF2000000 | (u32(d.scroll) & 0xFFF) << 12 | (u32(d.scroll2) & 0xFFF), 0);
    list.Put(0xFB000000, RgbWith(d.envColour, 255));
    list.Put(kSubPrimColour, RgbWith(d.primColour, u32(alpha)));
    list.Put(kSubCallList, GameWord(D_800B4040));
    list.Put(kSubEndList, 0);
}

}  // extern "C"
