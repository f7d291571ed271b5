// The save stream: the saved copy of the record (with the live class and
// option word, the text bank's marker and the best ghost) as the bytes of the
// game's pak note, and the reader that checks a stream and merges it into the
// live record. Integers are big-endian; the profile float goes least
// significant byte first, as streams already written hold it.
#include <cstddef>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/frontend/frontend.h"
#include "game/sound/sound.h"
#include "port/assets/assets.h"
#include "port/log/log.h"
#include "zp2_data.h"

namespace {

constexpr u32 kMagic = 0x5A50;    // "ZP"
constexpr u32 kVersion = 0x3031;  // "01", the oldest version read
constexpr u32 kGhostBytes = 5800;
// The saved copy takes the record up to the duel opponent.
constexpr u32 kCopiedBytes = offsetof(SavedRecord, opponent);
constexpr s32 kLayouts = 6, kEntryBytes = 9;
constexpr s32 kProfiles = 15, kEntrants = 16;  // players, contest copies and riders; tournament
constexpr s32 kProfileBytes = 17;  // finishes, margin and name
constexpr s32 kHighestButton = 15;
constexpr s32 kFullVolume = 0x10000;
constexpr u32 kButtonDefaults[kControlCount] = {0x2000, 0x10, 0x800, 0x400, 0x4000, 0x4,
                                                0x8000, 0x1,  0x2,   0x20,  0x8};

// The writer's private copy of the ghost, turned to the N64's byte order.
u8 sGhost[kGhostBytes];
// One cursor at a time: the stream is only written and read on the pak
// thread, or by the port while no game thread runs.
SaveCursor sCursor;
s32 sBadButton;  // the first bit number of a read that is no button; -1 none

u32 At() { return GameWord(&sCursor.pointer); }
u32 Count() { return GameWord(&sCursor.count); }

void Put8(s32 v) { func_800DCDA8(At(), Count(), v); }
void Put16(s32 v) { func_800DCDD0(At(), Count(), v); }
void Put32(s32 v) { func_800DCE00(At(), Count(), v); }
void PutBytes(const void* p, s32 n) {
    for (s32 i = 0; i < n; ++i) Put8(static_cast<const s8*>(p)[i]);
}

s32 Get8() { return func_800DCEA0(At(), Count()); }
s32 Get16() { return func_800DCEDC(At(), Count()); }
s32 Get32() { return func_800DCF2C(At(), Count()); }
void GetBytes(void* p, s32 n) {
    for (s32 i = 0; i < n; ++i) static_cast<s8*>(p)[i] = s8(Get8());
}
s32 Clamped8(s32 low, s32 high) { return func_800DD004(low, Get8(), high); }

// The smallest bit number whose bit is not below the word: a one-bit word's
// own number. Unsigned, so bit 31 is 31 (the console's signed search made
// it 0), and bounded, so a word of several high bits ends at 31.
s32 BitNumber(u32 word) {
    s32 c = 0;
    while (c < 31 && (1u << c) < word) ++c;
    return c;
}

void PutRows(const SavedRecord& r) {
    for (const BestTimeRow& row : r.bestTimes)
        for (s32 k = 0; k < kLayouts; ++k) {
            Put8(row.layoutFlags[k]);
            Put32(row.entries[k].time);
            PutBytes(&row.entries[k].bike, kEntryBytes);
            Put32(row.second[k].time);
            PutBytes(&row.second[k].bike, kEntryBytes);
        }
}

void GetEntry(BestTimeEntry& e) {
    e.time = Get32();
    GetBytes(&e.bike, kEntryBytes);
    e.name[kEntryBytes - 1] = 0;
}

void GetRows(SavedRecord& r) {
    for (BestTimeRow& row : r.bestTimes)
        for (s32 k = 0; k < kLayouts; ++k) {
            // A layout once open stays open.
            if (Get8() != 0) row.layoutFlags[k] = 1;
            GetEntry(row.entries[k]);
            GetEntry(row.second[k]);
        }
}

void PutProfiles(const ProfileRecord* p, s32 n) {
    for (s32 i = 0; i < n; ++i) func_800DD030(At(), Count(), GameWord(&p[i]));
}
void GetProfiles(ProfileRecord* p, s32 n) {
    for (s32 i = 0; i < n; ++i) func_800DD9C4(At(), Count(), GameWord(&p[i]));
}

void Write(const SavedRecord& c, const SavedRecord& live) {
    Put16(s32(kMagic));
    Put16(s32(kVersion));
    Put32(s32(func_80061884()));
    PutRows(c);
    Put32(c.musicVolume);
    Put32(c.effectsVolume);
    Put32(c.speechVolume);
    Put32(c.songChoice);
    for (s32 v : {c.twoPlayerSplit, c.threePlayerLayout, c.raceOption, c.laps, c.highRes}) Put8(v);
    for (s32 v : c.leagueWords) Put8(v);
    for (s32 v : c.secondRiders) Put8(v);
    Put8(live.raceClass);
    Put8(live.optionWord);
    for (s32 v : {c.contestMode, c.contestHumans, c.contestIndex, c.contestRunning}) Put8(v);
    for (s32 v : {c.contestSplit, c.contestRaceOption, c.contestLaps, c.contestClass, c.contestOption}) Put8(v);
    for (s32 v : c.setup.startOrder) Put8(v);
    PutProfiles(c.humans, kProfiles);
    for (s32 v : {c.tournamentEntrants, c.tournamentRace, c.tournamentVariant, c.tournamentLaps,
                  c.tournamentRunning, c.optionSnapshot})
        Put8(v);
    PutProfiles(c.saved, kEntrants);
    Put8(c.setup.mode);
    Put8(c.setup.track);
    Put8(c.setup.layout);
    func_800619B0(GameWord(sGhost), GameWord(D_8018DBC8), kGhostBytes);
    zp2_save_ghost(sGhost, kGhostBytes, 1);
    PutBytes(sGhost, kGhostBytes);
}

void Read(SavedRecord& r) {
    GetRows(r);
    r.musicVolume = func_800DD004(0, Get32(), kFullVolume);
    r.effectsVolume = func_800DD004(0, Get32(), kFullVolume);
    r.speechVolume = func_800DD004(0, Get32(), kFullVolume);
    r.songChoice = Get32();
    r.twoPlayerSplit = Get8();
    r.threePlayerLayout = Get8();
    r.raceOption = Clamped8(0, 2);
    r.laps = Clamped8(1, 7);
    Get8();  // the high-resolution flag is not restored
    r.savedHighRes = 0;
    for (s32& v : r.leagueWords) {
        const s32 read = Get8();
        if (read > v) v = read;
    }
    for (s32& v : r.secondRiders) v = Get8();
    r.raceClass = Clamped8(0, 2);
    r.optionWord = Get8();
    r.contestMode = Clamped8(6, 10);
    r.contestHumans = Clamped8(1, 2);
    r.contestIndex = Clamped8(0, 12);
    r.contestRunning = Get8();
    r.contestSplit = Get8();
    r.contestRaceOption = Clamped8(0, 2);
    r.contestLaps = Clamped8(1, 7);
    r.contestClass = Clamped8(0, 2);
    r.contestOption = Get8();
    for (s32& v : r.setup.startOrder) v = Clamped8(0, 7);
    GetProfiles(r.humans, kProfiles);
    r.tournamentEntrants = Get8();
    r.tournamentRace = Get8();
    r.tournamentVariant = Clamped8(0, 3);
    r.tournamentLaps = Clamped8(1, 7);
    r.tournamentRunning = Get8();
    r.optionSnapshot = Get8();
    GetProfiles(r.saved, kEntrants);
    r.setup.mode = Clamped8(0, 14);
    r.setup.track = Clamped8(0, 18);
    r.setup.layout = Clamped8(0, 5);
    // A contest or tournament left in progress is continued.
    if (r.contestRunning != 0 && r.setup.mode >= 6 && r.setup.mode <= 10)
        r.setup.mode = 12;
    else if (r.tournamentRunning != 0 && r.setup.mode == 11)
        r.setup.mode = 13;
}

}  // namespace

// The four player profiles, their contest copies and the computer riders
// follow each other in the record, and go out as one run.
static_assert(offsetof(SavedRecord, humans2) == offsetof(SavedRecord, humans) + 4 * sizeof(ProfileRecord));
static_assert(offsetof(SavedRecord, computers) == offsetof(SavedRecord, humans) + 8 * sizeof(ProfileRecord));

extern "C" {

void func_800DCDA8(u32 pointer, u32 count, s32 value) {
    u32& at = *GamePtr<u32>(pointer);
    if (at != 0) *GamePtr<u8>(at++) = u8(value);
    *GamePtr<s32>(count) += 1;
}

void func_800DCDD0(u32 pointer, u32 count, s32 value) {
    func_800DCDA8(pointer, count, value >> 8);
    func_800DCDA8(pointer, count, value);
}

void func_800DCE00(u32 pointer, u32 count, s32 value) {
    for (s32 shift = 24; shift >= 0; shift -= 8) func_800DCDA8(pointer, count, s32(u32(value) >> shift));
}

void func_800DCE48(u32 pointer, u32 count, f32 value) {
    u32 bits;
    std::memcpy(&bits, &value, 4);
    for (s32 shift = 0; shift < 32; shift += 8) func_800DCDA8(pointer, count, s32(bits >> shift));
}

s32 func_800DCEA0(u32 pointer, u32 remaining) {
    s32& left = *GamePtr<s32>(remaining);
    if (left <= 0) return 0;
    u32& at = *GamePtr<u32>(pointer);
    const s8 v = *GamePtr<s8>(at++);
    left -= 1;
    return v;
}

s32 func_800DCEDC(u32 pointer, u32 remaining) {
    if (*GamePtr<s32>(remaining) < 2) return 0;
    const s32 high = func_800DCEA0(pointer, remaining);
    return s16(u16(high << 8 | (func_800DCEA0(pointer, remaining) & 0xFF)));
}

s32 func_800DCF2C(u32 pointer, u32 remaining) {
    if (*GamePtr<s32>(remaining) < 4) return 0;
    u32 v = 0;
    for (s32 i = 0; i < 4; ++i) v = v << 8 | u32(func_800DCEA0(pointer, remaining) & 0xFF);
    return s32(v);
}

f32 func_800DCF98(u32 pointer, u32 remaining) {
    if (*GamePtr<s32>(remaining) < 4) return 0.0f;
    u32 bits = 0;
    for (s32 shift = 0; shift < 32; shift += 8) bits |= u32(func_800DCEA0(pointer, remaining) & 0xFF) << shift;
    f32 v;
    std::memcpy(&v, &bits, 4);
    return v;
}

s32 func_800DD004(s32 low, s32 value, s32 high) {
    if (value < low) return low;
    return value > high ? high : value;
}

void func_800DD030(u32 pointer, u32 count, u32 profile) {
    const ProfileRecord& p = *GamePtr<const ProfileRecord>(profile);
    func_800DCDD0(pointer, count, s32(p.w0));
    func_800DCDA8(pointer, count, p.port);
    func_800DCDA8(pointer, count, p.model);
    const s8* bytes = reinterpret_cast<const s8*>(p.places);
    for (s32 i = 0; i < kProfileBytes; ++i) func_800DCDA8(pointer, count, bytes[i]);
    func_800DCDA8(pointer, count, s32(p.w32));
    func_800DCDA8(pointer, count, s32(p.human));
    for (u32 mask : p.buttons.mask) func_800DCDA8(pointer, count, BitNumber(mask));
    func_800DCE48(pointer, count, p.follow);
    func_800DCDA8(pointer, count, s32(p.w88));
}

void func_800DD9C4(u32 pointer, u32 remaining, u32 profile) {
    ProfileRecord& p = *GamePtr<ProfileRecord>(profile);
    p.w0 = u32(func_800DCEDC(pointer, remaining));
    p.port = func_800DD004(-1, func_800DCEA0(pointer, remaining), 3);
    p.model = func_800DD004(0, func_800DCEA0(pointer, remaining), 25);
    for (u8& b : p.places) b = u8(func_800DCEA0(pointer, remaining));
    p.b20 = u8(func_800DD004(0, func_800DCEA0(pointer, remaining), 4));
    for (s32 i = 0; i < 8; ++i) p.name[i] = char(func_800DCEA0(pointer, remaining));
    p.name[8] = 0;
    p.w32 = u32(func_800DCEA0(pointer, remaining));
    p.human = u32(func_800DCEA0(pointer, remaining));
    for (s32 i = 0; i < kControlCount; ++i) {
        const s32 bit = func_800DCEA0(pointer, remaining) & 31;
        // The console shifted by any of the five bits: numbers above 15 made
        // words no pad sets (that control could never be used), and 31 a
        // negative word. Such a slot takes its default button.
        if (bit > kHighestButton) {
            if (sBadButton < 0) sBadButton = bit;
            p.buttons.mask[i] = kButtonDefaults[i];
        } else {
            p.buttons.mask[i] = 1u << bit;
        }
    }
    p.follow = func_800DCF98(pointer, remaining);
    p.w88 = u32(func_800DCEA0(pointer, remaining));
}

s32 func_800DD418(u32 pointer) {
    sCursor = {pointer, 0};
    Write(D_80184640, D_80182EA8);
    return sCursor.count;
}

s32 func_800DD984() { return func_800DD418(0); }

s32 func_800DD9A0(u32 pointer) {
    D_80182EA8.w0 = 0;
    func_800DD418(pointer);
    return 1;
}

s32 func_800DDC5C(u32 pointer, s32 length) {
    sCursor = {pointer, length};
    if (u32(Get16()) != kMagic || u32(u16(Get16())) < kVersion) return 0;
    D_80092CD8 = u32(Get32());
    D_80092B7C = 0;
    sBadButton = -1;
    Read(D_80182EA8);
    if (sBadButton >= 0)
        zp2_log("[zp2] saved data: button %d of a profile is not a controller button\n", int(sBadButton));
    // The ghost's symbol names only its first word.
    u8* ghost = GamePtr<u8>(GameWord(D_8018DBC8));
    GetBytes(ghost, kGhostBytes);
    zp2_save_ghost(ghost, kGhostBytes, 0);
    func_800619B0(GameWord(&D_80184640), GameWord(&D_80182EA8), kCopiedBytes);
    func_8005C8D4(D_80182EA8.musicVolume);
    func_8005CF84(D_80182EA8.effectsVolume);
    func_8005CF9C(D_80182EA8.speechVolume);
    return 1;
}

}  // extern "C"
