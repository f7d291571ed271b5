// The time-trial ghost in one view: a translucent, reflective bike (or the
// built-in ghost's model, or a posed rider) at the ghost's blended pose.
#include <initializer_list>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/race/ghost.h"
#include "game/race/race.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

constexpr s32 kTimeTrial = 1;
constexpr s32 kBuiltInRider = -1;
constexpr s32 kBikes = 13;
constexpr u32 kPipeSync = 0xE7000000, kCall = 0xDE000000, kEnd = 0xDF000000;
constexpr u32 kLoadModelView = 0xDA380003, kMultiplyModelView = 0xDA380001;
constexpr u32 kGeometrySet = 0xD9FFFFFF, kGeometryClear = 0xD9FBFFFF;
constexpr u32 kLighting = 0x00020000, kTextureGen = 0x00040000;
constexpr u32 kOneLight = 0xDB020000, kOneLightCount = 0x18;
constexpr u32 kLight1 = 0xDC08060A, kLight2 = 0xDC08090A;
constexpr u32 kLookAtX = 0xDC08000A, kLookAtY = 0xDC08030A;
constexpr u32 kTexture = 0xD7000002, kReflectionScale = 0x07C007C0;
constexpr u32 kRenderMode = 0xE200001C, kTranslucent = 0x0C1849D8, kOpaque = 0xC8103078;
constexpr u32 kGhostCombine[2] = {0xFC121BFF, 0xFFFFFE38}, kOpaqueCombine[2] = {0xFC127FFF, 0xFFFFF238};
constexpr u32 kEnvColour = 0xFB000000, kGhostTint = 0x90C0FF90;
constexpr u32 kSlotBytes = 128;

// The ghost's lights: a cool key light from above and a dim ambient, in the
// console's light record layout.
struct LightRecord {
    u8 colour[4];
    u8 copy[4];
    s8 dir[4];
    u8 pad[4];
};
alignas(8) LightRecord sKey = {{150, 200, 255, 0}, {150, 200, 255, 0}, {0, 100, 40, 0}, {}};
alignas(8) u8 sAmbient[8] = {40, 60, 90, 0, 40, 60, 90, 0};
alignas(8) u32 sEmptyList[2] = {kEnd, 0};
// Shared by the whole draw: func_800AD77C sets the rotation once, and Place changes only the last
// row, so several parts can be placed with the same orientation.
alignas(8) f32 sPlace[4][4];
alignas(8) u32 sLookAtMatrix[16];

struct V3 {
    f32 x, y, z;
};
V3 Load(const f32* p) { return {p[0], p[1], p[2]}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(V3 a, f32 k) { return {a.x * k, a.y * k, a.z * k}; }
f32 Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Treats v as a row vector and uses only the upper three rows, so a position left by an earlier
// Place has no effect.
V3 RotateBy(V3 v, const f32 m[4][4]) {
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}

// A coarse test: within the far distance and in front of the camera, with no check against the
// screen's sides. Squared lengths avoid a square root. A ghost exactly at the camera gives a zero
// product and is not drawn.
bool InSight(const ViewRecord& v, V3 at) {
    const V3 d = at - Load(v.pos);
    const f32 far = f32(v.farDistance);
    if (Dot(d, d) > far * far) return false;
    return Dot(d, Load(v.lookAt) - Load(v.pos)) > 0.0f;
}

// The orientation matrix at a camera-relative place, into a pool slot.
void Place(u32 slot, V3 at) {
    sPlace[3][0] = at.x;
    sPlace[3][1] = at.y;
    sPlace[3][2] = at.z;
    func_80057884(GameWord(sPlace), slot);
}

// Sets the state for the translucent, reflective look. Lighting and generated texture coordinates
// are switched on together, as the reflection needs both. Restore has to follow once the model is
// drawn, or later drawing would inherit this state.
void Setup(const ViewRecord& v, V3 at) {
    EmitCommand(kPipeSync, 0);
    EmitCommand(kGeometrySet, kLighting | kTextureGen);
    EmitCommand(kOneLight, kOneLightCount);
    EmitCommand(kLight1, GameWord(&sKey));
    EmitCommand(kLight2, GameWord(sAmbient));
    // Without room for a look-at record the ghost is still drawn, only with whatever look-at
    // vectors were set before.
    if (const u32 record = EmitLookAt()) {
        func_8007A6D8(sLookAtMatrix, GamePtr<void>(record), 0.0f, 0.0f, 0.0f, at.x, at.y, at.z, v.up[0], v.up[1],
                      v.up[2]);
        EmitCommand(kLookAtX, record);
        // The second direction sits 16 bytes into the record, right behind the first.
        EmitCommand(kLookAtY, record + 16);
    }
    EmitCommand(kTexture, kReflectionScale);
    EmitCommand(kRenderMode, kTranslucent);
    EmitCommand(kGhostCombine[0], kGhostCombine[1]);
    EmitCommand(kEnvColour, kGhostTint);
    // Segments 4, 6 and 7 are pointed at a list holding only an end command, so a model list that
    // calls through them returns at once and leaves the ghost's colours and blending alone.
    for (u32 n : {4u, 6u, 7u}) EmitCommand(0xDB060000 | n << 2, GameWord(sEmptyList));
}

void Restore() {
    EmitCommand(kPipeSync, 0);
    EmitCommand(kGeometryClear, 0);
    EmitCommand(kRenderMode, kOpaque);
    EmitCommand(kOpaqueCombine[0], kOpaqueCombine[1]);
}

// A model part may be absent; a zero address is skipped, as calling it would send the display list
// to address 0.
void Call(u32 list) {
    if (list != 0) EmitCommand(kCall, list);
}

// Module 14 (the built-in ghost's model) about the centre of its wheel box.
void BuiltIn(V3 at) {
    if (D_8018DB40 == 0) return;
    const VehicleModel& m = *GamePtr<const VehicleModel>(D_8018DB40);
    const u32 slot = EmitMatrixSlots(1);
    if (slot == 0) return;
    const V3 centre = (Load(m.frontPoint) + Load(m.rearPoint)) * 0.5f;
    // The recorded position is the midpoint between the wheel points, so the model's own midpoint
    // must land there. It is rotated first because it is in model space: front z 40 and rear z -20
    // give a centre of 10, which is taken off along the ghost's direction.
    Place(slot, at - RotateBy(centre, sPlace));
    EmitCommand(kLoadModelView, slot);
    Call(m.kind);
    Call(m.parts[0]);
    Call(m.parts[1]);
}

// A special vehicle's ghost: the rider of its row, riding its first
// animation round and round.
void Rider(s32 rider, V3 at) {
    const u32 slots = EmitMatrixSlots(2);
    if (slots == 0) return;
    Place(slots, at);
    // A fixed correction in the second slot. It is multiplied onto the first matrix below, so it
    // acts on the rider before the ghost's own placement.
    func_8007BA28(GamePtr<void>(slots + kSlotBytes), 180.0f, 180.0f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f);
    EmitCommand(kLoadModelView, slots);
    EmitCommand(kMultiplyModelView, slots + kSlotBytes);
    const s32 length = func_800AE614(0);
    // The animation moves on one frame for every four counts and wraps at its length: count 130
    // with length 30 gives 32 % 30 = 2. The length test avoids a division by zero.
    const s32 frame = length > 0 ? (s32(D_80091E74) / 4) % length : 0;
    // Not a player's rider: no skinning cache entry.
    func_800AE674(rider % kBikes, 0, frame * 256, -1);
}

// A bike: its rear parts at the ghost's place, the front part moved out to
// the model's front wheel.
void Bike(s32 rider, V3 at) {
    // The caller passes only 0 to 12 here. A model that is not loaded leaves its slot at 0, and
    // nothing is drawn.
    const u32 model = D_8017CD30[rider];
    if (model == 0) return;
    const VehicleModel& m = *GamePtr<const VehicleModel>(model);
    const u32 slots = EmitMatrixSlots(2);
    if (slots == 0) return;
    Place(slots, at);
    // The offset between the wheels is in model space, so it is turned by the ghost's orientation
    // before being added. Otherwise the front part would drift away from the bike whenever it
    // turned.
    Place(slots + kSlotBytes, at + RotateBy(Load(m.frontPoint) - Load(m.rearPoint), sPlace));
    EmitCommand(kLoadModelView, slots);
    Call(m.kind);
    Call(m.parts[0]);
    EmitCommand(kLoadModelView, slots + kSlotBytes);
    Call(m.parts[1]);
}

}  // namespace

// Draws nothing unless the last sample step succeeded, as D_8018D9E0 records; before that the pose
// may be stale. The value in D_8018DB3C then picks the shape: -1 the built-in model, 0 to 12 a
// bike, 13 and up a rider.
extern "C" void func_800AD77C(u32 view) {
    if (D_80182EA8.setup.mode != kTimeTrial || D_8018D9E0 == 0 || D_8018D884 == 0) return;
    const ViewRecord* v = GamePtr<const ViewRecord>(view);
    const s32 rider = D_8018DB3C;
    if (v == nullptr || rider < kBuiltInRider) return;
    const GhostPose& pose = GhostPoseNow();
    const V3 pos = Load(pose.pos);
    if (!InSight(*v, pos)) return;
    const V3 at = pos - Load(v->pos);
    // This must come before the drawing functions, which all read the rotation from sPlace.
    func_80058294(GameWord(sPlace), pose.dir[0], pose.dir[1], pose.dir[2], pose.up[0], pose.up[1], pose.up[2]);
    Setup(*v, at);
    if (rider == kBuiltInRider) {
        BuiltIn(at);
    } else if (rider >= kBikes) {
        Rider(rider, at);
    } else {
        Bike(rider, at);
    }
    Restore();
}
