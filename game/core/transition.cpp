// The transition thread: the front end's screen list, the fades between the
// front end and a race, the race-loading intro, the race music and the rumble
// after each controller read. It is the scheduler's second client.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/core/gfx_append.h"
#include "game/draw/draw.h"
#include "game/frontend/frontend.h"
#include "game/pak/pak.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "port/input/input.h"
#include "port/romdata/romdata.h"
#include "port/testmode/testmode.h"
#include "port/ultra/mtx.h"
#include "port/ultra/ultra64.h"
#include "zp2_data.h"

namespace {

// Runs a message loop that steps one state machine through front end, race start, race and back.
// func_800602A0 holds the state, fade level and render count as locals; code 20 advances them
// through FrontEndFrame, and code 23 draws with them through func_800600D8. A start request goes
// from func_8005FCB8 to func_8005FC3C, which closes the screens. Once the screen list is empty the
// intro runs, and the race fades in when both the intro has ended and code 11 has arrived.
// func_80060834 must run first, since it makes the queue and starts the thread.
enum State : s32 {
    kUnset = 0,
    kIdle = 1,
    kFadingOut = 2,
    kWaiting = 3,
    kFrontEnd = 4,
    kRaceRequested = 5,
    kRaceReady = 6,
    kFadingIn = 7,
};

// Kept in D_80181E48, apart from State. func_8005FC3C sets kStartRequested, FrontEndFrame sets
// kIntro once no screen is open, the draw pass sets kIntroDone, and FrontEndFrame returns it to
// kNoLoad.
enum Phase : s32 { kNoLoad = 0, kStartRequested = 1, kIntro = 2, kIntroDone = 3 };

constexpr s32 kBlack = 0x10000;
// Per-frame steps on the scale where kBlack is full. Fading out takes 31 frames, as 30 x 2184 =
// 65520 falls just short; the front end appears in 8 (7 x 9362 = 65534) and the race in 61 (60 x
// 1092 = 65520).
constexpr s32 kFadeOutStep = 0x888, kFrontEndStep = 0x2492, kFadeInStep = 0x444;

constexpr u32 kRandomTrackCheat = 0x200, kQuitCheat = 0x2000;
constexpr s32 kSound = 14, kQuitSong = 21, kManyHumansSong = 18;
constexpr u32 kOverlayStart = 0x800B55C0, kOverlaySize = 202880;
constexpr u32 kPoolBytes = 131072;

constexpr u32 kCallList = 0xDE000000, kMoveNormalisation = 0xDB0E0000;

SavedRecord& Saved() { return D_80182EA8; }
RaceSetup& Setup() { return D_80182EA8.setup; }
u32 Word(const void* p) { return GameWord(p); }

// The message is the cell's address, not its value, so the cell must still hold its code when the
// receiver reads it. This thread's own loop reads its messages the same way.
void SendCode(u32 queue, s32& cell) { func_8007CE48(queue, Word(&cell), 0); }

u32 BestEntry(s32 track, s32 layout) {
    // Arenas lie past the rows; the address is only read in time trials.
    return Word(&Saved().bestTimes[0]) + u32(track) * sizeof(BestTimeRow) + offsetof(BestTimeRow, entries) +
           u32(layout) * sizeof(BestTimeEntry);
}

// Tracks 13 to 18 have their own songs, so track 15 gives 4, and later tracks give -1. Otherwise
// more than two humans force one song; with fewer, a positive choice counts from 1 (choice 5 is
// index 4, song 14), a negative one draws by the counter and 0 follows the track.
s32 RaceSong() {
    static constexpr s32 kSongs[12] = {0, 1, 12, 13, 14, 15, 8, 9, 10, 11, 19, 20};
    const s32 track = Setup().track;
    if (track >= 13 && track <= 18) return 2 + (track - 13);
    if (track > 18) return -1;
    if (Setup().humans > 2) return kManyHumansSong;
    const s32 choice = Saved().songChoice;
    s32 index = track;
    if (choice > 0) index = choice - 1;
    else if (choice < 0) index = s32(u32(D_80173D08) % 12);
    // Track 12 with no choice made, or a choice above 12, lands outside the table and gets the
    // fallback song.
    return index >= 0 && index < 12 ? kSongs[index] : kManyHumansSong;
}

// The fade-out scales the effect and speech volumes down with the fade. The
// fade runs on past full black while the rumble is not yet held off: the
// factor stays at 0 there, inside the sound calls' range.
void FadeVolumes(s32 level) {
    f32 factor = 1.0f - f32(level) / 65536.0f;
    if (factor < 0.0f) factor = 0.0f;
    if (factor > 1.0f) factor = 1.0f;
    func_8005CF84(s32(f32(Saved().effectsVolume) * factor));
    func_8005CF9C(s32(f32(Saved().speechVolume) * factor));
}

// Works because FadeVolumes scales copies and leaves the saved volumes untouched.
void RestoreVolumes() {
    func_8005CF84(Saved().effectsVolume);
    func_8005CF9C(Saved().speechVolume);
}

void FrontEndFrame(const ClientRecord& client, s32& state, s32& fade, s32& renders) {
    D_80092B5C += 1;
    switch (state) {
    case kFadingOut: {
        const s32 next = fade + kFadeOutStep;
        // Both conditions must be met to finish: full black reached and D_80093F08 set. Until then
        // the level keeps growing past kBlack.
        if (next < kBlack || D_80093F08 == 0) {
            fade = next;
            if (D_80174C28 == 0) FadeVolumes(next);
        } else {
            // The wait that follows counts draw messages from here, so it ends on the first code
            // 20 after six code 23 messages.
            renders = 0;
            SendCode(client.replyQueue, D_8017C800);  // 15
            D_80092B88 = 0;
            func_8005CFB4();
            // Drops any overshoot, so the front end's fade-in starts from exactly full black.
            fade = kBlack;
            state = kWaiting;
        }
        break;
    }
    case kWaiting:
        if (renders > 5) {
            func_8005CFB4();
            RestoreVolumes();
            func_8005F980(0);
            zp2_race_over();
            state = kFrontEnd;
            // Clearing the flag makes the next fade-out wait for it again. While D_80173C0C is
            // nonzero it stays set, and a fade-out can end as soon as black is reached.
            if (D_80173C0C == 0) D_80093F08 = 0;
        }
        break;
    case kFrontEnd:
    {
        const s32 open = func_800625C0();
        if (D_80181E48 == kStartRequested) D_80091E54 = 0;
        if (open != 0) {
            if (fade > 0) fade = fade - kFrontEndStep > 0 ? fade - kFrontEndStep : 0;
            break;
        }
        D_80181E48 = kIntro;
        // Restamps the time func_8005FC3C stored, so the intro's clock starts when the last screen
        // has gone and not at the request.
        D_80181E4C = D_80173D08;
        func_800B0F10();
        SendCode(client.replyQueue, D_80178450);  // 14
        state = kRaceRequested;
        if (D_80092B80 == 0) {
            func_8005C8EC(240, 0);
            func_8005C8B8();
        }
        break;
    }
    case kRaceRequested:
    case kRaceReady:
        // Code 11 and the end of the intro can come in either order; whichever is later lets the
        // race start.
        if (state == kRaceReady && D_80181E48 == kIntroDone) {
            SendCode(client.replyQueue, D_80173C20);  // 16
            D_80181E48 = kNoLoad;
            D_80091E54 = 1;
            func_8005C8EC(0, 0);
            func_8005C8D4(Saved().musicVolume);
            if (Saved().musicVolume <= 0) func_8005C8B8();
            else func_8005C88C(RaceSong());
            fade = kBlack;
            state = kFadingIn;
        }
        break;
    case kFadingIn:
        fade -= kFadeInStep;
        if (fade < 1) {
            fade = 0;
            SendCode(client.replyQueue, D_801786A0);  // 18
            state = kIdle;
        }
        break;
    default: break;
    }
}

s32 OverlayAlpha(s32 fade) {
    if (fade < 0x100) return 0;
    // An overshooting fade would not fit in a byte: 67704 >> 8 is 264. Below the limit the shift
    // is enough, so the first fade-out step, 0x888, gives 8.
    if (fade >= 0xFF00) return 255;
    return fade >> 8;
}

// Keeps the set-up's track and layout when no layout is flagged.
void PickRandomTrack() {
    RaceSetup& setup = Setup();
    if (setup.track >= 13) {
        // The unsigned cast keeps the remainder at 0 to 5 and the track at 13 to 18; a counter of
        // 100 gives 17.
        setup.track = 13 + s32(u32(D_80173D08) % 6);
        setup.layout = 0;
        return;
    }
    s32 count = 0;
    for (s32 t = 0; t < 12; ++t)
        for (s32 l = 0; l < 6; ++l)
            if (Saved().bestTimes[t].layoutFlags[l] != 0) ++count;
    // Also keeps the remainder below from dividing by zero.
    if (count == 0) return;
    // Index among the flagged layouts, in the order they were counted. With 5 flagged and a
    // counter of 12 the pick is 2, the third one. Both passes must use the same order and bounds,
    // and pick drops only on flagged entries.
    s32 pick = s32(u32(D_80173D08) % u32(count));
    for (s32 t = 0; t < 12; ++t)
        for (s32 l = 0; l < 6; ++l)
            if (Saved().bestTimes[t].layoutFlags[l] != 0 && pick-- == 0) {
                setup.track = t;
                setup.layout = l;
                return;
            }
}

}  // namespace

extern "C" {

void func_80060834(u32 replyQueue) {
    func_8007BCD8(Word(&D_80174730), Word(D_8017C808), 32);
    // The thread gets this record's address as its argument and copies it on entry, so the record
    // and the queue must be ready before the thread starts.
    D_80181E40 = {replyQueue, Word(&D_80174730)};
    func_8007BD08(Word(&D_80178458), 5, Word(reinterpret_cast<const void*>(func_800602A0)), Word(&D_80181E40), 0, 8);
    func_8007D0E8(Word(&D_80178458));
}

// Codes 19, 20, 23 and 27 each end with a reply (13, 12, 9 and 28); code 11 only marks the race
// ready. Other codes are dropped without a reply.
void func_800602A0(u32 argument) {
    const ClientRecord client = *GamePtr<ClientRecord>(argument);
    s32 state = kUnset, fade = 0, renders = 0;
    for (;;) {
        u32 message = 0;
        func_8007CD08(client.ownQueue, Word(&message), 1);
        switch (*GamePtr<s32>(message)) {
        case 11: state = kRaceReady; break;
        case 19:
            func_8005F6B8();
            // Nothing sets kUnset again, so the boot path runs at most once. It goes straight to
            // the front end with no fade, while later requests fade the race out first.
            if (state == kUnset) {
                func_8005F980(1);
                state = kFrontEnd;
            } else {
                state = kFadingOut;
            }
            fade = 0;
            SendCode(client.replyQueue, D_80173CB8);  // 13
            break;
        case 20:
            FrontEndFrame(client, state, fade, renders);
            SendCode(client.replyQueue, D_801786C0);  // 12
            break;
        case 23:
            func_800600D8(state, fade);
            renders += 1;
            SendCode(client.replyQueue, D_80173C40);  // 9
            break;
        case 27: {
            const s32 reset = D_80173C0C != 0 ? 1 : 0;
            func_80072E00(reset);
            zp2_rumble_frame(reset);
            SendCode(client.replyQueue, D_8017C108);  // 28
            break;
        }
        default: break;
        }
    }
}

void func_8005F6B8() {
    func_8005C8EC(40, 0);
    func_8005C8B8();
    __builtin_memset(D_801820D8, 0, sizeof D_801820D8);
    func_8007A8E0(D_80181EB0);
    // Bottom is 240 and top 0, so y grows downwards and one unit is one pixel of a 320 by 240
    // screen.
    func_8007AE7C(D_80182078, 0.0f, 320.0f, 240.0f, 0.0f, -1000.0f, 1000.0f, 1.0f);
    u32 perspective[16];
    u16 normalisation = 0;
    func_8007B118(perspective, &normalisation, 33.0f, 1.3333334f, 1.0f, 4000.0f, 1.0f);
    D_801822D8 = normalisation;
    u32 lookAt[16];
    // From 406 units away, a 33 degree view spans about 2 x 406 x tan(16.5) = 240 units at z = 0,
    // so that plane matches the pixel grid. The up vector of -1 keeps y pointing down. Changing
    // the distance or the angle alone breaks the match.
    func_8007A210(lookAt, 160.0f, 120.0f, -406.0f, 160.0f, 120.0f, 0.0f, 0.0f, -1.0f, 0.0f);
    func_8007AC38(lookAt, perspective, D_80181E70);
    // Rearms func_8005FC3C, which ignores requests in any other phase.
    D_80181E48 = kNoLoad;
    D_80181E4C = 0;
    D_80092CC4 = -1;
    D_80093F04 = 0;
}

// Rebuilds the front end's memory, text and first screen. A nonzero boot skips the overlay load,
// the music and the choice of return screen.
void func_8005F980(s32 boot) {
    func_8004D420();
    func_8004D358();
    func_80063650();
    D_80181EF0[0] = func_8004D4A8(kPoolBytes);
    D_80181EF0[1] = func_8004D4A8(kPoolBytes);

    D_8017C950 = 1;
    D_80091FCC = 0;
    D_8017C968[0] = {0, 0, 320, 240, 160.0f, 120.0f, 160.0f, 120.0f};
    D_8017CC58 = 1;

    if (boot != 0) {
        func_80063DF0();
        D_801821E8 = func_80063800(512);
        D_80092B78 = 0;
        func_80061800();
        func_80062F1C(0, 85, 0, 4, 0);
        func_80062D98(Word(&D_80092D20), 0);
    } else {
        func_800AE150();
        func_8005F838();
        func_80063DF0();
        D_801821E8 = func_80063800(512);
        D_80092B78 = 0;
        func_80061800();
        func_80062F1C(0, 256, 2, 4, 0);
        func_8005C8EC(0, 0);
        func_8005C8D4(Saved().musicVolume);
        const s32 mode = Setup().mode;
        if (D_80092B80 != 0) {
            // After a demo the set-up is overwritten from the cells at D_80093338 onwards. The
            // local mode was read before that, and only the non-demo branches use it.
            D_80092B64 = 1;
            Setup().mode = D_80093338;
            Setup().track = D_8009333C;
            Setup().layout = D_80093340;
            Saved().raceClass = D_80093344;
            Saved().twoPlayerSplit = D_80093348;
            if (D_80174C28 != 0) {
                func_8005CCE0(kSound, 0x10000, 64, 0, 1.0f);
                func_800C9138(GameWord(&D_800E3848), 0);
            } else {
                func_800C0810(1);
            }
        } else if (D_80174C28 != 0 && mode != 1 && mode != 2 && mode != 11 && (D_80092B8C & kQuitCheat) == 0) {
            func_8005C88C(kQuitSong);
            D_80092B64 = 1;
            func_8005CCE0(kSound, 0x10000, 64, 0, 1.0f);
            func_800C9138(GameWord(&D_800E3848), 0);
        } else {
            func_8005CCE0(kSound, 0x10000, 64, 0, 1.0f);
            func_800CD200(0);
        }
    }
    D_80092B58 = 1;
    D_80093F04 = 0;
    D_80092B5C = s32(D_80091E74);
}

void func_8005F838() {
    // The cache write-back and invalidate around the load do nothing here.
    func_8005B224(D_8004BA18 + 24, Word(zp2_n64_to_pc(kOverlayStart)), kOverlaySize);
    func_8009F528(19);
    func_800AE1C8();
    // The tables are cleared before slots 0 and 13 and the two flags are filled; clearing later
    // would lose them.
    __builtin_memset(D_80181FD0, 0, sizeof D_80181FD0);
    __builtin_memset(D_801822E0, 0, sizeof D_801822E0);
    __builtin_memset(D_80181F00, 0, sizeof D_80181F00);
    __builtin_memset(D_80182280, 0, sizeof D_80182280);
    D_80181FD0[0] = func_8004E6C8(0);
    D_801822E0[0] = func_8004E6C8(0);
    D_80181FD0[13] = func_8004E6F4(0);
    D_801822E0[13] = func_8004E6F4(0);
    func_800AE368(0);
    D_80181F00[0] = 1;
    D_80182280[0] = 1;
    func_800622C0();
}

void func_800600D8(s32 state, s32 fade) {
    GfxAppend(kCallList, Word(D_80092BB8));
    GfxAppend(kMoveNormalisation, D_801822D8);
    switch (D_80181E48) {
    case kNoLoad:
        if (state == kWaiting || state == kRaceRequested || state == kRaceReady ||
            (state == kFrontEnd && D_80092B58 != 0))
            func_80052C88(0, 0, 0);
        if (state == kFrontEnd) func_80062878(D_80092CA8 >= 5 ? 1 : 0);
        // Drawn after the screens so that it covers them. The other phases draw no fade.
        if (fade != 0) func_80062F4C(OverlayAlpha(fade), 0, 0, 0);
        break;
    case kStartRequested:
    case kIntroDone: func_80052C88(0, 0, 0); break;
    case kIntro:
        func_80052C88(0, 0, 0);
        // The intro gets the time since its start stamp and answers 0 when it is over.
        // FrontEndFrame acts on the new phase at a later code 20.
        if (func_800B1558(D_80173D08 - D_80181E4C) == 0) D_80181E48 = kIntroDone;
        break;
    default: break;
    }
    func_80062A6C();
    D_80092CA8 += 1;
}

void func_8005FF44(s32 demo) {
    struct Copy {
        s32 text;
        u16* slot;
    };
    const Copy kCopies[14] = {
        {198, D_80182038}, {199, D_80182188}, {200, D_80181F90}, {237, D_801820B8}, {203, D_80181E50},
        {207, D_801821C8}, {318, D_80182290}, {184, D_80182168}, {100, D_80182230}, {201, D_80182258},
        {315, D_801821F0}, {316, D_80181F10}, {202, D_80181F50}, {317, D_801822B0}};
    D_80092B80 = demo;
    // An id without text gives address 0, which is copied as an empty string. No size is passed,
    // so each slot must have room for its text and terminator.
    for (const Copy& c : kCopies) func_80065618(Word(c.slot), func_80061894(c.text));
    func_80062F1C(3, 4, 0, 256, 0);
    func_80062D98(Word(&D_80092BA0), 0);
}

// Settles cheats, track and time to beat before asking for the start. The random pick must come
// first, because the best-time address depends on the final track and layout.
void func_8005FCB8(u32 context) {
    D_80092B88 = D_80092B80 != 0 ? 0 : D_80092B8C;
    if ((D_80092B88 & kRandomTrackCheat) != 0) PickRandomTrack();

    const RaceSetup& setup = Setup();
    D_8009334C = 0;
    D_80093350 = BestEntry(setup.track, setup.layout);
    if (setup.mode == 1) {
        const s32 bike = *GamePtr<s32>(setup.players[0] + 8);
        if (bike >= 10 && bike <= 12) {
            const u32 handle = func_80063B0C(u32(func_80066FD0(setup.track, setup.layout)));
            if (handle != 0) {
                const s32 ghostTime = *GamePtr<s32>(func_800639B0(handle) + 12);
                // A strictly faster ghost replaces the table's time: 3000 against 3100 wins, a tie
                // does not. Its time is copied to D_80092B90, so the target does not point into
                // data reached through the handle.
                if (ghostTime < *GamePtr<s32>(D_80093350)) {
                    D_8009334C = 1;
                    D_80092B90 = ghostTime;
                    D_80093350 = Word(&D_80092B90);
                }
                func_80063878(handle);
            }
        }
    }

    const u32 loadStart = Word(reinterpret_cast<const void*>(func_8005FC3C));
    if (D_80092B80 == 0) func_80070C88(context, loadStart);
    else func_8005FC3C(context, 1);
}

void func_8005FC3C(u32, s32) {
    // A second request during a start is ignored, so the screens are not closed twice and the
    // stamp is kept.
    if (D_80181E48 != kNoLoad) return;
    D_80181E48 = kStartRequested;
    D_80181E4C = D_80173D08;
    // Going from the last index down means that a screen leaving the list would not shift those
    // still to be visited.
    for (s32 i = func_800621B0() - 1; i >= 0; --i) {
        const u32 screen = func_800621C0(i, 0);
        if (screen != 0) func_800620CC(screen);
    }
    D_80091E54 = 0;
}

void func_8005FF2C(u32) {}
void func_8005FF34(u32, s32) {}
void func_8005FF3C(u32, s32) {}

}  // extern "C"
