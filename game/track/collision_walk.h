// The one tree walk the sphere sweep, the segment query and the rays share.
// A query's rule says what a polygon the walk reaches does and how the walk
// chooses the sides of a splitting plane; the query state D_801636B8, the
// mark bit, the marked list and the bounds on the track data are the walk's.
#pragma once

#include <cstddef>

#include "game/core/types.h"

// The query state D_801636B8 every query fills for the block it walks.
struct CollisionQuery {
    u32 p2;  // pushed or moved in place
    u32 p1;
    s32 radius;
    u32 hit;
    u32 unused10[8];
    u32 polygons;
    u32 groups;
    u32 planes;
    u32 data;
    u32 vectorMatrix;
    u32 tree;
    u32 leaves;
    u32 markedEnd;
    u32 markedLimit;
    s32 layoutMask;
    u32 push14;
    u32 pushOther;
    u32 links;
    s32 depth;
};
static_assert(offsetof(CollisionQuery, polygons) == 0x30 && offsetof(CollisionQuery, data) == 0x3C);
static_assert(offsetof(CollisionQuery, markedEnd) == 0x4C && offsetof(CollisionQuery, layoutMask) == 0x54);
static_assert(offsetof(CollisionQuery, push14) == 0x58 && offsetof(CollisionQuery, depth) == 0x64);

CollisionQuery& CollisionState();

struct CollisionRule {
    // A polygon of the current layout not yet tested in this block's walk
    // (now marked), with dA = d(P2) and dB = d(P1); answers whether it
    // reports a hit.
    bool (*polygon)(u32 index, f32 dA, f32 dB);
    // false: the side of P1 first (the front when dB >= r), the other only
    // while d(P2), taken again after a hit, lies within r of it.
    // true: the front when either end lies in front, the back when either
    // lies behind (P2 does not move).
    bool eitherEnd;
};

// Fills the query state for one block (points and hit record are game
// addresses, the points in the block's frame) with an empty marked list and
// zero push sums; false when the block has no limits, so nothing is walked.
bool CollisionBegin(u32 data, u32 p1, u32 p2, s32 radius, u32 hit);
// Walks from a node word (0: the root); leafStart is a leaf word's entry.
bool CollisionWalk(const CollisionRule& rule, u32 word, u32 leafStart);
// Clears the mark bit of every polygon in the marked list.
void CollisionUnmark();
// The block pre-test: false only when no point of the segment's box grown by
// the radius lies in the block's box.
bool CollisionReachable(u32 data, u32 p1, u32 p2, s32 radius);
// Runs perBlock on every block of the chain: the main block with the points
// as they are, every further one with p1 in its previous frame and p2 in its
// current one, p2 written back into the world after each.
void CollisionEachBlock(u32 p1, u32 p2, void (*perBlock)(u32 data, u32 p1, u32 p2));

// The block being walked: its polygons, their planes and inside test.
u32 CollisionPolygonAddress(u32 index);
u32 CollisionGroupAddress(u32 index);
u32 CollisionKind(u32 index);
const f32* CollisionNormal(u32 index);
// d(point) for a point at a game address.
f32 CollisionDistance(u32 index, u32 point);
// The failing edge 1 to 3 of the point (a game address) or 0 when inside.
s32 CollisionInside(u32 index, u32 point);
// A vector turned by the block's vector matrix into world axes (both game
// addresses).
void CollisionTurn(u32 vector, u32 out);
