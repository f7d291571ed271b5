// A race for whole-frame draws, without a ROM: eight racers a little apart
// (every other one a rigid bike, the rest skinned bikes drawing the rider
// model of row 0: one bone, one triangle; racer 2 a special vehicle with a
// triangle list of its own; each with a profile whose name is letters the test
// font has, its tag shown in every view),
// one view each for the first four in quarters, halves or one view, the HUD
// faded in, over a block of 400 track pieces round the start. Every list
// draws one lit triangle. For fixed-layout programs (the storage lies below
// 4 GB); the caller starts frames and runs func_8006D1EC.
#pragma once

#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "game/weapons/weapons.h"
#include "tests/support/skinned_model.h"
#include "zp2_data.h"

namespace zp2test {

struct RaceFrameRig {
    static constexpr s32 kPieces = 400;
    alignas(16) u8 taskBuffer[sizeof(GfxTaskBuffer)];
    // Half the game's pools: this race takes a few hundred slots a frame.
    alignas(16) u8 pool[4096 * 128];
    alignas(16) u8 secondPool[4096 * 128];
    alignas(16) ViewportRecord ports[4];
    alignas(16) HudRect rects[4];
    alignas(16) WeaponHolder holders[4];
    alignas(16) u16 racerPalettes[8 * 16];
    alignas(16) u16 rightRing[4 * 256], leftRing[4 * 256];
    alignas(16) u32 end[2] = {0xDF000000, 0};
    alignas(16) u32 triangle[6], specialTriangle[6];
    alignas(16) u8 vertices[48];
    alignas(16) VehicleModel rigid, skinned, special;
    alignas(16) TrackBlock block;
    alignas(16) TrackBlockHeader header;
    alignas(16) TrackBlockData blockData;
    alignas(16) TrackPiece pieces[kPieces];
    alignas(16) ProfileRecord profiles[8];
    alignas(16) u8 skinModel[512];
    alignas(16) u8 skinTable[128];
    bool skinnedModels = true;  // false: row 0 stays unloaded
    u32 skinList = 0;  // the model's list, as its draws call it
    bool specialVehicle = true;  // false: racer 2 a rigid bike
    static constexpr s32 kSpecial = 2;
    u8 tagAlpha = 192;  // every view's label alpha for the other racers
    bool allSkinned = false;  // true: every racer a skinned bike
    s32 slotsTaken = 0;  // the last frame's matrix slots in the pool it ended its draw on

    // The game data lists the ROM would give, each just an end.
    void StaticLists() {
        for (u8* list : {D_80093980, D_80093358, D_80093A98, D_800B4040, D_80093F10, D_800B2D00, D_80158998,
                         D_801521F8, D_80093D58, D_80093E60})
            std::memcpy(list, end, 8);
        D_800934E0[0] = 0xDF000000;
        D_800934E0[1] = 0;
    }

    u32 Triangle() {
        struct Vtx {
            s16 x, y, z;
            u16 flag;
            s16 s, t;
            u8 c[4];
        } v[3] = {{-40, 0, 0, 0, 0, 0, {0, 0, 127, 255}},
                  {40, 0, 0, 0, 0, 0, {0, 0, 127, 255}},
                  {0, 60, 0, 0, 0, 0, {0, 0, 127, 255}}};
        std::memcpy(vertices, v, sizeof v);
        const u32 list[6] = {0x01003006, GameWord(vertices), 0x05000204, 0, 0xDF000000, 0};
        std::memcpy(triangle, list, sizeof list);
        std::memcpy(specialTriangle, list, sizeof list);
        return GameWord(triangle);
    }

    // The skinned bikes' rider model as loaded, its one-clip animation table
    // and a base of scale 1/32: the triangle the rigid bikes draw, skinned.
    void SkinnedModels() {
        SkinModelShape shape;
        shape.skeleton.bones = {SkinBone{-1, {}, kSkinIdentity, {0, 0, 0}}};
        shape.positions = {{{-1280, 0, 0}}, {{1280, 0, 0}}, {{0, 1920, 0}}};
        shape.normals = {{{0, 0, 126}}, {{0, 0, 126}}, {{0, 0, 126}}};
        shape.sources = {0, 1, 2};
        shape.texCoords = {{{0, 0}}, {{0, 0}}, {{0, 0}}};
        shape.groups = {SkinGroup{3, 0, 0, {}}};
        const u32 at = GameWord(skinModel);
        const BuiltSkin built = BuildSkinModel(shape);
        const std::vector<uint8_t> model = LoadedSkinModel(built, at);
        skinList = at + built.offsets[kSkinList];
        SkinClipShape clip;
        clip.frames = 1;
        const std::vector<uint8_t> table = BuildAnimTable({clip}).file.Host();
        if (model.size() > sizeof skinModel || table.size() > sizeof skinTable) return;
        std::memcpy(skinModel, model.data(), model.size());
        std::memcpy(skinTable, table.data(), table.size());
        D_8018F280[0] = skinnedModels ? at : 0;
        D_8018F270 = GameWord(skinTable);
        BoneMatrix base = {};
        base.m[0] = base.m[4] = base.m[8] = 128;
        std::memcpy(D_8018F2D0, &base, sizeof base);
    }

    // mode: the split (0 one view, 2 two views, 3 four views).
    void SetUp(s32 mode, s32 views) {
        StaticLists();
        SkinnedModels();
        const u32 tri = Triangle();
        std::memset(D_80170880, 0, sizeof(RacerState) * 8);
        D_80091968 = 8;
        D_80091E58 = 3;
        D_80091E5C = mode;
        D_8017C950 = views;
        D_80091E74 = 700;
        D_80158A20 = 255;
        D_8017C958 = 0;
        D_80182EA8.setup.mode = 0;
        D_80168FBC = GameWord(racerPalettes);
        D_80168FB8 = GameWord(rightRing);
        D_80168FB4 = GameWord(leftRing);
        D_80178694 = D_8017869C = 1.0f;
        D_8017C8A0 = GameWord(pool);  // the pool a frame starts on, and is back on at its end
        D_80178608 = GameWord(secondPool);  // views 2 and 3 of a split in quarters
        D_80170878 = 0;
        const s32 levels[3] = {0, 1, 2};
        std::memcpy(D_80093E98, levels, sizeof levels);
        rigid = VehicleModel{};
        rigid.kind = rigid.parts[0] = rigid.parts[1] = tri;
        rigid.reduced[0] = rigid.reduced[1] = rigid.reduced[2] = tri;
        skinned = rigid;
        skinned.kind = 0;
        special = VehicleModel{};
        special.kind = special.parts[0] = special.parts[1] = special.single = GameWord(specialTriangle);
        special.reduced[0] = special.reduced[1] = special.reduced[2] = GameWord(specialTriangle);
        std::memset(D_8016BE58, 0, sizeof D_8016BE58);
        for (s32 i = 0; i < kPieces; ++i) {
            TrackPiece& p = pieces[i];
            const s32 c[3] = {(i % 20 - 10) * 300, 0, (i / 20) * 300};
            for (int k = 0; k < 3; ++k) {
                p.origin[k] = c[k];
                p.boxMin[k] = c[k] - 150;
                p.boxMax[k] = c[k] + 150;
            }
            p.list = tri;
        }
        blockData = TrackBlockData{};
        header = TrackBlockHeader{};
        header.data = GameWord(&blockData);
        header.pieces = GameWord(pieces);
        header.pieceCount = kPieces;
        header.setupPieces = kPieces * 3 / 4;
        header.contentPieces = kPieces / 4;
        block = TrackBlock{};
        block.header = GameWord(&header);
        D_80174BF8 = GameWord(&block);
        D_80174BE8 = D_80173D0C = D_80178698 = 0;
        for (s32 i = 0; i < 8; ++i) {
            RacerState& r = D_80170880[i];
            const f32 z = 400.0f + 150.0f * f32(i), x = 60.0f * f32(i % 3) - 60.0f;
            r.position[0] = r.frontPoint[0] = r.rearPoint[0] = r.rearPoint2[0] = x;
            r.position[2] = z;
            r.frontPoint[2] = z + 40.0f;
            r.rearPoint[2] = z - 40.0f;
            r.rearPoint2[2] = z - 50.0f;
            r.frontPoint[1] = r.rearPoint[1] = 10.0f;
            r.up[1] = 1.0f;
            r.forward[2] = 1.0f;
            r.side[0] = 1.0f;
            r.model = GameWord(i % 2 == 0 && !allSkinned ? &rigid : &skinned);
            r.state = 1;
            r.player = i;
            r.racePlace = i + 1;
            profiles[i] = ProfileRecord{};
            const char* names[8] = {"AB", "BC", "CD", "DA", "ABC", "BCD", "CDA", "DAB"};
            std::memcpy(profiles[i].name, names[i], std::strlen(names[i]) + 1);
            D_80182EA8.setup.players[i] = GameWord(&profiles[i]);
            r.energy = 80.0f;
            if (i == kSpecial && specialVehicle) {
                // Its body sits where the bike would, wheels on the bike's points.
                r.vehicleKind = 1;
                ArenaBody& b = *ArenaBodyOf(i);
                for (int k = 0; k < 3; ++k) {
                    b.frontA[k] = b.frontB[k] = b.frontWheel[k] = r.frontPoint[k];
                    b.rearA[k] = b.rearB[k] = b.rearWheel[k] = r.rearPoint[k];
                }
                b.frontA[0] -= 20.0f;
                b.rearA[0] -= 20.0f;
                b.frontB[0] += 20.0f;
                b.rearB[0] += 20.0f;
                b.up[1] = 1.0f;
                b.module = GameWord(&special);
            }
            r.tracker.lapProgress = 2u << 16 | u32(9000 - 300 * i);
            if (i >= 4) continue;
            ViewRecord& v = D_80090EA0[i];
            v = ViewRecord{};
            v.pos[0] = x;
            v.pos[1] = 40.0f;
            v.pos[2] = z - 200.0f;
            v.lookAt[0] = x;
            v.lookAt[2] = z + 100.0f;
            v.up[1] = 1.0f;
            v.farDistance = 6000;
            v.w180 = 700;
            v.mode = 1;
            v.racer = GameWord(&r);
            std::memset(v.labelAlpha, tagAlpha, sizeof v.labelAlpha);
            r.view = GameWord(&v);
            holders[i] = {};
            r.holder = GameWord(&holders[i]);
            const s32 px = views == 4 ? (i % 2) * 160 : 0, py = views == 4 ? (i / 2) * 120 : views == 2 ? i * 120 : 0;
            const s32 pw = views == 4 ? 160 : 320, ph = views == 1 ? 240 : 120;
            ports[i] = ViewportRecord{px, py, pw, ph, f32(pw) / 2.0f, f32(ph) / 2.0f, f32(px) + f32(pw) / 2.0f,
                                      f32(py) + f32(ph) / 2.0f};
            D_8017C968[i] = ports[i];
        }
    }

    void StartFrame() {
        D_8017CA44 = 320;
        D_80173C18 = 240;
        func_8006CF98(GameWord(taskBuffer), 0);
        D_8017C7F0 = GameWord(pool);
        D_8017C118 = 0;
    }

    // The HUD of each view, then the frame's draw; answers the task record.
    u32 Frame(s32 views) {
        StartFrame();
        for (s32 i = 0; i < views; ++i) {
            rects[i] = {ports[i].x, ports[i].x + ports[i].width, ports[i].y, ports[i].y + ports[i].height, 0, 0};
            func_8010A858(GameWord(&D_80170880[i]), GameWord(&ports[i]), GameWord(&D_80090EA0[i]),
                          GameWord(&rects[i]));
        }
        func_8006D1EC();
        slotsTaken = D_8017C118;
        D_80091E74 += 1;
        func_800701C8();
        return func_8006CD8C(GameWord(taskBuffer));
    }
};

}  // namespace zp2test
