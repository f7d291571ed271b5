// Flame billboards: camera-facing quads whose two textures a small fire
// simulation animates. Up to four texture sets run in one shared animator
// object; billboards of one flame kind share a set.
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/draw/flame_draw.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "port/ultra/devices.h"
#include "zp2_data.h"

namespace {

// Every path of the row reader answers this size, also when no object is made. The fields it reads
// end at byte 31.
constexpr s32 kRow = 32;
constexpr s32 kSets = 4;
// The heat grid has one row more than the 48 texture rows. Row 48 is the fuel, rebuilt each tick
// and not drawn itself.
constexpr s32 kColumns = 32, kHeatRows = 49, kSourceRow = 48;
constexpr u32 kColourBytes = 32 * 48 * 2, kIntensityBytes = 32 * 48 / 2;
// One byte of heat per cell, and one s32 flag per heat row.
constexpr u32 kHeatBytes = kHeatRows * kColumns, kFlagBytes = kHeatRows * 4;
constexpr s32 kKinds = 6;  // palettes in the table

u64 sSimulationTime = 0;  // the console kept this statistic; nothing reads it

FlameAnimator* Animator() { return GamePtr<FlameAnimator>(D_800B2D68); }

// A set's five buffers, all or none: the console wrote through address 0
// when the heap ran out part-way.
bool MakeSet(FlameTextureSet& set, s32 kind) {
    // All five are taken before the set is touched, so a failure leaves its fields as they were
    // and the caller does not count it.
    const u32 cleared = func_8004D4A8(kFlagBytes), hot = func_8004D4A8(kFlagBytes);
    const u32 colour = func_8004D4A8(kColourBytes), heat = func_8004D4A8(kHeatBytes);
    const u32 intensity = func_8004D4A8(kIntensityBytes);
    if (cleared == 0 || hot == 0 || colour == 0 || heat == 0 || intensity == 0) return false;
    set.clearedFlags = cleared;
    set.heatFlags = hot;
    set.colourTexture = colour;
    set.heat = heat;
    set.intensityTexture = intensity;
    // The table holds six palettes; the seventh kind read past it.
    set.palette = D_800B2CB0[kind < kKinds ? kind : kKinds - 1];
    set.word56 = 0;
    set.word60 = u32(256 + func_80058940(64));
    set.kind = kind;
    u8* texels = GamePtr<u8>(colour);
    for (u32 i = 0; i < kColourBytes; i += 2) {
        texels[i] = 0x00;
        texels[i + 1] = 0x01;  // black, opaque
    }
    std::memset(GamePtr(heat), 0, kHeatBytes);
    std::memset(GamePtr(intensity), 0, kIntensityBytes);
    std::memset(GamePtr(cleared), 0, kFlagBytes);
    std::memset(GamePtr(hot), 0, kFlagBytes);
    for (auto& s : set.sources) {
        s.position = s16(func_80058940(32));
        s.halfWidth = 6;
        s.intensity = 6;
    }
    // Source 0 is the broad base. Pinned to column 16 by each tick, it covers columns 1 to 30 and
    // adds 15 in the middle, falling to 0 at column 1 and 1 at column 30.
    set.sources[0].halfWidth = 15;
    set.sources[0].intensity = 15;
    return true;
}

// One tick: rebuild the fuel row from the sources, move the sources, then lift the whole grid one
// row, cooling by 1. Heat of at most 48 in row 48 is thus at most 47 in row 47 and 0 in row 0.
void Simulate(FlameTextureSet& set) {
    u8* heat = GamePtr<u8>(set.heat);
    s32* flags = GamePtr<s32>(set.heatFlags);
    u8* source = heat + kSourceRow * kColumns;
    set.sources[0].position = 16;
    std::memset(source, 0, kColumns);
    s32 highest = 0;
    for (auto& s : set.sources) {
        const s32 p = s.position, w = s.halfWidth;
        for (s32 m = p - w; m < p + w; ++m) {
            // A new source's position is not yet held inside its margins, so its span can reach
            // past the row's ends.
            if (m < 0 || m >= kColumns) continue;
            // Overlapping sources add up. A source of intensity 6 at column 10 gives 6 there, 3 at
            // column 7 and 1 at column 15.
            s32 v = s32(source[m]) + s.intensity - (m > p ? m - p : p - m);
            if (v > 48) v = 48;
            if (v < 0) v = 0;  // never for the sources a set is made with
            source[m] = u8(v);
            if (v > highest) highest = v;
        }
        // A step of -1, 0 or 1 for a draw from 0 to 95. The wrap keeps a half-width of 6 within 6
        // to 25: 5 becomes 25 and 26 becomes 6.
        s32 moved = p + func_80058940(96) / 32 - 1;
        if (moved < w) moved += 32 - 2 * w;
        if (moved >= 32 - w) moved -= 32 - 2 * w;
        s.position = s16(moved);
    }
    flags[kSourceRow] = highest;
    // Top row first, so each row reads the one below before that is overwritten. The other way
    // round, one tick would carry the fuel through the whole grid.
    for (s32 row = 0; row < kSourceRow; ++row)
        for (s32 c = 0; c < kColumns; ++c) {
            const s32 below = heat[(row + 1) * kColumns + c];
            heat[row * kColumns + c] = u8(below > 0 ? below - 1 : 0);
        }
    // The flags rise and cool exactly as the heat does, so a flag stays its row's greatest heat
    // and 0 means the whole row is cold.
    for (s32 row = 0; row < kSourceRow; ++row) flags[row] = flags[row + 1] > 1 ? flags[row + 1] - 1 : 0;
}

// Heat is the index into both the palette and the intensity table. With the cap of 48 and the
// cooling, h here is at most 48.
void PutTexel(const FlameTextureSet& set, s32 row, s32 column, s32 h) {
    const u8* palette = GamePtr<const u8>(set.palette);
    u8* colour = GamePtr<u8>(set.colourTexture) + 2 * (row * kColumns + column);
    // Both stay in the renderer's byte order: 16-bit colours big-endian, two
    // 4-bit texels a byte with the first in the high half.
    if (set.palette != 0) {
        colour[0] = palette[2 * h];
        colour[1] = palette[2 * h + 1];
    }
    u8& pair = GamePtr<u8>(set.intensityTexture)[(row * kColumns + column) / 2];
    const u8 i = D_800B2CC8[h] & 0x0F;
    // Two columns share a byte, so the neighbour's half must be kept. Row 1, column 5 is texel 37:
    // byte 18, low half.
    pair = (column & 1) == 0 ? u8((pair & 0x0F) | i << 4) : u8((pair & 0xF0) | i);
}

}  // namespace

extern "C" {

s32 func_8009B928(u32 row) {
    u8* r = GamePtr<u8>(row);
    if ((r[1] & D_80091FD0) == 0) return kRow;
    const u32 object = func_800978BC(sizeof(FlameBillboard));
    if (object == 0) return kRow;
    FlameBillboard& b = *GamePtr<FlameBillboard>(object);
    // The mirrored x and angle are written back into the row itself, so reading the same row again
    // with this flag set would turn them back.
    if (D_80091FCC != 0) {
        const s32 x = -RowS32(r, 8);
        std::memcpy(r + 8, &x, 4);
        const s16 angle = s16(-RowS16(r, 2));
        std::memcpy(r + 2, &angle, 2);
    }
    b.draw = GameWord(reinterpret_cast<void*>(&func_8009BB50));
    b.flags |= OBJ_DEFERRED;
    for (int i = 0; i < 3; ++i) b.pos[i] = f32(RowS32(r, 8 + 4 * i));
    // Sizes are 16.16 fixed point: 98304 becomes 1.5.
    b.size[0] = f32(RowS32(r, 20)) / 65536.0f;
    b.size[1] = f32(RowS32(r, 24)) / 65536.0f;
    b.size[2] = 1.0f;
    for (int i = 0; i < 3; ++i) b.colour[i] = r[29 + i];
    if (D_800B2A20 != 0) {
        b.update = GameWord(reinterpret_cast<void*>(&func_8009BB48));
        b.up[0] = 0.0f;
        b.up[1] = 1.0f;
        b.up[2] = 0.0f;
    } else {
        b.update = GameWord(reinterpret_cast<void*>(&func_8009BAB8));
    }
    // Bytes 5 to 11 give kinds 0 to 6, others kind 0. Kind 6 borrows the last palette but is still
    // matched as 6 when sets are shared.
    const s32 kind = r[28] >= 5 && r[28] <= 11 ? r[28] - 5 : 0;
    const u32 set = func_8009C790(kind);
    // Without a set the billboard keeps texture words 0 and draws nothing.
    b.colourTexture = set != 0 ? GamePtr<FlameTextureSet>(set)->colourTexture : 0;
    b.intensityTexture = set != 0 ? GamePtr<FlameTextureSet>(set)->intensityTexture : 0;
    return kRow;
}

// Runs once per billboard: it swaps in the empty update first, then sets up to the reverse of the
// vector the track query leaves in down.
void func_8009BAB8(u32 object, u32) {
    FlameBillboard& b = *GamePtr<FlameBillboard>(object);
    b.update = GameWord(reinterpret_cast<void*>(&func_8009BB48));
    PositionTracker tracker{};
    f32 down[3] = {0.0f, 0.0f, 0.0f};
    func_8004EF78(GameWord(b.pos), GameWord(&tracker), 1);
    func_800F1604(GameWord(&tracker), GameWord(b.pos), GameWord(down));
    for (int i = 0; i < 3; ++i) b.up[i] = -down[i];
}

void func_8009BB48(u32, u32) {}

void func_8009BB50(u32 view, u32 object, s32) {
    FlameBillboard& b = *GamePtr<FlameBillboard>(object);
    const ViewRecord& v = *GamePtr<const ViewRecord>(view);
    // The 22 commands below and the end take 23 of the 24 places. Put drops what does not fit
    // without a word, so raise the capacity when adding more than one.
    FlameList list(kBillboardCommands);
    b.displayList = list.Start();
    if (!list.Ok() || b.colourTexture == 0) {
        list.End();
        return;
    }
    // Flames get a fixed fog from 990 to 1000, the same word ViewFog gives for a value of 900 to
    // 915 (q = 5, n = 10). The view's own fog is put back before the list ends.
    list.Put(kMoveFog, FogWord(12800, -12544));
    const f32 d[3] = {b.pos[0] - v.pos[0], b.pos[1] - v.pos[1], b.pos[2] - v.pos[2]};
    alignas(16) f32 m[4][4], turn[4][4];
    func_80056E5C(GameWord(m), b.size[0], b.size[1], b.size[2]);
    if (D_800B2A20 != 0) {
        // Scene billboards (drawn by their scene, with the flag set) lie in the scene's own frame.
        func_800568E8(GameWord(turn), 90.0f);
        func_80056EA8(GameWord(m), GameWord(turn), GameWord(m));
        func_80056850(GameWord(turn), 90.0f);
        func_80056EA8(GameWord(m), GameWord(turn), GameWord(m));
        func_80056980(GameWord(turn), 90.0f);
        func_80056EA8(GameWord(m), GameWord(turn), GameWord(m));
        func_80058294(GameWord(turn), b.up[0], b.up[1], b.up[2], d[0], d[1], d[2]);
    } else {
        // The height difference is passed as 0, so the camera's height does not tilt the quad.
        func_80058294(GameWord(turn), d[0], 0.0f, d[2], b.up[0], b.up[1], b.up[2]);
    }
    func_80056EA8(GameWord(m), GameWord(turn), GameWord(m));
    // Matrix adds the camera-relative translation, and has already ended the list when it fails.
    if (!list.Matrix(GameWord(m), d)) return;
    list.Put(kCallList, GameWord(D_80093A98));
    list.Put(kCallList, GameWord(D_800B2D00));
    list.Put(kPrimColour, u32(b.colour[0]) << 24 | u32(b.colour[1]) << 16 | u32(b.colour[2]) << 8 | 0xFF);
    list.FlameTextures(b.colourTexture, b.intensityTexture);
    list.Put(kVertices4, GameWord(D_800B2D28));
    list.Put(kQuad0, kQuad1);
    list.Put(kMoveFog, ViewFog(v.w180));
    list.End();
}

void func_8009C360() {
    D_800B2D68 = func_800978BC(sizeof(FlameAnimator));
    if (D_800B2D68 == 0) return;
    FlameAnimator& a = *Animator();
    a.update = GameWord(reinterpret_cast<void*>(&func_8009C424));
    a.draw = GameWord(reinterpret_cast<void*>(&func_8009C71C));
    a.pos[0] = a.pos[1] = a.pos[2] = 0.0f;
    a.flags |= OBJ_ALL_VIEWS;
    a.count = 0;
    // No real parity matches -1, so the first draw with a set running fills the textures.
    a.parity = -1;
}

u32 func_8009C790(s32 kind) {
    if (D_800B2D68 == 0) func_8009C360();
    if (D_800B2D68 == 0) return 0;
    FlameAnimator& a = *Animator();
    // A new set is made while there is room, even if one of this kind is running. The count grows
    // after MakeSet succeeds, so the sets below it are complete.
    if (a.count < kSets && MakeSet(a.sets[a.count], kind)) return GameWord(&a.sets[a.count++]);
    if (a.count == 0) return 0;
    // Four sets running (or no room for another): share one, of this kind if any.
    const s32 start = func_80058940(a.count < kSets ? a.count : kSets);
    // The random start spreads billboards over sets of the same kind. With kinds 0, 2, 2, 5, start
    // 3 and kind 2, it tries sets 3, 0, then takes 1.
    for (s32 i = 0; i < a.count; ++i) {
        FlameTextureSet& s = a.sets[(start + i) % a.count];
        if (s.kind == kind) return GameWord(&s);
    }
    return GameWord(&a.sets[start]);
}

// Advances the heat by as many ticks as the frame covers; the texels wait for the draw.
void func_8009C424(u32 object, u32) {
    FlameAnimator& a = *GamePtr<FlameAnimator>(object);
    if (a.count <= 0) return;
    const u64 started = func_8007C948();
    for (s32 tick = 0; tick < D_8017CC58; ++tick)
        for (s32 i = 0; i < a.count && i < kSets; ++i) Simulate(a.sets[i]);
    sSimulationTime = func_8007C948() - started;
}

void func_8009C71C(u32, u32 object, s32 parity) {
    FlameAnimator& a = *GamePtr<FlameAnimator>(object);
    // Further calls with the same parity, as from several views, do not rebuild the textures.
    if (a.count <= 0 || parity == a.parity) return;
    a.parity = parity;
    for (s32 i = 0; i < a.count && i < kSets; ++i) func_8009C054(GameWord(&a.sets[i]));
}

// Works on pairs of texture rows, each driven by the odd heat row. Heat 20 in row 47 draws 20 in
// row 46 and 21 in row 47, keeping the one-per-row gradient.
void func_8009C054(u32 address) {
    FlameTextureSet& set = *GamePtr<FlameTextureSet>(address);
    const u8* heat = GamePtr<const u8>(set.heat);
    const s32* hot = GamePtr<const s32>(set.heatFlags);
    s32* cleared = GamePtr<s32>(set.clearedFlags);
    for (s32 k = 0; k < 24; ++k) {
        const s32 row = 2 * k + 1;
        if (hot[row] != 0) {
            cleared[row] = 0;
            for (s32 c = 0; c < kColumns; ++c) {
                const s32 h = heat[row * kColumns + c];
                PutTexel(set, 2 * k, c, h);
                PutTexel(set, row, c, h + 1);
            }
        } else if (cleared[row] == 0) {
            // Two rows of 32 half-byte texels are 32 bytes. The colours stay, and the flag spares
            // a cold pair from being cleared again until it has been hot.
            std::memset(GamePtr<u8>(set.intensityTexture) + 2 * k * kColumns / 2, 0, kColumns);
            cleared[row] = 1;
        }
    }
}

}  // extern "C"
