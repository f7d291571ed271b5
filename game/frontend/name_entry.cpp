// A player's name through the keyboard: a blank name becomes "Player" and
// the player's number, and the results flow goes on when the keyboard was
// opened from outside the pages.
#include <cstring>
#include <iterator>

#include "game/frontend/framework.h"
#include "game/frontend/text_entry.h"
#include "game/pak/pak.h"

namespace {

constexpr s32 kNameLength = 8;
constexpr s32 kTitleName = 206, kTitleRecordMode2 = 205, kTitleRecord = 204;
constexpr s32 kPakSaveStep = 5;

ProfileRecord& Profile(u32 p) { return *GamePtr<ProfileRecord>(p); }

// The player's number less one: its place among the tournament's entrants,
// else the low byte of its controller slot.
s32 Number(u32 profile) {
    const ProfileRecord* first = std::begin(D_80182EA8.saved);
    const ProfileRecord* p = GamePtr<const ProfileRecord>(profile);
    if (p >= first && p < std::end(D_80182EA8.saved)) return s32(p - first);
    return Profile(profile).port & 0xFF;
}

void DefaultName(u32 profile) {
    char* name = Profile(profile).name;
    char digits[4] = {};
    s32 n = Number(profile) + 1, k = 0;
    do {
        digits[k++] = char('0' + n % 10);
        n /= 10;
    } while (n > 0 && k < 3);
    std::memcpy(name, "Player", 6);
    s32 at = 6;
    while (k > 0 && at < kNameLength) name[at++] = digits[--k];
    name[at] = 0;
}

}  // namespace

extern "C" {

void func_800DFEFC(u32 profile, u32 copyTarget, u32 formatArg, s32 fromRecord) {
    D_800E6E34 = D_80092CC4;
    D_80092CC4 = Profile(profile).port;
    D_800E6E38 = copyTarget;
    const s32 title = fromRecord == 0 ? kTitleName : D_80182EA8.setup.mode == 2 ? kTitleRecordMode2 : kTitleRecord;
    func_800C1408(title, kNameLength, GameWord(Profile(profile).name), profile,
                  GameWord(reinterpret_cast<const void*>(&func_800DFDB0)), formatArg);
}

void func_800DFDB0(s32 accepted, u32 profile) {
    if (accepted != 0) {
        ProfileRecord& p = Profile(profile);
        const char* c = p.name;
        while (*c == ' ') ++c;
        if (*c == 0) DefaultName(profile);
        p.w32 = 1;
        if (D_800E6E38 != 0) std::strcpy(GamePtr<char>(D_800E6E38), p.name);
        D_80182EA8.w0 = 1;
    }
    D_80092CC4 = D_800E6E34;
    if (frontend::Menu().history[0] != 0) return;
    if (func_80070ED4() >= 0 && D_800E650C != 0) {
        D_800E6984 = kPakSaveStep;
        func_800C9138(GameWord(&D_800E3F5C), 0);
        return;
    }
    func_800C9138(GameWord(&D_800E3F10), 0);
}

}  // extern "C"
