// The fire button's side of the weapons: the gun trigger (with a click when
// it is empty), a new press fires or triggers the held item, and a press with
// nothing held hands out the next item (refill, Random Weapons, drone award).
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/pak/pak.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/weapons/weapons.h"
#include "port/menu/menu_hooks.h"
#include "zp2_data.h"

namespace {

constexpr s32 kTimeTrial = 1, kDroneTargets = 2;
constexpr s32 kNone = 60, kQuillWarp = 15, kQuillWarpOpen = 16;
constexpr s32 kWarpGaveUp = -2;
constexpr s32 kInvulnerable = 6;
constexpr u8 kTriggered = 0x2;
constexpr s32 kClickGap = 25, kEmptyClick = 32;
constexpr u32 kRandomWeapons = 0x80;

RacerState& Racer(u32 racer) { return *GamePtr<RacerState>(racer); }

s32 Frame() { return s32(D_80091E74); }

void Gun(RacerState& r, u32 racer) {
    if (r.gunEnergy > 0.0f) {
        // Either object may be missing when the object list was full at placement.
        if (r.mainGun != 0) GamePtr<MainGun>(r.mainGun)->trigger = 1;
        r.eventFlags |= kTriggered;
        return;
    }
    r.gunEnergy = 0.0f;
    if (r.soundFrame < Frame() - kClickGap && r.view != 0) {
        func_8005E004(racer, kEmptyClick);
        r.soundFrame = Frame();
    }
}

void HandOut(const RacerState& r, u32 racer) {
    const bool human = r.player < D_80173C28;
    if (human && zp2_refill_count() > 0) {
        func_801114B0(racer, zp2_refill_weapon(func_80058940(zp2_refill_count())));
    } else if (human && (D_80092B88 & kRandomWeapons) != 0) {
        func_801114B0(racer, D_8014D7FC[func_80058940(4)]);
    } else if (D_80182EA8.setup.mode == kDroneTargets) {
        func_8013D2B8();
    }
}

void Fire(RacerState& r, u32 racer) {
    r.fireRequest = 1;
    const s32 code = r.heldCode;
    switch (code) {
    case 0: case 1: case 2: case 3:
        func_801114B8(racer);
        r.lastFireFrame = Frame();
        break;
    case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11:
        func_800732D8(racer, 12, 0);
        r.lastFireFrame = Frame();
        break;
    case 12: case 13:
        func_800732D8(racer, 12, 0);
        break;
    case kQuillWarp:
        func_80126E14(racer);
        r.heldCode = kQuillWarpOpen;
        func_800732D8(racer, 8, 0);
        break;
    case kQuillWarpOpen: case 18: case 19: case 20: case 22: case 25: case 28:
        func_801114B8(racer);
        break;
    case 17:
        func_8012BFA8(racer);
        func_801114B8(racer);
        r.lastFireFrame = Frame();
        break;
    case 21:
        r.contactKind = kInvulnerable;
        func_801114B8(racer);
        break;
    case 27:
        func_801114B8(racer);
        func_800732D8(racer, 8, 0);
        break;
    case kNone:
        r.fireRequest = 0;
        HandOut(r, racer);
        return;
    default:
        break;  // the holder acts on the request
    }
    r.eventFlags |= kTriggered;
}

}  // namespace

extern "C" void func_80100A04(u32 inputRecord, u32 racer, u32 previousButtons, u32 controlRecord) {
    RacerState& r = Racer(racer);
    if (r.raceDone != 0 || D_80182EA8.setup.mode == kTimeTrial) return;
    if (r.jamTicks != 0.0f) return;
    if (D_80182EA8.optionWord == 0 && D_8017C958 == 0 && D_80182EA8.setup.mode != kDroneTargets) return;
    const ButtonMap& map = *GamePtr<ButtonMap>(controlRecord);
    // A local copy: the record may be the loop's shared all-zero one.
    u32 buttons = GamePtr<OSContPad>(inputRecord)->button;
    if (r.holder != 0)
        GamePtr<WeaponHolder>(r.holder)->discardRequest = (buttons & map.mask[kControlItemHold]) != 0 ? 1 : 0;
    if ((buttons & map.mask[kControlMainGun]) != 0) Gun(r, racer);
    const u32 fire = map.mask[kControlFire];
    if (r.heldCode == kQuillWarpOpen && r.warpMark == kWarpGaveUp && fire != 0) {
        buttons |= fire;
        previousButtons = 0;
    }
    if ((buttons & fire) == 0 || (previousButtons & fire) != 0) return;
    Fire(r, racer);
}
