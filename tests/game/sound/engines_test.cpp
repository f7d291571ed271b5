// Engine sounds: the human players' four voices with their levels, volumes,
// pitches and ids; the computer racers' slots, marking and fades; the
// bike-selection preview.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/core/address.h"
#include "game/sound/sound.h"
#include "tests/game/sound/placed_fixture.h"
#include "zp2_data.h"

namespace {

using placed::Post;
using placed::Posts;
using zp2test::ChildChecks;

// Checks engine sounds by staging a race in the game's globals, running the sound code and
// comparing the posts it makes and the tables it keeps. Race fills the globals, a case changes a
// few, func_8005E5A4(0) builds voice sets and computer slots, and func_8005E8AC runs one frame
// that posts sounds. That order matters, because Race undoes a case's changes and func_8005E5A4
// reads the human count, bikes and cheats. Handles, levels and fades carry over between frames, so
// tests clear the posts before a frame they look at alone. The preview differs: func_8005E5A4(1)
// starts its voices at once.
constexpr u8 kVariants[13] = {2, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 4};

// Humans 0 .. humans-1 with bikes 0, 1, 2, 3; racer 0 at the origin with
// engine level 128, followed by view 0 from 1,000 behind; one view.
void Race(s32 humans, s32 racers = 0, s32 mode = 0) {
    // Starts from the reset and then writes the globals below anew, so a case in a loop doesn't
    // inherit the human count, cheat word or arena flag of the case before it.
    placed::Reset();
    std::memset(&D_80182EA8.setup, 0, sizeof D_80182EA8.setup);
    D_80182EA8.setup.mode = mode;
    D_80173C28 = humans;
    // A racers argument of 0 means as many racers as humans, which leaves no computer slots. A
    // case that wants a count of zero has to write D_80091968 itself.
    D_80091968 = racers ? racers : humans;
    D_8017C958 = 0;
    D_80092B88 = 0;
    // The sound code looks this table up by bike model, 0 to 12, and adds 3 to get the fourth
    // voice's sound: bike 0 gives 3 + 2 = 5, bike 12 gives 3 + 4 = 7. Model 13 is the first one
    // past the end.
    std::memcpy(D_80092B48, kVariants, sizeof kVariants);
    for (int i = 0; i < 4; ++i) {
        D_80182EA8.humans[i].model = i;
        // Four records are filled whatever the human count, since cases raise D_80173C28 after
        // Race has run and the demo race builds four sets with one human.
        D_80182EA8.setup.players[i] = GameWord(&D_80182EA8.humans[i]);
    }
    for (int i = 0; i < 4; ++i) {
        // Racers stand 100,000 apart, each with a view 1,000 behind. The cases treat 30,000 as out
        // of hearing, so a neighbour's view can't be mistaken for a racer's own.
        ViewRecord& v = placed::View(i, {float(100000 * i), 0, -1000}, {float(100000 * i), 0, 0});
        D_80170880[i].view = GameWord(&v);
        D_80170880[i].rev = 128.0f;
        placed::Put(D_80170880[i].position, {float(100000 * i), 0, 0});
    }
    // The other three views are placed too but lie beyond this count; a case that needs a second
    // listener raises it to 2.
    D_8017C950 = 1;
}

// What one voice set should post. A negative sound marks a voice that posts nothing, and its
// volume and pitch are then ignored.
struct Voices {
    int64_t sound[4];
    int32_t volume[4];
    float pitch[4];
};

// The posts of one update, in voice order.
void CheckPosts(ChildChecks& check, const std::vector<Post>& posts, const char* kind, const Voices& want,
                int32_t pan = 64, int32_t mix = 0) {
    // Counts the posts used so far. It runs behind j when a voice is silent: with sounds {-1, 1,
    // -1, 75} voice 3 is matched against post 1.
    size_t k = 0;
    for (int j = 0; j < 4; ++j) {
        if (want.sound[j] < 0) continue;
        // A missing post ends the check here, as the next line would read past the end of the
        // vector.
        if (!check.True(k < posts.size(), ("voice " + std::to_string(j) + " posted").c_str(), __LINE__)) return;
        const Post& p = posts[k++];
        CHILD_CHECK(check, p.kind == kind);
        // For a start, first is the sound id; for an update it is the handle, which this helper
        // can't know, so callers compare it themselves.
        if (p.kind == "start") CHILD_CHECK_EQ(check, p.first, want.sound[j]);
        CHILD_CHECK_EQ(check, p.volume, want.volume[j]);
        CHILD_CHECK_EQ(check, p.pan, pan);
        CHILD_CHECK_EQ(check, p.mix, mix);
        CHECK_FLOAT(check, p.pitch, want.pitch[j]);
    }
    // Catches surplus posts, which the loop would pass over.
    CHILD_CHECK_EQ(check, posts.size(), k);
}

TEST(EngineSounds, OneHumanStartsFourVoicesThenUpdatesThem) {
    placed::InChild([] {
        ChildChecks check;
        Race(1);
        D_80091E5C = 1;
        // The pan table has four entries for each value of D_80091E5C, one per pane, so with 1 set
        // above the entry is at 1 * 4 + 0. It is added to the centre: 64 - 9 = 55.
        D_80092A94[1 * 4 + 0] = -9;
        func_8005E5A4(0);
        check.Case("nothing sounds before the first update");
        CHILD_CHECK_EQ(check, D_80181648, 1);
        CHILD_CHECK_EQ(check, Posts().size(), 0u);
        const Voices want{{0, 1, 2, 5}, {35140, 19522, 19522, 130019}, {0.9f, 1.48f, 1.4f, 1.75f}};
        check.Case("the first update starts them");
        func_8005E8AC();
        CheckPosts(check, Posts(), "start", want, 55);
        const EngineVoiceSet& set = D_80181588[0];
        // Levels are fixed point with 65,536 as 1.0, so these are 0.45, 0.25, 0.25 and 1.665. The
        // volumes in want are the same levels times one common scale of about 1.19: 35,140 /
        // 29,491 and 130,019 / 109,117 agree.
        const s32 levels[4] = {29491, 16384, 16384, 109117};
        for (int j = 0; j < 4; ++j) CHILD_CHECK_EQ(check, set.level[j], levels[j]);
        check.Case("the next updates their handles");
        // A copy, unlike the reference above, so that the handles compared after the next frame
        // are those the first frame stored.
        const EngineVoiceSet before = set;
        placed::ClearPosts();
        func_8005E8AC();
        auto posts = Posts();
        CheckPosts(check, posts, "update", want, 55);
        for (size_t j = 0; j < posts.size() && j < 4; ++j) CHILD_CHECK_EQ(check, posts[j].first, before.handle[j]);
        check.Case("a voice whose sound stopped is started again");
        // A handle that belongs to no playing sound stands for a voice that has ended. Only that
        // voice should start again, and the other three keep updating.
        D_80181588[0].handle[2] = 0x5555;
        placed::ClearPosts();
        func_8005E8AC();
        posts = Posts();
        CHILD_CHECK_EQ(check, posts.size(), 4u);
        if (posts.size() == 4) {
            CHILD_CHECK(check, posts[2].kind == "start" && posts[2].first == 2);
            CHILD_CHECK(check, posts[0].kind == "update" && posts[3].kind == "update");
        }
        // The new handle must be stored back, or the voice would be started again on the following
        // frame.
        CHILD_CHECK(check, D_80181588[0].handle[2] != 0x5555 && D_80181588[0].handle[2] != 0);
        return check.Failures();
    });
}

// Each case changes one thing, or a few together, and the expected levels are factors on the first
// row. Camera mode 1 gives 29,491 x 1.5 = 44,236, 16,384 x 0.3 = 4,915, 16,384 x 0.8 = 13,107 and
// 109,117 x 0.9 = 98,205. Echo 256 divides voices 0, 1 and 3 by 1.1 and raises voice 2 by half.
TEST(EngineSounds, LevelsFollowTheRacerTheCameraAndTheRace) {
    placed::InChild([] {
        ChildChecks check;
        struct Case {
            const char* name;
            void (*set)();
            s32 levels[4];
        } cases[] = {
            {"engine level 128", [] {}, {29491, 16384, 16384, 109117}},
            {"two humans: the first three at 0.9", [] { D_80173C28 = D_80091968 = 2; }, {26542, 14745, 14745, 109117}},
            {"motion state 2: no first voice", [] { D_80170880[0].frontHit.kind = 2; }, {0, 16384, 16384, 109117}},
            {"motion state 14", [] { D_80170880[0].frontHit.kind = 14; }, {29491, 16384, 16384, 109117}},
            {"motion state 1", [] { D_80170880[0].frontHit.kind = 1; }, {29491, 16384, 16384, 109117}},
            {"the other tuning", [] { D_80170880[0].accelerateHeld = 3; }, {29491, 16384, 39321, 145489}},
            {"+732 at 0.3", [] { D_80170880[0].boost = 0.3f; }, {29491, 16384, 22937, 109117}},
            {"camera mode 1", [] { D_80090EA0[0].mode = 1; }, {44236, 4915, 13107, 98205}},
            {"echo 256", [] { D_80090EA0[0].echo = 256; }, {26810, 14894, 24576, 99197}},
            {"hush 0.5", [] { D_80170880[0].speedEffect = 0.5f; }, {36864, 18432, 8192, 54558}},
            {"arena: the second at a quarter", [] { D_8017C958 = 1; }, {29491, 4096, 16384, 109117}},
            {"arena with two humans: no 0.9", [] { D_8017C958 = 1; D_80173C28 = D_80091968 = 2; }, {29491, 4096, 16384, 109117}},
            {"the Ships cheat: the fourth at 0.75", [] { D_80092B88 = 0x400; }, {29491, 16384, 16384, 81838}},
            {"the Ships cheat in an arena: no change", [] { D_80092B88 = 0x400; D_8017C958 = 1; }, {29491, 4096, 16384, 109117}},
            {"the first at most 1.0",
             [] {
                 // Three settings together take the first voice to its limit of 65,536. The second
                 // shows the factors multiplying: 16,384 x 0.3 for the camera x 1.25 for a
                 // speedEffect of 1.0 = 6,144, while voices 2 and 3 fall to 0.
                 D_80170880[0].rev = 20.0f;
                 D_80090EA0[0].mode = 1;
                 D_80170880[0].speedEffect = 1.0f;
             },
             {65536, 6144, 0, 0}},
            {"engine level 600: no first voice, the fourth at most 2.0 x 0.9",
             [] { D_80170880[0].rev = 600.0f; }, {0, 16384, 16384, 117964}},
            {"engine level 0", [] { D_80170880[0].rev = 0.0f; }, {0, 16384, 16384, 0}},
        };
        for (const Case& c : cases) {
            check.Case(c.name);
            Race(1);
            // Must come after Race, which would overwrite the change, and before func_8005E5A4,
            // which already looks at the human count, the arena flag and the cheats.
            c.set();
            func_8005E5A4(0);
            // Levels are still 0 after func_8005E5A4 and get their values in this frame.
            func_8005E8AC();
            for (int j = 0; j < 4; ++j) CHILD_CHECK_EQ(check, D_80181588[0].level[j], c.levels[j]);
        }
        return check.Failures();
    });
}

// View 0 moved to z behind racer 0.
ViewRecord& Behind(float z) {
    // Takes a positive distance and puts the view at -z. Returning the view lets a case set its
    // camera mode in the same expression.
    placed::Put(D_80090EA0[0].pos, {0, 0, -z});
    return D_80090EA0[0];
}
#define kHalf {17570, 9761, 9761, 65009}  // the full-scale volumes halved: 14,336 away, or wrecked at 128
// These are macros because a braced list can initialise the array members of Case, whereas a named
// array could not.
#define kNormal {0.9f, 1.48f, 1.4f, 1.75f}
#define kFull {35140, 19522, 19522, 130019}

// Covers what is applied on top of the levels. Wrecking scales by (256 - counter) / 256, so a
// counter of 128 gives one half. Pan is 64 plus the pane's entry, held to 0..127: 100 would make
// 164 and becomes 127, -100 would make -36 and becomes 0. Pitches stop at 2.0.
TEST(EngineSounds, ScalePanAndPitchByTheRacersState) {
    placed::InChild([] {
        ChildChecks check;
        struct Case {
            const char* name;
            void (*set)();
            int32_t volume[4];
            float pitch[4];
            int32_t pan, mix;
        } cases[] = {
            {"wrecked, counter 128", [] { D_80170880[0].state = 4; D_80170880[0].wreckCount = 128; },
             kHalf, kNormal, 64, 0},
            {"out of the race", [] { D_80170880[0].state = 5; }, {0, 0, 0, 0}, kNormal, 64, 0},
            {"the other tuning: past full scale", [] { D_80170880[0].accelerateHeld = 1; },
             {35140, 19522, 46853, 173359}, kNormal, 64, 0},
            {"arena pitches", [] { D_8017C958 = 1; }, {35140, 4880, 19522, 130019},
             {0.9f, 1.14f, 1.7f, 1.41111112f}, 64, 0},
            {"the Ships cheat: the fourth's pitch at 0.75", [] { D_80092B88 = 0x400; }, {0, 19522, 0, 97515},
             {0, 1.48f, 0, 1.3125f}, 64, 0},
            {"engine level 400: pitches at most 2.0", [] { D_80170880[0].rev = 400.0f; },
             {10248, 19522, 19522, 140561}, {1.9625f, 2.0f, 2.0f, 2.0f}, 64, 0},
            {"the pane's pan entry, at most 127", [] { D_80092A94[0] = 100; }, kFull,
             kNormal, 127, 0},
            {"the pane's pan entry, at least 0", [] { D_80092A94[0] = -100; }, kFull,
             kNormal, 0, 0},
            // From the nearest view, 14,336 behind, closing at 192; its own view far off.
            {"race over: heard from the nearest view, with Doppler",
             [] {
                 // A finished racer is heard from the nearest view instead of its own, which
                 // brings in distance, Doppler and that view's echo and pan entry.
                 D_80170880[0].finished = 1;
                 placed::Put(D_80090EA0[0].pos, {0, 0, -14336});
                 // The racer moves toward the view at -14,336, so pitches rise. A closing speed of
                 // 192 multiplies them by 1.5: 0.9 becomes 1.35 and 1.75 becomes 2.625.
                 placed::Put(D_80170880[0].velocity, {0, 0, -192});
                 // The mix is a third of the nearest view's echo, 90 / 3 = 30. The levels don't
                 // react to it, as the racer's own view is view 1.
                 D_80090EA0[0].echo = 90;
                 D_80092A94[0] = 5;
                 // Tells the two panes apart: view 0's entry gives 64 + 5 = 69, while this one
                 // would give 114.
                 D_80092A94[1] = 50;
                 D_8017C950 = 2;
                 placed::Put(D_80090EA0[1].pos, {0, 0, 100000});
                 // The racer's own view is 100,000 away, so using it for the distance would show
                 // up as silence rather than half volume.
                 D_80170880[0].view = GameWord(&D_80090EA0[1]);
             },
             kHalf, {1.35f, 2.22f, 2.1f, 2.625f}, 69, 30},
            {"camera mode 2: heard from the view", [] { Behind(14336).mode = 2; }, kHalf, kNormal, 64, 0},
            {"camera mode 4: heard from the view", [] { Behind(14336).mode = 4; }, kHalf, kNormal, 64, 0},
            {"no view of its own: heard from the nearest", [] { Behind(14336), D_80170880[0].view = 0; }, kHalf,
             kNormal, 64, 0},
            {"no view of its own, none in range: silent", [] { Behind(30000), D_80170880[0].view = 0; },
             {0, 0, 0, 0}, kNormal, 64, 0},
            {"its own view with echo 256: the mix stays 0", [] { D_80090EA0[0].echo = 256; },
             {31945, 17747, 29283, 118199}, kNormal, 64, 0},
        };
        for (const Case& c : cases) {
            check.Case(c.name);
            Race(1);
            c.set();
            func_8005E5A4(0);
            func_8005E8AC();
            const EngineVoiceSet& set = D_80181588[0];
            Voices want{};
            for (int j = 0; j < 4; ++j) {
                // The ids are taken from the set itself, as VoiceIdsAndSets checks them. They
                // matter here for skipping silent voices: under the Ships cheat voices 0 and 2 are
                // -1 and their zero entries in the table go unused.
                want.sound[j] = set.sound[j];
                want.volume[j] = c.volume[j];
                want.pitch[j] = c.pitch[j];
            }
            CheckPosts(check, Posts(), "start", want, c.pan, c.mix);
        }
        return check.Failures();
    });
}

// Sets are built once per human, or four in mode 14. Models outside 0..12 and a missing choice
// record give -1 throughout. The Ships cheat, bit 0x400, leaves voices 1 and 3 and swaps the
// fourth sound for 75, but not in an arena; the case with the other bits set shows that just this
// bit counts.
TEST(EngineSounds, VoiceIdsAndSets) {
    placed::InChild([] {
        ChildChecks check;
        struct Case {
            const char* name;
            void (*set)();
            s32 sets;
            s32 sounds[4];  // of set 0
        } cases[] = {
            {"bike 0, variant 2", [] {}, 1, {0, 1, 2, 5}},
            {"bike 12, variant 4", [] { D_80182EA8.humans[0].model = 12; }, 1, {0, 1, 2, 7}},
            {"bike 13: no voices", [] { D_80182EA8.humans[0].model = 13; }, 1, {-1, -1, -1, -1}},
            {"a negative bike: no voices", [] { D_80182EA8.humans[0].model = -1; }, 1, {-1, -1, -1, -1}},
            {"no choice record: no voices", [] { D_80182EA8.setup.players[0] = 0; }, 1, {-1, -1, -1, -1}},
            {"the Ships cheat", [] { D_80092B88 = 0x400; }, 1, {-1, 1, -1, 75}},
            {"the Ships cheat with bike 13", [] { D_80092B88 = 0x400; D_80182EA8.humans[0].model = 13; }, 1,
             {-1, -1, -1, -1}},
            {"the Ships cheat in an arena", [] { D_80092B88 = 0x400; D_8017C958 = 1; }, 1, {0, 1, 2, 5}},
            {"other cheats", [] { D_80092B88 = ~0x400u; }, 1, {0, 1, 2, 5}},
            {"three humans", [] { D_80173C28 = D_80091968 = 3; }, 3, {0, 1, 2, 5}},
            {"the demo race: four sets", [] { D_80182EA8.setup.mode = 14; D_80173C28 = 1; }, 4, {0, 1, 2, 5}},
            {"no humans: none", [] { D_80173C28 = D_80091968 = 0; }, 0, {0, 0, 0, 0}},
            {"a negative count: none", [] { D_80173C28 = -2; D_80091968 = 0; }, 0, {0, 0, 0, 0}},
        };
        for (const Case& c : cases) {
            check.Case(c.name);
            // One racer as well as one human, so the starts counted below come from voice sets and
            // not from computer slots.
            Race(1, 1);
            c.set();
            func_8005E5A4(0);
            CHILD_CHECK_EQ(check, D_80181648, c.sets);
            // With no sets, set 0 says nothing useful, so the case checks that a frame posts no
            // sound and moves on.
            if (c.sets == 0) {
                func_8005E8AC();
                CHILD_CHECK_EQ(check, Posts().size(), 0u);
                continue;
            }
            const EngineVoiceSet& set = D_80181588[0];
            int voices = 0;
            for (int j = 0; j < 4; ++j) {
                CHILD_CHECK_EQ(check, set.sound[j], c.sounds[j]);
                // Building a set only picks the ids; the level and handle stay 0 until the first
                // frame.
                CHILD_CHECK_EQ(check, set.level[j], 0);
                CHILD_CHECK_EQ(check, set.handle[j], 0u);
                voices += c.sounds[j] >= 0;
            }
            func_8005E8AC();
            const auto starts = Posts("start");
            // A voice with sound -1 makes no start. Three humans with four voices each make 12,
            // and under the Ships cheat one human makes 2.
            CHILD_CHECK_EQ(check, starts.size(), size_t(voices * c.sets));
        }
        check.Case("set 1 is player 1's bike");
        Race(2);
        func_8005E5A4(0);
        // Player 1 rides bike 1, whose variant is 0, so the sound is 3; taking player 0's bike
        // would give 5.
        CHILD_CHECK_EQ(check, D_80181588[1].sound[3], 3 + kVariants[1]);
        return check.Failures();
    });
}

// Humans and computer slots share four places: the count is the smaller of 4 - humans and racers -
// humans, never below 0. One human of 8 racers gives min(3, 7) = 3, two of three give min(2, 1) =
// 1. Modes 2 and 14 have no slots.
TEST(EngineSounds, ComputerSlotCounts) {
    placed::InChild([] {
        ChildChecks check;
        struct Case {
            s32 humans, racers, mode, slots;
        } cases[] = {
            {1, 8, 0, 3}, {2, 8, 0, 2}, {4, 8, 0, 0}, {1, 2, 0, 1}, {2, 3, 3, 1},
            {3, 2, 0, 0},  // fewer racers than humans
            {1, 8, 2, 0}, {1, 8, 14, 0}, {0, 8, 0, 4},
        };
        for (const Case& c : cases) {
            check.Case(std::to_string(c.humans) + " of " + std::to_string(c.racers) + " in mode " + std::to_string(c.mode));
            Race(1);
            D_80173C28 = c.humans;
            D_80091968 = c.racers;
            D_80182EA8.setup.mode = c.mode;
            // Flags, fades and handles are filled with leftovers first, so the zeros checked below
            // prove that func_8005E5A4 clears them.
            for (s32& f : D_80181688) f = 1;
            for (int s = 0; s < 4; ++s) D_80181678[s] = D_80181658[s] = 77;
            func_8005E5A4(0);
            CHILD_CHECK_EQ(check, D_8018164C, c.slots);
            for (int s = 0; s < c.slots; ++s) {
                // Slots begin with the first computer racers in order, racer number humans + slot,
                // before distances are looked at.
                CHILD_CHECK_EQ(check, D_80181668[s], c.humans + s);
                CHILD_CHECK_EQ(check, D_80181678[s], 0);
                CHILD_CHECK_EQ(check, D_80181658[s], 0u);
            }
            for (s32 f : D_80181688) CHILD_CHECK_EQ(check, f, 0);
        }
        return check.Failures();
    });
}

// One human (racer 0, far off with no voices) and seven computer racers along
// +z from the one view at the origin; their game objects live.
u32 sLive = 1;
void ComputerRace(const float (&z)[8]) {
    Race(1, 8);
    D_80182EA8.humans[0].model = 13;  // the human's own voices out of the way
    placed::View(0, {0, 0, 0}, {0, 0, 1});
    // Without a view of its own the human racer doesn't tie the listener to any place, and view 0
    // at the origin measures the others.
    D_80170880[0].view = 0;
    for (int r = 1; r < 8; ++r) {
        RacerState& racer = D_80170880[r];
        // The model field holds an address, and a racer counts as live while the word there is
        // nonzero. Both a zero address and a zero word rule it out.
        racer.model = GameWord(&sLive);
        racer.rev = 112.0f;
        placed::Put(racer.position, {0, 0, z[r]});
    }
}
std::vector<s32> Slots() { return {D_80181668[0], D_80181668[1], D_80181668[2]}; }
std::vector<s32> Fades() { return {D_80181678[0], D_80181678[1], D_80181678[2]}; }
std::vector<s32> Audible() { return std::vector<s32>(D_80181688, D_80181688 + 8); }

TEST(EngineSounds, ComputerSlotsFollowTheNearestRacers) {
    placed::InChild([] {
        ChildChecks check;
        // By distance the order is racer 5 at 1,000, racer 7 at 2,000 and racer 2 at 7,168; the
        // next is at 25,000.
        ComputerRace({0, 25000, 7168, 26000, 27000, 1000, 26500, 2000});
        sLive = 1;
        func_8005E5A4(0);
        check.Case("the nearest three are marked; free slots take the last audible racer");
        func_8005E8AC();
        CHILD_CHECK(check, Audible() == (std::vector<s32>{0, 0, 1, 0, 0, 1, 0, 1}));
        // Slots start as racers 1, 2, 3. Racer 2 is audible and keeps slot 1. Slots 0 and 2 hold
        // inaudible racers at fade 0, so they are free and take audible racers from the end of the
        // list: first 7, then 5.
        CHILD_CHECK(check, Slots() == (std::vector<s32>{7, 2, 5}));
        CHILD_CHECK(check, Fades() == (std::vector<s32>{32, 32, 32}));
        auto starts = Posts("start");
        CHILD_CHECK_EQ(check, starts.size(), 3u);
        for (const Post& p : starts) {
            CHILD_CHECK_EQ(check, p.first, 7);
            CHECK_FLOAT(check, p.pitch, 1.15f);
        }
        if (starts.size() == 3) CHILD_CHECK_EQ(check, starts[1].volume, 32 * 192);  // 7,168 away: 49,152 x 32 / 256

        check.Case("faded in over eight frames");
        // The first frame already added 32, so seven more make 8 x 32 = 256, the full fade.
        for (int i = 0; i < 7; ++i) func_8005E8AC();
        CHILD_CHECK(check, Fades() == (std::vector<s32>{256, 256, 256}));
        placed::ClearPosts();
        func_8005E8AC();
        CHILD_CHECK(check, Fades() == (std::vector<s32>{256, 256, 256}));
        auto updates = Posts("update");
        CHILD_CHECK_EQ(check, updates.size(), 3u);
        if (updates.size() == 3) CHILD_CHECK_EQ(check, updates[1].volume, 49152);

        check.Case("racer 2 falls out of the three: its slot fades over eight frames, then takes racer 4");
        // At 3,000 racer 4 is nearer than racer 2 at 7,168, so racer 2 loses its mark on the next
        // frame.
        placed::Put(D_80170880[4].position, {0, 0, 3000});
        for (int i = 1; i <= 8; ++i) {
            placed::ClearPosts();
            func_8005E8AC();
            // The slot keeps its old racer through the eighth frame, when the fade reaches 0. The
            // change comes a frame later, so the switch is never heard at volume.
            CHILD_CHECK_EQ(check, D_80181668[1], 2);
            CHILD_CHECK_EQ(check, D_80181678[1], 256 - 32 * i);
            updates = Posts("update");
            // 192 is the full volume at 7,168 away divided by 256. That volume, 49,152, is 0.75 of
            // 65,536, and 14,336 away gives one half elsewhere, which fits a straight fall to 0 at
            // 28,672.
            if (updates.size() == 3) CHILD_CHECK_EQ(check, updates[1].volume, (256 - 32 * i) * 192);
        }
        CHILD_CHECK(check, Audible() == (std::vector<s32>{0, 0, 0, 0, 1, 1, 0, 1}));
        placed::ClearPosts();
        func_8005E8AC();
        CHILD_CHECK(check, Slots() == (std::vector<s32>{7, 4, 5}));
        CHILD_CHECK_EQ(check, D_80181678[1], 32);
        starts = Posts("start");
        CHILD_CHECK_EQ(check, starts.size(), 0u);  // the slot's sound goes on with its new racer

        check.Case("equal distances: the earlier racer; dead game objects are no candidates and keep their flags");
        // Racer 5 is nearest, and racers 2, 4 and 6 tie at 5,000 for the two places left, so 2 and
        // 4 win.
        ComputerRace({0, 5000, 5000, 5000, 5000, 1000, 5000, 9000});
        u32 dead = 0;
        D_80170880[1].model = GameWord(&dead);
        D_80170880[3].model = 0;
        func_8005E5A4(0);
        // Set by hand after func_8005E5A4 has cleared the flags. Racer 1 is no candidate, so its
        // flag is neither set nor cleared and still reads 1.
        D_80181688[1] = 1;
        func_8005E8AC();
        CHILD_CHECK(check, Audible() == (std::vector<s32>{0, 1, 1, 0, 1, 1, 0, 0}));

        check.Case("no views: all candidates equal, the first three marked");
        ComputerRace({0, 5000, 4000, 3000, 2000, 1000, 500, 100});
        // With no view to measure from, distance can't rank the racers; the z values run downward
        // so that ranking by them would pick 5, 6 and 7.
        D_8017C950 = 0;
        func_8005E5A4(0);
        func_8005E8AC();
        CHILD_CHECK(check, Audible() == (std::vector<s32>{0, 1, 1, 1, 0, 0, 0, 0}));
        return check.Failures();
    });
}

// The expected pitches follow 0.15 + level / 112 with the level held to 224: 8 gives 0.2214, 112
// gives 1.15, 224 and 300 give 2.15. The 2.0 limit applies just to a sound within hearing. Volumes
// are scale x 32 / 256: level 8 gives 32,768 / 8 = 4,096, and a wreck counter of 64 takes that x
// 192 / 256 to 3,072.
TEST(EngineSounds, ComputerPitchAndScale) {
    placed::InChild([] {
        ChildChecks check;
        struct Case {
            const char* name;
            float level, z;
            s32 state, wreck;
            float pitch;
            int32_t volume;  // at fade 32, heard from 0 away
        } cases[] = {
            {"level 112", 112, 0, 0, 0, 1.15f, 8192},
            {"level 8: scale 32,768", 8, 0, 0, 0, 0.221428573f, 4096},
            {"level 300: 2.15, heard at most 2.0", 300, 0, 0, 0, 2.0f, 8192},
            {"level 300 out of hearing: 2.15 at volume 0", 300, 30000, 0, 0, 2.15f, 0},
            {"level 224: 2.15", 224, 30000, 0, 0, 2.15f, 0},
            {"wrecked, counter 128", 112, 0, 4, 128, 1.15f, 4096},
            {"wrecked, counter 64", 8, 0, 4, 64, 0.221428573f, 3072},
            {"out", 112, 0, 5, 0, 1.15f, 0},
        };
        for (const Case& c : cases) {
            check.Case(c.name);
            ComputerRace({0, 0, 0, 0, 0, 0, 0, 0});
            // Two racers with one human leave a single computer slot, so there is one start to
            // examine.
            D_80091968 = 2;
            RacerState& r = D_80170880[1];
            r.rev = c.level;
            r.state = c.state;
            r.wreckCount = c.wreck;
            placed::Put(r.position, {0, 0, c.z});
            func_8005E5A4(0);
            func_8005E8AC();
            const auto starts = Posts("start");
            CHILD_CHECK_EQ(check, starts.size(), 1u);
            if (starts.empty()) continue;
            CHILD_CHECK_EQ(check, starts[0].first, 7);
            CHILD_CHECK_EQ(check, starts[0].volume, c.volume);
            CHILD_CHECK_EQ(check, starts[0].pan, 64);
            CHECK_FLOAT(check, starts[0].pitch, c.pitch);
        }
        return check.Failures();
    });
}

// The preview is steered by its caller rather than by racers: started silent, then given a pan,
// four levels and a pitch on each call, and stopped through its handles.
TEST(EngineSounds, ThePreview) {
    placed::InChild([] {
        ChildChecks check;
        Race(1);
        check.Case("the start posts sounds 0, 1, 2 and 5 silent at pitch 0.1");
        func_8005E5A4(1);
        CHILD_CHECK_EQ(check, D_80181648, 1);
        const auto starts = Posts("start");
        CHILD_CHECK_EQ(check, starts.size(), 4u);
        const int64_t sounds[4] = {0, 1, 2, 5};
        for (size_t j = 0; j < starts.size() && j < 4; ++j) {
            CHILD_CHECK_EQ(check, starts[j].first, sounds[j]);
            CHILD_CHECK_EQ(check, starts[j].volume, 0);
            CHILD_CHECK_EQ(check, starts[j].pan, 64);
            CHILD_CHECK_EQ(check, starts[j].mix, 0);
            CHECK_FLOAT(check, starts[j].pitch, 0.1f);
        }
        // A copy, so the updates and stops further down are compared with the handles made at the
        // start.
        const EngineVoiceSet set = D_80181588[0];
        for (int j = 0; j < 4; ++j) {
            // The ids stay -1 although four sounds are playing. The logic frame skips voices with
            // a negative sound, and that is what keeps it from touching the preview.
            CHILD_CHECK_EQ(check, set.sound[j], -1);
            CHILD_CHECK_EQ(check, set.level[j], 0);
            CHILD_CHECK(check, set.handle[j] != 0);
        }
        check.Case("the logic frame leaves it alone");
        placed::ClearPosts();
        func_8005E8AC();
        CHILD_CHECK_EQ(check, Posts().size(), 0u);

        struct Case {
            const char* name;
            float levels[4];
            int32_t want[4];
        } cases[] = {
            {"(1, 1, 1, 1): summing to 2", {1, 1, 1, 1}, {38400, 38400, 38400, 38400}},
            {"(0.5, 0.25, 0.25, 0): as they are", {0.5f, 0.25f, 0.25f, 0}, {38400, 19200, 19200, 0}},
            {"(1, 1, 0, 0): sum 2 exactly", {1, 1, 0, 0}, {76800, 76800, 0, 0}},
            {"(3, 1, 0, 0)", {3, 1, 0, 0}, {115200, 38400, 0, 0}},
        };
        // Levels that sum to more than 2 are scaled down to sum to 2, smaller sums are left alone,
        // and 1.0 then means 76,800. For (3, 1, 0, 0) the sum 4 halves them to 1.5 and 0.5, giving
        // 115,200 and 38,400.
        for (const Case& c : cases) {
            check.Case(c.name);
            placed::ClearPosts();
            func_8005F5B0(99, 40, c.levels[0], c.levels[1], c.levels[2], c.levels[3], 1.3f);
            const auto updates = Posts("update");
            CHILD_CHECK_EQ(check, updates.size(), 4u);
            for (size_t j = 0; j < updates.size() && j < 4; ++j) {
                CHILD_CHECK_EQ(check, updates[j].first, set.handle[j]);
                CHILD_CHECK_EQ(check, updates[j].volume, c.want[j]);
                CHILD_CHECK_EQ(check, updates[j].pan, 40);
                CHILD_CHECK_EQ(check, updates[j].mix, 0);
                CHECK_FLOAT(check, updates[j].pitch, 1.3f);
            }
        }
        check.Case("stopped: the four handles");
        placed::ClearPosts();
        func_8005F528();
        const auto stops = Posts("stop");
        CHILD_CHECK_EQ(check, stops.size(), 4u);
        for (size_t j = 0; j < stops.size() && j < 4; ++j) CHILD_CHECK_EQ(check, stops[j].first, set.handle[j]);
        check.Case("a race's sets are stopped the same way");
        // Two humans and no computer racers, so the eight stops are two sets of four voices.
        Race(2);
        func_8005E5A4(0);
        func_8005E8AC();
        placed::ClearPosts();
        func_8005F528();
        CHILD_CHECK_EQ(check, Posts("stop").size(), 8u);
        return check.Failures();
    });
}

}  // namespace
