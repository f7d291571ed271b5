// Box rows of the level-object list: the shared spawner, the ambient sound
// boxes and the sound box every rocking-and-bobbing block gets at the start.
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

// Reads box rows into level objects and runs the voice of each sound box. func_80146A4C takes one
// row and either makes an AmbientSoundBox or passes the row to a builder chosen by its selector.
// func_80146CFC makes up rows for certain track blocks and sends them the same way. From then on
// func_80146E44 is the box's update: it asks HearBox or HearLap whether a view's racer hears the
// box, and starts, adjusts or stops the voice kept in box.handle, where 0 means none.
constexpr s32 kRowSize = 64;
constexpr s32 kSoundRow = 26;
constexpr u32 kLapSelector = 100;
constexpr s32 kLapSound = 87;
// The test is for more than this, so with 19 counted one more may still start.
constexpr s32 kMostSounds = 19;
// The sound table ends where the movers' light records begin.
constexpr s32 kTableSounds = s32(sizeof(D_801604B0) / sizeof(D_801604B0[0]));
constexpr s32 kRampLength = 500;
constexpr s32 kBobKind = 99;
// The row's side length and half of it; the half puts the pivot in the box's centre.
constexpr s32 kBobBox = 0x4000, kBobHalf = 0x2000;

// Lap stretches of the lap-region sound, by layout mod 3, in 1/65536 lap.
constexpr s32 kLapFrom[3] = {20800, 19000, 15000};
// The end is exclusive: at q equal to it the sound is already off.
constexpr s32 kLapTo[3] = {33200, 35800, 28200};

template <typename F>
u32 CodeWord(F* f) {
    return GameWord(reinterpret_cast<const void*>(f));
}

f32 Dot(const f32 a[3], const f32 b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// How much of the volume one axis lets through at box coordinate c: 0 on a
// face, 1 from size / (2k) inside it.
f32 AxisFactor(f32 k, f32 c, f32 size) {
    // A flat box (size 0) gave 0 / 0 on the console and a NaN volume; it is silent.
    if (!(size != 0.0f)) return 0.0f;
    // With size 100 and k 17, c = 2 gives 17 * 0.04 = 0.68 and c = 50 is capped at 1. The result
    // is only meaningful for c from 0 to size, which InBox has checked.
    const f32 f = k * (1.0f - std::fabs(2.0f * c / size - 1.0f));
    return f > 1.0f ? 1.0f : f;
}

struct Hearing {
    f32 pitch = 1.0f;
    s32 volume = 0, pan = 64, mix = 0;
};

// Measures the point along the box's own axes, which must have unit length for c to compare with
// size. On a false return c may be only partly filled.
bool InBox(const AmbientSoundBox& box, const f32 p[3], f32 c[3]) {
    const f32 d[3] = {p[0] - box.corner[0], p[1] - box.corner[1], p[2] - box.corner[2]};
    for (int i = 0; i < 3; ++i) {
        c[i] = Dot(d, box.axis[i]);
        if (!(c[i] >= 0.0f && c[i] <= box.size[i])) return false;
    }
    return true;
}

bool HearBox(const AmbientSoundBox& box, u32 viewWord, const RacerState& racer, Hearing& h) {
    f32 c[3];
    if (!InBox(box, racer.position, c)) return false;
    // Softness 0 to 1 gives 1 to 17, so a larger value makes the edges steeper, not softer: a row
    // value of 24 gives about 2.5.
    const f32 k = box.softness * 16.0f + 1.0f;
    const f32 fx = AxisFactor(k, c[0], box.size[0]);
    const f32 fy = AxisFactor(k, c[1], box.size[1]);
    const f32 fz = AxisFactor(k, c[2], box.size[2]);
    // Full scale is 65536: at the centre, a row volume of 200 gives about 51400.
    h.volume = Zp2FloatToS32(fz * fx * (65536.0f * fy) * box.volume);
    f32 middle[3];
    for (int i = 0; i < 3; ++i) {
        middle[i] = box.corner[i];
        for (int a = 0; a < 3; ++a) middle[i] += box.axis[a][i] * (box.size[a] / 2.0f);
    }
    if (box.spatial) {
        const f32 still[3] = {0.0f, 0.0f, 0.0f};
        f32 factor = 1.0f;
        // These two locals are dropped after the call, so loudness still comes from the box's
        // edges; only pan and the pitch factor are kept.
        s32 volume = h.volume, mix = 0;
        func_8005D9BC(GameWord(&factor), GameWord(&volume), GameWord(&h.pan), GameWord(&mix), viewWord,
                      GameWord(middle), GameWord(still));
        // Only a fifth of the pitch change is let through: a factor of 0.5 gives 0.9.
        h.pitch = 0.8f + 0.2f * factor;
    }
    func_8005E45C(GameWord(&h.volume), GameWord(&h.mix), GameWord(middle));
    return true;
}

bool HearLap(const AmbientSoundBox& box, const ViewRecord& view, const RacerState& racer, Hearing& h) {
    const s32 layout = D_80182EA8.setup.layout;
    if (layout < 0 || layout > 5) return false;
    // The low 16 bits are the place within the lap, whatever the lap number.
    const s32 q = s32(view.tracker.lapProgress & 0xFFFF);
    const s32 from = kLapFrom[layout % 3], to = kLapTo[layout % 3];
    if (q < from || q >= to) return false;
    // Fades in and out over 500 units at the ends. In layout 0, q = 21050 is 250 past the start
    // and gives 32768, half volume.
    s32 ramp = 65536;
    if (q < from + kRampLength)
        ramp = (q - from) * 65536 / kRampLength;
    else if (q > to - kRampLength)
        ramp = (to - q) * 65536 / kRampLength;
    h.volume = Zp2FloatToS32((1.0f - racer.speedEffect) * f32(ramp) * box.volume);
    h.mix = 48;
    return true;
}

// The axis must not be all zero, as its length is the divisor.
void Unit(f32 out[3], const s32 in[3]) {
    const f32 v[3] = {f32(in[0]), f32(in[1]), f32(in[2])};
    const f32 length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) out[i] = v[i] / length;
}

}  // namespace

// Sound boxes have nothing to show, so their draw function is empty.
void func_80147388() {}

// Only the direction of a row's axis counts; the extent comes from its size. The caller provides
// room for nine axis values and three sizes.
void func_80146948(u32 rowWord, u32 axesWord, u32 sizesWord) {
    const BoxRow& row = *GamePtr<BoxRow>(rowWord);
    f32* axes = GamePtr<f32>(axesWord);
    f32* sizes = GamePtr<f32>(sizesWord);
    for (int a = 0; a < 3; ++a) {
        Unit(axes + a * 3, row.axis[a]);
        sizes[a] = f32(row.size[a]);
    }
}

// Each path returns the row's size, including those that skip the row or fail to get an object.
s32 func_80146A4C(u32 rowWord) {
    BoxRow& row = *GamePtr<BoxRow>(rowWord);
    if ((row.layoutMask & D_80091FD0) == 0) return kRowSize;
    row.size[1] = row.size[2];
    // Corner and axes must flip together: a box from 100 to 150 then covers -100 to -150. The row
    // is changed in place, so a second pass over it would flip it back.
    if (D_80091FCC != 0) {
        row.corner[0] = -row.corner[0];
        for (auto& axis : row.axis) axis[0] = -axis[0];
    }
    if (D_80173C28 >= 2) return kRowSize;
    if (row.type == kSoundRow) {
        const u32 object = func_800978BC(sizeof(AmbientSoundBox));
        if (object == 0) return kRowSize;
        AmbientSoundBox& box = *GamePtr<AmbientSoundBox>(object);
        GameObject& h = *GamePtr<GameObject>(object);
        h.update = CodeWord(&func_80146E44);
        h.draw = CodeWord(&func_80147388);
        for (int i = 0; i < 3; ++i) box.corner[i] = f32(row.corner[i]);
        box.selector = s32(row.selector);
        box.volume = row.volume / 255.0f;
        box.softness = row.softness / 255.0f;
        box.spatial = row.spatial;
        func_80146948(rowWord, GameWord(box.axis), GameWord(box.size));
        // The update takes 0 as no voice yet, so this must be set before it first runs.
        box.handle = 0;
        return kRowSize;
    }
    switch (row.selector) {
        case 0: func_80147390(rowWord); break;
        case 1: func_80147870(rowWord); break;
        case 2:
        case 3: func_80147E9C(rowWord, s32(row.selector) - 2); break;
        case 4: func_80148788(rowWord); break;
        case 5:
        case 6:
        case 7: func_80149698(rowWord, s32(row.selector) - 5); break;
        case 8: func_8014A388(rowWord); break;
        default: break;
    }
    return kRowSize;
}

void func_80146E44(u32 self) {
    AmbientSoundBox& box = *GamePtr<AmbientSoundBox>(self);
    // The first view that hears the box settles it and ends the loop, so a box has one voice
    // however many views there are.
    for (s32 v = 0; v < D_8017C950; ++v) {
        const ViewRecord& view = D_80090EA0[v];
        if (view.racer == 0) continue;
        const RacerState& racer = *GamePtr<RacerState>(view.racer);
        Hearing h;
        // The unsigned compare sends negative selectors to HearLap as well.
        const bool heard = u32(box.selector) < kLapSelector ? HearBox(box, GameWord(&view), racer, h)
                                                             : HearLap(box, view, racer, h);
        if (!heard) continue;
        if (box.handle == 0) {
            // The handle stays 0, so the next update tries again.
            if (D_80092844 > kMostSounds) return;
            s32 sound = kLapSound;
            if (u32(box.selector) < kLapSelector) {
                // The console read a selector past the table out of the light records.
                if (box.selector >= kTableSounds) return;
                sound = s32(D_801604B0[box.selector]);
            }
            box.handle = func_8005CCE0(sound, h.volume, h.pan, h.mix, h.pitch);
        } else if (func_8005CE68(box.handle, 0, 0, 0) != 0) {
            func_8005CD90(box.handle, h.volume, h.pan, h.mix, h.pitch);
        } else {
            // The voice is given up without a stop call; a later update can start a new one.
            box.handle = 0;
        }
        return;
    }
    // Reached only when no view hears the box.
    if (box.handle != 0) {
        func_8005CE14(box.handle);
        box.handle = 0;
    }
}

void func_80146CFC() {
    if (D_8017C958 != 0 || D_80173C28 >= 2) return;
    const bool mirrored = D_80091FCC != 0;
    for (u32 b = D_80174BF8; b != 0; b = GamePtr<TrackBlock>(b)->next) {
        const TrackBlock& block = *GamePtr<TrackBlock>(b);
        if (block.header == 0) continue;
        const u32 data = GamePtr<TrackBlockHeader>(block.header)->data;
        if (data == 0) continue;
        const u32 motion = GamePtr<TrackBlockData>(data)->motion;
        if (motion == 0) continue;
        const TrackBlockMotion& m = *GamePtr<TrackBlockMotion>(motion);
        if (m.kind != kBobKind) continue;
        BoxRow row{};
        row.type = kSoundRow;
        row.layoutMask = 7;
        for (auto& s : row.size) s = kBobBox;
        for (int i = 0; i < 3; ++i) row.corner[i] = m.rock.pivot[i] - kBobHalf;
        // func_80146A4C negates the corner and x axis of a mirrored row, so both are reversed
        // beforehand. Pivot 1000 gives corner 7192, which becomes -7192 with the axis along +x
        // again, and the box spans -7192 to 9192, centred on 1000.
        if (mirrored) row.corner[0] = kBobHalf - m.rock.pivot[0];
        row.axis[0][0] = mirrored ? -kBobBox : kBobBox;
        row.axis[1][1] = kBobBox;
        row.axis[2][2] = kBobBox;
        row.selector = 12;
        row.volume = 200;
        row.softness = 24;
        row.spatial = 0;
        // The row is a local, which works because the box copies its values.
        func_80146A4C(GameWord(&row));
    }
}
