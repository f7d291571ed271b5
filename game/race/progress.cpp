// The progress step: the racer's tracker follows its front wheel, and each
// change of the lap count becomes lap times, lap sounds, the time-trial
// countdown, record flags and, past the last lap, a place in the finishing
// order.
#include <algorithm>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

namespace {

constexpr s32 kTimeTrial = 1, kDrones = 2, kEliminationOnly = 4;
constexpr s32 kGreenLight = 660, kFinishOrder = 10, kHeadLamp = 26, kHeadLampTrack = 11;
constexpr s32 kLapSound = 21, kReferenceSound = 9;
constexpr s32 kTrackside = 4, kChase = 0, kWinnerTint = 6;

s32 Mode() { return D_80182EA8.setup.mode; }
s32 Frame() { return s32(D_80091E74); }
s32 LapCount(u32 progress) { return s16(progress >> 16); }
bool Human(const RacerState& r) { return r.player >= 0 && r.player < D_80173C28; }

void Beep(s32 sound, s32 volume, f32 pitch) { func_8005CCE0(sound, volume, 64, 0, pitch); }

// The track's record time; none when the race has no best-time entry.
bool RecordTime(s32& time) {
    if (D_80093350 == 0) return false;
    time = s32(GameLoad32(D_80093350));
    return true;
}

void OneNitroWhenEmpty(RacerState& r) {
    if (r.nitroCount > 0) return;
    r.nitroCount = r.nitroSlots = 1;
    r.nitroSlot[0] = -1;
}

void Finish(u32 word, RacerState& r) {
    // The order holds ten entries, as the race loop's own append keeps to.
    const s32 n = std::clamp(D_801786C8, 0, kFinishOrder);
    s32 place = 1;
    for (s32 i = 0; i < n; ++i)
        if (const RacerState* o = RacerAt(D_80173D10[i].racer); o != nullptr && o->state != kRacerOut) ++place;
    if (n < kFinishOrder) {
        D_80173D10[n] = {r.player, Frame() - kGreenLight};
        D_801786C8 = n + 1;
    }
    r.finishPlace = place;
    if (place <= 3) func_8005CFE0(109 + place, r.player);
    r.finished = 1;
    r.finishFrame = Frame();
    r.lastLapTime = Frame() - r.lapStartFrame;
    ViewRecord* view = r.view != 0 ? GamePtr<ViewRecord>(r.view) : nullptr;
    if (Human(r) && place <= 3) {
        r.finishTicks = 600;
        func_8012A290(word, kWinnerTint, 1.0f, 0.0f);
        if (view != nullptr) view->mode = kTrackside;
    } else if (view != nullptr) {
        view->mode = kChase;
    }
}

// Beeps that quicken towards the reference time (529, 484, ... 1 frames
// before it), then its own sound; every frame this message covers counts.
void Countdown(const RacerState& r) {
    const s32 best = r.lapTimes[1];
    s32 record = 0;
    const bool hasRecord = RecordTime(record);
    if (best <= 0 && !hasRecord) return;
    const s64 reference = best > 0 && hasRecord ? std::min(best, record) : best > 0 ? best : record;
    for (s64 f = s64(D_80091E7C) + 1; f <= Frame(); ++f) {
        const s64 t = reference - (f - (r.lapStartFrame < 0 ? f : r.lapStartFrame));
        if (t == 0) {
            Beep(kReferenceSound, 65536, 1.0f);
            continue;
        }
        for (s64 k = 1; k <= 23; ++k)
            if (t == k * k) Beep(kLapSound, 50000, 0.8f);
    }
}

// In the contest leagues a lap is a record only when it beats the record
// and every lap any human has set (an unset lap counts as beaten).
bool ContestRecord(const RacerState& r, s32 laps, s32 time) {
    s32 record = 0;
    if (!RecordTime(record) || !(time < record)) return false;
    for (s32 h = 0; h < D_80173C28; ++h) {
        const RacerState* o = RacerAt(h);
        if (o == nullptr) break;
        for (s32 k = 1; k <= 3; ++k) {
            if (o == &r && k == laps - 1) continue;
            const s32 e = o->lapTimes[k];
            if (e != -1 && !(time < e)) return false;
        }
    }
    return true;
}

void CompletedLap(RacerState& r, s32 laps) {
    r.lapShowTicks = 120;
    const s32 time = Frame() - r.lapStartFrame;
    r.lapTimes[0] = time;
    if (Mode() == kTimeTrial) {
        s32& best = r.lapTimes[1];
        if (best < 0 || time < best) {
            best = time;
            s32 record = 0;
            if (RecordTime(record) && time < record) {
                r.recordTicks = 60;
                func_8005CFE0(114, r.player);
            }
        }
        OneNitroWhenEmpty(r);
    } else if (laps >= 2 && laps <= 8) {
        // The console stored lap counts up to the race's laps + 1 here; from 9
        // on that ran into the score and the fields after it.
        r.lapTimes[laps - 1] = time;
    }
    if (r.view != 0) Beep(kLapSound, 55000, 1.0f);
    if (r.racePlace >= 6) {
        if (laps == 3) r.eventFlags |= 0x40;
        if (laps == 2) r.eventFlags |= 0x20;
    }
    if (Mode() >= 6 && Mode() <= 8 && ContestRecord(r, laps, time)) r.recordTicks = 60;
}

}  // namespace

extern "C" {

void func_800F3938(u32 racer, u32 out) {
    RacerState& r = *GamePtr<RacerState>(racer);
    const s32 before = LapCount(r.tracker.lapProgress);
    func_800F3840(GameWord(&r.tracker), GameWord(r.frontPoint), out, GameWord(r.heading));
    const u32 progress = r.tracker.lapProgress;
    const s32 laps = LapCount(progress);
    D_8017CA40 = std::max(D_8017CA40, laps);
    // Positive when the count fell; the subtraction wraps as the console's.
    const s32 d = s32(u32(before) * 0x10000u - (progress & 0xFFFF0000u));
    const s32 mode = Mode();

    if (laps > D_80091E58 && r.finished == 0 && D_8017C958 == 0 && mode != kTimeTrial && mode != kDrones &&
        mode != kEliminationOnly)
        Finish(racer, r);

    if (d > 0) {
        r.backCrossings -= 1;
        return;
    }
    if (d == 0) {
        if (mode == kTimeTrial) Countdown(r);
        return;
    }
    // Forwards over the line again, undoing a crossing backwards.
    if (r.backCrossings != 0) {
        if (mode != kTimeTrial) {
            r.backCrossings += 1;
            return;
        }
        r.backCrossings = 0;
        D_80170874 = 0;
        r.lapStartFrame = Frame();
        OneNitroWhenEmpty(r);
        Beep(kLapSound, 55000, 1.0f);
        return;
    }
    // The first crossing from the grid starts the timing without a lap.
    const bool first = r.lapStartFrame < 0;
    if (!first && (mode == kTimeTrial || s64(laps) <= s64(D_80091E58) + 1)) CompletedLap(r, laps);
    if (first && mode == kTimeTrial && D_80091E68 == kHeadLampTrack) func_801114B0(racer, kHeadLamp);
    r.backCrossings = 0;
    r.lapStartFrame = Frame();
    if (mode == kTimeTrial) D_80170874 = 0;
}
}
