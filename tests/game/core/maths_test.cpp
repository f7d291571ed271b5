// The game's maths library: vectors, float matrices, the fixed-point
// conversions with their interpolation tags, random numbers and blends.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/romdata/tables.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace {

// One recorded tag call, in the order made. The key is kept as the bare 32-bit word the hook was
// given, and source is null when the tag came through the hook that has no source argument.
struct Tag {
    const void* matrix;
    uint32_t key;
    const void* source;
};
// Conversions in any test add to this list, so a test that counts tags has to clear it first.
std::vector<Tag> sTags;

}  // namespace

// Recording tags in place of frame interpolation's (linked with WRAP).
extern "C" void __wrap_zp2_mtx_tag(const void* matrix, uint32_t key) { sTags.push_back({matrix, key, nullptr}); }
// The source pointer is kept as passed, so a test can compare it with the address of the float
// matrix that was converted.
extern "C" void __wrap_zp2_mtx_tag_src(const void* matrix, uint32_t key, const void* source) {
    sTags.push_back({matrix, key, source});
}

namespace {

using Mat = std::array<f32, 16>;
using Vec3 = std::array<f32, 3>;

// The binary is linked below 4 GB, so its own statics travel as address words.
Mat sA, sB, sC, sOut;
// Shared by the tests and rewritten as they go: a test must set what it reads and cannot count on
// values left by an earlier one.
Vec3 sP, sQ, sV;
// A fixed-point matrix as sixteen words: 0 to 7 hold the integer halves of the elements and 8 to
// 15 the fractions, two elements to a word with the even one in the high half. Element 5 therefore
// lies in the low halves of words 2 and 10.
u32 sFixed[16];

// Only for objects whose address fits 32 bits, which is why buffers local to a test are declared
// static: a stack address would not survive the trip through a word.
u32 W(const void* p) { return GameWord(p); }

// Values are given row by row, so element 4 * row + column, with a translation in 12 to 14. A
// short list leaves zeros behind it; a list of more than sixteen would write past the array.
Mat Rows(std::initializer_list<f32> v) {
    Mat m{};
    std::copy(v.begin(), v.end(), m.begin());
    return m;
}

const Mat kIdentity = Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

// The absolute tolerance takes up the rounding of sines and cosines: the cosine of the float
// nearest pi/2 is about -4e-8, not 0. A mismatch does not stop the loop, so one run shows every
// wrong element.
void ExpectNear(const Mat& got, const Mat& want, const std::string& what) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << what << ": element " << i;
}

void ExpectVec(const Vec3& got, const Vec3& want, const std::string& what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << what << ": component " << i;
}

// ---- random numbers and blends

TEST(GameMaths, RandomNumbersFollowTheHandWorkedStates) {
    // The two halves of the generator's state. Each draw goes on from the state the last one left,
    // so the rows below hold only in this order and from this start.
    D_80091F7C = 0;
    D_80091F7E = 0;
    struct Step {
        u16 a, b;
        s32 result;
    };
    const Step kSteps[] = {{0x000E, 0x6813, 14}, {0xD048, 0xB429, 52}, {0xC8D0, 0x8E3E, 40}};
    for (const Step& s : kSteps) {
        // The state is compared as well as the result, because a remainder of 100 can agree by
        // chance while the state has already gone astray.
        EXPECT_EQ(func_80058940(100), s.result);
        EXPECT_EQ(D_80091F7C, s.a);
        EXPECT_EQ(D_80091F7E, s.b);
    }
}

TEST(GameMaths, RandomNumbersStayBelowNAndOneAlwaysGivesZero) {
    D_80091F7C = 0x1234;
    D_80091F7E = 0xFEDC;
    // Any number leaves remainder 0 when divided by 1, whatever the state.
    for (int i = 0; i < 200; ++i) EXPECT_EQ(func_80058940(1), 0);
    for (int i = 0; i < 200; ++i) {
        const s32 r = func_80058940(7);
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 7);
    }
    // n is a 16-bit divisor: 0x10007 draws as 7.
    D_80091F7C = D_80091F7E = 0;
    // The first draw from a zero state is 14 before the remainder, as the hand-worked states show.
    // Cut to 16 bits the divisor is 7 and gives 0; the full 65,543 would give 14.
    EXPECT_EQ(func_80058940(0x10007), 14 % 7);
}

TEST(GameMaths, IntegerBlendShiftsArithmetically) {
    struct Case {
        // t is the weight of b in 4096ths, the rest going to a: 100 and 200 at 2048 make 204,800 +
        // 409,600 = 614,400, and >> 12 gives 150. At 0 the result is a, at 4096 it is b.
        s32 a, b, t, want;
    };
    const Case kCases[] = {
        {100, 200, 2048, 150},
        {-100, 0, 1, -100},  // -409,500 >> 12; truncation would give -99
        {100, 200, 0, 100},
        {100, 200, 4096, 200},
        {0x7FFFFFFF, 0, 2, -1},  // the products wrap in 32 bits: -4094 >> 12
    };
    for (const Case& c : kCases) EXPECT_EQ(func_800589DC(c.a, c.b, c.t), c.want) << c.a << ", " << c.b << ", " << c.t;
}

TEST(GameMaths, FloatBlendStepsIn4096ths) {
    EXPECT_EQ(func_80058A00(1.0f, 3.0f, 2048.0f), 2.0f);
    // A quarter of the way (1024 / 4096) from -8 to 8 is -8 + 16 / 4 = -4. These values are exact
    // in binary, so no tolerance is needed.
    EXPECT_EQ(func_80058A00(-8.0f, 8.0f, 1024.0f), -4.0f);
    EXPECT_EQ(func_80058A00(5.0f, 9.0f, 4096.0f), 9.0f);
}

// ---- vectors

TEST(GameMaths, NormalisingReturnsTheLengthAndTheCheckedOneZeroesShortVectors) {
    // Length sqrt(9 + 16) = 5 is the return value, while the components are divided by it where
    // they lie. Each is passed by its own address.
    sP = {3, 0, 4};
    EXPECT_EQ(func_80056788(W(&sP[0]), W(&sP[1]), W(&sP[2])), 5.0f);
    ExpectVec(sP, {0.6f, 0, 0.8f}, "unchecked");

    // The three words need not be neighbours.
    sP = {0, 0, 0};
    // Here x is sQ[1] and y and z are the zeros in sP, so the length is 2 and -2 becomes -1.
    sQ = {0, -2, 0};
    func_800567DC(W(&sQ[1]), W(&sP[0]), W(&sP[1]));
    EXPECT_EQ(sQ[1], -1.0f);

    // Length 0.0005 is under the limit of 0.001: the components are written as zeros instead of
    // being divided.
    sP = {0.0005f, 0, 0};
    func_800567DC(W(&sP[0]), W(&sP[1]), W(&sP[2]));
    EXPECT_EQ(sP, (Vec3{0, 0, 0}));
    sP = {0, 0.002f, 0};
    func_800567DC(W(&sP[0]), W(&sP[1]), W(&sP[2]));
    ExpectVec(sP, {0, 1, 0}, "just above the limit");
    sP = {0, 0, -0.001f};
    // Makes sure that squaring and taking the root in floats gives back exactly 0.001f. If it
    // rounded to a neighbour, the next check would test one side of the limit and not the limit
    // itself, which still counts as long enough.
    ASSERT_EQ(std::sqrt(sP[2] * sP[2]), 0.001f);
    func_800567DC(W(&sP[0]), W(&sP[1]), W(&sP[2]));
    ExpectVec(sP, {0, 0, -1}, "at the limit");
}

TEST(GameMaths, CrossProductWithParallelVectorsGivesTheXAxis) {
    struct Case {
        const char* name;
        Vec3 a, b, want;
    };
    // The product is not brought to unit length: (1, 2, 3) by (4, 5, 6) is (2*6 - 3*5, 3*4 - 1*6,
    // 1*5 - 2*4) = (-3, 6, -3). Only a zero product is replaced, by (1, 0, 0).
    const Case kCases[] = {
        {"x by y", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"y by x", {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {"mixed", {1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
        {"parallel", {1, 2, 3}, {2, 4, 6}, {1, 0, 0}},
        {"zero", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const Case& c : kCases) {
        sP = c.a;
        sQ = c.b;
        func_80057B74(W(&sP), W(&sQ), W(&sV));
        EXPECT_EQ(sV, c.want) << c.name;
    }
    // Into one of its inputs.
    sP = {1, 0, 0};
    sQ = {0, 1, 0};
    // The result must be complete before it is stored. Writing x = 0 over the first input's 1 too
    // early would turn z = 1*1 - 0*0 into 0.
    func_80057B74(W(&sP), W(&sQ), W(&sP));
    EXPECT_EQ(sP, (Vec3{0, 0, 1}));
}

TEST(GameMaths, TriangleNormalOfSixteenBitPoints) {
    struct Case {
        const char* name;
        std::array<s16, 9> points;  // a, b, c
        // 1 when the points span a triangle and a unit normal was written, 0 when they do not and
        // the output is left alone.
        s32 want;
        Vec3 normal;
    };
    // A value no unit normal can have, so a write in a degenerate case shows up.
    const Vec3 kUntouched{7, 7, 7};
    // In "far apart" b - a is 60,000, which does not fit 16 bits; wrapped to -5,536 it would turn
    // the normal round to +y. In "in a line" the three points differ, yet their cross product is
    // zero, so comparing the points alone would not catch it.
    const Case kCases[] = {
        {"right angle", {0, 0, 0, 2, 0, 0, 0, 3, 0}, 1, {0, 0, 1}},
        {"negative corners", {-1, -1, -1, 1, -1, -1, -1, 2, -1}, 1, {0, 0, 1}},
        {"turned the other way", {0, 0, 0, 0, 3, 0, 2, 0, 0}, 1, {0, 0, -1}},
        {"far apart", {-30000, 0, 0, 30000, 0, 0, 0, 0, 30000}, 1, {0, -1, 0}},
        {"b on a", {5, 6, 7, 5, 6, 7, 1, 2, 3}, 0, kUntouched},
        {"c on a", {5, 6, 7, 1, 2, 3, 5, 6, 7}, 0, kUntouched},
        {"b on c", {5, 6, 7, 1, 2, 3, 1, 2, 3}, 0, kUntouched},
        {"in a line", {0, 0, 0, 1, 1, 1, 2, 2, 2}, 0, kUntouched},
    };
    static std::array<s16, 9> sPoints;
    for (const Case& c : kCases) {
        sPoints = c.points;
        sV = kUntouched;
        EXPECT_EQ(func_80057C20(W(&sPoints[0]), W(&sPoints[3]), W(&sPoints[6]), W(&sV)), c.want) << c.name;
        ExpectVec(sV, c.normal, c.name);
    }
}

// ---- float matrices

// T = translation (1, 2, 3) into t and S = scale (2, 3, 4) into s, then a x b
// into out.
void Multiply(Mat& t, Mat& s, Mat& a, Mat& b, Mat& out) {
    // Both factors are built before the product, so a caller may pass the same matrix as a factor
    // and as out, and the multiplication then has to cope with overwriting its own input.
    func_80056A90(W(&t), 1, 2, 3);
    func_80056E5C(W(&s), 2, 3, 4);
    func_80056EA8(W(&a), W(&b), W(&out));
}
// In T x S the last row is scaled along with the rest: 1*2, 2*3, 3*4 = 2, 6, 12. In S x T the
// translation stays 1, 2, 3.
const Mat kTS = Rows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 6, 12, 1});
const Mat kST = Rows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1});

struct Builder {
    const char* name;
    std::function<void()> build;  // into sOut
    Mat want;
};

TEST(GameMaths, BuildersGiveTheirMatrices) {
    // The functions that turn about a given axis take radians; those for x, y and z take degrees.
    static constexpr f32 kHalfPi = 1.5707964f;
    const Builder kBuilders[] = {
        // The negative degree factor: a positive angle turns the other way.
        {"x by 90", [] { func_80056850(W(&sOut), 90); }, Rows({1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1})},
        {"y by 90", [] { func_800568E8(W(&sOut), 90); }, Rows({0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1})},
        {"z by 90", [] { func_80056980(W(&sOut), 90); }, Rows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"z by 0", [] { func_80056980(W(&sOut), 0); }, kIdentity},
        {"translation", [] { func_80056A90(W(&sOut), 1, -2, 3); }, Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, -2, 3, 1})},
        {"scale", [] { func_80056E5C(W(&sOut), 2, 3, -4); }, Rows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, -4, 0, 0, 0, 0, 1})},
        {"moved copy",
         [] {
             func_80056A90(W(&sA), 1, 2, 3);
             // A stray value outside the diagonal and the translation, to show that the copy
             // carries over the whole matrix.
             sA[1] = 9;
             func_80056ADC(W(&sA), W(&sOut), 10, 20, 30);
         },
         Rows({1, 9, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 11, 22, 33, 1})},
        {"moved in place",
         [] {
             func_80056E5C(W(&sOut), 2, 2, 2);
             // The offset is added to the translation as it is, without passing through the scale:
             // 0 + 1 = 1, not 2.
             func_80056ADC(W(&sOut), W(&sOut), 1, 1, 1);
         },
         Rows({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1})},
        // Row vectors: translate then scale moves the translation too.
        {"translation times scale", [] { Multiply(sA, sB, sA, sB, sOut); }, kTS},
        {"scale times translation", [] { Multiply(sA, sB, sB, sA, sOut); }, kST},
        {"product into a", [] { Multiply(sOut, sB, sOut, sB, sOut); }, kTS},
        {"product into b", [] { Multiply(sA, sOut, sA, sOut, sOut); }, kTS},
        {"full product",
         [] {
             // The fourth columns are not all 0, 0, 0, 1, so a shortcut that assumes they are
             // would fail. Last row by last column: 1*1 + 1*0 + 1*0 + 1*1 = 2.
             sA = Rows({1, 2, 0, 0, 0, 1, 3, 0, 4, 0, 1, 0, 1, 1, 1, 1});
             sB = Rows({2, 0, 0, 1, 0, 2, 0, 0, 1, 0, 2, 0, 0, 0, 5, 1});
             func_80056EA8(W(&sA), W(&sB), W(&sOut));
         },
         Rows({2, 4, 0, 1, 3, 2, 6, 0, 9, 0, 2, 4, 3, 2, 7, 2})},
        {"about axis (0, 0, 2) by pi/2",
         [] {
             sV = {0, 0, 2};
             func_80058138(W(&sOut), W(&sV), kHalfPi);
         },
         Rows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"about axis (0, 3, 4) by pi",
         [] {
             // The axis becomes (0, 0.6, 0.8), and a half turn is twice its outer product less the
             // identity: element 5 is 2*0.36 - 1 = -0.28, element 6 is 2*0.48 = 0.96.
             sV = {0, 3, 4};
             func_80058138(W(&sOut), W(&sV), 3.1415927f);
         },
         Rows({-1, 0, 0, 0, 0, -0.28f, 0.96f, 0, 0, 0.96f, 0.28f, 0, 0, 0, 0, 1})},
        {"about axis (1, 1, 0) by pi/2",
         [] {
             sV = {1, 1, 0};
             func_80058138(W(&sOut), W(&sV), kHalfPi);
         },
         Rows({0.5f, 0.5f, -0.70710677f, 0, 0.5f, 0.5f, 0.70710677f, 0, 0.70710677f, -0.70710677f, 0, 0, 0, 0, 0, 1})},
        {"facing +z, up +y", [] { func_80058294(W(&sOut), 0, 0, 1, 0, 1, 0); },
         Rows({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1})},
        {"facing +x scaled, up +y scaled", [] { func_80058294(W(&sOut), 5, 0, 0, 0, 3, 0); },
         Rows({0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1})},
        // With no up, +y stands in for -up.
        {"no direction, no up", [] { func_80058294(W(&sOut), 0, 0, 0, 0, 0, 0); },
         Rows({-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"direction along up", [] { func_80058294(W(&sOut), 0, 2, 0, 0, 1, 0); },
         Rows({1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1})},
        {"columns from two vectors",
         [] {
             sP = {2, 0, 0};
             sQ = {0, 3, 0};
             sOut.fill(9);
             // Column 1 comes out as sQ at unit length, column 2 as sP at unit length with its
             // sign turned, and column 0 as the direction of sP x sQ, here +z.
             func_80058584(W(&sOut), W(&sP), W(&sQ));
         },
         Rows({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1})},
    };
    for (const Builder& b : kBuilders) {
        // Nines everywhere, so an element the builder fails to write, such as a zero in the last
        // column, does not pass by luck.
        sOut.fill(9);
        b.build();
        ExpectNear(sOut, b.want, b.name);
    }
    // The axis is normalised where it lies.
    sV = {0, 3, 4};
    func_80058138(W(&sOut), W(&sV), 1.0f);
    ExpectVec(sV, {0, 0.6f, 0.8f}, "axis");
}

TEST(GameMaths, AMovedCopyWritesSixteenFloatsAndNoMore) {
    // The float directly after the matrix takes the damage if a seventeenth is written.
    static struct {
        Mat m;
        f32 after;
    } sGuarded;
    sGuarded.after = 7.0f;
    func_80056A90(W(&sA), 1, 2, 3);
    func_80056ADC(W(&sA), W(&sGuarded.m), 0, 0, 1);
    EXPECT_EQ(sGuarded.m, Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 4, 1}));
    EXPECT_EQ(sGuarded.after, 7.0f);
}

TEST(GameMaths, ThreeAnglesAreRxTimesRyTimesRz) {
    const f32 x = 30, y = -45, z = 60;
    func_80056850(W(&sA), x);
    func_800568E8(W(&sB), y);
    func_80056980(W(&sC), z);
    static Mat yz, want;
    func_80056EA8(W(&sB), W(&sC), W(&yz));
    func_80056EA8(W(&sA), W(&yz), W(&want));
    func_80056A18(W(&sOut), x, y, z);
    // Compared exactly, so grouping the products as (Rx Ry) Rz may already fail through different
    // rounding. With row vectors the x turn acts first.
    EXPECT_EQ(sOut, want);
    static Mat zyx;
    // From here yz holds Rz x Ry, the first half of the reversed order.
    func_80056EA8(W(&sC), W(&sB), W(&yz));
    func_80056EA8(W(&yz), W(&sA), W(&zyx));
    bool differs = false;
    for (int i = 0; i < 16; ++i) differs |= std::fabs(zyx[i] - want[i]) > 1e-3f;
    EXPECT_TRUE(differs) << "the angles chosen tell the two orders apart";
}

TEST(GameMaths, RotationsUseTheConsolesDegreeFactor) {
    // Bits 0xBC8EFA36, one unit beyond the float nearest -pi/180 (the port's
    // own factor negated); at 10,000 degrees the sines tell them apart.
    const f32 angle = 10000.0f;
    // One unit in the last place is about 1.9e-9 here. Times 10,000 it is about 1.9e-5 radians,
    // more than the spacing of floats near 174.5, so the two products differ.
    const f32 console = angle * std::bit_cast<f32>(0xBC8EFA36u), nearest = angle * -kZp2DegToRad;
    // If the sines were equal, none of the checks below could tell which factor was used.
    ASSERT_NE(func_8007B5A8(console), func_8007B5A8(nearest));
    func_80056980(W(&sOut), angle);
    EXPECT_EQ(sOut[0], func_80079DB8(console));
    EXPECT_EQ(sOut[1], -func_8007B5A8(console));
    // The plain sine sits in element 4 for z, 9 for x and 8 for y; its mirror element holds it
    // negated.
    EXPECT_EQ(sOut[4], func_8007B5A8(console));
    func_80056850(W(&sOut), angle);
    EXPECT_EQ(sOut[9], func_8007B5A8(console));
    func_800568E8(W(&sOut), angle);
    EXPECT_EQ(sOut[8], func_8007B5A8(console));
}

TEST(GameMaths, TransformAndProjection) {
    func_80056A90(W(&sA), 10, 20, 30);
    sA[0] = 2;  // x doubled
    sP = {1, 2, 3};
    // x = 1*2 + 10 = 12, with the translation added after the matrix's own scale.
    func_800576FC(W(&sA), W(&sP), W(&sV));
    EXPECT_EQ(sV, (Vec3{12, 22, 33}));
    func_800576FC(W(&sA), W(&sP), W(&sP));
    EXPECT_EQ(sP, (Vec3{12, 22, 33})) << "in place";

    // w = 0.5 truncates to 0: the point is put behind the camera.
    sA = kIdentity;
    sA[15] = 0.5f;
    sP = {4, 5, 6};
    func_800577A8(W(&sA), W(&sP), W(&sV));
    EXPECT_EQ(sV, (Vec3{0, 0, -100}));
    // w = z + 1 = 2: the point divided by it.
    sA = kIdentity;
    sA[11] = 1;
    sP = {4, 6, 1};
    func_800577A8(W(&sA), W(&sP), W(&sV));
    EXPECT_EQ(sV, (Vec3{2, 3, 0.5f}));
    // -1.5 truncates to -1: divided, sign and all.
    sA[15] = -2.5f;
    sP = {3, 6, 1};
    func_800577A8(W(&sA), W(&sP), W(&sV));
    EXPECT_EQ(sV, (Vec3{-2, -4, f32(1) / -1.5f}));
}

// ---- fixed-point conversions

// One call site, however often it runs; not a tail call, which would hand
// the conversion this function's own return address.
__attribute__((noinline)) void ConvertAtOneSite() {
    func_80057884(W(&sA), W(sFixed));
    // Leaves something to do after the call, so the compiler cannot turn it into a jump.
    asm volatile("" ::: "memory");
}

TEST(GameMaths, ConversionStoresSixteenSixteenHalves) {
    sA = kIdentity;
    sA[0] = 1.5f;
    sA[1] = -1.5f;
    sA[2] = 40000.0f;  // beyond 16.16: the defined conversion's 0x80000000
    sA[3] = -0.25f;
    sA[14] = 2.0f / 65536;  // the smallest steps survive
    func_80057884(W(&sA), W(sFixed));
    // 1.5 is 0x00018000 and -1.5 is 0xFFFE8000: integer halves 0001 and FFFE here, fractions 8000
    // and 8000 in word 8.
    EXPECT_EQ(sFixed[0], 0x0001FFFEu);
    EXPECT_EQ(sFixed[8], 0x80008000u);
    // Element 2 saturates to 0x80000000, so its integer half is 8000; -0.25 is 0xFFFFC000, so its
    // integer half is FFFF.
    EXPECT_EQ(sFixed[1], 0x8000FFFFu);
    EXPECT_EQ(sFixed[9], 0x0000C000u);
    EXPECT_EQ(sFixed[2], 0x00000001u);  // elements 4 and 5: 0, 1
    EXPECT_EQ(sFixed[10], 0x00000000u);
    EXPECT_EQ(sFixed[7], 0x00000001u);  // elements 14 and 15
    EXPECT_EQ(sFixed[15], 0x00020000u);

    // And back, the arguments the other way round.
    func_80056B80(W(sFixed), 1.5f, -2.25f, 3);
    sOut.fill(9);
    func_80057A94(W(sFixed), W(&sOut));
    EXPECT_EQ(sOut, Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.5f, -2.25f, 3, 1}));
}

TEST(GameMaths, MovedConversionAddsToTheTranslationAndKeepsTheSource) {
    func_80056A90(W(&sA), 1, 2, 3);
    const Mat before = sA;
    func_80056C2C(W(&sA), W(sFixed), 0.5f, -4, 10);
    // The offset goes into the converted result only. Storing it in the source would move the
    // matrix again at each later conversion.
    EXPECT_EQ(sA, before);
    sOut.fill(9);
    func_80057A94(W(sFixed), W(&sOut));
    EXPECT_EQ(sOut, Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.5f, -2, 13, 1}));
}

TEST(GameMaths, ConversionsTagTheirDestinationWithTheCallSite) {
    sA = kIdentity;
    // Drops the tags left by conversions in earlier tests.
    sTags.clear();
    ConvertAtOneSite();
    ConvertAtOneSite();
    func_80057884(W(&sA), W(sFixed));
    func_80056B80(W(sFixed), 0, 0, 0);
    func_80056B80(W(sFixed), 0, 0, 0);
    func_80056C2C(W(&sA), W(sFixed), 0, 0, 0);
    // Stops here on a wrong count, since the checks below index the list directly.
    ASSERT_EQ(sTags.size(), 6u);
    for (const Tag& t : sTags) {
        EXPECT_EQ(t.matrix, static_cast<const void*>(sFixed));
        const char* key = reinterpret_cast<const char*>(uintptr_t(t.key));
        // The key is a code address. One inside the game code section would mean that a library
        // function calling another had passed on its own return address, and unrelated matrices
        // would then share a key.
        EXPECT_FALSE(key >= __start_zp2_game_code && key < __stop_zp2_game_code) << "the caller's site, not the library's";
    }
    EXPECT_EQ(sTags[0].key, sTags[1].key) << "one site, one key";
    EXPECT_NE(sTags[2].key, sTags[0].key);
    // The same function called from two neighbouring lines still gives two keys.
    EXPECT_NE(sTags[3].key, sTags[4].key);
    EXPECT_NE(sTags[3].key, sTags[2].key);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sTags[i].source, nullptr) << i;
    EXPECT_EQ(sTags[5].source, static_cast<const void*>(&sA)) << "the moved conversion passes its source";
}

}  // namespace
