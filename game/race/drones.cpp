// Drone mode: waves of target drones flying ahead of the player along the
// route, each mirrored into a racer slot so the weapons find it; hits, the
// prizes they leave, the awards paid for them, and the drones' own guns.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/camera.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "game/weapons/weapons.h"
#include "port/log/log.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace {

using camera::Cross;
using camera::Dot;
using camera::Length;
using camera::Load;
using camera::Store;
using camera::operator+;
using camera::operator-;
using camera::operator*;

constexpr s32 kDrones = 7;
// A record's kind is 0 when it is free, 1 to 9 for the drones of a wave, 10 for the bonus drone,
// and 11 or 12 for the prize a drone leaves behind.
constexpr s32 kBonus = 10, kCleanPrize = 11, kBonusPrize = 12;
constexpr s32 kWaves = 76;
constexpr s32 kFirstWaveFrame = 781;
constexpr s32 kActiveDrone = 2, kIdleDrone = 3;
constexpr f32 kPrizeLife = 3600.0f;
constexpr s32 kReentryTicks = 60;

DroneBlock* Block() { return D_8016BE48 != 0 ? GamePtr<DroneBlock>(D_8016BE48) : nullptr; }

bool IsPrize(s32 kind) { return kind == kCleanPrize || kind == kBonusPrize; }

// Active: started, and not re-entering after a respawn.
bool Flying(const DroneRecord& d) { return d.timer >= 0.0f && d.reentry == 0; }

// A side value other than 1 is read as 0, so the result can index the tracker's two-entry arrays
// directly.
s32 Side(const PositionTracker& t) { return t.side == 1 ? 1 : 0; }

Vec3 Unit(Vec3 v, Vec3 fallback) { return Normalised(v, fallback); }

// The player rides along the route, and heads forward.
bool PlayerRidesOn(const RacerState& p) {
    const Vec3 v = Load(p.velocity);
    return Dot(v, Load(p.tracker.forward[Side(p.tracker)])) > 16.0f && Dot(v, Load(p.heading)) > 0.0f;
}

// The drone's place, heading and up from its tracker's current side.
void FromTracker(DroneRecord& d) {
    const s32 s = Side(d.tracker);
    Store(d.pos, Load(d.tracker.point[s]));
    Store(d.heading, Load(d.tracker.forward[s]));
    Store(d.up, Unit(Load(d.tracker.down[s]) * -1.0f, {0, 1, 0}));
    f32 down[3];
    func_800F1604(GameWord(&d.tracker), GameWord(d.pos), GameWord(down));
    std::memcpy(d.vel, D_80160314, sizeof d.vel);
}

// The racer slot back to its parking state: idle, invisible.
void ReleaseSlot(s32 k) {
    // func_8013BEC0 copies the drone's place into the slot but also marks it active, so the idle
    // state and the wreck count must be written after it. Callers that want the slot moved away
    // have to call Park first.
    func_8013BEC0(k);
    RacerState* slot = RacerAt(k + 1);
    if (slot == nullptr) return;
    slot->state = kIdleDrone;
    slot->wreckCount = 255;
}

void Park(DroneRecord& d) {
    std::memcpy(d.pos, D_801602F0, 12);
    std::memcpy(d.heading, D_801602FC, 12);
    std::memcpy(d.up, D_80160308, 12);
    std::memcpy(d.vel, D_80160314, 12);
}

void Say(s32 sample) { func_8005CFE0(sample, 0); }

// The wave colour of wave count m.
void WaveColour(s32 m, u8 rgb[3]) {
    for (s32 c = 0; c < 3; ++c) rgb[c] = D_801602A8[u32(3 * m + c) % 18u];
}

// Settles one shot-down drone. A bonus drone, or the last of a wave from which none escaped, turns
// into a prize in the same record, and Update carries on with it. Other drones are freed, and next
// tells Update to stop because the record is empty.
void Hit(DroneBlock& b, s32 k, RacerState& player, bool& next) {
    DroneRecord& d = b.drones[k];
    const u32 p = GameWord(&player);
    if (d.kind == kBonus) {
        func_80101CC0(p, GameWord(d.pos), GameWord(d.heading), GameWord(d.up));
        D_8016BE50 = 255;
        player.score += b.bonusValue;
        b.liveCount -= 1;
        Say(135);
        func_8013C718(kBonusPrize, GameWord(&d), k);
        return;
    }
    func_80101474(p, GameWord(d.pos), GameWord(d.heading), GameWord(d.up));
    // Tested before the count is lowered, so 1 means that this drone is the last one left.
    if (b.liveCount == 1 && b.escapedCount == 0) {
        player.score += 600;
        D_8016BE4C = 255;
        b.liveCount -= 1;
        Say(134);
        func_8013C718(kCleanPrize, GameWord(&d), k);
        return;
    }
    player.score += 100;
    b.liveCount -= 1;
    func_8013C178(k);
    next = true;
}

// Which side of its tracker the drone flies by, and whether it is in
// another zone than the player.
void SideAndZone(const PositionTracker& t, const PositionTracker& p, s32& s, bool& other) {
    // With both sides on the route, the side sharing a zone with the player wins. If neither does,
    // the lower zone number is taken: zones 4 and 9 give side 0, 9 and 4 give side 1, and equal
    // zones give side 1.
    if (t.section[0] >= 0 && t.section[1] >= 0) {
        if (p.section[0] >= 0 && t.zone[0] == p.zone[0]) {
            s = 0;
            other = false;
        } else if (p.section[1] >= 0 && t.zone[1] == p.zone[1]) {
            s = 1;
            other = false;
        } else {
            other = true;
            s = t.zone[0] >= t.zone[1] ? 1 : 0;
        }
        return;
    }
    s = Side(t);
    other = !((p.section[0] >= 0 && t.zone[s] == p.zone[0]) || (p.section[1] >= 0 && t.zone[s] == p.zone[1]));
}

// Puts a drone that fell behind back at the player's place on the route. Its timer is left alone,
// so it keeps its age, and its racer slot stays idle until the 60 re-entry ticks have run out.
void Respawn(DroneRecord& d, s32 k, const RacerState& player) {
    Park(d);
    ReleaseSlot(k);
    d.speed = 0.0f;
    d.tracker = player.tracker;
    FromTracker(d);
    d.reentry = kReentryTicks;
}

// One tick's flight plan: l is the sideways place as a share of the track's half width, h the
// height over the route and lead the distance to hold ahead of the player. w is how much the speed
// follows that lead rather than base, and along is how far up the route the aim point lies.
struct Pattern {
    f32 l, h, lead, w, along = 256.0f, base = 256.0f;
};

// Kinds 1 and 4 hold the lane given by their phase and kind 6 adds a bob to it; the other wave
// kinds weave, with phase keeping the drones of one formation apart. The bonus case advances
// d.phase, so this must be called once per tick and drone.
Pattern PatternOf(DroneRecord& d, f32 frame, f32 g) {
    const f32 ph = d.phase;
    switch (d.kind) {
    case 1:
    case 4:
        return {ph, 64.0f, 1280.0f, g};
    case 2:
        return {func_8007B5A8(frame / 64.0f + ph), 64.0f, 1280.0f, g};
    case 3:
    case 5:
    case 7:
        return {func_8007B5A8(frame / 32.0f + ph), 64.0f, 1280.0f, g};
    case 6:
        return {ph, 128.0f + 64.0f * func_8007B5A8(frame / 16.0f), 1280.0f, g};
    case 8:
        return {func_8007B5A8(frame / 48.0f + ph), 144.0f + 80.0f * func_80079DB8(frame / 48.0f + ph), 1280.0f, g};
    case 9: {
        const f32 s = func_8007B5A8(frame / 16.0f + ph);
        return {s, 64.0f + 64.0f * std::fabs(s), 2048.0f, g};
    }
    case kBonus: {
        // The bonus drone keeps its lead for 1200 timer units; after that w is 0 and it flies at
        // its base speed of 256 whatever the player does.
        const Pattern p{func_8007B5A8(ph), 176.0f + 80.0f * func_8007B5A8(frame / 24.0f),
                        2048.0f + 512.0f * func_8007B5A8(0.025f * frame), d.timer < 1200.0f ? 1.0f : 0.0f};
        d.phase += (func_8007B5A8(0.02f * frame) + 1.0f) / 48.0f;
        return p;
    }
    default:  // the prizes drift to a stop
        return {0.0f, 80.0f, 1280.0f, 0.0f, 1024.0f, 0.0f};
    }
}

// Turns the pattern into a move: blend in the entry, choose a speed, aim at a point on the route
// ahead, step towards it with inertia, then rebuild heading and up from the new place.
void Fly(DroneBlock& b, DroneRecord& d, const RacerState& player, s32 s, bool other) {
    const PositionTracker& t = d.tracker;
    const Vec3 route = Load(t.point[s]), down = Unit(Load(t.down[s]), {0, -1, 0});
    const Vec3 fw = Load(t.forward[s]), sideAxis = Load(t.sideAxis[s]);
    const f32 frame = f32(D_80091E74);
    const bool flying = Flying(d);
    f32 g = 1.0f;
    // The hold on the lead fades with age, from 1 at the start through 0.75 at 1800 to 0 at 3600.
    // From there the drone runs at base speed, so it has to be hit before it gets away.
    if (flying) g = std::max(0.0f, 1.0f - (d.timer / kPrizeLife) * (d.timer / kPrizeLife));
    Pattern p = PatternOf(d, frame, g);
    if (d.timer < 120.0f || d.reentry != 0) {
        // e is 1 for a waiting or re-entering drone and falls to 0 at timer 120. It pulls the lead
        // towards 1024 behind the player and the sideways place to the middle, so the drone comes
        // in from behind: at timer 60 a lead of 1280 is down to 128.
        const f32 e = d.timer <= 0.0f || d.reentry != 0 ? 1.0f : (120.0f - d.timer) / 120.0f, keep = 1.0f - e;
        p.l *= keep;
        p.lead = p.lead * keep - 1024.0f * e;
        p.w = p.w * keep + e;
        p.along = p.along * keep + 256.0f * e;
        p.base = p.base * keep + 256.0f * e;
    }
    const Vec3 pos = Load(d.pos), toPlayer = pos - Load(player.position);
    if (!IsPrize(d.kind)) {
        const f32 r = Length(toPlayer) / 768.0f;
        // Within 768 of the player the drone climbs, up to a height of 384 at no distance. Halfway
        // in, a height of 64 becomes 32 + 192 = 224.
        if (r < 1.0f) p.h = p.h * r + 384.0f * (1.0f - r);
    }
    f32 target = p.base;
    // The lead counts while the player shares the drone's zone and no drone of the wave has
    // escaped; otherwise the drones keep to their base speed.
    if (!other && b.escapedCount == 0) {
        // What is still missing from the lead becomes the speed: 1200 ahead with a lead of 1280
        // gives 80. The clamp keeps a flying drone moving forward, while a waiting one may close
        // the gap in a single step.
        f32 v = p.lead - Dot(toPlayer, fw);
        if (flying) v = std::clamp(v, 32.0f, 128.0f);
        target = p.base * (1.0f - p.w) + v * p.w;
    }
    d.speed = flying ? 0.99f * d.speed + 0.01f * target : target;

    // The track can be wider on one side of the route than on the other, so the sign of l picks
    // the extent; 0.8 leaves a margin to the edge.
    const f32 width = p.l >= 0.0f ? t.extentPos : t.extentNeg;
    const Vec3 aim = route + fw * p.along + sideAxis * (0.8f * p.l * width) - down * p.h;
    const Vec3 dir = Unit(aim - pos, {0, 0, 0});
    Vec3 step = dir * d.speed;
    if (flying) step = step * 0.05f + Load(d.vel) * 0.95f;

    f32 from[3], to[3], moved[3];
    Store(from, pos);
    Store(to, pos + step);
    CollisionHit hit{};
    func_800FDA98(GameWord(from), GameWord(to), 64, GameWord(&hit));
    // Position and velocity are both taken from to after the collision call, so a change made to
    // it there carries into the next tick's inertia.
    Store(d.pos, Load(to));
    func_800F1604(GameWord(&d.tracker), GameWord(d.pos), GameWord(moved));
    const Vec3 up = Unit(Load(moved) * -1.0f, Load(d.up));
    const Vec3 heading = dir - up * Dot(dir, up);
    Store(d.heading, heading);
    // Sideways motion tilts the up vector the opposite way along the side axis, by twice the
    // sideways part of the heading.
    Store(d.up, Unit(up - sideAxis * (2.0f * Dot(heading, sideAxis)), up));
    Store(d.vel, Load(to) - pos);
}

void Timers(DroneRecord& d, const RacerState& player) {
    if (d.reentry != 0) {
        // The flight timer stands still during re-entry. A negative timer is a start delay: -60
        // needs 60 updates to reach 0, and those count while the player faces forward along the
        // route. From 0 on it grows by the drone's own rate.
        d.reentry -= 1;
    } else if (d.timer >= 0.0f) {
        d.timer += d.rate;
    } else if (Dot(Load(player.heading), Load(player.tracker.forward[Side(player.tracker)])) > 0.0f) {
        d.timer += 1.0f;
    }
}

void PushLight(const DroneBlock& b, DroneRecord& d) {
    TrackedLight& lamp = d.light;
    DynamicLight& light = lamp.light;
    if (d.kind == kBonus) {
        light.red = 0;
        light.green = 96;
        light.blue = 255;
        // The reach is stored squared: 1000 units for the bonus drone, 500 for the others below.
        light.reach2 = 1000000.0f;
    } else {
        u8 rgb[3];
        WaveColour(b.waveCount, rgb);
        light.red = rgb[0];
        light.green = rgb[1];
        light.blue = rgb[2];
        light.reach2 = 250000.0f;
    }
    std::memcpy(light.pos, d.pos, 12);
    light.kind = 0;
    lamp.tracker = GameWord(&d.tracker);
    func_800EED20(GameWord(&light));
}

// The escape distance, 2 F F: the console multiplied in 32 bits, which
// overflows for a far distance above 32,767.
f32 EscapeLimit() {
    const s64 far = D_80090EA0[0].farDistance;
    // Compared with a squared distance, so a drone escapes at about 1.41 times the far distance:
    // 14,142 for a far distance of 10,000.
    return f32(2 * far * far);
}

void Update(DroneBlock& b, s32 k, RacerState& player) {
    DroneRecord& d = b.drones[k];
    if (d.kind == 0) return;
    RacerState* slot = RacerAt(k + 1);
    // Weapons act on the racer slot, so a hit is seen here as energy below the threshold or as a
    // jam. With a threshold of 98, losing more than 2 of the starting 100 is enough.
    if (!IsPrize(d.kind) && slot != nullptr && (d.threshold > slot->energy || slot->jamTicks > 0.0f)) {
        bool next = false;
        Hit(b, k, player, next);
        if (next) return;
    }
    const Vec3 pos = Load(d.pos);
    const Vec3 away = pos - Load(player.position);
    if (Dot(away, away) > EscapeLimit()) {
        // A prize already left liveCount when its drone was hit; counting it again would end the
        // wave early and spoil its clean record.
        if (!IsPrize(d.kind)) {
            b.liveCount -= 1;
            b.escapedCount += 1;
        }
        func_8013C178(k);
        return;
    }
    s32 s = 0;
    bool other = false;
    SideAndZone(d.tracker, player.tracker, s, other);

    const ViewRecord& view = D_80090EA0[0];
    const f32 behind = Dot(pos - Load(view.pos), Load(view.forward));
    if (IsPrize(d.kind)) {
        if (behind < -1024.0f) {
            func_8013C178(k);
            return;
        }
    } else if (d.timer >= 0.0f && PlayerRidesOn(player) && (behind < -4096.0f || (behind < 0.0f && other))) {
        // Reached when the player rides forward and the drone is 4096 behind the camera, or behind
        // it at all and in another zone.
        Respawn(d, k, player);
    }
    Fly(b, d, player, s, other);
    Timers(d, player);
    // The slot is refreshed after the move so that weapons and lights use the new place. Waiting
    // drones, re-entering ones and prizes are skipped, which leaves their slots idle.
    if (d.timer > 0.0f && d.reentry == 0 && !IsPrize(d.kind)) {
        func_8013BEC0(k);
        PushLight(b, d);
    }
}

// Runs the steps between waves once no drone is live: judge the wave, send its bonus drones one
// after another, then close it. Spawning a bonus drone raises liveCount, which holds back the next
// wave until that drone is gone too.
void ManageWaves(DroneBlock& b, const RacerState& player) {
    if (b.liveCount > 0 || s32(D_80091E74) < kFirstWaveFrame) return;
    if (b.waveActive != 0) {
        // bonusSpawned makes sure a wave is judged once, not again after each of its bonus drones.
        // escapedCount is reset after this test for the same reason.
        if (b.bonusSpawned == 0) {
            if (b.escapedCount == 0) {
                b.cleanWaves += 1;
                b.cleanStreak += 1;
            } else {
                b.cleanStreak = 0;
            }
        }
        if (b.bonusLeft > 0) {
            func_8013C504(b.bonusThreshold, 0.0f, 1.0f, kBonus, -60);
            b.bonusSpawned = 1;
            b.escapedCount = 0;
            b.bonusLeft -= 1;
        } else {
            b.waveActive = 0;
        }
    }
    if (b.liveCount <= 0 && PlayerRidesOn(player)) func_8013C8FC();
}

// The flight kind shared by a wave's five drones, with each one's phase and its start delay as a
// negative timer. Equal delays with opposite phases, as in the fourth row, bring two drones in as
// a mirrored pair.
struct Formation {
    s32 kind;
    f32 phase[5];
    s32 delay[5];
};

constexpr f32 kPi = 3.14159265f;
constexpr Formation kFormations[9] = {
    {1, {-0.75f, 0.75f, -0.45f, 0.45f, 0.0f}, {-60, -300, -540, -780, -1020}},
    {2, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f}, {-60, -240, -420, -600, -780}},
    {3, {0.0f, 0.4f, 0.8f, 1.2f, 1.6f}, {-60, -180, -300, -420, -540}},
    {4, {-0.75f, 0.75f, 0.0f, -0.75f, 0.75f}, {-60, -60, -240, -420, -420}},
    {5, {0.0f, 0.5f, 1.0f, 1.5f, 2.0f}, {-60, -120, -180, -240, -300}},
    {6, {0.8f, 0.4f, 0.0f, -0.4f, -0.8f}, {-60, -120, -180, -240, -300}},
    {7, {0.0f, kPi, kPi / 4.0f, kPi / 2.0f, 3.0f * kPi / 2.0f}, {-60, -60, -180, -300, -300}},
    {8, {0.0f, 0.4f, 0.8f, 1.2f, 1.6f}, {-60, -120, -180, -240, -300}},
    {9, {0.0f, 0.6f, 1.2f, 1.8f, 2.4f}, {-60, -90, -120, -150, -180}},
};

struct BonusRow {
    s32 count, value;
};

// How many bonus drones follow wave m and what each is worth. They come closer together towards
// the end of the 76-wave cycle; a count of 0 lets the next wave follow directly.
BonusRow BonusOf(s32 m) {
    switch (m) {
    case 7: case 15: case 23: return {1, 800};
    case 29: case 35: case 41: case 47: return {1, 1200};
    case 51: case 55: case 59: case 63: return {1, 2000};
    case 65: case 67: case 69: case 71: return {1, 3000};
    case 72: case 73: case 74: return {1, 5000};
    case 75: return {3, 10000};
    default: return {0, 0};
    }
}

// The shot, its firing interval in frames and the cone's half angle in degrees. func_8013D554
// blends from the slow pair to the fast pair as clean waves add up.
struct Gun {
    s32 shot, slow, fast;
    f32 coneSlow, coneFast;
};

Gun GunOf(s32 kind) {
    if (kind <= 3) return {6, 20, 5, 30.0f, 60.0f};
    if (kind <= 6) return {7, 10, 10, 10.0f, 15.0f};
    if (kind <= 9) return {8, 30, 20, 60.0f, 60.0f};
    return {9, 8, 4, 90.0f, 90.0f};
}

// The award rows by score: the weapon codes and the energy refill.
const s16* AwardRow(s32 score, f32& refill) {
    // The comma sets the refill and then returns the row. The bounds are exclusive, so a score of
    // exactly 14000 already uses the second row.
    if (score < 14000) return refill = 15.0f, D_801602BC;
    if (score < 30000) return refill = 10.0f, D_801602C6;
    if (score < 50000) return refill = 8.0f, D_801602D0;
    if (score < 60000) return refill = 5.0f, D_801602DA;
    return refill = 2.0f, D_801602E4;
}

}  // namespace

extern "C" {

void func_8013C2A0() {
    const u32 block = func_8004D4A8(sizeof(DroneBlock));
    // Stored even when it is 0: Block then returns null and the drone code returns early, so the
    // race runs without drones.
    D_8016BE48 = block;
    if (block == 0) {
        // The console went on with address 0 and wrote its drones there.
        zp2_log("[zp2] drones: no room for the drone block; no drones this race\n");
    } else {
        DroneBlock& b = *GamePtr<DroneBlock>(block);
        std::memset(&b, 0, sizeof b);
        const u32 bonus = func_800ABE68(0x1005B);
        b.bonusModel = bonus != 0 ? GamePtr<u32>(bonus)[0] : 0;
        const u32 wave = func_800ABE68(0x1005C);
        for (s32 i = 0; i < 3; ++i) b.droneModels[i] = wave != 0 ? GamePtr<u32>(wave)[i] : 0;
    }
    for (u32 set : {0u, 4u, 7u, 17u, 21u}) func_800EAFE8(set);
}

void func_8013C334() {
    D_80091968 = 8;
    DroneBlock* b = Block();
    for (s32 n = 1; n <= kDrones; ++n) {
        RacerState* r = RacerAt(n);
        if (r == nullptr) continue;
        func_8005252C(GameWord(r), GameWord(D_801602FC), GameWord(D_801602F0), 1);
        r->player = n;
        r->damageFactor = 1.0f;
        if (b != nullptr) {
            // The tracker has to be copied before the record is cleared, because clearing it
            // mirrors the record, tracker included, back into the racer slot.
            b->drones[n - 1].tracker = r->tracker;
            func_8013C178(n - 1);
        } else {
            r->state = kIdleDrone;
            r->wreckCount = 255;
        }
    }
    D_8016BE54 = D_8016BE4C = D_8016BE50 = 0;
    if (b != nullptr) {
        b->waveCount = b->cleanWaves = b->cleanStreak = b->liveCount = b->escapedCount = 0;
        b->waveActive = b->bonusSpawned = b->bonusLeft = b->bonusValue = 0;
        b->bonusThreshold = 0.0f;
    }
}

// Mirrors a drone into its racer slot, with the wheels 16 units ahead of and behind its centre,
// and marks the slot active. A caller that wants the slot idle must set that state afterwards.
void func_8013BEC0(s32 k) {
    DroneBlock* b = Block();
    RacerState* r = RacerAt(k + 1);
    if (b == nullptr || r == nullptr || k < 0 || k >= kDrones) return;
    const DroneRecord& d = b->drones[k];
    const Vec3 pos = Load(d.pos), heading = Load(d.heading), up = Load(d.up);
    Store(r->position, pos);
    Store(r->frontPoint, pos + heading * 16.0f);
    Store(r->rearPoint, pos - heading * 16.0f);
    std::memcpy(r->frontPoint2, r->frontPoint, 12);
    std::memcpy(r->rearPoint2, r->rearPoint, 12);
    Store(r->up, up);
    Store(r->forward, heading);
    Store(r->heading, heading);
    Store(r->aim, heading);
    Store(r->side, Cross(heading, up));
    for (f32* v : {r->velocity, r->frontVel, r->rearVel, r->frontVel2, r->rearVel2}) std::memcpy(v, d.vel, 12);
    r->tracker = d.tracker;
    r->state = kActiveDrone;
    r->wreckCount = 0;
}

void func_8013C178(s32 k) {
    DroneBlock* b = Block();
    if (b == nullptr || k < 0 || k >= kDrones) return;
    DroneRecord& d = b->drones[k];
    d.kind = 0;
    d.timer = -1.0f;
    d.reentry = 0;
    Park(d);
    ReleaseSlot(k);
}

// Turns a hit drone into a prize where it is. There is no Park here, so the record keeps its place
// and tracker, and a timer of 3600 is past the entry blend in Fly. The caller has already lowered
// liveCount.
void func_8013C718(s32 kind, u32 drone, s32 k) {
    DroneBlock* b = Block();
    if (b == nullptr || drone == 0 || k < 0 || k >= kDrones) return;
    DroneRecord& d = *GamePtr<DroneRecord>(drone);
    ReleaseSlot(k);
    d.kind = kind;
    d.threshold = 0.0f;
    d.phase = 0.0f;
    d.reentry = 0;
    d.timer = kPrizeLife;
    d.rate = 1.0f;
}

u32 func_8013C48C(s32, u32 outIndex) {
    DroneBlock* b = Block();
    if (b == nullptr) return 0;
    s32 found = -1;
    // A free record is preferred. If there is none, the first uncollected prize is given up for
    // the new drone; with neither, the result is 0 and outIndex is not written.
    for (s32 k = 0; k < kDrones && found < 0; ++k)
        if (b->drones[k].kind == 0) found = k;
    for (s32 k = 0; k < kDrones && found < 0; ++k)
        if (IsPrize(b->drones[k].kind)) found = k;
    if (found < 0) return 0;
    if (outIndex != 0) *GamePtr<s32>(outIndex) = found;
    return GameWord(&b->drones[found]);
}

void func_8013C504(f32 threshold, f32 phase, f32 rate, s32 kind, s32 delay) {
    DroneBlock* b = Block();
    const RacerState* player = RacerAt(0);
    s32 k = -1;
    const u32 entry = func_8013C48C(0, GameWord(&k));
    if (b == nullptr || player == nullptr || entry == 0) return;
    DroneRecord& d = *GamePtr<DroneRecord>(entry);
    d.kind = kind;
    d.threshold = threshold;
    d.phase = phase;
    d.timer = f32(delay);
    d.rate = rate;
    d.speed = 0.0f;
    d.reentry = 0;
    d.tracker = player->tracker;
    FromTracker(d);
    if (RacerState* slot = RacerAt(k + 1)) {
        // The slot may still carry the damage or jam that brought down its last drone; without
        // this reset the next Update would count the new one as hit straight away.
        slot->energy = 100.0f;
        slot->jamTicks = 0.0f;
    }
    b->liveCount += 1;
}

void func_8013C8FC() {
    DroneBlock* b = Block();
    if (b == nullptr) return;
    b->liveCount = b->escapedCount = b->bonusSpawned = 0;
    b->waveActive = 1;
    const s32 m = b->waveCount % kWaves;
    const s32 c = b->cleanWaves;
    const BonusRow bonus = BonusOf(m);
    b->bonusLeft = bonus.count;
    b->bonusValue = bonus.value;
    // A lower threshold takes more damage to reach: wave 7 after 4 clean waves gives 80 - 3.5 - 1
    // = 75.5, so the bonus drone must lose more than 24.5 energy.
    b->bonusThreshold = std::clamp(80.0f - 0.5f * f32(m) - 0.25f * f32(c), 0.0f, 100.0f);
    const f32 threshold = std::clamp(98.0f - 0.125f * f32(c), 0.0f, 100.0f);
    const f32 rate = 1.0f + f32(c) / 256.0f;
    // The base choice rises with the wave, from 0 through 4 at wave 38 to 8 at wave 75. Six draws,
    // added and subtracted in turn, scatter it around that value, and the clamp below keeps it
    // inside the table.
    s32 formation = 9 * m / kWaves;
    for (s32 i = 0; i < 6; ++i) formation += (i % 2 == 0 ? 1 : -1) * func_80058940(2);
    const Formation& f = kFormations[std::clamp(formation, 0, 8)];
    for (s32 i = 0; i < 5; ++i) func_8013C504(threshold, f.phase[i], rate, f.kind, f.delay[i]);
    // Raised after m was read, so the colours of the first wave are those of count 1.
    b->waveCount += 1;
}

// One tick of the mode. Drones all move before the first gun is tried, so aim and line of fire use
// the new places, and the waves come last so that they see this tick's hits and escapes.
void func_8013D7E0() {
    DroneBlock* b = Block();
    RacerState* player = RacerAt(0);
    if (b == nullptr || player == nullptr) return;
    for (s32 k = 0; k < kDrones; ++k) Update(*b, k, *player);
    for (s32 k = 0; k < kDrones; ++k) {
        const DroneRecord& d = b->drones[k];
        if (d.kind != 0 && !IsPrize(d.kind) && d.timer > 0.0f && d.reentry == 0)
            func_8013D554(GameWord(&b->drones[k]), k + 1);
    }
    func_8013D0CC();
    ManageWaves(*b, *player);
    // Both values are set to 255 by a hit and run out in 128 ticks.
    D_8016BE4C = std::max(D_8016BE4C - 2, 0);
    D_8016BE50 = std::max(D_8016BE50 - 2, 0);
}

void func_8013D0CC() {
    DroneBlock* b = Block();
    RacerState* player = RacerAt(0);
    if (b == nullptr || player == nullptr) return;
    const Vec3 middle = (Load(player->frontPoint) + Load(player->rearPoint)) * 0.5f;
    static constexpr s32 kSpeech[7] = {136, 115, 123, 127, 119, 125, 137};
    for (s32 k = 0; k < kDrones; ++k) {
        const DroneRecord& d = b->drones[k];
        if (!IsPrize(d.kind)) continue;
        const Vec3 to = Load(d.pos) - middle;
        // 256 units, squared, from the middle of the bike.
        if (Dot(to, to) >= 65536.0f) continue;
        // The award level builds up over prizes until it is paid out, 2 for a bonus prize and 1
        // for a clean one. Level 1 is skipped for a player with three or more nitro slots.
        s32 n = D_8016BE54 + (d.kind == kBonusPrize ? 2 : 1);
        if (n == 1 && player->nitroSlots >= 3) n = 2;
        D_8016BE54 = n;
        func_8013C178(k);
        func_8005E004(GameWord(player), 8);
        Say(kSpeech[std::clamp(n, 1, 7) - 1]);
    }
}

// Pays the stored award: level 1 through func_800F28E8, levels 2 to 6 as a weapon from the score's
// row, and 7 or more as energy plus the row's last weapon.
void func_8013D2B8() {
    RacerState* player = RacerAt(0);
    if (Block() == nullptr || player == nullptr || D_8016BE54 <= 0) return;
    if (D_8016BE54 == 1) {
        func_8005E004(GameWord(player), 69);
        Say(136);
        func_800F28E8(GameWord(player));
        D_8016BE54 = 0;
        return;
    }
    // The console read the holder's state through a holder that may not exist.
    if (player->holder == 0) return;
    const s32 state = GamePtr<WeaponHolder>(player->holder)->state;
    // The level is kept while the weapon holder is busy, so the award waits for a later call
    // instead of being lost.
    if (state != HOLDER_IDLE && state != HOLDER_DROPPING) return;
    f32 refill = 0.0f;
    const s16* row = AwardRow(player->score, refill);
    if (D_8016BE54 >= 7) {
        // Each level above 6 adds one refill: level 8 at a score of 20000 gives 2 * 10 = 20
        // energy, capped at 100 in total.
        player->energy = std::min(100.0f, player->energy + refill * f32(D_8016BE54 - 6));
        D_8016BE54 = 6;
    }
    func_8005E004(GameWord(player), 69);
    // Here the level is between 2 and 6, which selects entries 0 to 4.
    func_801114B0(GameWord(player), row[D_8016BE54 - 2]);
    D_8016BE54 = 0;
}

s32 func_8013D45C(f32 minimum, f32 halfAngle, u32 drone, u32 target) {
    const DroneRecord& d = *GamePtr<DroneRecord>(drone);
    const Vec3 to = Load(GamePtr<f32>(target)) - Load(d.pos);
    if (Dot(to, to) < minimum * minimum) return 0;
    const Vec3 dir = Normalised(to, {0, 0, 0}, 0.001f);
    const f32 cosine = func_80079DB8(halfAngle * kPi / 180.0f);
    // The sign is reversed because a drone shoots backwards at the player it flies ahead of: a
    // half angle of 30 degrees asks for a dot product below -0.866. A target nearer than minimum
    // fails the test above.
    return Dot(dir, Load(d.heading)) < -cosine ? 1 : 0;
}

void func_8013D554(u32 drone, s32 n) {
    DroneBlock* b = Block();
    const RacerState* player = RacerAt(0);
    RacerState* slot = RacerAt(n);
    if (b == nullptr || player == nullptr || slot == nullptr || drone == 0) return;
    const DroneRecord& d = *GamePtr<DroneRecord>(drone);
    if (d.kind < 1 || d.kind > kBonus) return;
    const Gun gun = GunOf(d.kind);
    // Full speed comes at 100 clean waves. After 25, a drone of kind 1 has an interval of 5 * 0.25
    // + 20 * 0.75 = 16.25, rounded to 16 frames.
    const f32 f = std::min(0.01f * f32(b->cleanWaves), 1.0f);
    const s32 interval = s32(f32(gun.fast) * f + f32(gun.slow) * (1.0f - f) + 0.5f);
    // The offset spreads the slots over the interval so the drones do not fire together: with 20
    // frames, slots 1 to 3 are shifted by 2, 5 and 8.
    if (interval <= 0 || (n * interval / 7 + s32(D_80091E74)) % interval != 0) return;
    if (!func_8013D45C(512.0f, gun.coneSlow * (1.0f - f) + gun.coneFast * f, drone, GameWord(player->position))) return;
    for (s32 m = 1; m < D_80091968 && m < 8; ++m) {
        const RacerState* other = RacerAt(m);
        if (m == n || other == nullptr || other->state != kActiveDrone) continue;
        // Another active drone in the line of fire holds the shot back, whether it is nearer than
        // the player or beyond.
        if (func_8013D45C(64.0f, 30.0f, drone, GameWord(other->position))) return;
    }
    func_8010D09C(GameWord(slot), GameWord(d.pos), gun.shot, 1);
}

}  // extern "C"
