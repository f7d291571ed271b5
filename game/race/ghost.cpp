// The time-trial ghost: racer 0's lap recorded as 8-tick samples, and the
// fastest lap played back from the next lap start.
#include "game/race/ghost.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/pak/pak.h"
#include "game/race/race.h"
#include "port/assets/assets.h"
#include "port/log/log.h"
#include "zp2_data.h"

namespace {

constexpr s32 kTimeTrial = 1;
constexpr s32 kSplitEntries = 16384;
constexpr s32 kBlendBytes = 332;  // the record's +4..+335

// Both times are frames since the lap's start and share one index, the progress within the lap
// divided by four. WriteSplits fills the table and func_800AE05C reads it.
struct SplitEntry {
    s16 own;
    s16 ghost;
};

GhostRecord* Record(u32 word) { return word != 0 ? GamePtr<GhostRecord>(word) : nullptr; }
GhostRecord* Recording() { return Record(D_8018D880); }
GhostRecord* Ghost() { return Record(D_8018D884); }
SplitEntry* Splits() { return D_8018DBB4 != 0 ? GamePtr<SplitEntry>(D_8018DBB4) : nullptr; }
s32 Frame() { return s32(D_80091E74); }
// The high half of a progress value is the signed lap and the low half the place within it:
// 0x00028000 is lap 2, halfway round, and 0xFFFF8000 is lap -1.
s32 LapOf(u32 progress) { return s16(progress >> 16); }

// On a zero length, v is left as it was and the answer is false. The negated test also turns away
// a NaN length, which a plain <= 0 test would let through.
bool Normalise(f32 v[3]) {
    const f32 length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 0.0f)) return false;
    for (int i = 0; i < 3; ++i) v[i] /= length;
    return true;
}

// The product is built in a local first, so out may be the same array as a or b.
void Cross(const f32 a[3], const f32 b[3], f32 out[3]) {
    const f32 c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    std::memcpy(out, c, sizeof c);
}

// Keeps the state before a sample step as the start point for Blend. It has to run before
// GhostPlay moves the position, or both ends of the blend would be equal.
void SaveBlend(const GhostRecord& ghost) {
    std::memcpy(D_8018D890, reinterpret_cast<const u8*>(&ghost) + 4, kBlendBytes);
}

void TakeOrientation(GhostRecord& ghost, const GhostFields& f) {
    for (int i = 0; i < 3; ++i) {
        ghost.dir[i] = f32(f.dir[i]);
        ghost.up[i] = f32(f.up[i]);
    }
}

// The built-in ghosts of some tracks carry no usable orientation: it is
// rebuilt from the motion and the road's down vector.
void RebuildOrientation(GhostRecord& ghost, const GhostFields& f) {
    f32 m[3] = {f32(f.move[0]), f32(f.move[1]), f32(f.move[2])};
    // A ghost standing still has no direction of motion: keep the last one
    // rather than dividing by zero.
    if (!Normalise(m)) return;
    const f32 p[3] = {ghost.dir[0], ghost.dir[1], ghost.dir[2]};
    // How far the new motion agrees with the previous direction: 1 straight on, near 0 in a
    // right-angle turn. ghost.dir must still hold the old direction here.
    const f32 mp = m[0] * p[0] + m[1] * p[1] + m[2] * p[2];
    const s32 side = ghost.tracker.side == 1 ? 1 : 0;
    f32 down[3] = {ghost.tracker.down[side][0], ghost.tracker.down[side][1], ghost.tracker.down[side][2]};
    Normalise(down);
    f32 v[3];
    // The two cross products below keep only the part of v at right angles to m. Straight on, that
    // is just the negated down vector: m = (0,0,1) and down = (0,-1,0) give v = (0,1,-5) and up =
    // (0,1,0). In a turn, the sideways part of the old direction remains and tilts up towards the
    // inside of the curve.
    for (int i = 0; i < 3; ++i) v[i] = -down[i] - 2.5f * (m[i] + mp * p[i]);
    f32 side1[3], up[3];
    Cross(m, v, side1);
    Cross(side1, m, up);
    std::memcpy(ghost.dir, m, sizeof m);
    // If v lies along m there is no perpendicular part left, and the last up vector stays.
    if (Normalise(up)) std::memcpy(ghost.up, up, sizeof up);
}

// Clears the record and restarts the lap's counters and clock. The record's previous contents are
// lost, so NewLap calls this only after it has decided which record becomes the ghost.
void StartRecording(GhostRecord& rec, s32 lap, const f32 mid[3]) {
    std::memset(&rec, 0, sizeof rec);
    rec.track = u8(D_80182EA8.setup.track);
    rec.layout = u8(D_80182EA8.setup.layout);
    rec.active = 1;
    std::memcpy(rec.startPos, mid, sizeof rec.startPos);
    std::memcpy(rec.pos, mid, sizeof rec.pos);
    if (const RacerState* r0 = RacerAt(0)) rec.startTracker = r0->tracker;
    D_8018DB34 = 0;
    // A full counter makes the increment in func_800AC56C pass its limit at once, so sample 0 is
    // taken on the lap's first tick, with no movement because pos equals mid. The next samples
    // follow every 8 ticks.
    D_8018DB38 = kGhostTicksPerSample;
    D_8018DBBC = D_8018DBC0 = 0;
    D_8018DBB8 = Frame();
    D_8018DB2C = lap;
    if (SplitEntry* s = Splits()) s[0] = {0, 0};
}

// Rewinds the ghost to its start. GhostPlay adds movements onto pos, so without the reset a second
// playback would begin where the first one ended.
void StartGhost(GhostRecord& ghost) {
    D_8018DB7C = 0;
    std::memcpy(ghost.pos, ghost.startPos, sizeof ghost.pos);
    ghost.tracker = ghost.startTracker;
    if (ghost.count > 0) TakeOrientation(ghost, GhostUnpack(ghost.samples[0]));
    // Saved after the rewind, so that a blend does not stretch from the end of the previous lap to
    // the start of this one.
    SaveBlend(ghost);
    ghost.active = 1;
}

// Handles a change of lap in three steps: judge the finished recording, start or park the ghost,
// then reuse the other record for the new lap. The caller must have checked that both records
// exist.
void NewLap(s32 lap, const f32 mid[3]) {
    GhostRecord* rec = Recording();
    GhostRecord* ghost = Ghost();
    const RacerState* r0 = RacerAt(0);
    if (rec->active != 0 && r0 != nullptr && r0->lapShowTicks != 0) {
        rec->lapTime = r0->lastLapTime;
        // An inactive ghost may still be waiting for a lap start, which D_8018DB7C = 1 marks. Only
        // when both are zero is there no ghost, and then any finished lap becomes one.
        const bool noGhost = D_8018DB7C == 0 && ghost->active == 0;
        if (noGhost || rec->lapTime < ghost->lapTime) {
            // The records trade places by address, with no copying. The local pointers are swapped
            // too, so the code below starts the new ghost and overwrites the slower lap.
            std::swap(D_8018D880, D_8018D884);
            std::swap(rec, ghost);
            D_8018DB30 = D_8018DB2C;
            // Samples from RecordSample carry their own direction and up vector, so PlaySample
            // must stop rebuilding them even if the beaten ghost needed it.
            D_8018DB44 = 0;
            if (const ProfileRecord* p = ProfileOf(0)) D_8018DB3C = p->model;
        }
    }
    // A lap no higher than the recorded one means the racer went back over the line. Going from
    // lap 2 to lap 1 parks a running ghost; since 1 then becomes the recorded lap, reaching lap 2
    // again starts it afresh.
    if ((D_8018DB7C == 0 && ghost->active == 0) || lap <= D_8018DB2C) {
        if (ghost->active != 0) {
            ghost->active = 0;
            D_8018DB7C = 1;
        }
    } else {
        StartGhost(*ghost);
    }
    StartRecording(*rec, lap, mid);
}

// Stores one sample and then follows it exactly as playback will, by adding the decoded movement
// to rec.pos. The next movement is measured from there, so rounding does not build up: with steps
// of 15 units, the first sample moves 8, and the second sees 22 left and moves 16.
void RecordSample(GhostRecord& rec, const f32 rear[3], const f32 front[3], const f32 up[3], const f32 mid[3]) {
    f32 dir[3] = {front[0] - rear[0], front[1] - rear[1], front[2] - rear[2]};
    f32 u[3] = {up[0], up[1], up[2]};
    Normalise(dir);
    Normalise(u);
    const u64 sample = GhostSampleOf(rec.pos, mid, dir, u);
    rec.samples[D_8018DB34] = sample;
    const GhostFields f = GhostUnpack(sample);
    for (int i = 0; i < 3; ++i) rec.pos[i] += f32(f.move[i] * kGhostTicksPerSample);
    ++D_8018DB34;
    rec.count = D_8018DB34;
}

// A false answer, for an inactive ghost or an index past its last sample, ends up in D_8018D9E0
// and stops the ghost from being blended and drawn.
bool PlaySample(GhostRecord& ghost, s32 index) {
    if (ghost.active == 0 || !GhostPlays(ghost.count, index)) return false;
    SaveBlend(ghost);
    const GhostFields f = GhostPlay(ghost.samples, index, ghost.pos);
    if (D_8018DB44 == 0) {
        TakeOrientation(ghost, f);
    } else {
        RebuildOrientation(ghost, f);
    }
    return true;
}

// The ghost's lap is live: time trial with both records and the ghost running.
const GhostRecord* PlayingGhost() {
    if (D_80182EA8.setup.mode != kTimeTrial) return nullptr;
    const GhostRecord* ghost = Ghost();
    return ghost != nullptr && ghost->active != 0 ? ghost : nullptr;
}

GhostPose sPose;
DynamicLight sLight;

// Moves from the saved state to the current one as the tick counter runs from 0 to 7, so the drawn
// ghost trails its newest sample. With x going from 0 to 80 and the counter at 2, the weight is
// 0.25 and x is 20. Only the bytes from +4 on are filled in the local copy.
void Blend(const GhostRecord& ghost) {
    GhostRecord before;
    std::memcpy(reinterpret_cast<u8*>(&before) + 4, D_8018D890, kBlendBytes);
    const f32 w = f32(D_8018DB38) / f32(kGhostTicksPerSample);
    for (int i = 0; i < 3; ++i) {
        sPose.pos[i] = before.pos[i] + (ghost.pos[i] - before.pos[i]) * w;
        sPose.dir[i] = before.dir[i] + (ghost.dir[i] - before.dir[i]) * w;
        sPose.up[i] = before.up[i] + (ghost.up[i] - before.up[i]) * w;
    }
}

// Stamps the current lap time on every entry from the last one reached up to the present one, so
// that a fast racer leaves no gaps. Progress 400 within the lap is entry 100; if last was 90,
// entries 90 to 100 get the time. Going backwards writes nothing and leaves last alone, so earlier
// times survive.
void WriteSplits(s32 progress, s32& last, bool own) {
    SplitEntry* splits = Splits();
    if (splits == nullptr) return;
    const s32 target = (progress >> 2) & (kSplitEntries - 1);
    // The limit keeps a very long lap from wrapping to a negative time in 16 bits.
    const s16 time = s16(std::min(32767, Frame() - D_8018DBB8));
    for (s32 e = std::max(last, 0); e <= target; ++e) (own ? splits[e].own : splits[e].ghost) = time;
    if (target > last) last = target;
}

constexpr s32 kBuiltInTracks = 12;
constexpr s32 kBuiltInModule = 14;

void NotUsed(s32 count) {
    zp2_log("[zp2] ghost: the stored ghost has %d samples (675 at most); it is not used\n", count);
}

// A ghost from outside (the pak, an imported file, the ROM) with more samples
// than the record holds would play past its end: such a ghost is not used.
bool Usable(const GhostRecord& ghost) {
    if (GhostCountUsable(ghost.count)) return true;
    NotUsed(ghost.count);
    return false;
}

// Leaves a loaded ghost waiting for the next lap start. Dropping the stored lap number makes its
// tracker start on lap 0, which matches the ghost lap in D_8018DB30 after setup; the split code
// compares the two.
void Arm(GhostRecord& ghost) {
    ghost.active = 0;
    ghost.startTracker.lapProgress &= 0xFFFFu;
    D_8018DB7C = 1;
}

// The caller must have set the ghost's track and layout, as they are what the saved record is
// matched against. On any refusal the ghost is left untouched.
bool LoadSaved(GhostRecord& ghost) {
    const auto& saved = *reinterpret_cast<const GhostRecord*>(D_8018DBC8);
    if (saved.track == 0xFF || saved.track != ghost.track || saved.layout != ghost.layout) return false;
    if (!Usable(saved)) return false;
    std::memcpy(&ghost, &saved, sizeof ghost);
    return true;
}

bool LoadBuiltIn(GhostRecord& ghost, s32 track, s32 layout) {
    // Only the first twelve tracks have stored ghosts.
    if (track < 0 || track >= kBuiltInTracks) return false;
    const u32 entry = u32(func_80066FD0(track, layout));
    const u32 size = func_80063A20(entry);
    // Checked before unpacking, because the destination is a local of exactly one record's size.
    if (size > sizeof(GhostRecord)) {
        zp2_log("[zp2] ghost: the stored ghost unpacks to %u bytes (5736 at most); it is not used\n", size);
        return false;
    }
    GhostRecord loaded{};
    if (func_80063A3C(entry, GameWord(&loaded)) == 0) return false;
    zp2_convert_ghost(&loaded, sizeof loaded);
    if (!Usable(loaded)) return false;
    loaded.track = ghost.track;
    loaded.layout = ghost.layout;
    // On a mirrored track the start and every sample change the sign of x together; flipping just
    // one would send the path off the road. The count has already been checked, so the loop stays
    // inside the samples.
    if (D_80091FCC != 0) {
        loaded.startPos[0] = -loaded.startPos[0];
        for (s32 k = 0; k < loaded.count; ++k) loaded.samples[k] = GhostMirror(loaded.samples[k]);
    }
    std::memcpy(&ghost, &loaded, sizeof ghost);
    return true;
}

}  // namespace

const GhostPose& GhostPoseNow() { return sPose; }

void func_800AC1E8() {
    if (D_80182EA8.setup.mode != kTimeTrial) return;
    D_8018D880 = func_8004D4A8(s32(sizeof(GhostRecord)));
    D_8018D884 = func_8004D4A8(s32(sizeof(GhostRecord)));
    D_8018DBB4 = func_8004D4A8(kSplitEntries * s32(sizeof(SplitEntry)));
    // A heap too full for the records leaves the race without a ghost rather
    // than recording at address 0.
    if (D_8018D880 == 0 || D_8018D884 == 0 || D_8018DBB4 == 0) {
        D_8018D880 = D_8018D884 = D_8018DBB4 = 0;
        return;
    }
    const s32 track = D_80182EA8.setup.track, layout = D_80182EA8.setup.layout;
    for (GhostRecord* r : {Recording(), Ghost()}) {
        std::memset(r, 0, sizeof *r);
        r->track = u8(track);
        r->layout = u8(layout);
    }
    // The lap numbers start at 0, so the first progress on another lap is what triggers NewLap.
    D_8018DB2C = D_8018DB30 = D_8018DB34 = D_8018DB38 = D_8018DB44 = D_8018DB7C = D_8018D9E0 = 0;
    D_8018DBB8 = D_8018DBBC = D_8018DBC0 = 0;
    D_8018DB3C = 0;
    GhostRecord& ghost = *Ghost();
    if (D_8009334C == 0) {
        if (LoadSaved(ghost)) Arm(ghost);
        if (D_80093350 != 0) D_8018DB3C = s8(GamePtr<BestTimeEntry>(D_80093350)->bike);
        return;
    }
    if (!LoadBuiltIn(ghost, track, layout)) {
        std::memset(&ghost, 0, sizeof ghost);
        ghost.track = u8(track);
        ghost.layout = u8(layout);
        return;
    }
    // The module's slot is filled only when still empty, so an already loaded model is reused.
    if (D_8017CD30[kBuiltInModule] == 0) D_8017CD30[kBuiltInModule] = func_8004E6C8(kBuiltInModule);
    D_8018DB40 = D_8017CD30[kBuiltInModule];
    // -1 selects the built-in model in func_800AD77C, until a faster recorded lap puts the racer's
    // own model number here.
    D_8018DB3C = -1;
    Arm(ghost);
    // Marks the tracks whose samples need RebuildOrientation. On track 7 it depends on the layout:
    // layout 3 is marked, layout 4 is not.
    D_8018DB44 = (track == 0 || track == 1 || track == 4 || (track == 7 && layout % 3 == 0)) ? 1 : 0;
}

void func_800AC56C(u32 progress, const f32* rear, const f32* front, const f32* up) {
    GhostRecord* rec = Recording();
    GhostRecord* ghost = Ghost();
    if (rec == nullptr || ghost == nullptr) return;
    const f32 mid[3] = {(rear[0] + front[0]) * 0.5f, (rear[1] + front[1]) * 0.5f, (rear[2] + front[2]) * 0.5f};
    const s32 lap = LapOf(progress);
    if (lap != D_8018DB2C) {
        NewLap(lap, mid);
        // NewLap may have swapped the records, so the pointers fetched above can now name the
        // wrong ones.
        rec = Recording();
        ghost = Ghost();
    }
    if (++D_8018DB38 <= kGhostTicksPerSample - 1) return;
    D_8018DB38 = 0;
    // One index for both: the ghost plays the sample of the tick being recorded.
    const s32 index = D_8018DB34;
    // Recording stops at 675 samples, or 5400 ticks. The index then stays at 675, which GhostPlays
    // refuses, so playback stops as well.
    if (rec->active != 0 && D_8018DB34 >= 0 && D_8018DB34 < kGhostSamples) RecordSample(*rec, rear, front, up, mid);
    D_8018D9E0 = PlaySample(*ghost, index) ? 1 : 0;
}

s32 func_800AE018(u32 out) {
    const GhostRecord* ghost = PlayingGhost();
    if (ghost == nullptr) return 0;
    GameStore32(out, ghost->tracker.lapProgress);
    return 1;
}

// The split is positive when racer 0 leads. With the lap begun at 1000 and now at 1600, a leading
// racer who passed the ghost's place at 550 gets 50; a trailing one whose place the ghost passed
// at 560 gets -40. While the ghost is not on its recorded lap, the answer is minus the elapsed
// time, here -600. out is written only when 1 is returned.
s32 func_800AE05C(u32 out) {
    const GhostRecord* ghost = PlayingGhost();
    const RacerState* r0 = RacerAt(0);
    const SplitEntry* splits = Splits();
    if (ghost == nullptr || r0 == nullptr || splits == nullptr) return 0;
    s32 split = D_8018DBB8 - Frame();
    if (LapOf(ghost->tracker.lapProgress) == D_8018DB30) {
        const s32 i = s32(r0->tracker.lapProgress >> 2) & (kSplitEntries - 1);
        const s32 g = s32(ghost->tracker.lapProgress & 0xFFFF) >> 2;
        if (g < i) {
            split = Frame() - (splits[g].own + D_8018DBB8);
        } else {
            split = (splits[i].ghost + D_8018DBB8) - Frame();
        }
    }
    GameStore32(out, u32(split));
    return 1;
}

// The frame's work in order: feed the recorder tick by tick, blend the ghost's pose, then stamp
// the split times.
void func_800AD138() {
    if (D_80182EA8.setup.mode != kTimeTrial || Recording() == nullptr || Ghost() == nullptr) return;
    RacerState* r0 = RacerAt(0);
    if (r0 == nullptr) return;
    const s32 ticks = D_8017CC58;
    for (s32 k = 1; k <= ticks; ++k) {
        const f32 w = f32(k) / f32(ticks);
        // The difference is taken as signed, so driving backwards interpolates correctly. From
        // 1000 to 1040 over 4 ticks, the steps are 1010, 1020, 1030 and 1040.
        const u32 progress = D_8018DB48 + u32(s32(f32(s32(r0->tracker.lapProgress - D_8018DB48)) * w));
        f32 rear[3], front[3], up[3];
        for (int i = 0; i < 3; ++i) {
            rear[i] = D_8018DB4C[i] + (r0->rearPoint[i] - D_8018DB4C[i]) * w;
            front[i] = D_8018DB58[i] + (r0->frontPoint[i] - D_8018DB58[i]) * w;
            up[i] = D_8018DB64[i] + (r0->up[i] - D_8018DB64[i]) * w;
        }
        func_800AC56C(progress, rear, front, up);
    }
    // These become the start points of the next frame's interpolation, so they may change only
    // after the loop.
    D_8018DB48 = r0->tracker.lapProgress;
    std::memcpy(D_8018DB4C, r0->rearPoint, sizeof D_8018DB4C);
    std::memcpy(D_8018DB58, r0->frontPoint, sizeof D_8018DB58);
    std::memcpy(D_8018DB64, r0->up, sizeof D_8018DB64);

    // Fetched after the loop, since a lap change inside it can swap the records.
    GhostRecord& ghost = *Ghost();
    if (D_8018D9E0 != 0) {
        Blend(ghost);
        sLight = {};
        sLight.red = 100;
        sLight.green = 200;
        sLight.blue = 255;
        std::memcpy(sLight.pos, sPose.pos, sizeof sLight.pos);
        sLight.reach2 = 1000000.0f;
        func_800EED20(GameWord(&sLight));
        f32 down[3] = {};
        func_800F3840(GameWord(&ghost.tracker), GameWord(sPose.pos), GameWord(down), GameWord(sPose.dir));
    }
    // Progress from any other lap would stamp its times into this lap's table, so each side writes
    // only while on its own expected lap.
    if (Recording()->active != 0 && LapOf(r0->tracker.lapProgress) == D_8018DB2C)
        WriteSplits(s32(r0->tracker.lapProgress), D_8018DBBC, true);
    if (ghost.active != 0 && LapOf(ghost.tracker.lapProgress) == D_8018DB30)
        WriteSplits(s32(ghost.tracker.lapProgress), D_8018DBC0, false);
}

void func_800AE150() {
    const GhostRecord* ghost = PlayingGhost();
    if (ghost == nullptr) return;
    constexpr u32 kBlock = 5800;
    D_800B3A20 = func_80063730(kBlock);
    // No room in the resource area: no ghost to save rather than a write at 0.
    if (D_800B3A20 == 0) return;
    u8* block = GamePtr<u8>(func_800639B0(D_800B3A20));
    // The block is larger than the record, and clearing it first leaves zeros in the tail.
    std::memset(block, 0, kBlock);
    std::memcpy(block, ghost, sizeof *ghost);
}
