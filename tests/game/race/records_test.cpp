// The racer record in game memory as other code addresses it: each named
// field written through the record lands at its byte offset with its width.
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "game/core/address.h"
#include "game/core/core.h"
#include "zp2_data.h"

namespace {

// Each pass floods the record with this byte before a single field is written. Any byte that still
// reads 0xEE afterwards counts as untouched, which is how a field that is wider than its row says
// gives itself away.
constexpr u8 kFill = 0xEE;

// Picks how the test reads a row back: as a float compared exactly, or as an integer cut to the
// row's width. It has to agree with the member's real type, because Put chooses its branch from
// that type and not from this value.
enum Kind { kInt, kFloat };

// What element k of the field at offset gets written.
u32 IntValue(u32 offset, u32 k) { return 0x5A000000u | (offset << 8) | (k + 1); }
// The results are quarters of a small size, which an f32 holds without rounding, so the test may
// compare with EXPECT_EQ. Element 2 of the field at 16 gets 1000.25 + 16 + 2 = 1018.25.
f32 FloatValue(u32 offset, u32 k) { return 1000.25f + f32(offset) + f32(k); }

// Walks the field by its declared type, so the compiler and not the table decides how many
// elements are written and how wide they are. Taking k by reference lets the numbering run on
// through nested arrays: an array of two triples gets k from 0 to 5 in memory order.
template <typename T>
void Put(T& field, u32 offset, u32& k) {
    // The parameter is a reference, so an array member keeps its array type here instead of
    // decaying to a pointer.
    if constexpr (std::is_array_v<T>) {
        for (auto& e : field) Put(e, offset, k);
    } else if constexpr (std::is_floating_point_v<T>) {
        field = FloatValue(offset, k++);
    } else {
        // The conversion keeps the low bits that fit. Element 0 of a one-byte field at 400 is made
        // from 0x5A019001 and stores 0x01.
        field = T(IntValue(offset, k++));
    }
}

// One expectation about the layout. The numbers are written out by hand and the write goes through
// the member name, so the two sides are independent of each other.
struct Row {
    const char* name;
    // Counted in bytes from the start of the record. It also goes into the written values, which
    // makes fields differ from one another.
    u32 offset;
    u32 width;  // of one element
    // Elements over all array dimensions together, so two triples are listed as 6.
    u32 count;
    Kind kind;
    // The offset passed in only shapes the value. Where the bytes land is decided by the member
    // access inside the lambda.
    void (*write)(RacerState& r, u32 offset);
};

#define FIELD(f, offset, width, count, kind) \
    {#f, offset, width, count, kind, [](RacerState& r, u32 o) { \
         u32 k = 0;                                             \
         Put(r.f, o, k);                                        \
     }}

// Rows run in rising offset order. Where one row's end is below the next row's offset, the bytes
// between have no row: riderAnimTime ends at 84 and frontVel starts at 184. A row that touches its
// neighbour can be checked by hand, as lapTimes does: 684 + 4 * 8 = 716, the offset of score.
const Row kRows[] = {
    FIELD(position, 0, 4, 3, kFloat),
    FIELD(model, 12, 4, 1, kInt),
    FIELD(frontPoint, 16, 4, 3, kFloat),
    FIELD(rearPoint, 28, 4, 3, kFloat),
    FIELD(frontPoint2, 40, 4, 3, kFloat),
    FIELD(rearPoint2, 52, 4, 3, kFloat),
    FIELD(up, 64, 4, 3, kFloat),
    FIELD(riderAnim, 76, 4, 1, kInt),
    FIELD(riderAnimTime, 80, 4, 1, kInt),
    FIELD(frontVel, 184, 4, 3, kFloat),
    FIELD(rearVel, 196, 4, 3, kFloat),
    FIELD(frontVel2, 208, 4, 3, kFloat),
    FIELD(rearVel2, 220, 4, 3, kFloat),
    FIELD(lean, 232, 4, 3, kFloat),
    FIELD(forward, 244, 4, 3, kFloat),
    FIELD(side, 256, 4, 3, kFloat),
    FIELD(bodyLength, 268, 4, 1, kFloat),
    FIELD(rev, 272, 4, 1, kFloat),
    FIELD(bikeData, 276, 4, 1, kInt),
    FIELD(rearHit.push, 280, 4, 3, kFloat),
    FIELD(rearHit.normal, 292, 4, 3, kFloat),
    FIELD(rearHit.kind, 304, 4, 1, kInt),
    FIELD(rearHit.kinds, 308, 4, 1, kInt),
    FIELD(rearHit.polygon, 312, 4, 1, kInt),
    FIELD(rearHit.face, 316, 4, 1, kInt),
    FIELD(rearHit.faceGroup, 320, 4, 1, kInt),
    FIELD(rearHit.block, 332, 4, 1, kInt),
    FIELD(frontHit.push, 336, 4, 3, kFloat),
    FIELD(frontHit.normal, 348, 4, 3, kFloat),
    FIELD(frontHit.kind, 360, 4, 1, kInt),
    FIELD(frontHit.kinds, 364, 4, 1, kInt),
    FIELD(frontHit.polygon, 368, 4, 1, kInt),
    FIELD(frontHit.face, 372, 4, 1, kInt),
    FIELD(frontHit.faceGroup, 376, 4, 1, kInt),
    FIELD(frontHit.block, 388, 4, 1, kInt),
    FIELD(lights.set[0].ambient, 400, 1, 4, kInt),
    FIELD(lights.set[1].ambient, 520, 1, 4, kInt),
    FIELD(lights.lit, 640, 4, 1, kInt),
    FIELD(lights.count, 648, 4, 2, kInt),
    FIELD(lights.stamp, 656, 4, 2, kInt),
    FIELD(gravity, 664, 4, 3, kFloat),
    FIELD(lapStartFrame, 676, 4, 1, kInt),
    FIELD(backCrossings, 680, 4, 1, kInt),
    FIELD(lapTimes, 684, 4, 8, kInt),
    FIELD(score, 716, 4, 1, kInt),
    FIELD(eventFlags, 720, 1, 1, kInt),
    FIELD(overtakes, 728, 4, 1, kInt),
    FIELD(boost, 732, 4, 1, kFloat),
    FIELD(nitroCount, 736, 4, 1, kInt),
    FIELD(nitroSlots, 740, 4, 1, kInt),
    FIELD(nitroSlot, 744, 2, 6, kInt),
    FIELD(hitShake, 756, 4, 1, kInt),
    FIELD(hitFlag, 760, 4, 1, kInt),
    FIELD(hitVector, 764, 4, 3, kFloat),
    FIELD(contactKind, 776, 4, 1, kInt),
    FIELD(energy, 780, 4, 1, kFloat),
    FIELD(mainGun, 784, 4, 1, kInt),
    FIELD(gunEnergy, 792, 4, 1, kFloat),
    FIELD(heldCode, 804, 4, 1, kInt),
    FIELD(firedCode, 808, 4, 1, kInt),
    FIELD(usesLeft, 812, 4, 1, kInt),
    FIELD(heading, 820, 4, 3, kFloat),
    FIELD(aim, 832, 4, 3, kFloat),
    FIELD(pendingCode, 844, 4, 1, kInt),
    FIELD(fireRequest, 848, 4, 1, kInt),
    FIELD(holder, 912, 4, 1, kInt),
    FIELD(velocity, 920, 4, 3, kFloat),
    FIELD(velocity2, 932, 4, 3, kFloat),
    FIELD(tracker.side, 946, 2, 1, kInt),
    FIELD(tracker.section, 948, 2, 2, kInt),
    FIELD(tracker.point, 952, 4, 6, kFloat),
    FIELD(tracker.down, 976, 4, 6, kFloat),
    FIELD(tracker.forward, 1000, 4, 6, kFloat),
    FIELD(tracker.sideAxis, 1024, 4, 6, kFloat),
    FIELD(tracker.lateral, 1048, 4, 2, kFloat),
    FIELD(tracker.extentPos, 1064, 4, 1, kFloat),
    FIELD(tracker.extentNeg, 1068, 4, 1, kFloat),
    FIELD(tracker.lapProgress, 1072, 4, 1, kInt),
    FIELD(tracker.zone, 1076, 2, 2, kInt),
    FIELD(shadow, 1084, 4, 1, kInt),
    FIELD(racePlace, 1088, 4, 1, kInt),
    FIELD(circuitIndex, 1092, 4, 1, kInt),
    FIELD(laneState, 1096, 4, 1, kInt),
    FIELD(finished, 1104, 4, 1, kInt),
    FIELD(finishFrame, 1108, 4, 1, kInt),
    FIELD(finishPlace, 1112, 4, 1, kInt),
    FIELD(lastLapTime, 1116, 4, 1, kInt),
    FIELD(frontHitMemo.normal, 1140, 4, 3, kFloat),
    FIELD(frontHitMemo.block, 1180, 4, 1, kInt),
    FIELD(rearHitMemo.normal, 1196, 4, 3, kFloat),
    FIELD(rearHitMemo.block, 1236, 4, 1, kInt),
    FIELD(frontMemoTicks, 1240, 4, 1, kInt),
    FIELD(rearMemoTicks, 1244, 4, 1, kInt),
    FIELD(warpMark, 1248, 4, 1, kInt),
    FIELD(soundFrame, 1252, 4, 1, kInt),
    FIELD(loopSound, 1256, 4, 1, kInt),
    FIELD(loopVolume, 1260, 4, 1, kInt),
    FIELD(loopPitch, 1264, 4, 1, kFloat),
    FIELD(podCount, 1268, 4, 1, kInt),
    FIELD(podDistance, 1272, 4, 4, kFloat),
    FIELD(podAddress, 1288, 4, 4, kInt),
    FIELD(frontSweepFrom, 1304, 4, 3, kFloat),
    FIELD(rearSweepFrom, 1316, 4, 3, kFloat),
    FIELD(frontLastSweep, 1328, 4, 3, kFloat),
    FIELD(rearLastSweep, 1340, 4, 3, kFloat),
    FIELD(tint, 1352, 4, 1, kFloat),
    FIELD(tintHold, 1356, 4, 1, kFloat),
    FIELD(tintColour, 1360, 1, 4, kInt),
    FIELD(jamTicks, 1364, 4, 1, kFloat),
    FIELD(wreckCount, 1368, 4, 1, kInt),
    FIELD(aiFireWait, 1372, 4, 1, kInt),
    FIELD(player, 1376, 4, 1, kInt),
    FIELD(started, 1380, 4, 1, kInt),
    FIELD(view, 1384, 4, 1, kInt),
    FIELD(bumpLock, 1388, 4, 1, kInt),
    FIELD(bumped, 1392, 4, 1, kInt),
    FIELD(warping, 1396, 4, 1, kInt),
    FIELD(wheelTurn, 1404, 4, 1, kFloat),
    FIELD(forwardSpeed, 1408, 4, 1, kFloat),
    FIELD(aiFireDelay, 1412, 4, 1, kInt),
    FIELD(state, 1416, 4, 1, kInt),
    FIELD(damageFactor, 1420, 4, 1, kFloat),
    FIELD(warpState, 1432, 4, 1, kInt),
    FIELD(recordTicks, 1436, 4, 1, kInt),
    FIELD(lapShowTicks, 1440, 4, 1, kInt),
    FIELD(finishTicks, 1444, 4, 1, kInt),
    FIELD(raceDone, 1448, 4, 1, kInt),
    FIELD(lastFireFrame, 1452, 4, 1, kInt),
    FIELD(lastHitFrame, 1456, 4, 1, kInt),
    FIELD(contactTicks, 1460, 4, 1, kInt),
    FIELD(stowTicks, 1464, 4, 1, kInt),
    FIELD(weaponLock, 1468, 4, 1, kInt),
    FIELD(aiGunTimer, 1472, 4, 1, kInt),
    FIELD(aiGunMode, 1476, 4, 1, kInt),
    FIELD(prevUpFront, 1532, 4, 3, kFloat),
    FIELD(prevUpRear, 1544, 4, 3, kFloat),
    FIELD(rearGun, 1556, 4, 1, kInt),
    FIELD(accelerateHeld, 1560, 4, 1, kInt),
    FIELD(reverseSteer, 1564, 4, 1, kInt),
    FIELD(magnetPole1, 1568, 4, 3, kFloat),
    FIELD(magnetPole2, 1580, 4, 3, kFloat),
    FIELD(magnetAxis, 1592, 4, 3, kFloat),
    FIELD(inMagnet, 1604, 4, 1, kInt),
    FIELD(speedEffect, 1608, 4, 1, kFloat),
    FIELD(vehicleKind, 1612, 4, 1, kInt),
    FIELD(pendingTicks, 1616, 4, 1, kInt),
    FIELD(bucketNext, 1620, 4, 1, kInt),
    FIELD(wedgeTicks, 1624, 4, 1, kInt),
    FIELD(aiGunHeld, 1628, 4, 1, kInt),
    FIELD(wedgeCount, 1632, 4, 1, kInt),
};

// Every row gets the same treatment: flood the record, write one field by name, read it at its
// numeric offset, then make sure that nothing outside its span has changed.
TEST(RacerRecord, EachNamedFieldSitsAtItsOffsetWithItsWidth) {
    RacerState& racer = D_80170880[2];
    // The address goes to a 32-bit game word and back, so the reads below use the route that game
    // code takes to a record and not the C++ members.
    const u8* bytes = GamePtr<u8>(GameWord(&racer));
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        // Refilling for each row removes the previous row's bytes. The cast to void* states that
        // overwriting a typed object bytewise is intended.
        std::memset(static_cast<void*>(&racer), kFill, sizeof racer);
        row.write(racer, row.offset);
        // One past the last byte of the field: for nitroSlot 744 + 2 * 6 = 756.
        const u32 end = row.offset + row.width * row.count;
        for (u32 k = 0; k < row.count; ++k) {
            const u8* at = bytes + row.offset + row.width * k;
            if (row.kind == kFloat) {
                f32 v;
                std::memcpy(&v, at, 4);
                EXPECT_EQ(v, FloatValue(row.offset, k)) << "element " << k;
            } else {
                // Starts at 0 because a one- or two-byte field fills just the low bytes, and the
                // rest must compare as zero.
                u32 v = 0;
                std::memcpy(&v, at, row.width);
                // Width 4 is handled apart because shifting a 32-bit value by 32 is undefined. For
                // width 2 the mask is 0xFFFF, so nitroSlot element 2, made from 0x5A02E803, is
                // expected as 0xE803.
                const u32 mask = row.width == 4 ? ~0u : (1u << (8 * row.width)) - 1;
                EXPECT_EQ(v, IntValue(row.offset, k) & mask) << "element " << k;
            }
        }
        for (u32 i = 0; i < sizeof racer; ++i) {
            if (i >= row.offset && i < end) continue;
            // ASSERT leaves the test at the first stray byte, so one wide write does not report
            // hundreds of lines. The value checks above use EXPECT and carry on.
            ASSERT_EQ(bytes[i], kFill) << "byte " << i << " written";
        }
    }
}

TEST(ButtonMap, EachControlHasItsWord) {
    // The byte offsets are literals and not derived from the enum, so reordering the controls
    // makes the test fail.
    const struct {
        ButtonControl control;
        u32 offset;
    } kControls[] = {{kControlAccelerate, 0}, {kControlSlide, 4},    {kControlZoomOut, 8},   {kControlZoomIn, 12},
                     {kControlBrake, 16},     {kControlNitro, 20},   {kControlMainGun, 24},  {kControlFire, 28},
                     {kControlItemHold, 32},  {kControlRearView, 36}, {kControlLookBack, 40}};
    for (const auto& c : kControls) {
        ButtonMap m{};
        // The other words stay 0 and the value carries the offset, for instance 0x801C for
        // kControlFire at 28. A control that lands in another word therefore reads back as 0.
        m.mask[c.control] = 0x8000u | c.offset;
        u8 bytes[sizeof m];
        std::memcpy(bytes, &m, sizeof m);
        u32 w;
        std::memcpy(&w, bytes + c.offset, 4);
        EXPECT_EQ(w, 0x8000u | c.offset) << "control at +" << c.offset;
    }
    // Matches the eleven rows above; a new control fails here until it gets its own row.
    EXPECT_EQ(kControlCount, 11);
}

}  // namespace
