// The shot pool drawn for one view: spinning heads, camera-facing streaks
// (a turning ring of them for the two strongest kinds) and impact flashes,
// with flying shots shown one carried tick ahead of where the step left them.
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/emit.h"
#include "game/weapons/shot_vec.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "port/shots/shot_lead.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace {

using namespace shotvec;

// Builds the display-list commands that show the shot pool in one view. The entry point moves
// flying shots by the carried tick, culls them and gives each a draw group, then ViewDraw emits
// heads, streaks and flashes before the true positions go back. Heads and streaks depend on the
// drawGroup values and counts made just before them, while flashes count and cull for themselves.
// Working group by group lets shots share one call of their setup list.
constexpr u32 kMatrixLoad = 0xDA380003, kCallList = 0xDE000000, kFourVertices = 0x01004008;
constexpr u32 kTwoTriangles = 0x06000204, kSecondTriangle = 0x00020406;  // (0, 1, 2) and (1, 2, 3)
constexpr u32 kTextureOn = 0xD7000002, kTextureHalfScale = 0x40004000, kPrimColour = 0xFA000000;
constexpr s32 kGroups = 6, kMaterials = 6, kFlashFrames = 18;

using Vertex = DrawVertex;

// Gives the index into the three per-group list tables. Kinds without a group, 10 to 15 among
// them, give -1, which keeps the shot out of heads and streaks.
s32 GroupOf(s32 kind) {
    switch (kind) {
        case 0: case 6: return 0;
        case 1: case 7: return 1;
        case 2: case 8: case 16: return 2;
        case 3: return 3;
        case 4: return 4;
        case 5: case 9: return 5;
        default: return -1;
    }
}

void Call(u32 list) { EmitCommand(kCallList, list); }

// Matrices the game's helpers fill by address word.
f32 sFacing[16], sModel[16];

// The next pool matrix: m with its translation moved to be camera-relative.
bool LoadMatrix(const f32* m, V3 offset) {
    const u32 slot = EmitMatrixSlots(1);
    // On failure the previous matrix stays loaded, so the caller must skip its model call or the
    // model would appear at the last shot's place.
    if (slot == 0) return false;
    func_80056C2C(GameWord(m), slot, offset.x, offset.y, offset.z);
    EmitCommand(kMatrixLoad, slot);
    return true;
}


class ViewDraw {
public:
    explicit ViewDraw(const ViewRecord& view)
        : cam_(Load(view.pos)), look_(Load(view.lookAt)), up_(Load(view.up)),
          reach_(f32(view.farDistance + 500)) {}

    // Tests a cube around the camera, so with farDistance 4000 an offset beyond 4500 on one axis
    // is enough to reject. The look direction needs no normalising because only the sign of the
    // dot product counts.
    bool Passes(const Shot& s) const {
        const V3 d = Load(s.pos) - cam_;
        if (d.x > reach_ || d.x < -reach_ || d.y > reach_ || d.y < -reach_ || d.z > reach_ || d.z < -reach_)
            return false;
        return Dot(d, look_ - cam_) > 0;
    }

    void Heads(const s32 (&counts)[kGroups]) const {
        const V3 dir = look_ - cam_;
        static f32 billboard[16];
        func_80058294(GameWord(billboard), dir.x, dir.y, dir.z, up_.x, up_.y, up_.z);
        for (s32 g = 0; g < kGroups; ++g) {
            if (counts[g] == 0) continue;
            Call(D_8015B8E0[g]);
            for (s32 i = 0; i < kShotSlots; ++i) {
                Shot& s = *ShotAt(i);
                // drawGroup is refreshed only for flying shots, so the state has to be tested too.
                if (s.state != SHOT_FLYING || s.drawGroup != g) continue;
                const f32* m = s.spin[0];
                // The step has already turned kinds 3 and 4 along their flight; the others get
                // their spin combined with the camera-facing matrix here.
                if (s.kind != 3 && s.kind != 4) {
                    func_80056EA8(GameWord(s.spin), GameWord(billboard), GameWord(sModel));
                    m = sModel;
                }
                if (LoadMatrix(m, Load(s.pos) - cam_)) Call(D_8015B8F8[g]);
            }
        }
    }

    void Streaks(const s32 (&counts)[kGroups]) const {
        for (s32 g = 0; g < kGroups; ++g) {
            if (counts[g] == 0) continue;
            Call(D_8015B8C8[g]);
            for (s32 i = 0; i < kShotSlots; ++i) {
                const Shot& s = *ShotAt(i);
                if (s.state == SHOT_FLYING && s.drawGroup == g) ShotStreaks(s, g);
            }
        }
    }

    void Flashes() const {
        s32 counts[kFlashFrames] = {};
        bool marked[kMaterials] = {};
        bool any = false;
        for (s32 i = 0; i < kShotSlots; ++i) {
            const Shot& s = *ShotAt(i);
            // life doubles as the flash frame, 0 to 17, and indexes the frame tables below.
            if (s.state != SHOT_FLASH || s.life < 0 || s.life >= kFlashFrames) continue;
            counts[s.life] += 1;
            const u8 material = D_8015B858[s.life];
            if (material < kMaterials) marked[material] = true;
            any = true;
        }
        if (!any) return;
        const V3 dir = cam_ - look_;
        static f32 billboard[16], roll[16];
        func_80058294(GameWord(billboard), dir.x, dir.y, dir.z, up_.x, up_.y, up_.z);
        Call(D_80093B08);
        Call(GameWord(D_8015AF60));
        EmitCommand(kTextureOn, kTextureHalfScale);
        for (s32 f = kFlashFrames - 1; f >= 0; --f) {
            if (counts[f] == 0) continue;
            const u8 material = D_8015B858[f];
            // Loads a material at its first frame, then clears the mark. Frames sharing a material
            // must therefore be neighbours in D_8015B858, or a later one would draw with whatever
            // was loaded in between.
            if (material < kMaterials && marked[material]) {
                Call(D_8015B840[material]);
                marked[material] = false;
            }
            EmitCommand(kPrimColour, 0xFF000000u | D_8015B86C[f]);
            // One random roll serves all flashes on this frame number.
            func_80056980(GameWord(roll), f32(func_80058940(360)));
            func_80056EA8(GameWord(roll), GameWord(billboard), GameWord(sFacing));
            for (s32 i = 0; i < kShotSlots; ++i) {
                const Shot& s = *ShotAt(i);
                if (s.state != SHOT_FLASH || s.life != f || !Passes(s)) continue;
                if (LoadMatrix(sFacing, Load(s.pos) - cam_)) Call(D_8015B880[f]);
            }
        }
    }

private:
    void ShotStreaks(const Shot& s, s32 group) const {
        const V3 pos = Load(s.pos);
        const V3 rel = pos - cam_;
        const u32 slot = EmitMatrixSlots(1);
        if (slot == 0) return;
        // Translation only, so the quad corners are world-axis offsets from the shot.
        func_80056B80(slot, rel.x, rel.y, rel.z);
        EmitCommand(kMatrixLoad, slot);
        V3 along = Load(s.trailVel);
        if (!Normalise(along)) return;  // no flight line to trail along
        const bool ring = group == 3 || group == 4;
        // A third or a fifth of a 65536-step turn, matching the three or five streaks these kinds
        // ask for.
        const u16 spacing = group == 3 ? 0x5555 : 0x3333;
        const f32 radius = group == 3 ? 25.0f : 30.0f;
        for (s32 k = 0; k < s.streakCount && k < 5; ++k) {
            if (s.streakIds[k] == -1) continue;
            V3 o{0, 0, 0};
            if (ring) {
                // 182 is about 65536 / 360, so the ring turns about one degree per tick. With life
                // 100, k 1 and spacing 0x5555 the angle is 18200 + 21845 = 40045, about 220
                // degrees.
                const u16 a = u16(182 * s.life + k * spacing);
                o = (Load(s.up) * f32(func_8007B768(a)) + Load(s.side) * f32(func_80079F28(a))) * (1.0f / 32768.0f);
                if (Normalise(o)) o = o * radius;
                else o = {0, 0, 0};
            }
            // Perpendicular to both the flight and the line of sight, so the strip stays along the
            // flight and turns its width to the camera.
            V3 across = Cross(Load(s.trailVel), rel + o);
            if (!Normalise(across)) continue;  // flying straight at the camera: edge on
            Quad(o, across * s.halfWidth, along * s.tailLen);
        }
    }

    static void Quad(V3 o, V3 half, V3 tail) {
        const u32 block = EmitData(4 * sizeof(Vertex));
        if (block == 0) return;
        Vertex* v = GamePtr<Vertex>(block);
        // Head edge first, then tail edge, as the two triangles expect. With no offset, half (12,
        // 0, 0) and tail (0, 0, 150) give x = 12 and -12 at z = 0, then the same pair at z = -150.
        const V3 q[4] = {o + half, o - half, o + half - tail, o - half - tail};
        const s16 st[4][2] = {{0x80, 0x80}, {0x780, 0x80}, {0x80, 0xF80}, {0x780, 0xF80}};
        for (int i = 0; i < 4; ++i) {
            v[i].x = VertexCoord(q[i].x);
            v[i].y = VertexCoord(q[i].y);
            v[i].z = VertexCoord(q[i].z);
            v[i].s = st[i][0];
            v[i].t = st[i][1];
        }
        EmitCommand(kFourVertices, block);
        EmitCommand(kTwoTriangles, kSecondTriangle);
    }

    V3 cam_, look_, up_;
    f32 reach_;
};

}  // namespace

extern "C" void func_8010C1EC(u32 viewRecord, s32 /*parity: the pool's half is the frame's*/) {
    const ViewRecord& view = *GamePtr<ViewRecord>(viewRecord);
    f32 saved[kShotSlots][3];
    for (s32 i = 0; i < kShotSlots; ++i) {
        Shot& s = *ShotAt(i);
        std::memcpy(saved[i], s.pos, sizeof saved[i]);
        // With vel (0, 0, 80) and one tick carried, the shot is drawn 80 further along z. This
        // comes before Passes so that culling judges the drawn place.
        if (zp2_shot_lead != 0 && s.state == SHOT_FLYING)
            Store(s.pos, Load(s.pos) + Load(s.vel) * f32(zp2_shot_lead));
    }
    if (D_8016B66E != 0) {
        const ViewDraw draw(view);
        Call(GameWord(D_80093A98));
        Call(GameWord(D_8015AF30));
        s32 counts[kGroups] = {};
        for (s32 i = 0; i < kShotSlots; ++i) {
            Shot& s = *ShotAt(i);
            if (s.state != SHOT_FLYING) continue;
            const s32 g = GroupOf(s.kind);
            s.drawGroup = s16(g >= 0 && draw.Passes(s) ? g : -1);
            if (s.drawGroup >= 0) counts[s.drawGroup] += 1;
        }
        draw.Heads(counts);
        draw.Streaks(counts);
        draw.Flashes();
    }
    // Copying the saved values back, rather than subtracting the lead, leaves no rounding error. A
    // return added above would leave the pool shifted for the next step.
    for (s32 i = 0; i < kShotSlots; ++i) std::memcpy(ShotAt(i)->pos, saved[i], sizeof saved[i]);
}
