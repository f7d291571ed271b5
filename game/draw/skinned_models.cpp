// The rider animation table and the thirteen skinned bike-and-rider models:
// packed blocks read from the ROM into the game heap, converted, and checked
// once so that posing and skinning never read or write past them.
#include <algorithm>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/core/packing.h"
#include "game/draw/draw.h"
#include "game/draw/skinning.h"
#include "port/assets/assets.h"
#include "port/log/log.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

// Loads the animation table and the model blocks, and publishes an address only after its contents
// pass a check. func_800AE1C8 (table) and func_800AE368 (one model row) have LoadPacked unpack a
// block, convert it in place, and hand it to SkinUseTable or SkinUseModel. Those clear D_8018F270
// or the row's D_8018F280 entry first, so zero means nothing usable is loaded. SkinClip and
// SkinTableEnd answer from the published table, whose address and end are set together.
constexpr s32 kRows = 13;

// The word holding each model row's ROM address.
u32* const kModelRom[kRows] = {&D_8004B730, &D_8004B758, &D_8004B720, &D_8004B748, &D_8004B708,
                               &D_8004B710, &D_8004B718, &D_8004B700, &D_8004B728, &D_8004B750,
                               &D_8004B760, &D_8004B740, &D_8004B738};

// The table's extent, for the samplers' bounds.
u32 sTableEnd = 0;
// What was already said about each row (bit 13: the table).
u32 sSaid = 0;

// Logs only the first reason for each row; a negative row stands for the table.
void Say(s32 row, const char* why) {
    const u32 bit = 1u << (row < 0 ? kRows : row);
    if (sSaid & bit) return;
    sSaid |= bit;
    if (row < 0)
        zp2_log("[zp2] rider animations: %s\n", why);
    else
        zp2_log("[zp2] skinned model %d: %s\n", row, why);
}

// Address 0 means that nothing was loaded.
struct Block {
    u32 address = 0;
    u32 size = 0;
};

// Header, heap block, unpack. A failure leaves nothing loaded and says why.
Block LoadPacked(u32 romAddress, s32 row) {
    if (romAddress == 0) {
        Say(row, "no ROM address");
        return {};
    }
    PackHeader h = {};
    func_8005AB80(romAddress, sizeof h, GameWord(&h));
    // The upper limit keeps the size positive when it is passed on as s32.
    if (h.one != 1 || h.zero != 0 || h.size == 0 || h.size > 0x7FFFFFF0u) {
        Say(row, "the ROM holds no packed block there");
        return {};
    }
    // Tested before the heap is asked, so an unknown packing takes no room.
    if (h.tag != PackingTag("LZSS") && h.tag != PackingTag("LHUF") && h.tag != PackingTag("COPY")) {
        Say(row, "unknown packing");
        return {};
    }
    const u32 block = func_8004D4A8(s32(h.size));
    if (block == 0) {
        Say(row, "no room in the heap");
        return {};
    }
    UnpackTagged(h.tag, romAddress + h.dataOffset, block, h.size, h.packedSize);
    return {block, h.size};
}

// Whether [offset, offset + length) lies in a block of size bytes.
bool Inside(u64 offset, u64 length, u32 size) { return offset <= size && length <= size - offset; }

// Type 6 and everything above 10 are refused.
bool KnownChannel(u8 type) { return type <= 5 || (type >= 7 && type <= 10); }

// A roll of 180 degrees at scale 0.0295, each element x 4,096 toward zero.
void BuildBase() {
    float mf[4][4];
    func_8007B878(mf, 180.0f, 0.0f, 0.0f, 0.0295f, 0.0f, 0.0f, 0.0f);
    BoneMatrix& b = *GamePtr<BoneMatrix>(GameWord(D_8018F2D0));
    // Clears the whole record, so that whatever the nine products below do not set is zero. A
    // scale of 0.0295 gives 120.83 and is stored as 120.
    b = {};
    // Row vectors in the float matrix: this one is its transpose.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) b.m[3 * r + c] = s16(Zp2FloatToS32(double(mf[c][r]) * 4096.0));
}

}  // namespace

// Returns null for a usable model, otherwise the reason. The eight words must already be
// addresses, as SkinUseModel makes them. Each count is itself found inside the block before it is
// read and used to bound the next array.
const char* SkinCheckModel(u32 model, u32 size) {
    const SkinnedModel& m = *GamePtr<SkinnedModel>(model);
    const u32 words[8] = {m.displayList, m.vertexCount, m.sources, m.positions,
                          m.texCoords,   m.normals,     m.skeleton, m.groups};
    // Unsigned, so an address below the model wraps to a huge offset and fails the same test.
    for (u32 w : words)
        if (w - model >= size) return "a block lies outside the model";
    auto at = [&](u32 address) { return u64(address - model); };
    // Each block aligned for what it holds (the model itself is 16-byte aligned).
    if (m.displayList % 4 || m.vertexCount % 4 || m.sources % 2 || m.positions % 2 || m.texCoords % 2 ||
        m.skeleton % 4 || m.groups % 2)
        return "a block out of line";
    // 16 bytes are the first two commands, the second of which SkinUseModel writes.
    if (!Inside(at(m.displayList), 16, size)) return "the display list lies outside the model";
    if (!Inside(at(m.vertexCount), 4, size)) return "the vertex count lies outside the model";
    const s32 v = *GamePtr<s32>(m.vertexCount);
    // Each vertex takes a 2-byte source index and a 4-byte texture coordinate pair.
    if (v < 0 || !Inside(at(m.sources), 2 * u64(v), size) || !Inside(at(m.texCoords), 4 * u64(v), size))
        return "the vertices lie outside the model";
    const s16* source = GamePtr<s16>(m.sources);
    for (s32 i = 0; i < v; ++i)
        if (source[i] < 0 || source[i] >= kSkinSources) return "a source vertex past 256";

    if (!Inside(at(m.skeleton), sizeof(Skeleton), size)) return "the skeleton lies outside the model";
    const Skeleton& k = *GamePtr<Skeleton>(m.skeleton);
    if (k.boneCount > kSkinBones - 1) return "more than 16 bones";
    // The root record comes first and the bones follow it, hence one more than the bone count.
    if (!Inside(at(m.skeleton), sizeof(Skeleton) * (u64(k.boneCount) + 1), size))
        return "the bones lie outside the model";
    if (k.channelCount > 7) return "too many root channels";
    for (u32 c = 0; c < k.channelCount; ++c)
        if (!KnownChannel(k.channels[c])) return "an unknown channel type";
    const SkeletonBone* bone = GamePtr<SkeletonBone>(m.skeleton);
    for (s32 i = 1; i <= k.boneCount; ++i) {
        // Parent -1 is the root at record 0, and parent p is record p + 1. Record 3 may thus name
        // -1, 0 or 1; a pass in index order finds the parent already done.
        if (bone[i].parent < -1 || bone[i].parent + 1 >= i) return "a parent not before its bone";
        if (bone[i].channelCount > 4) return "too many bone channels";
        for (u32 c = 0; c < bone[i].channelCount; ++c)
            if (!KnownChannel(bone[i].channels[c])) return "an unknown channel type";
    }

    // Every source vertex a group names has its position and normal.
    u64 sources = 0;
    // Keeps the highest source index plus one, which is how many positions and normals must exist.
    // The groups below can raise it.
    for (s32 i = 0; i < v; ++i) sources = std::max<u64>(sources, u64(source[i]) + 1);
    if (!Inside(at(m.groups), 8, size)) return "the bone groups lie outside the model";
    const s16 groups = *GamePtr<s16>(m.groups + 6);
    if (groups < 0) return "a negative group count";
    // The groups follow an 8-byte header whose last half word is their count. Their sizes differ,
    // so they can only be walked in order.
    u64 g = at(m.groups) + 8;
    for (s16 n = 0; n < groups; ++n) {
        if (!Inside(g, 8, size)) return "the bone groups lie outside the model";
        const u16* head = GamePtr<u16>(model + u32(g));
        // A group is four half words, then 4 bytes per blended entry with the vertex in the first
        // half word.
        const u32 rigid = head[0], blended = head[1], boneIndex = head[2], first = head[3];
        if (boneIndex >= k.boneCount) return "a group bone past the skeleton";
        // first 250 with 6 rigid vertices just fits; 7 would not.
        if (u64(first) + rigid > kSkinSources) return "a rigid range past 256";
        sources = std::max<u64>(sources, u64(first) + rigid);
        if (!Inside(g + 8, 4 * u64(blended), size)) return "the bone groups lie outside the model";
        for (u32 e = 0; e < blended; ++e) {
            const u16 vertex = head[4 + 2 * e];
            if (vertex >= kSkinSources) return "a blended entry past 256";
            sources = std::max<u64>(sources, u64(vertex) + 1);
        }
        // With 3 blended entries the next group starts 20 bytes on.
        g += 8 + 4 * u64(blended);
    }
    // Left until last because only now is the highest source known: 100 sources need 600 bytes of
    // positions and 300 of normals.
    if (!Inside(at(m.positions), 6 * sources, size) || !Inside(at(m.normals), 3 * sources, size))
        return "the source vertices lie outside the model";
    return nullptr;
}

const char* SkinCheckTable(u32 table, u32 size) {
    if (size < 12) return "the table is too short";
    // The first word is the first animation's offset and also gives the length of the 12-byte
    // records before it: 36 means three entries.
    const u32 entries = *GamePtr<u32>(table) / 12;
    if (entries == 0 || !Inside(0, 12 * u64(entries), size)) return "the table's entries lie outside it";
    for (u32 n = 0; n < entries; ++n) {
        const u32 offset = GamePtr<u32>(table)[3 * n];
        if (!Inside(offset, sizeof(AnimClip), size)) return "an animation lies outside the table";
        if (offset % 2) return "an animation out of line";
        const AnimClip& c = *GamePtr<AnimClip>(table + offset);
        // One byte per key follows the clip only when the two counts differ.
        if (c.keyCount != c.frameCount && !Inside(u64(offset) + sizeof(AnimClip), c.keyCount, size))
            return "a key spacing table lies outside the table";
    }
    return nullptr;
}

// The table's end when the clip lies in it (0: no bound known).
u32 SkinTableEnd(u32 clip) {
    return D_8018F270 != 0 && clip >= D_8018F270 && clip < sTableEnd ? sTableEnd : 0;
}

u32 SkinClip(s32 animation) {
    // A negative number is taken as a clip's address and passed through unchanged; the table is
    // not consulted.
    if (animation < 0) return u32(animation);
    if (D_8018F270 == 0) return 0;
    const u32 entries = *GamePtr<u32>(D_8018F270) / 12;
    // 0 tells the caller that there is no such clip.
    if (u32(animation) >= entries) return 0;
    return D_8018F270 + GamePtr<u32>(D_8018F270)[3 * u32(animation)];
}

bool SkinUseTable(u32 table, u32 size) {
    // Cleared before the check, so a refused table leaves none in use, not the previous one.
    D_8018F270 = 0;
    sTableEnd = 0;
    if (const char* why = SkinCheckTable(table, size)) {
        Say(-1, why);
        return false;
    }
    D_8018F270 = table;
    sTableEnd = table + size;
    return true;
}

bool SkinUseModel(s32 row, u32 model, u32 size) {
    if (row < 0 || row >= kRows) return false;
    D_8018F280[row] = 0;
    // The words are converted in place below, so the block must be long enough to hold them first.
    if (size < sizeof(SkinnedModel)) {
        Say(row, "a block lies outside the model");
        return false;
    }
    // Works in place, so a block may come through here only once.
    zp2_swap32s(GamePtr(model), 8);
    u32* word = GamePtr<u32>(model);
    // Keeps the low 24 bits as an offset and drops the segment number: 0x05000120 becomes model +
    // 0x120.
    for (int i = 0; i < 8; ++i) word[i] = model + (word[i] & 0xFFFFFF);
    // Its textures come through segment 5: the model itself. Written before
    // the check, which then sees what skinning will read.
    if ((word[0] - model) % 4 == 0 && Inside(word[0] - model, 16, size)) {
        // The second command of the list is replaced whatever it held. SkinCheckModel has not run
        // yet, hence the separate bounds test.
        u32* list = GamePtr<u32>(word[0]);
        list[2] = 0xDB060014;
        list[3] = model;
    }
    if (const char* why = SkinCheckModel(model, size)) {
        Say(row, why);
        return false;
    }
    D_8018F280[row] = model;
    return true;
}

extern "C" {

void func_800AE1C8() {
    D_8018F270 = 0;
    sTableEnd = 0;
    const Block b = LoadPacked(D_8004B6F8, -1);
    if (b.address != 0) {
        zp2_convert_anim_table(GamePtr(b.address), b.size);
        SkinUseTable(b.address, b.size);
    }
    // Does not depend on the table, so it is built even when the load failed.
    BuildBase();
    func_800AEDD4();
}

void func_800AE368(s32 row) {
    if (row < 0 || row >= kRows) return;
    D_8018F280[row] = 0;
    const Block b = LoadPacked(*kModelRom[row], row);
    if (b.address == 0) return;
    // Comes before SkinUseModel, whose check reads the converted counts and indices.
    zp2_convert_skinned(GamePtr(b.address), b.size);
    SkinUseModel(row, b.address, b.size);
    func_800AEDD4();
}

// Gives 0 frames when the animation is unknown or no table is loaded.
u16 func_800AE614(s32 n) {
    const u32 clip = SkinClip(n);
    return clip != 0 ? GamePtr<AnimClip>(clip)->frameCount : 0;
}

u16 func_800AE644(s32 n) {
    const u32 clip = SkinClip(n);
    return clip != 0 ? GamePtr<AnimClip>(clip)->w20 : 0;
}

// Called at the end of both loads, so no entry of D_8018F2C0 outlives the data it was made with.
void func_800AEDD4() {
    for (u32& entry : D_8018F2C0) entry = 0;
}

}  // extern "C"
