// The game-logic thread: the race's logic steps, the pause menu, wrecks and
// the rules that end a race.
#include <cstring>
#include <initializer_list>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "game/weapons/weapons.h"
#include "port/ultra/devices.h"
#include "port/ultra/ultra64.h"
#include "zp2_data.h"

namespace {

// Runs the race as a message-driven thread: func_800555D8 sets it up, and func_800541C0 waits for
// messages and turns them into calls of LogicThread::Step. A step goes either to Paused, which
// drives the menu and fades the sound, or to Running, which advances the clocks, handles the
// racers by state and, on rendered steps, refreshes what is needed once per picture. Both paths
// store the buttons they have just handled, and the next step finds new presses by comparing with
// them. D_8017C940 holds the pause and D_8017CDF0 the end of the race, which zp2_logic_race_over
// decides from finish times.
constexpr u32 kA = 0x8000, kStart = 0x1000, kL = 0x0020, kR = 0x0010;

// Racer fields by their byte offset in the racer record.
constexpr u32 kEnergy = offsetof(RacerState, energy), kFinished = offsetof(RacerState, finished),
              kFinishFrame = offsetof(RacerState, finishFrame), kFinishPlace = offsetof(RacerState, finishPlace),
              kLastLapTime = offsetof(RacerState, lastLapTime), kLapStartFrame = offsetof(RacerState, lapStartFrame),
              kLapProgress = offsetof(RacerState, tracker.lapProgress), kWreckCount = offsetof(RacerState, wreckCount),
              kPlayer = offsetof(RacerState, player), kView = offsetof(RacerState, view),
              kBumpLock = offsetof(RacerState, bumpLock), kBumped = offsetof(RacerState, bumped),
              kState = offsetof(RacerState, state), kWarpState = offsetof(RacerState, warpState),
              kFinishTicks = offsetof(RacerState, finishTicks), kBucketNext = offsetof(RacerState, bucketNext);
// Offsets of the heights that are raised when a racer leaves play; the first belongs to the
// position at the start of the record.
constexpr u32 kBodyY[5] = {4, 20, 32, 44, 56};
// This is 2 to the power 20, where neighbouring floats are 0.125 apart, so a height raised by it
// loses its finer fraction.
constexpr f32 kOutOfPlay = 1048576.0f;

// The offset is not checked against the type, so T must match what the record really holds there.
template <typename T>
T& Field(u32 racer, u32 offset) {
    return *GamePtr<T>(racer + offset);
}

u32 Racer(s32 n) { return GameWord(&D_80170880[0]) + 1640u * u32(n); }
u32 Pad(s32 n) { return GameWord(&D_8017CA08[0]) + 6u * u32(n); }
u32 ComputerRecord(s32 n) { return GameWord(&D_80173BD0[0]) + 6u * u32(n); }
u32 Control(s32 n) { return GameWord(&D_80091EA0[n]); }
const ButtonMap& Map(u32 word) { return *GamePtr<ButtonMap>(word); }
const OSContPad& Record(u32 word) { return *GamePtr<OSContPad>(word); }

s32 GameMode() { return D_80182EA8.setup.mode; }
s32 Clock() { return s32(D_80091E74); }

// The message is the address of the cell, not the value in it.
void Reply(u32 queue, s32* cell) { func_8007CE48(queue, GameWord(cell), 0); }

void Sound(s32 sound, s32 volume, s32 mix, f32 pitch) { func_8005CCE0(sound, volume, 64, mix, pitch); }

// Saved volume times the fade factor; the product stays within 0 and the
// saved volume, so the truncation is always defined.
s32 Faded(s32 saved, f32 v) { return s32(f32(saved) * v); }

// The saved settings are only read, so a factor of 1 brings back the player's exact volumes.
void SetVolumes(f32 v) {
    func_8005C8D4(Faded(D_80182EA8.musicVolume, v));
    func_8005CF84(Faded(D_80182EA8.effectsVolume, v));
    func_8005CF9C(Faded(D_80182EA8.speechVolume, v));
}

// Call this after everything that compares the record with the previous buttons; earlier, new
// presses would look already held.
void KeepPrevious(s32 n, u32 record) {
    const OSContPad& r = Record(record);
    D_8016DF88[n] = r.button;
    D_8016DFB0[n] = r.stick_x;
    D_8016DFD8[n] = r.stick_y;
}

// Moves by 48 a call and lands exactly on the target: from 0 to 255 it passes 48, 96, 144, 192 and
// 240, arriving on the sixth call.
s32 Toward(s32 value, s32 target) {
    if (value < target) return target - value < 48 ? target : value + 48;
    return value - target < 48 ? target : value - 48;
}

// The modulo lets callers pass a neighbour's number past the end. The link at offset 52 is read
// after the call on the node, so it must still be valid then.
void WalkPickups(u32 bucket, u32 racer) {
    for (u32 node = D_801605D8[bucket % 32]; node != 0; node = GameLoad32(node + 52)) func_800ED21C(node, racer);
}

// What the thread keeps between steps, on its own stack.
struct LogicThread {
    u32 replyQueue = 0;
    f32 v = 1.0f;  // volume factor, faded while paused
    // Kept apart from D_8016DF88 because Human looks at Start before the other controls are
    // handled.
    u32 startButtons[4] = {};  // each player's buttons when Start was last looked at
    // Value of D_80170874 at the last rendered step.
    s32 lastRenderStep = 0;

    void Step(bool render);
    void Paused();
    void Running(bool render);
    void Human(s32 n, u32 racer, bool render);
    void Computer(s32 n, u32 racer, bool render, bool useItem);
    void UseItem(u32 record, u32 racer, s32 n, u32 control);
    void Wrecked(s32 n, u32 racer, bool render);
    void Pause(s32 n);
};

void LogicThread::Step(bool render) {
    D_8017C93C = 0;
    if (D_8017C888 != 0 && render) {
        if (D_8017C888 == 4)
            for (s32 n = 0; n < D_80173C28; ++n) func_8012A290(Racer(n), 4, 1.0f, 8.0f);
        // The countdown moves on rendered steps alone, and its end sets the race clock to 420.
        if (--D_8017C888 == 0) D_80091E74 = 420;
    }
    if (D_8017C958 == 0) func_80134C30();
    // A pause begun during this step changes D_8017C940 later, so this copy shows it from the next
    // step on.
    D_80174C10 = D_8017C940;
    if (D_8017C940 != 0)
        Paused();
    else
        Running(render);

    // In mode 14 the clock reaching 7201, or A or Start held on one of these pads, ends the race.
    if (GameMode() == 14) {
        if (Clock() >= 7201) D_8017CDF0 = 1;
        for (const OSContPad& pad : D_80192840)
            if ((pad.button & (kA | kStart)) != 0) {
                D_8017CDF0 = 1;
                D_80174C28 = 1;
            }
    }
    if (D_8017CDF0 != 0) Reply(replyQueue, &D_80174BF0);
    D_8017CA20 = 0;
    // D_8017CDC8 points to the record handled last in this step, or is zero when there is none.
    D_80091E98 = D_8017CDC8 != 0 ? Record(D_8017CDC8).button : 0;
    Reply(replyQueue, &D_8017C898);
}

// Race clocks and racers stand still here; the volume fade, the menu, the cameras and the button
// history go on.
void LogicThread::Paused() {
    if (v > 0.0f) {
        v = v - 0.1f < 0.0f ? 0.0f : v - 0.1f;
        SetVolumes(v);
    }
    for (s32 i = 0; i < D_80173C28 && i < 4; ++i) {
        // The player who paused is the one who steers the menu. This must come before
        // KeepPrevious, which would hide the new presses.
        if (i == D_80174C24) func_80053F00(i);
        const u32 racer = Racer(i);
        const u32 camera = Field<u32>(racer, kView);
        if (Field<s32>(racer, kState) == kRacerHuman && camera != 0) {
            const u32 control = Control(i);
            // A button map that zooms with 0x8000, the A button, is left out, since A also
            // confirms in the pause menu.
            if (Map(control).mask[kControlZoomOut] != 0x8000 && Map(control).mask[kControlZoomIn] != 0x8000)
                func_800F2958(racer, Pad(i), u32(D_8016DF88[i]), control);
            func_80097F10(camera, 0);
        }
        KeepPrevious(i, Pad(i));
        // Without this, the Start press that resumes the race would look new to Human and pause it
        // again.
        startButtons[i] = Record(Pad(i)).button;
        D_8017CDC8 = Pad(i);
    }
    D_80174C38 = Toward(D_80174C38, D_8017C954);
    D_80174C20 = Toward(D_80174C20, D_8017C1A8);
    // The level climbs by 12 up to 255, or sinks by 8 to 0 while D_80174BEC is set. From 243 it
    // reaches 255 exactly; from 244 it is capped.
    if (D_80174BEC == 0)
        D_80178750 = D_80178750 >= 244 ? 255 : D_80178750 + 12;
    else
        D_80178750 = (D_80178750 > 8 ? D_80178750 : 8) - 8;
}

void LogicThread::Running(bool render) {
    // Counts the steps since the last rendered one, which clears it again below.
    D_8017C1AC += 1;
    D_80091E7C = Clock();
    D_80091E74 += 1;
    D_80170874 += 1;
    if (render) {
        D_80091E78 += 1;
        // A rendered step passes the span since the last rendered one; other steps pass just the
        // step before.
        func_8013BD04(D_80170874, lastRenderStep);
        lastRenderStep = D_80170874;
    } else {
        func_8013BD04(D_80170874, D_80170874 - 1);
    }
    if (v < 1.0f) {
        v = v + 0.1f > 1.0f ? 1.0f : v + 0.1f;
        SetVolumes(v);
    }
    if (D_80173C1C != 0) func_8013D7E0();

    const s32 racers = D_80091968;
    // Cleared for the whole field before anyone is handled, so a mark set on another racer during
    // the loop lasts until the check after it.
    for (s32 n = 0; n < racers; ++n) Field<s32>(Racer(n), kBumped) = 0;
    // Racer cameras update once per step. After the loop the same word takes the number of steps
    // since the last rendered one.
    D_8017CC58 = 1;
    for (s32 n = 0; n < racers; ++n) {
        const u32 racer = Racer(n);
        switch (Field<s32>(racer, kState)) {
        case kRacerHuman:
            Human(n, racer, render);
            break;
        case kRacerComputer:
            Computer(n, racer, render, true);
            break;
        case kRacerWrecked:
            Wrecked(n, racer, render);
            break;
        default:
            break;
        }
        // Read again because the handler above may have changed the state. A racer found out of
        // energy here is handled as a wreck from the next step.
        const s32 state = Field<s32>(racer, kState);
        if ((state == kRacerHuman || state == kRacerComputer) && func_80052C04(racer) == 1) {
            Field<s32>(racer, kState) = kRacerWrecked;
            func_80144DA0(racer, 0, 0);
            func_80144DA0(racer, 0, 1);
        }
        if (const u32 camera = Field<u32>(racer, kView))
            for (s32 k = 0; k < D_8017CC58; ++k) func_80097F10(camera, 0);
        const u32 progress = Field<u32>(racer, kLapProgress);
        // The lap is cut into 32 buckets of 2048 units. Progress 0x0850 is bucket 1, 0x50 units
        // in.
        const u32 bucket = progress >> 11 & 31;
        WalkPickups(bucket, racer);
        // Within about 256 units of an edge the neighbouring bucket is searched too. For 0x0850
        // that is 1 + 31, which wraps to bucket 0; adding 31 steps back without a negative index.
        if ((progress & 0x7FF) < 0x100)
            WalkPickups(bucket + 31, racer);
        else if ((progress & 0x7FF) > 0x700)
            WalkPickups(bucket + 1, racer);
    }
    // A racer that was not bumped in this step loses its lock.
    for (s32 n = 0; n < racers; ++n)
        if (Field<s32>(Racer(n), kBumped) == 0) Field<s32>(Racer(n), kBumpLock) = 0;

    D_8017CC58 = D_8017C1AC;
    func_8009B2BC();
    if (D_8017C950 < D_80174C14) func_80097F10(GameWord(&D_80090EA0[0]) + 552u * u32(D_8017C950), 0);

    if (render) {
        // The lists are rebuilt from nothing on rendered steps. Each racer goes in at the head, so
        // a bucket lists its racers from the highest number down, and those with warp state 1 are
        // left out.
        for (u32& head : D_80174748) head = 0;
        for (s32 n = 0; n < racers; ++n) {
            const u32 racer = Racer(n);
            if (Field<s32>(racer, kWarpState) == 1) continue;
            u32& head = D_80174748[Field<u32>(racer, kLapProgress) >> 11 & 31];
            Field<u32>(racer, kBucketNext) = head;
            head = racer;
        }
        func_800EFF00();
        func_80097430();
        func_8012A408();
        func_8005E8AC();
        func_800A6844();
        func_800AD138();
        func_8005D0C8();
        // Cleared after the racers are handled, since their control calls take this word as an
        // argument.
        D_8017C938 = 0;
        D_8017C1AC = 0;
    }
    // The rules are not asked again once the flag is set.
    if (D_8017CDF0 == 0 && zp2_logic_race_over()) D_8017CDF0 = 1;
    func_8013BD90();
    // Raising the value to at least 8 first keeps the subtraction from going below zero.
    D_80178750 = (D_80178750 > 8 ? D_80178750 : 8) - 8;
}

void LogicThread::Human(s32 n, u32 racer, bool render) {
    const u32 pad = Pad(n);
    const u32 buttons = Record(pad).button;
    const u32 control = Control(n);
    D_8017CDC8 = pad;
    if (n < 4) {
        // Pausing needs a fresh Start press, a clock of at least 16, a race not yet over and a
        // racer still unfinished.
        if ((buttons & ~startButtons[n] & kStart) != 0 && D_8017CDF0 == 0 && Clock() >= 16 &&
            Field<s32>(racer, kFinished) == 0)
            Pause(n);
        startButtons[n] = buttons;
    }
    u32 record = pad;
    // After the finish the racer is driven from a computer record, while the real pad is watched
    // for a wish to end.
    if (Field<s32>(racer, kFinished) == 0) {
        func_800F3F74(pad, n, n, u32(D_8016DF88[n]), control, D_8017C938, D_80170874);
    } else {
        const u32 ends = Map(control).mask[kControlMainGun] | kStart;
        // One tick makes zp2_logic_race_over count this player as done as soon as the clock is
        // more than one past the finish frame.
        if (Field<s32>(racer, kFinishTicks) >= 2 && (buttons & ~u32(D_8016DF88[n]) & ends) != 0) Field<s32>(racer, kFinishTicks) = 1;
        record = ComputerRecord(n);
        if (render) func_800F8088(record, racer, control);
        func_800F3F74(record, n, n, u32(D_8016DF88[n]), control, render ? D_8017C938 : 0, D_80170874);
    }
    UseItem(record, racer, n, control);
    // Stores the real pad even when the computer drives, so the press test above compares pad with
    // pad.
    KeepPrevious(n, pad);
}

void LogicThread::Computer(s32 n, u32 racer, bool render, bool useItem) {
    const u32 record = ComputerRecord(n);
    const u32 control = GameWord(&D_80091F50);
    D_8017CDC8 = record;
    // The record is refreshed on rendered steps and reused in between; those repeats then show no
    // new presses.
    if (render) func_800F8088(record, racer, control);
    func_800F3F74(record, n, n, u32(D_8016DF88[n]), control, render ? D_8017C938 : 0, D_80170874);
    if (useItem) UseItem(record, racer, n, control);
    KeepPrevious(n, record);
}

void LogicThread::UseItem(u32 record, u32 racer, s32 n, u32 control) {
    if (D_80173BC8 == 0 && Field<s32>(racer, kFinished) == 0) {
        func_80100A04(record, racer, u32(D_8016DF88[n]), control);
    } else {
        // A racer that is finished or barred from items still gets the call, with no buttons now
        // or before, so no press can be found. The empty record lives on the stack and must not be
        // kept.
        const OSContPad none = {};
        func_80100A04(GameWord(&none), racer, 0, control);
    }
}

// Called once per step for a wrecked racer: it counts to 255 while the controls still run, then
// takes the racer out of play in the same call that reaches 255.
void LogicThread::Wrecked(s32 n, u32 racer, bool render) {
    f32 position[3];
    // Copied before the controls are handled, so the call at the end gets the position this step
    // began with.
    std::memcpy(position, GamePtr(racer), sizeof position);
    s32& timer = Field<s32>(racer, kWreckCount);
    if (timer < 255) {
        const s32 player = Field<s32>(racer, kPlayer);
        // A human's wreck still follows its own pad; the others go through Computer with items
        // switched off.
        if (player >= 0 && player < D_80173C28 && player < 4) {
            D_8017CDC8 = Pad(player);
            func_800F3F74(Pad(player), n, n, u32(D_8016DF88[n]), Control(player), D_8017C938, D_80170874);
        } else {
            Computer(n, racer, render, false);
        }
        timer += 1;
        // Comes at counts 16, 32 and so on to 240, fifteen times in all.
        if (timer % 16 == 0) func_8005E04C(racer, 11, 0x10000, 1.75f);
    }
    if (timer < 255) return;
    func_80101CC0(racer, GameWord(position), racer + 920, racer + 64);
    if (Field<s32>(racer, kFinished) == 0) {
        func_8005CFE0(113, n);
        // The table takes ten entries; later ones are dropped while the racer is still marked
        // finished.
        if (D_801786C8 >= 0 && D_801786C8 < 10) D_80173D10[D_801786C8++] = {n, Clock()};
        Field<s32>(racer, kFinished) = 1;
        Field<s32>(racer, kFinishFrame) = Clock();
        Field<s32>(racer, kFinishPlace) = 255;
        Field<s32>(racer, kLastLapTime) = Clock() - Field<s32>(racer, kLapStartFrame);
    }
    if (const u32 view = Field<u32>(racer, kView)) GamePtr<ViewRecord>(view)->mode = 0;
    // Running has no case for this state, so the heights below are raised just once.
    Field<s32>(racer, kState) = kRacerOut;
    timer = 255;
    for (u32 y : kBodyY) Field<f32>(racer, y) += kOutOfPlay;
    // The console raised body 212 x n for any racer; only four exist, and
    // the rest would be the data after them.
    if (GamePtr<RacerState>(racer)->vehicleKind == 1)
        if (ArenaBody* body = ArenaBodyOf(n))
            for (f32* point : {body->frontA, body->rearA, body->frontB, body->rearB, body->frontWheel, body->rearWheel,
                               body->extra[0], body->extra[1]})
                point[1] += kOutOfPlay;
}

// Both menu words start at 0, which is the first level with the choice that resumes.
void LogicThread::Pause(s32 n) {
    D_8017C940 = 1;
    D_80178750 = D_80174C38 = D_8017C954 = D_80174BEC = D_80174C20 = D_8017C1A8 = 0;
    D_80093F04 = 1;
    D_80174C24 = n;
    Sound(25, 0x10000, 32, 1.0f);
    Sound(16, 50000, 0, 1.5f);
    D_8017C938 = 1;
}

// The volume is not restored here; Running raises it by 0.1 a step until it is full.
void Resume() {
    D_8017C940 = 0;
    D_80093F04 = 0;
    Sound(15, 50000, 0, 1.0f);
}

// Humans are racers 0 to H - 1.
struct Counts {
    s32 humans, racers, clock;
    // Counts the racers numbered below the limit that pass the test; giving the number of humans
    // therefore counts humans alone.
    s32 Count(s32 below, bool (*test)(u32 racer, s32 clock)) const {
        s32 k = 0;
        for (s32 n = 0; n < below; ++n) k += test(Racer(n), clock) ? 1 : 0;
        return k;
    }
};

// The comparison is strict: finished at 1000 with 180 steps, the racer counts from clock 1181.
bool OutFor(u32 racer, s32 clock, s32 steps) {
    return Field<s32>(racer, kFinished) != 0 && Field<s32>(racer, kFinishFrame) + steps < clock;
}

}  // namespace

extern "C" {

// Tests the special modes first, each with its own rule, then the general case, where the humans'
// finish times come before the state of the whole field.
bool zp2_logic_race_over() {
    const Counts k{D_80173C28, D_80091968, Clock()};
    const s32 mode = GameMode();
    if (mode == 4) return k.Count(k.humans, [](u32 r, s32 c) { return OutFor(r, c, 120); }) >= k.humans - 1;
    if (D_8017C958 != 0) {
        // With D_8017C958 set, a lone human's race does not end by these rules.
        if (k.humans <= 1) return false;
        return k.Count(k.humans, [](u32 r, s32 c) { return OutFor(r, c, 180); }) >= k.humans - 1;
    }
    const u32 first = Racer(0);
    if (mode == 1) return Field<s32>(first, kState) == kRacerOut && Field<s32>(first, kFinishFrame) + 180 < k.clock;
    if (mode == 2) return Field<s32>(first, kState) == kRacerOut && Field<s32>(first, kFinishFrame) + 30 < k.clock;
    if (mode == 14) return false;

    s32 done = 0;
    bool waiting = false;
    for (s32 n = 0; n < k.humans; ++n) {
        const u32 racer = Racer(n);
        if (Field<s32>(racer, kFinished) == 0) continue;
        const s32 t = Field<s32>(racer, kFinishFrame), w = Field<s32>(racer, kFinishTicks);
        // A wreck is given 180 ticks, a finisher its own finish ticks, or 60 when that field is
        // zero. Finishing at 1000 with 300 finish ticks ends at 1300, so the player is done from
        // 1301.
        const s32 end = Field<s32>(racer, kState) == kRacerOut ? t + 180 : w != 0 ? t + w : t + 60;
        if (end < k.clock)
            ++done;
        else if (w != 0)
            waiting = true;
    }
    // An unfinished human is not counted in done and so blocks this exit, but not the ones below.
    if (done == k.humans) return true;
    // A finished human whose time is still running holds off the rules for the field.
    if (waiting) return false;
    // With computer racers present, the race ends when at most one racer is unfinished.
    if (k.humans < k.racers)
        return k.Count(k.racers, [](u32 r, s32) { return Field<s32>(r, kFinished) != 0; }) >= k.racers - 1;
    // With humans alone, at most one may be left that has not been out of play for more than 180
    // ticks.
    return k.Count(k.racers, [](u32 r, s32 c) { return Field<s32>(r, kState) == kRacerOut && OutFor(r, c, 180); }) >=
           k.racers - 1;
}

// Tells whether a racer must now become a wreck: energy gone, not finished and not in mode 14.
s32 func_80052C04(u32 racer) {
    if (Field<f32>(racer, kEnergy) > 0.0f) return 0;
    if (Field<s32>(racer, kFinished) != 0 || GameMode() == 14) return 0;
    if (GameMode() != 11) return 1;
    // In mode 11 one wreck is enough. Running sets the state at once, so a second racer losing its
    // energy in the same step is refused here.
    for (s32 n = 0; n < D_80091968; ++n) {
        const s32 state = Field<s32>(Racer(n), kState);
        if (state == kRacerWrecked || state == kRacerOut) return 0;
    }
    return 1;
}

void func_80053F00(s32 i) {
    const OSContPad& pad = Record(Pad(i));
    const s32 previousY = D_8016DFD8[i];
    // The stick must have been near the centre in the last step, so holding it moves the choice
    // once.
    if (previousY >= -24 && previousY <= 24) {
        if (pad.stick_y >= 25) {
            // The choice is 0 or 255, so a move of 255 switches between the two ends; Paused
            // slides D_80174C38 after it.
            if (D_8017C954 > 0) {
                Sound(24, 0x10000, 0, 1.0f);
                D_8017C954 -= 255;
            }
        } else if (pad.stick_y <= -25) {
            if (D_8017C954 <= 254) {
                Sound(24, 0x10000, 0, 1.0f);
                D_8017C954 += 255;
            }
        }
    }
    const u32 held = pad.button;
    const u32 pressed = held & ~u32(D_8016DF88[i]);
    // Both shoulder buttons must be down with at least one newly pressed, so holding them does not
    // toggle again. The return keeps A or Start from also confirming in this step.
    if ((held & kL) != 0 && (held & kR) != 0 && (pressed & (kL | kR)) != 0 && (D_80092B88 & 0x4000) != 0) {
        Sound(25, 0x10000, 32, 1.0f);
        D_80174BEC = D_80174BEC == 0 ? 1 : 0;
        return;
    }
    if ((pressed & (kA | kStart)) == 0) return;
    // D_8017C1A8 is the menu level: 0 for the first, 255 for the second.
    if (D_8017C1A8 > 127) {
        if (D_8017C954 == 255) {
            Resume();
        } else if (D_8017C954 == 0) {
            // The second level's choice 0 ends the race, and the flags are set just if it was not
            // over already.
            if (D_8017CDF0 == 0) {
                D_8017CDF0 = 1;
                D_80174C28 = 1;
            }
            D_80093F04 = 0;
            Sound(25, 0x10000, 32, 1.0f);
        }
    } else if (D_8017C954 == 255) {
        D_8017C1A8 = 255;
        // The second level opens on 255, which resumes there, so pressing the button twice does
        // not end the race.
        D_8017C954 = 255;
        Sound(25, 0x10000, 32, 1.0f);
    } else if (D_8017C954 == 0) {
        Resume();
    }
}

void func_800541C0(u32 argument) {
    const ClientRecord client = *GamePtr<ClientRecord>(argument);
    const u64 now = func_8007C948();
    // Splits the low 32 bits of the time: 0x12345678 leaves 0x5678 here and 0x1234 in the next
    // word.
    D_80091F7C = u16(now);
    D_80091F7E = u16(now >> 16);
    LogicThread thread;
    thread.replyQueue = client.replyQueue;
    for (;;) {
        u32 message = 0;
        func_8007CD08(client.ownQueue, GameWord(&message), 1);
        // The message is the address of a record whose first word is the code.
        switch (*GamePtr<s32>(message)) {
        case 19:
            func_80052F5C();
            // Makes the first step after setup a rendered one.
            D_8017C938 = 1;
            Reply(client.replyQueue, &D_801747C8);
            break;
        case 20:
            thread.Step(D_8017C938 != 0);
            break;
        case 22:
            D_8017C938 = 1;
            thread.Step(true);
            break;
        case 23:
            // While the race runs, the two halves are saved before func_8006D1EC; while paused
            // they are put back. Each paused call so starts from the values the last running call
            // started from.
            if (D_8017C940 == 0) {
                D_80091F80 = D_80091F7C;
                D_80091F82 = D_80091F7E;
            } else {
                D_80091F7C = D_80091F80;
                D_80091F7E = D_80091F82;
            }
            func_8006D1EC();
            Reply(client.replyQueue, &D_80173C40);
            break;
        default:
            break;
        }
    }
}

void func_800555D8(u32 replyQueue) {
    func_8007BCD8(GameWord(&D_80174BD0), GameWord(D_8017C8B0), 32);
    // The record is global because the new thread reads it after this function may have returned.
    // It and the queue must be ready before the thread starts.
    D_8017CCC0 = {replyQueue, GameWord(&D_80174BD0)};
    func_8007BD08(GameWord(&D_8017BF58), 4, GameWord(reinterpret_cast<const void*>(func_800541C0)),
                  GameWord(&D_8017CCC0), 0, 7);
    func_8007D0E8(GameWord(&D_8017BF58));
}

}  // extern "C"
