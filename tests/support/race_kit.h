// The race test kit for fixed-layout tests: a ring track (ring_track.h), the
// track fakes (race_fakes.h), the sound posts (sound_watch.h), and here the
// race set-up, pads, models and placed racers and views. Build everything
// inside the child that runs the game code (game_thread.h).
//
// Link: the object library zp2_race_kit, GAME with the race code under test
// plus game/track/section_count.cpp and track_limits.cpp, and WRAP ${ZP2_RACE_KIT_WRAP}.
// The "[zp2] " lines: log_capture.h; a drawn list walked: dl_trace.h.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/pak/pak.h"
#include "game/sound/sound.h"
#include "game/race/race.h"
#include "port/ultra/ultra64.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_reader.h"
#include "tests/support/dl_trace.h"
#include "tests/support/log_capture.h"
#include "tests/support/game_core.h"
#include "tests/support/race_fakes.h"
#include "tests/support/ring_track.h"
#include "tests/support/sound_watch.h"
#include "zp2_data.h"

namespace racekit {

// The kit's records: models, handling records and profiles.
constexpr uint32_t kRecords = zp2test::kKitArea + 0x2000;
constexpr uint32_t kBikeModel = kRecords;
constexpr uint32_t kShipModel = kRecords + 0x100;
constexpr uint32_t kHandling = kRecords + 0x200;  // 64 bytes per bike
constexpr uint32_t kProfiles = kRecords + 0x600;  // 96 bytes per player
constexpr float kWheelRadius = 16.0f;
constexpr float kHalfBody = 40.0f;

// Handling record field offsets (f32 unless noted).
enum HandlingField : uint32_t {
    kThrust = 0, kGrip = 4, kSteerB = 8, kSteerC = 12, kSteerLimit = 16, kSideGrip = 20, kGunLevel = 24,
    kBikeNumber = 32,  // s32
    kMass = 36, kGear0 = 40, kGear1 = 44, kGear2 = 48,
};

inline uint32_t Word(uint32_t n64) { return zp2test::KitWord(n64); }

// A vehicle model of kind 0 (a bike with a rider) or 1 (a ship), its contact
// points kHalfBody ahead and behind at wheel height.
inline uint32_t Model(uint32_t kind) {
    const uint32_t w = Word(kind == 0 ? kBikeModel : kShipModel);
    VehicleModel& m = *GamePtr<VehicleModel>(w);
    std::memset(&m, 0, sizeof m);
    m.kind = kind;
    m.frontPoint[1] = m.rearPoint[1] = kWheelRadius;
    m.frontPoint[2] = -kHalfBody;  // the placement's frame looks down -z
    m.rearPoint[2] = kHalfBody;
    m.frontRadius = m.rearRadius = kWheelRadius;
    return w;
}

inline uint32_t Handling(int bike) {
    const uint32_t w = Word(kHandling + 64u * uint32_t(bike & 7));
    const float values[] = {1.2f, 0.02f, 3.0f, 40.0f, 60.0f, 0.3f, 100.0f, 0.0f, 0.0f, 1.0f, 10.0f, 5.0f, 1.0f};
    std::memcpy(GamePtr<u8>(w), values, sizeof values);
    GameStore32(w + kBikeNumber, uint32_t(bike));
    return w;
}

struct RaceOptions {
    s32 mode = 0, track = 0, layout = 0, raceClass = 0;
    s32 racers = 8, humans = 1;
    u32 cheats = 0;
    u16 seed[2] = {0x1234, 0x5678};
    float follow = 0.5f;
    s32 rearView = 0;
};

// The button each control answers to: a bit of its own.
constexpr u16 ButtonOf(int control) { return u16(0x8000u >> control); }

// Race set-up words, counts, cheats, the random state, profiles (bike i,
// name "Pi"), button maps, pads cleared and no dynamic lights.
inline void SetUpRace(const RaceOptions& o) {
    RaceSetup& s = D_80182EA8.setup;
    s.mode = o.mode;
    s.track = o.track;
    s.layout = o.layout;
    s.racers = o.racers;
    s.humans = o.humans;
    D_80091968 = o.racers;
    D_80173C28 = o.humans;
    D_80091E68 = o.track;
    D_80091FD0 = 1 << (o.layout % 3);
    D_80092B88 = o.cheats;
    D_80182EA8.raceClass = o.raceClass;
    D_80091F7C = o.seed[0];
    D_80091F7E = o.seed[1];
    D_8017C93C = 0;
    for (int i = 0; i < 8; ++i) {
        const uint32_t w = Word(kProfiles + 96u * uint32_t(i));
        ProfileRecord& p = *GamePtr<ProfileRecord>(w);
        std::memset(&p, 0, sizeof p);
        p.port = i < o.humans ? i : -1;
        p.model = i;
        p.name[0] = 'P';
        p.name[1] = char('0' + i);
        p.human = i < o.humans ? 1 : 0;
        p.follow = o.follow;
        p.w88 = u32(o.rearView);
        s.players[i] = w;
        s.startOrder[i] = i;
    }
    for (ButtonMap* maps : {&D_80091EA0[0], &D_80091F50})
        for (int m = 0; m < (maps == &D_80091F50 ? 1 : 4); ++m)
            for (int c = 0; c < kControlCount; ++c) maps[m].mask[c] = ButtonOf(c);
    std::memset(D_8017CA08, 0, sizeof D_8017CA08);
    std::memset(D_80173BD0, 0, sizeof D_80173BD0);
}

// Player p's pad (computer: the computer pad of racer p) holds these buttons.
inline void Hold(int p, u16 buttons, s8 x = 0, s8 y = 0, bool computer = false) {
    OSContPad& pad = computer ? D_80173BD0[p] : D_8017CA08[p];
    pad.button = buttons;
    pad.stick_x = x;
    pad.stick_y = y;
}

// Racer n with the bike model and handling record, placed through the real
// placement at the middle of ring section `section`, lateral along the side.
inline RacerState& PlaceRacer(const Ring& ring, int n, int section, float lateral, s32 state) {
    RacerState& r = D_80170880[n];
    r.state = state;
    r.player = n;
    r.model = Model(0);
    r.bikeData = Handling(n);
    const Vec3 a = ring.Centre(section), b = ring.Centre(section + 1), side = ring.Side(section);
    f32 at[3] = {(a.x + b.x) * 0.5f + side.x * lateral, ring.y, (a.z + b.z) * 0.5f + side.z * lateral};
    const Vec3 f = ring.Forward(section);
    f32 heading[3] = {f.x, f.y, f.z};
    func_8005252C(GameWord(&r), GameWord(heading), GameWord(at), 1);
    return r;
}

// View record v set up for racer n by the camera record set-up.
inline ViewRecord& PlaceView(int v, int n) {
    func_8004EFFC(GameWord(&D_80090EA0[v]), GameWord(&D_80170880[n]));
    return D_80090EA0[v];
}

// The real logic thread (link game/core/logic.cpp), started on first use in
// this child with the set-up's random state kept. Run the test's function
// with CallOnGameThread(fn, 1), below the logic thread, as the game's main
// thread is. Step posts each message (20 a racer step, 22 a full frame) and
// waits for its reply; answers the race-over replies seen.
constexpr uint32_t kLogicReplies = zp2test::kKitArea + 0x3000;  // queue record
constexpr uint32_t kLogicMessages = kLogicReplies + 0x40;      // 32 words
constexpr uint32_t kLogicCodes = kLogicReplies + 0x100;        // one word per code

inline void StartLogic() {
    static bool started = false;
    if (started) return;
    started = true;
    const u16 a = D_80091F7C, b = D_80091F7E;
    func_8007BCD8(Word(kLogicReplies), Word(kLogicMessages), 32);
    D_8017C898 = 10;
    func_800555D8(Word(kLogicReplies));
    // The thread seeds the generator from the clock as it starts.
    D_80091F7C = a;
    D_80091F7E = b;
}

inline int Step(const std::vector<s32>& messages) {
    StartLogic();
    int raceOver = 0;
    for (size_t i = 0; i < messages.size(); ++i) {
        const uint32_t cell = Word(kLogicCodes + 4u * uint32_t(i % 64));
        GameStore32(cell, uint32_t(messages[i]));
        func_8007CE48(GameWord(&D_80174BD0), cell, 1);
        for (;;) {
            u32 reply = 0;
            func_8007CD08(Word(kLogicReplies), GameWord(&reply), 1);
            if (reply == GameWord(&D_8017C898)) break;
            ++raceOver;
        }
    }
    return raceOver;
}

// What a frame left: the display-list commands appended since start and the
// matrix-pool slots taken since slot0.
struct Drawn {
    std::vector<zp2test::DlCommand> commands;
    s32 matrices;
};
inline Drawn DrawnSince(uint32_t start, s32 slot0) { return {zp2test::AppendedCommands(start), D_8017C118 - slot0}; }

// Speech and rumble requests as the game made them.
struct Request {
    std::string name;
    std::vector<uint64_t> args;
};
inline std::vector<Request> Speech() {
    std::vector<Request> out;
    for (const auto& c : zp2test::WatchedCalls("func_8005CFE0")) out.push_back({c.name, c.args});
    return out;
}
inline std::vector<Request> Rumble() {
    std::vector<Request> out;
    for (const auto& c : zp2test::WatchedCalls("func_800732D8")) out.push_back({c.name, c.args});
    return out;
}

}  // namespace racekit
