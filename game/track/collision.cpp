// The sphere sweep against the blocks' collision polygons: a tree walk per
// block with a mark bit so that a polygon shared by leaves is tested once, a
// mesh walk over neighbour links, and a cached re-test of the last polygon.
// Every number the track data holds is bounded by the block's limits.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/track/collision_walk.h"
#include "game/track/track.h"
#include "game/track/track_limits.h"
#include "port/log/log.h"
#include "zp2_data.h"

namespace {

// Finds where a sphere moving from P1 to P2 touches a block's polygons, moves P2 out of the solid
// ones and records the contact. For one block, CollisionBegin fills the query state, WalkNode
// descends the tree, Contact tests polygons and sums the pushes, AddPushes turns the sums into
// world axes and CollisionUnmark clears the marks. A solid contact spreads to neighbouring
// polygons through func_800F9C98, down to a set depth. Sweep does this along the chain, while
// func_800FDBFC first retries the polygon recorded last. The state is one shared record plus file
// statics, so queries must not overlap.
constexpr u32 kCollisionVertices = 0x80000000;
// The mark shares the 16-bit group field with the group number: group 5 reads 0x8005 while marked,
// so the bit must be masked off before the number is used.
constexpr u16 kTested = 0x8000;
// Tree words above this are leaves holding word - 0xFE00 polygons, so 0xFE03 is a leaf of three;
// words below it are positions of nodes in the tree.
constexpr u16 kEmptyLeaf = 0xFE00;
constexpr u32 kMarkedLimit = 128;

// CollisionState lays the struct directly over this storage, so a size mismatch would read or
// write past it.
static_assert(sizeof(CollisionQuery) == sizeof D_801636B8);

// The walk's host-side companions: the block's limits and a node budget.
struct Walk {
    // Set by CollisionBegin and read without a null test by Usable, Neighbour and the walk, so a
    // successful begin must come first.
    const TrackLimits* limits = nullptr;
    // Starts at the tree's word count and drops by one per node. A node takes at least three
    // words, so a tree without loops or shared nodes cannot use it up.
    u32 nodesLeft = 0;
};

Walk sWalk;
// Pushes from kind 14 are summed apart from the other solid kinds, because the hit record reports
// the two separately. Both sums stay in the block's frame until AddPushes turns them.
f32 sPush14[3];
f32 sPushOther[3];
// Scratch the maths routines read by address: game memory, not the stack.
f32 sScratch[3];
// P1 and P2 in the frame of a moved block. The query state points at these arrays, so pushes land
// in sLocalP2 and reach the caller's P2 when it is transformed back.
f32 sLocalP1[3];
f32 sLocalP2[3];
std::vector<u32> sComplained;

CollisionQuery& State() { return CollisionState(); }
const f32* Floats(u32 address) { return GamePtr<f32>(address); }
f32* MutableFloats(u32 address) { return GamePtr<f32>(address); }

u32 DataOfNode(u32 node) { return GamePtr<TrackBlockHeader>(GamePtr<TrackBlock>(node)->header)->data; }

// The block's place in the chain, for the log.
s32 ChainIndex(u32 data) {
    // The cap of 4096 ends the search on a chain that loops back on itself.
    s32 i = 0;
    for (u32 node = D_80174BF8; node != 0 && i < 4096; node = GamePtr<TrackBlock>(node)->next, ++i)
        if (GamePtr<TrackBlock>(node)->header != 0 && DataOfNode(node) == data) return i;
    return -1;
}

void OutOfRange() {
    const u32 data = State().data;
    // A block is logged once, however many bad numbers the walks meet in it, since the same data
    // is walked again by later queries.
    if (std::find(sComplained.begin(), sComplained.end(), data) != sComplained.end()) return;
    sComplained.push_back(data);
    zp2_log("[zp2] collision: block %d data out of range\n", ChainIndex(data));
}

// The top bit of the group's vertex address picks the format. Set, vertices are packed 6 bytes
// apart; clear, they lie 16 bytes apart and the bit is added to form the address. Vertex 3 is thus
// at +18 or +48.
u32 VertexAddress(const TrackVertexGroup& group, u32 k) {
    if (group.vertices & kCollisionVertices) return group.vertices + 6 * k;
    return (group.vertices | kCollisionVertices) + 16 * k;
}

CollisionPolygon& PolygonAt(u32 index) { return GamePtr<CollisionPolygon>(State().polygons)[index]; }

// Whether every number of the polygon lies inside the block's tables.
bool Usable(u32 index) {
    const TrackLimits& l = *sWalk.limits;
    if (index >= l.polygons) return false;
    // Taken as a copy, so that stripping the mark for the range checks leaves the stored mark in
    // place.
    CollisionPolygon p = PolygonAt(index);
    p.group &= u16(~kTested);
    return TrackPolygonFits(p, l) && p.plane < l.planes;
}

u32 GroupOf(const CollisionPolygon& p) { return State().groups + 16 * u32(p.group & ~kTested); }
u32 NormalOf(const CollisionPolygon& p) { return State().planes + 12 * u32(p.plane); }
u32 VertexOf(const CollisionPolygon& p, u32 k) {
    // Three 5-bit vertex numbers are packed from the low end: 0x0443 gives vertices 3, 2 and 1 for
    // k = 0, 1 and 2.
    return VertexAddress(*GamePtr<TrackVertexGroup>(GroupOf(p)), p.vertices >> (5 * k) & 31u);
}

// Signed distance to the polygon's plane, positive on the side its normal points to. Vertex 0
// serves as the point on the plane.
f32 Distance(const CollisionPolygon& p, u32 point) {
    return func_800FE260(point, VertexOf(p, 0), NormalOf(p), GroupOf(p));
}

// Answers 0 for inside or the failing edge 1 to 3. The point must lie in game memory, because it
// is passed on as a game address.
s32 Inside(const CollisionPolygon& p, const f32* q) {
    return func_800FE004(VertexOf(p, 0), VertexOf(p, 1), VertexOf(p, 2), GameWord(q), p.axis, GroupOf(p));
}

// Kinds 2, 3, 13 and 15 never move P2, but Contact still sets their bits in the hit record.
bool Solid(u32 kind) { return kind != 2 && kind != 3 && kind != 13 && kind != 15; }

// The polygon across an edge (1 to 3); -1 when none or outside the block.
s32 Neighbour(u32 index, u32 edge) {
    const CollisionPolygon& p = PolygonAt(index);
    s32 offset;
    // A zero fourth byte selects the short form: three signed byte offsets, one per edge, relative
    // to this polygon. A byte of 0xFE at polygon 10 leads to polygon 8.
    if (p.links[3] == 0) {
        offset = s8(p.links[edge - 1]);
    } else if (edge == 1) {
        // In the long form the first two bytes together hold the 16-bit offset for edge 1; they
        // are copied out because the field is a byte array.
        s16 v;
        std::memcpy(&v, p.links, 2);
        offset = v;
    } else {
        // Edges 2 and 3 come from a pair in the link table. The fourth byte is at least 1 here,
        // hence the 256 taken off: bytes 5 and 1 give entry 5, whose pair sits at s16 positions 10
        // and 11.
        const s32 entry = s32(p.links[3]) * 256 + p.links[2] - 256;
        if (entry < 0 || u32(entry) >= sWalk.limits->neighbourLinks) {
            OutOfRange();
            return -1;
        }
        offset = GamePtr<s16>(State().links)[2 * entry + (edge - 2)];
    }
    // An offset of 0 would name the polygon itself, so it stands for an edge with no neighbour.
    if (offset == 0) return -1;
    const s64 n = s64(index) + offset;
    if (n < 0 || n >= s64(sWalk.limits->polygons)) {
        OutOfRange();
        return -1;
    }
    return s32(n);
}

// Moves P2 to distance r from the plane; against earlier pushes the move is
// kept at right angles to them so that it does not undo them.
void Push(const f32* n, f32 depth) {
    f32* p2 = MutableFloats(State().p2);
    f32* s = sScratch;
    for (int c = 0; c < 3; ++c) s[c] = sPush14[c] + sPushOther[c];
    // A negative product means the new normal points against what was pushed before, so a plain
    // push would give some of that back.
    if (s[0] * n[0] + s[1] * n[1] + s[2] * n[2] < 0.0f) {
        func_80056788(GameWord(&s[0]), GameWord(&s[1]), GameWord(&s[2]));
        const f32 ns = n[0] * s[0] + n[1] * s[1] + n[2] * s[2];
        f32 t[3];
        // Takes out of n its part along s, treating s as a unit vector; what remains is the
        // direction that leaves the earlier push alone.
        for (int c = 0; c < 3; ++c) t[c] = n[c] - ns * s[c];
        const f32 tn = t[0] * n[0] + t[1] * n[1] + t[2] * n[2];
        // An antiparallel normal leaves no such move: push plainly.
        if (std::fabs(tn) >= 1e-6f) {
            // Dividing by tn makes the gain along n exactly depth. With s = (0, 1, 0) and n =
            // (0.8, -0.6, 0), t is (0.8, 0, 0) and tn 0.64, so P2 moves 1.25 depth along x, which
            // is depth along n.
            for (int c = 0; c < 3; ++c) p2[c] += t[c] * depth / tn;
            return;
        }
    }
    for (int c = 0; c < 3; ++c) p2[c] += depth * n[c];
}

// The contact of one polygon with dA and dB known: push, records and kind
// bits. Answers the kind touched, or -1 when there was no contact.
s32 Contact(u32 index, f32 dA, f32 dB) {
    CollisionQuery& st = State();
    const f32 r = f32(st.radius);
    // P1 must be in front and P2 nearer than r, so a polygon approached from behind is no contact.
    // Written as a negation, the test also rejects distances that are not numbers.
    if (!(dA < r && dB > 0.0f)) return -1;
    const CollisionPolygon& p = PolygonAt(index);
    const f32* n = Floats(NormalOf(p));
    const f32* p1 = Floats(st.p1);
    f32* p2 = MutableFloats(st.p2);
    // Push uses the same scratch, so q must be finished with before Push is called.
    f32* q = sScratch;
    // With P2 still in front, the point to test is its foot on the plane; once P2 is behind, it is
    // where the segment crosses. For dA = -2 and dB = 6, f is 0.25, a quarter of the way back from
    // P2 to P1.
    if (dA >= 0.0f) {
        for (int c = 0; c < 3; ++c) q[c] = p2[c] - n[c] * dA;
    } else {
        const f32 f = dA / (dA - dB);
        for (int c = 0; c < 3; ++c) q[c] = p2[c] - (p2[c] - p1[c]) * f;
    }
    if (Inside(p, q) != 0) return -1;
    const u32 kind = p.axis & 31u;
    auto& hit = *GamePtr<CollisionHit>(st.hit);
    // Above zero here, because dA < r: with r = 10 and dA = -2 the depth is 12, enough to bring P2
    // back to 10 in front.
    const f32 depth = r - dA;
    if (Solid(kind)) {
        Push(n, depth);
        // A later solid contact replaces this one, so the record names the last solid polygon
        // touched, which func_800FDBFC tries first.
        hit.polygon = s32(index);
        hit.block = st.data;
    }
    const u32 address = st.polygons + 12 * index;
    if (kind == 2) {
        hit.face = address;
        hit.faceGroup = GroupOf(p);
    } else if (kind == 3) {
        hit.kind3Polygon = address;
        hit.kind3Group = GroupOf(p);
    } else if (kind == 14) {
        // Kind 14 is solid too, so P2 has already moved. The sum takes the plain depth along n
        // even when Push moved P2 in another direction.
        for (int c = 0; c < 3; ++c) sPush14[c] += depth * n[c];
    } else if (Solid(kind)) {
        for (int c = 0; c < 3; ++c) sPushOther[c] += depth * n[c];
    }
    hit.kinds |= 1u << kind;
    // kinds gathers one bit per kind touched, while kind keeps the highest number among them.
    if (s32(kind) > hit.kind) hit.kind = s32(kind);
    return s32(kind);
}

// Goes round through func_800F9C98, which calls back here with a smaller depth; that count is what
// ends the recursion.
void TestAcross(u32 index, u32 edge, s32 depth) {
    const s32 n = Neighbour(index, edge);
    if (n >= 0) func_800F9C98(GameWord(&State()), State().polygons + 12 * u32(n), depth);
}

// Marks a polygon as tested while the marked list has room.
void Mark(u32 index) {
    CollisionQuery& st = State();
    // With the list full the polygon stays unmarked and may be tested again. A mark without a list
    // entry would outlive the query, since CollisionUnmark clears only what is listed.
    if (st.markedEnd >= st.markedLimit) return;
    CollisionPolygon& p = PolygonAt(index);
    p.group |= kTested;
    GameStore32(st.markedEnd, st.polygons + 12 * index);
    st.markedEnd += 4;
}

bool Marked(u32 index) { return (PolygonAt(index).group & kTested) != 0; }

// The sweep's rule for a polygon the walk reached: contact, then the mesh
// around a solid one.
bool SweepPolygon(u32 index, f32 dA, f32 dB) {
    const s32 kind = Contact(index, dA, dB);
    // Only solid contacts spread over the mesh. The answer also tells WalkNode that P2 may have
    // moved, so that it takes the distance again.
    if (kind < 0 || !Solid(u32(kind))) return false;
    for (u32 edge = 1; edge <= 3; ++edge) TestAcross(index, edge, State().depth);
    return true;
}

constexpr CollisionRule kSweepRule{SweepPolygon, false};

// Tests the polygon by the rule unless it is out of the layout or marked.
bool Reached(const CollisionRule& rule, u32 index, f32 dA, f32 dB) {
    if ((PolygonAt(index).layouts & State().layoutMask) == 0 || Marked(index)) return false;
    // Marked before the rule runs, so another leaf listing this polygon skips it whatever the rule
    // answers.
    Mark(index);
    return rule.polygon(index, dA, dB);
}

u16 TreeWord(u32 i) { return GamePtr<u16>(State().tree)[i]; }

bool WalkLeaf(const CollisionRule& rule, u32 count, u32 start) {
    const TrackLimits& l = *sWalk.limits;
    // The first test keeps the subtraction from wrapping. With 100 entries and start 98, a count
    // of 3 exceeds the 2 left and is refused.
    if (start >= l.leafEntries || count > l.leafEntries - start) {
        OutOfRange();
        return false;
    }
    bool hit = false;
    const u16* list = GamePtr<u16>(State().leaves);
    for (u32 i = 0; i < count; ++i) {
        const u32 index = list[start + i];
        if (!Usable(index)) {
            OutOfRange();
            continue;
        }
        if (Marked(index)) continue;
        const CollisionPolygon& p = PolygonAt(index);
        // Measured afresh for each polygon, because a contact earlier in the list may have moved
        // P2.
        const f32 dB = Distance(p, State().p1), dA = Distance(p, State().p2);
        hit |= Reached(rule, index, dA, dB);
    }
    return hit;
}

// A node holds a splitting polygon, a front child and a back child, then the leaf start of each
// child. The walk tests the splitting polygon itself, then picks the sides to visit from the
// distances of P1 and P2.
bool WalkNode(const CollisionRule& rule, u32 word, u32 leafStart) {
    if (word == kEmptyLeaf) return false;
    if (word > kEmptyLeaf) return WalkLeaf(rule, word - kEmptyLeaf, leafStart);
    const TrackLimits& l = *sWalk.limits;
    // A node outside the tree, or a walk past the tree's size (a loop),
    // ends the branch.
    if (sWalk.nodesLeft == 0 || word + 2 >= l.collisionTreeWords) {
        OutOfRange();
        return false;
    }
    --sWalk.nodesLeft;
    const u32 index = TreeWord(word);
    if (!Usable(index)) {
        OutOfRange();
        return false;
    }
    const u16 front = TreeWord(word + 1), back = TreeWord(word + 2);
    auto start = [&](u16 child, u32 at) -> u32 {
        // A child that is not a filled leaf has no start entry to read, so a node at the tree's
        // end may stop after three words.
        if (child <= kEmptyLeaf) return 0;
        if (at >= l.collisionTreeWords) {
            OutOfRange();
            return l.leafEntries;  // fails the leaf's own bound
        }
        return TreeWord(at);
    };
    auto walkFront = [&] { return WalkNode(rule, front, start(front, word + 3)); };
    auto walkBack = [&] { return WalkNode(rule, back, start(back, word + 4)); };
    const CollisionPolygon& p = PolygonAt(index);
    const u32 p1 = State().p1, p2 = State().p2;
    const f32 r = f32(State().radius);
    const f32 dB = Distance(p, p1);
    // Not const, because a hit on the first side visited can move P2 and the choice of the second
    // side must see its new place.
    f32 dA = Distance(p, p2);
    bool hit = Reached(rule, index, dA, dB);
    if (rule.eitherEnd) {
        if (dB > 0.0f || dA > 0.0f) hit |= walkFront();
        if (dB < 0.0f || dA < 0.0f) hit |= walkBack();
    } else if (dB >= r) {
        const bool h = walkFront();
        if (h) dA = Distance(p, p2);
        hit |= h;
        if (dA < r) hit |= walkBack();
    } else {
        const bool h = walkBack();
        if (h) dA = Distance(p, p2);
        hit |= h;
        // Mirrors the case above: starting from behind or near the plane, the front is left out
        // only when P2 lies r or more behind.
        if (dA > -r) hit |= walkFront();
    }
    return hit;
}

}  // namespace

bool CollisionBegin(u32 data, u32 p1, u32 p2, s32 radius, u32 hit) {
    const TrackLimits* limits = TrackLimitsFor(data);
    // Returns before anything is written, so the previous query state stays as it was.
    if (limits == nullptr) return false;
    sWalk.limits = limits;
    sWalk.nodesLeft = limits->collisionTreeWords;
    const auto& d = *GamePtr<TrackBlockData>(data);
    CollisionQuery& st = State();
    st.p2 = p2;
    st.p1 = p1;
    st.radius = radius;
    st.hit = hit;
    st.polygons = d.polygons;
    st.groups = d.vertexGroups;
    st.planes = d.planeNormals;
    st.data = data;
    st.vectorMatrix = data + offsetof(TrackBlockData, rotation);
    st.tree = d.collisionTree;
    st.leaves = d.table164;
    // Empties the marked list without clearing any marks, so CollisionUnmark must have run for the
    // block walked before.
    st.markedEnd = GameWord(D_80164718);
    st.markedLimit = GameWord(D_80164718 + kMarkedLimit);
    st.layoutMask = D_80091FD0;
    std::fill(std::begin(sPush14), std::end(sPush14), 0.0f);
    std::fill(std::begin(sPushOther), std::end(sPushOther), 0.0f);
    st.push14 = GameWord(sPush14);
    st.pushOther = GameWord(sPushOther);
    st.links = d.table174;
    // How far a solid contact spreads over the mesh: 3 when D_8017C958 is set or D_80173C28 is at
    // most 1, 2 when it is 2, and 1 above that.
    if (D_8017C958 != 0 || D_80173C28 <= 1) {
        st.depth = 3;
    } else {
        st.depth = D_80173C28 == 2 ? 2 : 1;
    }
    return true;
}

CollisionQuery& CollisionState() { return *reinterpret_cast<CollisionQuery*>(D_801636B8); }

bool CollisionWalk(const CollisionRule& rule, u32 word, u32 leafStart) { return WalkNode(rule, word, leafStart); }

void CollisionUnmark() {
    for (u32 at = GameWord(D_80164718); at < State().markedEnd; at += 4)
        GamePtr<CollisionPolygon>(GameLoad32(at))->group &= u16(~kTested);
}

// The segment's box grown by r against the box of the block's polygons.
bool CollisionReachable(u32 data, u32 p1Address, u32 p2Address, s32 radius) {
    const TrackLimits* l = TrackLimitsFor(data);
    // A block without limits or without a box counts as out of reach and is skipped.
    if (l == nullptr || !l->hasBox) return false;
    const f32 *p1 = Floats(p1Address), *p2 = Floats(p2Address);
    const f32 r = f32(radius);
    for (int c = 0; c < 3; ++c) {
        const f32 lo = std::min(p1[c], p2[c]) - r, hi = std::max(p1[c], p2[c]) + r;
        if (hi < f32(l->boxMin[c]) || lo > f32(l->boxMax[c])) return false;
    }
    return true;
}

void CollisionEachBlock(u32 p1, u32 p2, void (*perBlock)(u32 data, u32 p1, u32 p2)) {
    u32 node = D_80174BF8;
    if (node == 0) return;
    perBlock(DataOfNode(node), p1, p2);
    for (node = GamePtr<TrackBlock>(node)->next; node != 0; node = GamePtr<TrackBlock>(node)->next) {
        const u32 data = DataOfNode(node);
        f32 *a = sLocalP1, *b = sLocalP2;
        // P1 goes through the previous matrix and P2 through the current one, so the block's own
        // motion becomes part of the segment and a resting sphere is still swept against a block
        // that moves into it.
        func_800576FC(data + offsetof(TrackBlockData, previousWorldToLocal), p1, GameWord(a));
        func_800576FC(data + offsetof(TrackBlockData, worldToLocal), p2, GameWord(b));
        perBlock(data, GameWord(a), GameWord(b));
        // Written back before the next block is visited, so that block starts from the P2 this one
        // has already pushed.
        func_800576FC(data + offsetof(TrackBlockData, localToWorld), GameWord(b), p2);
    }
}

u32 CollisionPolygonAddress(u32 index) { return State().polygons + 12 * index; }
u32 CollisionGroupAddress(u32 index) { return GroupOf(PolygonAt(index)); }
u32 CollisionKind(u32 index) { return PolygonAt(index).axis & 31u; }
const f32* CollisionNormal(u32 index) { return Floats(NormalOf(PolygonAt(index))); }
f32 CollisionDistance(u32 index, u32 point) { return Distance(PolygonAt(index), point); }
s32 CollisionInside(u32 index, u32 point) { return Inside(PolygonAt(index), Floats(point)); }
// Uses the matrix of the block last begun, so it must be called before the next CollisionBegin.
void CollisionTurn(u32 vector, u32 out) { func_800576FC(State().vectorMatrix, vector, out); }

namespace {

// The push sums into the hit record, turned into world axes.
void AddPushes(CollisionHit& hit) {
    f32* out = sScratch;
    CollisionTurn(GameWord(sPush14), GameWord(out));
    for (int c = 0; c < 3; ++c) hit.push[c] += out[c];
    CollisionTurn(GameWord(sPushOther), GameWord(out));
    // The record's normal holds the pushes of the kinds other than 14; Sweep and func_800FDBFC add
    // it into push at the end to make push the total.
    for (int c = 0; c < 3; ++c) hit.normal[c] += out[c];
}

// Leaves polygon and block alone, because func_800FDBFC still reads the block after clearing.
void ClearHit(CollisionHit& hit) {
    std::fill(std::begin(hit.push), std::end(hit.push), 0.0f);
    std::fill(std::begin(hit.normal), std::end(hit.normal), 0.0f);
    hit.kind = -1;
    hit.kinds = 0;
    hit.face = 0;
    hit.kind3Polygon = 0;
}

// The radius and hit record of the sweep running over the chain.
s32 sSweepRadius = 0;
u32 sSweepHit = 0;

void SweepBlock(u32 data, u32 p1, u32 p2) { func_800FB74C(data, p1, p2, sSweepRadius, sSweepHit); }

void Sweep(u32 p1, u32 p2, s32 radius, u32 hitAddress) {
    auto& hit = *GamePtr<CollisionHit>(hitAddress);
    ClearHit(hit);
    hit.polygon = -1;
    hit.block = 0;
    sSweepRadius = radius;
    sSweepHit = hitAddress;
    CollisionEachBlock(p1, p2, SweepBlock);
    for (int c = 0; c < 3; ++c) hit.push[c] += hit.normal[c];
}

}  // namespace

extern "C" {

f32 func_800F9C68(u32 a, u32 b) {
    const f32 *x = Floats(a), *y = Floats(b);
    return x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
}

f32 func_800FE200(u32 point, u32 vertex, u32 normal) {
    const f32 *q = Floats(point), *n = Floats(normal);
    const s16* v = GamePtr<s16>(vertex);
    return n[0] * (q[0] - f32(v[0])) + n[1] * (q[1] - f32(v[1])) + n[2] * (q[2] - f32(v[2]));
}

f32 func_800FE260(u32 point, u32 vertex, u32 normal, u32 group) {
    const f32 *q = Floats(point), *n = Floats(normal);
    const s16* v = GamePtr<s16>(vertex);
    const s32* o = GamePtr<TrackVertexGroup>(group)->origin;
    f32 d = 0.0f;
    // Vertex and origin are added as integers, so rounding happens once, on the sum.
    for (int c = 0; c < 3; ++c) d += n[c] * (q[c] - f32(s32(v[c]) + o[c]));
    return d;
}

}  // extern "C"

namespace {

s32 InsideAt(const f32 (&v)[3][3], const f32* q, u32 flags, bool winding) {
    // The triangle is flattened onto two axes: x and z with neither flag, x and y with 0x40, y and
    // z with 0x80. Coordinates are then taken relative to the point.
    const int uAxis = (flags & 0x80) ? 1 : 0, vAxis = (flags & 0x40) ? 1 : 2;
    f32 u[3], w[3];
    for (int i = 0; i < 3; ++i) {
        u[i] = v[i][uAxis] - q[uAxis];
        w[i] = v[i][vAxis] - q[vAxis];
    }
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const f32 a = (u[j] - u[i]) * w[i], b = (w[j] - w[i]) * u[i];
        // The sign of a - b tells the side of an edge, and equality counts as inside. For (0,0),
        // (4,0), (0,4) and winding false, point (1,1) passes all three edges, while (1,-1) gives 4
        // > 0 on the first and answers 1.
        if (winding ? a < b : a > b) return i + 1;
    }
    return 0;
}

}  // namespace

extern "C" {

s32 func_800FDEB4(u32 v0, u32 v1, u32 v2, u32 point, u32 flags) {
    f32 v[3][3];
    const u32 at[3] = {v0, v1, v2};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) v[i][c] = f32(GamePtr<s16>(at[i])[c]);
    return InsideAt(v, Floats(point), flags, true);
}

s32 func_800FE004(u32 v0, u32 v1, u32 v2, u32 point, u32 flags, u32 group) {
    f32 v[3][3];
    const u32 at[3] = {v0, v1, v2};
    const s32* o = GamePtr<TrackVertexGroup>(group)->origin;
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) v[i][c] = f32(s32(GamePtr<s16>(at[i])[c]) + o[c]);
    // Bit 0x20 gives the direction the vertices run in, which decides the sign that means outside.
    return InsideAt(v, Floats(point), flags, (flags & 0x20) != 0);
}

void func_800F9C98(u32 state, u32 polygon, s32 depth) {
    const auto& st = *GamePtr<CollisionQuery>(state);
    // The polygon comes as an address; one before the table or not on a 12-byte step is ignored.
    if (polygon < st.polygons || (polygon - st.polygons) % 12 != 0) return;
    const u32 index = (polygon - st.polygons) / 12;
    if (!Usable(index)) {
        OutOfRange();
        return;
    }
    const CollisionPolygon& p = PolygonAt(index);
    const f32* n = Floats(NormalOf(p));
    const f32 dB = Distance(p, st.p1), dA = Distance(p, st.p2);
    const s32 kind = Contact(index, dA, dB);
    // The contact above is still handled at depth 0, so a solid hit spreading with depth 3 tests
    // polygons up to four edges away.
    if (depth <= 0) return;
    const f32* p2 = Floats(st.p2);
    if (kind >= 0 && Solid(u32(kind)) && dA < 0.0f) {
        const f32 r = f32(st.radius);
        f32* q = sScratch;
        for (int c = 0; c < 3; ++c) q[c] = p2[c] - r * n[c];
        const s32 edge = Inside(p, q);
        if (edge != 0) TestAcross(index, u32(edge), depth - 1);
    }
    // The recursion above may have overwritten the scratch, so the point is worked out again from
    // the current P2.
    f32* q = sScratch;
    for (int c = 0; c < 3; ++c) q[c] = p2[c] - dA * n[c];
    const s32 edge = Inside(p, q);
    // Over the polygon itself all three neighbours are tried; outside it, only the one across the
    // failing edge, which leads towards the point.
    if (edge == 0) {
        for (u32 e = 1; e <= 3; ++e) TestAcross(index, e, depth - 1);
    } else {
        TestAcross(index, u32(edge), depth - 1);
    }
}

void func_800FB74C(u32 data, u32 p1, u32 p2, s32 radius, u32 hit) {
    // The box test comes first because it needs no query state, and a block out of reach costs no
    // walk.
    if (!CollisionReachable(data, p1, p2, radius) || !CollisionBegin(data, p1, p2, radius, hit)) return;
    func_800FABA4(0, 0);
    AddPushes(*GamePtr<CollisionHit>(hit));
    // The marks sit in the track data itself, so any left behind would hide those polygons from
    // the next query.
    CollisionUnmark();
}

s32 func_800FABA4(u32 word, u32 leafStart) { return WalkNode(kSweepRule, word, leafStart) ? 1 : 0; }

void func_800FC670(u32 data, s32 g, u32 p1, u32 p2, s32 radius, u32 hitAddress) {
    f32 *a = sLocalP1, *b = sLocalP2;
    func_800576FC(data + offsetof(TrackBlockData, previousWorldToLocal), p1, GameWord(a));
    func_800576FC(data + offsetof(TrackBlockData, worldToLocal), p2, GameWord(b));
    if (!CollisionBegin(data, GameWord(a), GameWord(b), radius, hitAddress)) return;
    CollisionQuery& st = State();
    st.tree = 0;
    st.leaves = 0;
    // Nothing is walked here, so the marked list gets no room and Mark could not write to it.
    st.markedEnd = st.markedLimit = 0;
    func_800F9C98(GameWord(&st), st.polygons + 12 * u32(g), 5);
    AddPushes(*GamePtr<CollisionHit>(hitAddress));
    func_800576FC(data + offsetof(TrackBlockData, localToWorld), GameWord(b), p2);
}

void func_800FDA98(u32 p1, u32 p2, s32 radius, u32 hit) { Sweep(p1, p2, radius, hit); }

void func_800FD934(u32 p1, u32 p2, s32 radius, u32 hit) { Sweep(p1, p2, radius, hit); }

s32 func_800FDBFC(u32 p1, u32 p2, s32 radius, u32 hitAddress) {
    auto& hit = *GamePtr<CollisionHit>(hitAddress);
    const s32 g = hit.polygon;
    // Reset before the re-test, so that a value other than -1 afterwards means a solid contact was
    // made. The old number is kept in g.
    hit.polygon = -1;
    const TrackLimits* limits = g < 0 ? nullptr : TrackLimitsFor(hit.block);
    // A polygon the block does not hold (or no block) cannot be re-tested.
    if (limits == nullptr || u32(g) >= limits->polygons) {
        Sweep(p1, p2, radius, hitAddress);
        return 1;
    }
    ClearHit(hit);
    func_800FC670(hit.block, g, p1, p2, radius, hitAddress);
    if (hit.polygon != -1) {
        for (int c = 0; c < 3; ++c) hit.push[c] += hit.normal[c];
        return 0;
    }
    // The remembered polygon and its neighbours gave no solid contact, so the whole chain is
    // swept. The answer 1 means a full sweep ran, 0 that the re-test was enough.
    Sweep(p1, p2, radius, hitAddress);
    return 1;
}

}  // extern "C"
