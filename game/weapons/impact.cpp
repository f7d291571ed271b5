// The one impact that takes shield energy from a racer, and the object every
// racer carries that turns its contacts into damage, recharges, rumble and
// sounds, with a glow (or the Invulnerability shell) drawn round the vehicle.
#include <cmath>

#include "game/core/address.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/pak/pak.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/weapons/weapons.h"
#include "port/log/log.h"
#include "port/menu/menu_hooks.h"
#include "port/ultra/mtx.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace {

constexpr s32 kObjectSize = 248, kCreated = 24;
constexpr s32 kInvulnerable = 6;
constexpr u32 kGlowResource = 0x10023;
constexpr s32 kGlowSlot = 14, kShellSlot = 15, kShellModelSlot = 3;
constexpr s32 kDamageFactors = 20, kVoices = 13;
constexpr u32 kUnlimitedShield = 0x100;
constexpr s32 kDroneMode = 2;
constexpr u32 kContactBits = 0x7FFE, kShieldSurface = 0x4, kGunSurface = 0x8;
constexpr u8 kEventScrape = 0x4, kEventHit = 0x8;
constexpr s32 kGlowStart = 456, kShellHold = 948;
constexpr s16 kFadeFull = 0x1000;

// The order carries meaning: the responses 1 and 2 of func_800FE40C are stored directly as
// kContact and kScrape, and func_800FE988 sends the states after kFade2 to the shell step. A
// contact passes through both fades on its way to idle, while a scrape goes back to idle at once.
enum State : u16 { kIdle, kContact, kScrape, kFade1, kFade2, kShellIn, kShellHoldState, kShellOut };

// F3DEX2 and RDP commands of the shell's sub-list.
constexpr u32 kMatrixLoad = 0xDA380003, kCallList = 0xDE000000, kEndList = 0xDF000000;
constexpr u32 kLookAtX = 0xDC08000A, kLookAtY = 0xDC08030A;
constexpr u32 kSetImage = 0xFD100000, kSetTile = 0xF5100000, kLoadSync = 0xE6000000, kLoadBlock = 0xF3000000;
constexpr u32 kTileSize = 0xF2000000, kPrimColour = 0xFA000000;
constexpr u32 kLoadBlock32x32 = 0x073FF100;  // load tile 7: 1,024 16-bit texels, 32 to a line
constexpr u32 kTexels32 = 31 << 2;
// The shell's list is the longest at 23 commands: 5 to set up, 1 material list, 12 for three
// textures, 2 tile sizes, the colour, the mesh and the end. Put drops what does not fit, so a
// longer list needs a higher limit here.
constexpr s32 kMaxCommands = 24;

// What the object pass calls when the sub-list could not be had.
constexpr u32 kEmptyList[2] = {kEndList, 0};

// The glow's primitive colour by contact colour.
constexpr u32 kGlowColours[4] = {0xC0404000, 0x4040C000, 0x40C04000, 0x40C0C000};

template <typename F>
u32 CodeWord(F* f) {
    return GameWord(reinterpret_cast<const void*>(f));
}

RacerState& Racer(u32 word) { return *GamePtr<RacerState>(word); }
ImpactObject& Object(u32 word) { return *GamePtr<ImpactObject>(word); }
u32 ModelKind(const RacerState& r) { return GamePtr<VehicleModel>(r.model)->kind; }
s32 Frame() { return s32(D_80091E74); }
bool Human(const RacerState& r) { return r.player >= 0 && r.player < D_80173C28; }

void Copy3(f32* to, const f32* from) {
    for (int i = 0; i < 3; ++i) to[i] = from[i];
}

// Bike numbers seen without a damage factor are said once a race; a second
// creation for one racer is the next race.
u32 sCreatedRacers = 0;
bool sFactorSaid = false;

f32 DamageFactor(const RacerState& r) {
    // The racer's place in the racer array picks its bit. Meeting a bit that is already set means
    // the creations of a new race have begun; a place of 8 or more has no bit and starts the
    // record afresh.
    const u32 n = u32((GameWord(&r) - GameWord(D_80170880)) / sizeof(RacerState));
    const u32 bit = n < 8 ? 1u << n : 0;
    if (bit == 0 || (sCreatedRacers & bit)) {
        sCreatedRacers = 0;
        sFactorSaid = false;
    }
    sCreatedRacers |= bit;
    const s32 bike = GamePtr<s32>(r.bikeData)[8];
    if (bike >= 0 && bike < kDamageFactors) return D_8014D758[bike];
    // The console read past its 20-entry table.
    if (!sFactorSaid) {
        sFactorSaid = true;
        zp2_log("[zp2] bike %d has no damage factor\n", bike);
    }
    return 1.0f;
}

// The second voice of each pair plays for a rider whose byte is 0. The rider
// number is a saved-data word; the console took a negative remainder of it.
bool SecondVoice(const RacerState& r) {
    const ProfileRecord* p = ProfileOf(r.player);
    return D_80092B38[BikeIndex(p != nullptr ? p->model : 0)] == 0;
}

void Stop(u32& handle) {
    if (handle != 0) func_8005CE14(handle);
    handle = 0;
}

void StartShell(ImpactObject& o, const RacerState& r) {
    for (int i = 0; i < 3; ++i) o.eye[i] = r.side[i];
    o.state = kShellIn;
    o.hold = kShellHold;
    o.scrollA = 0;
    o.shellAlpha = o.glowAlpha = 0;
    o.fade = 0;
    o.colour = 0;
    for (int i = 0; i < 3; ++i) o.shellTex[i] = D_801747D0[kShellSlot + i];
}

void Glow(ImpactObject& o, s32 response, u8 alpha) {
    o.glowAlpha = alpha;
    o.scrollB = kGlowStart;
    o.fade = kFadeFull;
    o.state = u16(response);
}

u16 RandomScroll() { return u16(func_80058940(0x3FFF)); }

// The glow states 1 to 4 share their contact handling.
void StepGlow(ImpactObject& o, RacerState& r, u32 object, s32 t) {
    // Asked in each of the glow states because the call does more than report: it also adds
    // recharge energy and takes scrape damage, and both would stop without it.
    const s32 response = func_800FE40C(GameWord(&r), object);
    switch (o.state) {
    case kContact:
    case kScrape:
        // A lasting contact holds the scroll at 456. Once it ends, 8 a tick brings the scroll to
        // 512 in 7 ticks and the state moves on.
        if (response != 0) {
            o.scrollB = kGlowStart;
            r.hitFlag = 0;
        } else {
            o.scrollB = u16(o.scrollB + 8 * t);
        }
        if (o.scrollB >= 512) o.state = o.state == kContact ? kFade1 : kIdle;
        return;
    default: {
        if (response != 0) {
            r.hitFlag = 0;
            Glow(o, response, o.state == kFade1 ? 128 : 255);
            return;
        }
        o.glowAlpha = u8(128 * o.fade / 4096);
        // At one tick an update the first fade takes 8 updates, from scroll 512 to 576, and lowers
        // fade from 4096 to 1024; the second takes 8 more, up to 640, and brings it to 0. The
        // alpha above uses the value before this step, so it starts at 128.
        o.fade = s16(o.fade - (o.state == kFade1 ? 384 : 128) * t);
        o.scrollB = u16(o.scrollB + 8 * t);
        o.scrollA = RandomScroll();
        if (o.state == kFade1) {
            if (o.scrollB >= 576) o.state = kFade2;
        } else if (o.scrollB >= 640) {
            o.state = kIdle;
            r.contactKind = 0;
            o.hold = 0;
            o.glowAlpha = 0;
            o.colour = 0;
        }
    }
    }
}

void StepShell(ImpactObject& o, RacerState& r, s32 t) {
    for (int i = 0; i < 3; ++i) o.eye[i] = -r.side[i];
    o.scrollB = u16(o.scrollB + t);
    o.scrollA = u16(o.scrollA - 2 * t);
    if (o.state == kShellIn) {
        // Full after 16 ticks, with the alpha in proportion: a fade of 2048 gives 64. Fading out
        // runs at half this speed and takes 32 ticks.
        o.fade = s16(o.fade + 256 * t);
        o.shellAlpha = u8(128 * o.fade / 4096);
        if (o.fade >= kFadeFull) {
            o.fade = kFadeFull;
            o.state = kShellHoldState;
        }
    } else if (o.state == kShellHoldState) {
        if (o.hold > 0) o.hold = s16(o.hold - t);
        if (o.hold <= 0) o.state = kShellOut;
    } else {
        o.fade = s16(o.fade - 128 * t);
        o.shellAlpha = u8(128 * o.fade / 4096);
        if (o.fade <= 0) {
            o.state = kIdle;
            // func_800FE714 spares a racer as long as contactKind is 6, so the immunity lasts
            // until the shell has faded out, not just to the end of the hold.
            r.contactKind = 0;
            o.colour = 0;
            o.hold = 0;
        }
    }
}

void Sounds(ImpactObject& o, const RacerState& r, s32 t) {
    const u32 racer = GameWord(&r);
    if (r.view == 0 || r.state > 1) {
        Stop(o.hum);
        Stop(o.recharge);
        return;
    }
    if (ModelKind(r) != 0) {
        if (o.state == kScrape || (o.state == kContact && o.colour == 0)) {
            // Eases the pitch towards 0.068 / 0.08 = 0.85: from 1.0 one tick gives 0.988. The
            // wobble is added for the call alone and does not build up in humPitch.
            o.humPitch = 0.068f * f32(t) + (1.0f - 0.08f * f32(t)) * o.humPitch;
            const f32 wobble = func_8007B5A8(f32(r.player + Frame()) / 12.0f) / 48.0f;
            func_8005E09C(racer, 31, 55000, GameWord(&o.hum), o.humPitch + wobble);
        } else {
            o.humPitch = 1.0f;
            Stop(o.hum);
        }
    }
    if (o.state == kContact && o.colour != 0) {
        o.rechargeVolume = 0x10000;
        // Climbs towards 0.045 / 0.025 = 1.8, so the pitch rises while the recharge lasts: from
        // 0.75 one tick gives about 0.776.
        o.rechargePitch = 0.045f * f32(t) + (1.0f - 0.025f * f32(t)) * o.rechargePitch;
        func_8005E09C(racer, 76, o.rechargeVolume, GameWord(&o.recharge), o.rechargePitch);
        return;
    }
    // After a recharge the sound dies away over 0x10000 / 0x1000 = 16 updates, whatever the tick
    // count. It is then stopped and its pitch put back to 0.75 for the next recharge.
    o.rechargeVolume -= 0x1000;
    if (o.rechargeVolume > 0) {
        func_8005E09C(racer, 76, o.rechargeVolume, GameWord(&o.recharge), o.rechargePitch);
        return;
    }
    o.rechargePitch = 0.75f;
    o.rechargeVolume = 0;
    Stop(o.recharge);
}

// The shell or glow's sub-list, written into the frame's dynamic data.
class SubList {
public:
    explicit SubList(u32 at) : at_(at) {}
    void Put(u32 w0, u32 w1) {
        if (count_ >= kMaxCommands) return;
        u32* cmd = GamePtr<u32>(at_ + 8u * u32(count_++));
        cmd[0] = w0;
        cmd[1] = w1;
    }
    // A 32 x 32 texture into texture memory at tmem (64-bit words).
    void Texture(u32 image, u32 tmem) {
        Put(kSetImage, image);
        Put(kSetTile | tmem, 0x07000000);
        Put(kLoadSync, 0);
        Put(kLoadBlock, kLoadBlock32x32);
    }
    void TileOrigin(u32 tile, u32 s, u32 t) {
        // The tile fields are 12 bits wide and count quarter texels, so both corners wrap: an s of
        // 4090 puts the far edge at 4090 + 124 = 4214, which is kept as 118.
        s &= 0xFFF;
        t &= 0xFFF;
        Put(kTileSize | s << 12 | t, tile << 24 | ((s + kTexels32) & 0xFFF) << 12 | ((t + kTexels32) & 0xFFF));
    }

private:
    u32 at_;
    s32 count_ = 0;
};

// The detail level of the shell mesh for a view; above 2 none is drawn.
u32 DetailLevel(const ViewRecord& view, const RacerState& r) {
    const u32* table = view.eventView != 0 ? D_8014D7C0 : D_8017C950 == 1 ? D_8014D7A8 : D_8014D7B4;
    const f32 dx = r.frontPoint[0] - view.pos[0], dy = r.frontPoint[1] - view.pos[1],
              dz = r.frontPoint[2] - view.pos[2];
    const f32 d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Each table has an entry for near, middle and far, so a distance of 1,000 reads entry 1. The
    // test below can still replace the result with level 0 at any distance.
    const u32 level = table[d < 830.0f ? 0 : d < 2700.0f ? 1 : 2];
    return zp2_no_lod() || D_8017C958 != 0 ? 0 : level;
}

}  // namespace

extern "C" {

u32 func_800FE2D8(u32 racer) {
    const u32 object = func_800978BC(kObjectSize);
    // The same 24 comes back whether or not the object was made, so the caller cannot tell from
    // it. Without an object the racer's damageFactor and contactKind are not set here.
    if (object == 0) return kCreated;
    if (D_8017CA50[kShellModelSlot] == 0) D_801747D0[kGlowSlot] = func_800ABD7C(kGlowResource);
    RacerState& r = Racer(racer);
    ImpactObject& o = Object(object);
    o.h.update = CodeWord(&func_800FE988);
    o.h.draw = CodeWord(&func_800FF198);
    o.h.flags |= OBJ_DEFERRED | OBJ_USE_VIEW_MASK;
    Copy3(o.h.pos, r.rearPoint);
    o.owner = racer;
    o.contactDir[0] = o.contactDir[1] = 0.0f;
    o.contactDir[2] = 200.0f;
    Copy3(o.eye, o.contactDir);
    o.shellAlpha = 0;
    o.glowAlpha = 255;
    o.hum = 0;
    o.humPitch = 1.0f;
    o.recharge = 0;
    o.rechargePitch = 1.0f;
    o.rechargeVolume = 0;
    o.scrollA = o.scrollB = 0;
    o.state = kIdle;
    o.hold = 20;
    o.fade = 0;
    o.colour = 0;
    r.damageFactor = DamageFactor(r);
    r.contactKind = 0;
    return kCreated;
}

// The sign of force picks the kind of blow: above 0 it is a hit with an event bit and possibly a
// sound, at 0 or below the same amount of energy is taken without them. A zero direction is
// changed to 0.05 in each component in the caller's own array. An invulnerable racer gets the hit
// vector stored but loses no energy.
void func_800FE714(u32 racer, u32 direction, f32 force) {
    RacerState& r = Racer(racer);
    f32* dir = GamePtr<f32>(direction);
    if (dir[0] == 0.0f && dir[1] == 0.0f && dir[2] == 0.0f) dir[0] = dir[1] = dir[2] = 0.05f;
    Copy3(r.hitVector, dir);
    if (r.contactKind == kInvulnerable) return;
    if (force > 0.0f) {
        func_800732D8(racer, 32, 0);
        r.eventFlags |= kEventHit;
        r.lastHitFrame = Frame();
        if (ModelKind(r) == 0 && r.soundFrame < Frame() - 20) {
            // Picks one of the sounds 40 to 43: a force of 8 or less adds 2 and the second voice
            // adds 1, so a force of 5 with the second voice plays 43. The test above keeps two of
            // them more than 20 frames apart.
            const s32 sound = 40 + 2 * (force <= 8.0f ? 1 : 0) + (SecondVoice(r) ? 1 : 0);
            func_8005E04C(racer, sound, 0x10000, 1.0f);
            r.soundFrame = Frame();
        }
    } else {
        force = std::fabs(force);
    }
    r.hitFlag = 1;
    if (D_80092B88 & kUnlimitedShield) return;
    if (D_8017C958 != 0) force *= 0.7f;
    r.energy -= force * r.damageFactor;
    if (r.energy < 0.0f) r.energy = 0.0f;
}

// Returns 0 for no contact, 1 for a hit or a recharge and 2 for a scrape. A waiting hit comes
// first and hides the surfaces touched in that update, so the racer neither recharges nor scrapes
// then.
s32 func_800FE40C(u32 racer, u32 object) {
    RacerState& r = Racer(racer);
    ImpactObject& o = Object(object);
    s32 result = 0;
    if (r.hitFlag != 0) {
        Copy3(o.contactDir, r.hitVector);
        r.hitFlag = 0;
        func_800732D8(racer, 32, 0);
        o.colour = 0;
        result = 1;
    } else {
        const u32 flags = r.rearHit.kinds | r.frontHit.kinds;
        if (!(flags & kContactBits)) return 0;
        const s32 ticks = D_8017CC58;
        const bool drones = D_80182EA8.setup.mode == kDroneMode;
        if ((flags & kShieldSurface) && r.energy < 100.0f && !drones) {
            Copy3(o.contactDir, r.up);
            o.colour = 1;
            r.energy = std::fmin(100.0f, r.energy + f32(ticks));
            r.hitFlag = 1;
            result = 1;
            if (Human(r)) func_800732D8(racer, 2, 2);
        }
        if ((flags & kGunSurface) && r.gunEnergy < 100.0f && !drones) {
            Copy3(o.contactDir, r.up);
            // Colour 1 stands for the shield, 2 for the gun and 3 for both, so the shield has to
            // be handled first for 3 to come out.
            o.colour = o.colour == 1 ? 3 : 2;
            r.gunEnergy = std::fmin(100.0f, r.gunEnergy + f32(ticks));
            r.hitFlag = 1;
            result = 1;
            if (Human(r)) func_800732D8(racer, 2, 2);
        } else {
            const f32 scrape = GamePtr<f32>(D_80174550)[5];
            const bool rear = r.rearHit.kind == 14 || r.rearHit.kind == 1;
            // A racer on a shield surface, or on a gun surface with full gun energy, also gets
            // here; it scrapes only if the rear contact is of kind 14 or 1.
            if (rear || !(flags & (kShieldSurface | kGunSurface))) {
                const f32* push = rear ? r.rearHit.push : r.frontHit.push;
                for (int i = 0; i < 3; ++i) o.contactDir[i] = -push[i];
                // The amount is negated so that func_800FE714 takes it as quiet damage. That call
                // can set hitFlag, which is cleared straight after so that the scrape is not read
                // as a hit the next time.
                func_800FE714(racer, GameWord(o.contactDir), -scrape);
                r.hitFlag = 0;
                if (rear) r.eventFlags |= kEventScrape;
                result = 2;
            }
        }
    }
    func_800567DC(GameWord(&o.contactDir[0]), GameWord(&o.contactDir[1]), GameWord(&o.contactDir[2]));
    r.contactTicks = 60;
    return result;
}

void func_800FE988(u32 object, u32 /*previous*/) {
    ImpactObject& o = Object(object);
    RacerState& r = Racer(o.owner);
    const s32 t = D_8017CC58;
    Copy3(o.h.pos, r.rearPoint2);
    if (r.contactTicks != 0) r.contactTicks -= 1;

    switch (o.state) {
    case kIdle:
        // Invulnerability is tested first. While the shell runs, func_800FE40C is not called, so
        // the racer neither scrapes nor recharges until it is over.
        if (r.contactKind == kInvulnerable) {
            StartShell(o, r);
        } else if (const s32 response = func_800FE40C(o.owner, object); response != 0) {
            Glow(o, response, 128);
            o.scrollA = 0;
        }
        break;
    case kContact:
        o.glowAlpha = 128;
        if (r.contactKind == kInvulnerable) {
            o.state = kIdle;
            break;
        }
        o.scrollA = RandomScroll();
        StepGlow(o, r, object, t);
        break;
    case kScrape:
        if (r.contactKind == kInvulnerable) {
            o.state = kIdle;
            o.colour = 0;
            break;
        }
        o.scrollA = RandomScroll();
        StepGlow(o, r, object, t);
        break;
    case kFade1:
    case kFade2:
        if (r.contactKind == kInvulnerable) {
            o.state = kIdle;
            o.colour = 0;
            break;
        }
        StepGlow(o, r, object, t);
        break;
    default:
        StepShell(o, r, t);
        break;
    }

    // func_800FE40C sets hitFlag on a recharge, so without this the next update would take the
    // recharge that started a glow for a hit and turn its colour back to 0.
    r.hitFlag = 0;

    if (o.state != kIdle && ModelKind(r) != 0) {
        func_80097954(object);
        if (o.h.viewMask != 0) {
            // An eye direction equal to the up direction would leave the look-at no sideways axis,
            // so it is nudged away. The matrix in scratch is not used further; the draw needs the
            // lookAt entry for this frame's parity.
            if (o.eye[0] == r.up[0] && o.eye[1] == r.up[1] && o.eye[2] == r.up[2])
                for (f32& e : o.eye) e += 0.1f;
            u8 scratch[64];
            func_8007A6D8(scratch, o.lookAt[D_80091E70 & 1], o.eye[0], o.eye[1], o.eye[2], 0.0f, 0.0f, 0.0f, r.up[0],
                          r.up[1], r.up[2]);
            func_80058294(GameWord(o.orientation), r.heading[0], r.heading[1], r.heading[2], r.up[0], r.up[1],
                          r.up[2]);
        }
    }
    Sounds(o, r, t);
}

void func_800FF198(u32 viewRecord, u32 object, s32 parity) {
    ImpactObject& o = Object(object);
    const RacerState& r = Racer(o.owner);
    const ViewRecord& view = *GamePtr<ViewRecord>(viewRecord);
    o.h.displayList = CodeWord(kEmptyList);
    const u32 at = EmitData(8u * kMaxCommands);
    if (at == 0) return;
    SubList list(at);
    o.h.displayList = at;

    const u32 level = DetailLevel(view, r);
    const VehicleModel& model = *GamePtr<VehicleModel>(r.model);
    const u32 mesh = level <= 2 ? model.shell[level] : 0;
    const u32 matrix = mesh != 0 ? EmitMatrixSlots(1) : 0;
    // A slot past the pool's end is refused: nothing is drawn.
    if (matrix == 0) {
        list.Put(kEndList, 0);
        return;
    }
    func_80056C2C(GameWord(o.orientation), matrix, o.h.pos[0] - view.pos[0], o.h.pos[1] - view.pos[1],
                  o.h.pos[2] - view.pos[2]);
    const u32 lookAt = GameWord(o.lookAt[parity & 1]);
    list.Put(kMatrixLoad, matrix);
    list.Put(kCallList, GameWord(D_80093A98));
    list.Put(kCallList, GameWord(D_8014D6F0));
    list.Put(kLookAtX, lookAt);
    list.Put(kLookAtY, lookAt + 16);

    switch (o.state) {
    case kContact:
    case kFade1:
    case kFade2:
        list.Put(kCallList, GameWord(D_8014D728));
        list.Texture(D_801747D0[kGlowSlot], 0);
        list.TileOrigin(0, 0, o.scrollA);
        list.TileOrigin(1, o.scrollB, 0);
        list.Put(kPrimColour, kGlowColours[o.colour & 3] | o.glowAlpha);
        break;
    case kShellIn:
    case kShellHoldState:
    case kShellOut:
        list.Put(kCallList, GameWord(D_8014D740));
        for (u32 i = 0; i < 3; ++i) list.Texture(o.shellTex[i], 256 * i);
        list.TileOrigin(0, o.scrollA, 0);
        list.TileOrigin(1, 0, o.scrollB);
        list.Put(kPrimColour, o.shellAlpha);
        break;
    // A scrape ends up here together with idle: it has its sound and its damage but no glow, so
    // the list closes without the mesh.
    default:
        list.Put(kEndList, 0);
        return;
    }
    list.Put(kCallList, mesh);
    list.Put(kEndList, 0);
}

}  // extern "C"
