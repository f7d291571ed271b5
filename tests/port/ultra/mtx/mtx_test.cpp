/*
 * Checks the game's matrix routines, fixed point and float, against answers worked by hand, and
 * checks the tags the fixed-point builders leave. Fixed results are read through Element, which
 * rejoins the split 16.16 halves, and ExpectFloatMatrix compares them within a tolerance chosen
 * per case. Two pieces of state outlive a test: the Fast screen globals, which the Perspective
 * fixture puts back, and the list behind Tags(), which grows as builders run, so the tag tests
 * clear it before they count.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "port/interp/screen.h"
#include "port/ultra/mtx.h"
#include "tests/port/ultra/mtx/fakes.h"

namespace {

using Mf = float[4][4];

// Words 0 to 7 hold the integer halves of the 16 elements, two to a word, and words 8 to 15 hold
// the fraction halves in the same order.
struct Fixed {
    uint32_t w[16];
};

// The 16.16 value of element e, put together as the game reads it.
int32_t Element(const Fixed& m, int e) {
    // Even elements sit in the upper half of both words, odd ones in the lower. For element 1 with
    // w[0] ending in FFFE and w[8] ending in 8000 this gives 0xFFFE8000, which is -98304 or -1.5.
    uint32_t hi = m.w[e / 2], lo = m.w[8 + e / 2];
    return int32_t(e % 2 == 0 ? (hi & 0xFFFF0000) | (lo >> 16) : (hi << 16) | (lo & 0xFFFF));
}

// Lists the wanted elements row by row, so a translation stands in elements 12 to 14. A tolerance
// of 0 demands the exact 16.16 value.
void ExpectFloatMatrix(const Fixed& m, const float (&want)[16], double tolerance, const char* what) {
    for (int e = 0; e < 16; ++e)
        EXPECT_NEAR(Element(m, e) / 65536.0, want[e], tolerance) << what << " element " << e;
}

TEST(FloatToInt, OneRuleForNanAndOutOfRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The input is a double because a float cannot hold 2147483647 and would round it up to
    // 2147483648, which is already out of range. 2147483647.9 still fits, since the fraction is
    // dropped before the range matters.
    struct Case {
        double v;
        int32_t want;
    } cases[] = {
        {1.9, 1},
        {-1.9, -1},
        {0.0, 0},
        {2147483647.0, 2147483647},
        {2147483647.9, 2147483647},
        {2147483648.0, INT32_MIN},
        {-2147483648.0, INT32_MIN},
        {-2147483648.9, INT32_MIN},
        {-2147483649.0, INT32_MIN},
        {1e20, INT32_MIN},
        {-1e20, INT32_MIN},
        {nan, INT32_MIN},
        {std::bit_cast<float>(0x7F810000u), INT32_MIN},
        {inf, INT32_MIN},
        {-inf, INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(Zp2FloatToS32(c.v), c.want) << c.v;
}

// The integer half is rounded down, not toward zero: -1.5 is stored as -2 (FFFE) plus a fraction
// of one half (8000).
TEST(FixedMatrix, HalvesOfPlusAndMinusOneAndAHalf) {
    Mf mf = {};
    mf[0][0] = 1.5f;
    mf[0][1] = -1.5f;
    Fixed m;
    func_8007A758(mf, m.w);
    EXPECT_EQ(m.w[0] >> 16, 0x0001u);
    EXPECT_EQ(m.w[8] >> 16, 0x8000u);
    EXPECT_EQ(m.w[0] & 0xFFFF, 0xFFFEu);
    EXPECT_EQ(m.w[8] & 0xFFFF, 0x8000u);
    EXPECT_EQ(Element(m, 1), -98304);
}

TEST(FixedMatrix, ConversionTruncatesTowardZeroAndRoundTrips) {
    struct Case {
        float v;
        int32_t fixed;
    } cases[] = {
        {0.0f, 0},
        {1.0f / 131072, 0},    // half a step
        {-1.0f / 131072, 0},   // toward zero, not down
        {-1.9f / 65536, -1},
        {32767.998046875f, 2147483520},  // largest float below 32768
        {-32768.0f, INT32_MIN},
        {40000.0f, INT32_MIN},  // out of range: the one rule
        {std::numeric_limits<float>::quiet_NaN(), INT32_MIN},
        {123.456f, int32_t(123.456f * 65536.0f)},
        {-0.25f, -16384},
    };
    for (const Case& c : cases) {
        // Each value is tried in all 16 places, because even and odd elements are packed
        // differently. The other 15 must stay zero, which catches a half or a sign bit that lands
        // in a neighbour.
        for (int e = 0; e < 16; ++e) {
            Mf mf = {};
            mf[e / 4][e % 4] = c.v;
            uint32_t w[16];
            Zp2MtxF2L(mf, w);
            Fixed m;
            std::memcpy(m.w, w, sizeof w);
            ASSERT_EQ(Element(m, e), c.fixed) << c.v << " element " << e;
            for (int o = 0; o < 16; ++o) {
                if (o == e) continue;
                ASSERT_EQ(Element(m, o), 0) << c.v << " element " << e << " spilt into " << o;
            }
            Mf back;
            func_8007A910(back, w);
            ASSERT_EQ(back[e / 4][e % 4], float(c.fixed) / 65536.0f) << c.v << " element " << e;
            // A value that is already 16.16 survives both ways exactly.
            uint32_t again[16];
            // Exact even for an out-of-range input: 40000 became INT32_MIN, reads back as -32768
            // and converts to INT32_MIN again.
            Zp2MtxF2L(back, again);
            ASSERT_EQ(std::memcmp(again, w, sizeof w), 0) << c.v << " element " << e;
        }
    }
}

TEST(FixedMatrix, SimpleBuilders) {
    Fixed m;
    func_8007A8E0(m.w);
    ExpectFloatMatrix(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0, "identity");
    // Word 0 carries the integer halves of elements 0 and 1, here 1 and 0.
    EXPECT_EQ(m.w[0], 0x00010000u);
    func_8007B55C(m.w, 2, 3, -4);
    ExpectFloatMatrix(m, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, -4, 0, 0, 0, 0, 1}, 0, "scale");
    func_8007B820(m.w, 10, -20, 30.5f);
    ExpectFloatMatrix(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, -20, 30.5f, 1}, 0, "translation");
    Fixed s, t, p;
    func_8007B55C(s.w, 2, 2, 2);
    func_8007B820(t.w, 1, 2, 3);
    // Points are row vectors, so the first factor acts first. Scaling first leaves the move at (1,
    // 2, 3); moving first lets the scale double it to (2, 4, 6).
    func_8007AC38(s.w, t.w, p.w);  // scale, then move
    ExpectFloatMatrix(p, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}, 0, "s x t");
    func_8007AC38(t.w, s.w, p.w);  // move, then scale
    ExpectFloatMatrix(p, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1}, 0, "t x s");
}

TEST(FixedMatrix, RotationsTurnTheAxes) {
    const double tol = 1.0 / 32768;
    Fixed m;
    func_8007B30C(m.w, 90, 0, 0, 5);  // axis length does not matter
    float x, y, z;
    func_8007ABD8(m.w, 1, 0, 0, &x, &y, &z);
    EXPECT_NEAR(x, 0, tol);
    EXPECT_NEAR(y, 1, tol);
    EXPECT_NEAR(z, 0, tol);
    Mf mf;
    // Half a turn about y negates x and z and keeps y, so (1, 2, 3) becomes (-1, 2, -3).
    func_8007B178(mf, 180, 0, 1, 0);
    func_8007A9C8(mf, 1, 2, 3, &x, &y, &z);
    EXPECT_NEAR(x, -1, 1e-5);
    EXPECT_NEAR(y, 2, 1e-5);
    EXPECT_NEAR(z, -3, 1e-5);
    // Heading alone turns x towards y; pitch alone tips x down.
    func_8007B4B4(m.w, 0, 0, 90);
    ExpectFloatMatrix(m, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, tol, "heading");
    func_8007B4B4(m.w, 0, 90, 0);
    ExpectFloatMatrix(m, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}, tol, "pitch");
    func_8007B4B4(m.w, 90, 0, 0);
    ExpectFloatMatrix(m, {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}, tol, "roll");
    // The arguments are roll, pitch and heading in degrees, then the scale, then the move. The
    // scale of 2 reaches only the rotation part; the move stays (5, 6, 7).
    func_8007BA28(m.w, 0, 0, 90, 2, 5, 6, 7);
    ExpectFloatMatrix(m, {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1}, tol, "scaled and moved");
    func_8007B878(mf, 0, 0, 90, 2, 5, 6, 7);
    EXPECT_NEAR(mf[1][0], -2, 1e-6);
    EXPECT_EQ(mf[3][2], 7);
    // The vector is normalised in place: its length is 5, so 3 and 4 become 0.6 and 0.8.
    float v[3] = {3, 0, 4};
    func_8007AC98(&v[0], &v[1], &v[2]);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
}

// Known answers worked by hand from the rotation formulas, with every term
// non-zero: roll 30, pitch 45, heading 60 (sr 1/2, cr 0.8660254, sp = cp =
// 0.7071068, sh 0.8660254, ch 1/2), and 60 degrees about the tilted axis
// (1, 2, 2) / 3 (c 1/2, s 0.8660254, t 1/2).
TEST(FixedMatrix, RotationsWithEveryTermAtWork) {
    const double tol = 1.0 / 32768;
    // Element 4, for example, is sr * sp * ch - cr * sh = 0.1767767 - 0.75 = -0.5732233. With no
    // term zero, a swapped sine or a wrong sign shows up, which the quarter turns above can miss.
    const float rpy[16] = {0.3535534f,  0.6123724f, -0.7071068f, 0,  //
                           -0.5732233f, 0.7391989f, 0.3535534f,  0,  //
                           0.7391989f,  0.2803301f, 0.6123724f,  0,  //
                           0,           0,          0,           1};
    Fixed m;
    func_8007B4B4(m.w, 30, 45, 60);
    ExpectFloatMatrix(m, rpy, tol, "roll, pitch and heading");
    float scaled[16];
    for (int e = 0; e < 16; ++e) scaled[e] = e < 12 ? rpy[e] * 2 : 0;
    scaled[12] = 5, scaled[13] = -6, scaled[14] = 7, scaled[15] = 1;
    func_8007BA28(m.w, 30, 45, 60, 2, 5, -6, 7);
    ExpectFloatMatrix(m, scaled, tol, "scaled and moved");
    Mf mf;
    func_8007B878(mf, 30, 45, 60, 2, 5, -6, 7);
    for (int e = 0; e < 16; ++e) EXPECT_NEAR(mf[e / 4][e % 4], scaled[e], 1e-5) << "float, element " << e;

    // The first diagonal element is c + x * x * t = 1/2 + 1/9 * 1/2 = 5/9, and the one beside it
    // is x * y * t + z * s = 0.1111111 + 0.5773503.
    const float axis[16] = {5.0f / 9,   0.6884614f,  -0.4662392f, 0,  //
                            -0.4662392f, 6.5f / 9,   0.5108973f,  0,  //
                            0.6884614f, -0.0664529f, 6.5f / 9,    0,  //
                            0,          0,           0,           1};
    func_8007B30C(m.w, 60, 1, 2, 2);
    ExpectFloatMatrix(m, axis, tol, "tilted axis");
    // Half the axis used above points the same way, so the float routine must normalise it to give
    // the same matrix.
    func_8007B178(mf, 60, 0.5f, 1, 1);
    for (int e = 0; e < 16; ++e) EXPECT_NEAR(mf[e / 4][e % 4], axis[e], 1e-5) << "float, element " << e;
}

TEST(FixedMatrix, Orthographic) {
    Fixed m;
    // A width of 320 gives 2 / 320 per unit and a shift of -1, so x = 0 maps to -1 and x = 320 to
    // 1.
    func_8007AE7C(m.w, 0, 320, 0, 240, -1, 1, 1);
    ExpectFloatMatrix(m, {2.0f / 320, 0, 0, 0, 0, 2.0f / 240, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1}, 1.0 / 65536,
                      "screen");
    // The last argument multiplies the whole matrix, the corner element included: 2 / 20 becomes
    // 0.2 and the final 1 becomes 2.
    func_8007AE7C(m.w, -10, 10, -5, 5, 1, 3, 2);
    ExpectFloatMatrix(m, {0.2f, 0, 0, 0, 0, 0.4f, 0, 0, 0, 0, -2, 0, 0, 0, -4, 2}, 1.0 / 65536, "scaled");
}

// The builder reads the two screen globals, so they go back to plain 4:3 after each test, even one
// that failed.
class Perspective : public ::testing::Test {
protected:
    void TearDown() override {
        Fast::gZp2WidePerspective = false;
        Fast::gZp2ScreenAspect = 4.0f / 3.0f;
    }
    // The field of view is fixed at 90 degrees and the scale at 1, leaving aspect, near and far to
    // vary. A null norm is passed when only the matrix matters.
    static Fixed Build(float aspect, float n, float f, uint16_t* norm = nullptr) {
        Fixed m;
        func_8007B118(m.w, norm, 90, aspect, n, f, 1);
        return m;
    }
};

TEST_F(Perspective, ElementsAndWidening) {
    Fixed m = Build(4.0f / 3.0f, 10, 1000);
    // cot(45 degrees) = 1.
    ExpectFloatMatrix(m, {0.75f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1010.0f / 990, -1, 0, 0, -20000.0f / 990, 0}, 1e-4,
                      "plain");
    // With widening on, x is multiplied by 4:3 over the window's aspect: at 16:9 that is 0.75 *
    // 0.75 = 0.5625, at 5:4 it is 0.8. With it off the window is ignored, and y never changes.
    struct Case {
        bool wide;
        float window;
        float x;  // element [0][0] for aspect 4:3
    } cases[] = {
        {false, 16.0f / 9, 0.75f},
        {true, 4.0f / 3, 0.75f},
        {true, 16.0f / 9, 0.75f * 0.75f},
        {true, 5.0f / 4, 0.75f / (1.25f / 1.3333334f)},  // narrower still follows the window
    };
    for (const Case& c : cases) {
        Fast::gZp2WidePerspective = c.wide;
        Fast::gZp2ScreenAspect = c.window;
        Fixed w = Build(4.0f / 3.0f, 10, 1000);
        EXPECT_NEAR(Element(w, 0) / 65536.0, c.x, 1e-4) << c.wide << " " << c.window;
        EXPECT_EQ(Element(w, 5), Element(m, 5)) << c.wide << " " << c.window;
    }
}

// The wanted value is 131072 / (near + far) with the fraction dropped: a sum of 2.5 gives 52428
// and 1000 gives 131. Sums of 2 or less give 0xFFFF, and a result of 0 is raised to 1.
TEST_F(Perspective, DepthNormalisation) {
    struct Case {
        float n, f;
        uint16_t want;
    } cases[] = {
        {0.5f, 1.5f, 0xFFFF}, {-10, 5, 0xFFFF}, {1, 1.5f, 52428}, {10, 990, 131},
        {100, 200000, 1},  // 0 would be no depth at all
        {std::numeric_limits<float>::quiet_NaN(), 10, 1},
    };
    for (const Case& c : cases) {
        // None of the cases wants 7, so a norm left unwritten fails.
        uint16_t norm = 7;
        Build(1, c.n, c.f, &norm);
        EXPECT_EQ(norm, c.want) << c.n << " " << c.f;
    }
}

TEST(LookAt, MatrixAndLightingRecord) {
    Fixed m;
    uint8_t rec[32];
    // The filler makes the comparison of all 32 bytes prove that the zero bytes are written too.
    std::memset(rec, 0x55, sizeof rec);
    func_8007A6D8(m.w, rec, 0, 0, 10, 0, 0, 0, 0, 1, 0);
    ExpectFloatMatrix(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1}, 1.0 / 65536, "down -z");
    uint8_t want[32] = {};
    want[17] = want[21] = 0x80;
    // Directions are stored as signed bytes scaled by 120, right from byte 8 and up from byte 24.
    // Here right is +x and up is +y.
    want[8] = 120;   // right
    want[25] = 120;  // up
    EXPECT_EQ(std::memcmp(rec, want, 32), 0);
    // Looking along -x from the origin: right is -z, stored as a signed byte.
    func_8007A6D8(m.w, rec, 0, 0, 0, -5, 0, 0, 0, 1, 0);
    EXPECT_EQ(int8_t(rec[10]), -120);
    EXPECT_EQ(int8_t(rec[25]), 120);
    Fixed plain;
    func_8007A210(plain.w, 0, 0, 0, -5, 0, 0, 0, 1, 0);
    EXPECT_EQ(std::memcmp(plain.w, m.w, 64), 0);
    // Eye on the target has no direction: the record still gets a defined value.
    func_8007A6D8(m.w, rec, 1, 1, 1, 1, 1, 1, 0, 1, 0);
    // INT32_MIN, the conversion's answer for NaN, has a low byte of 0x00, which agrees with this
    // value.
    EXPECT_EQ(rec[8], 0x00);
}

// The tag key must be the call site, so these must stay real calls.
__attribute__((noinline)) void BuildHere(void* m) {
    // The barrier after the call keeps it from becoming a tail jump, which would make the return
    // address that of BuildHere's own caller.
    func_8007A8E0(m);
    asm volatile("" ::: "memory");
}

__attribute__((noinline)) void BuildAtTwoPlaces(void* a, void* b) {
    func_8007A8E0(a);
    asm volatile("" ::: "memory");
    func_8007A8E0(b);
    asm volatile("" ::: "memory");
}

TEST(Tags, KeyIsTheCallSite) {
    Fixed a, b;
    Tags().clear();
    BuildHere(a.w);
    BuildHere(b.w);
    ASSERT_EQ(Tags().size(), 2u);
    EXPECT_EQ(Tags()[0].at, a.w);
    EXPECT_EQ(Tags()[1].at, b.w);
    EXPECT_EQ(Tags()[0].key, Tags()[1].key);
    Tags().clear();
    BuildAtTwoPlaces(a.w, b.w);
    ASSERT_EQ(Tags().size(), 2u);
    EXPECT_NE(Tags()[0].key, Tags()[1].key);
    // Inside our caller, not inside the library.
    uintptr_t fn = uintptr_t(&BuildAtTwoPlaces);
    // A return address lies after the function's start. The 256 bytes are an upper bound on this
    // small function's size, so growing it much could break the check.
    EXPECT_GT(Tags()[0].key, uint32_t(fn));
    EXPECT_LT(Tags()[0].key, uint32_t(fn) + 256);
}

TEST(Tags, EveryBuilderTagsOnceAndTheLookAtTagsItsRecordToo) {
    Fixed m, n;
    uint8_t rec[32];
    Mf mf = {};
    uint16_t norm;
    Tags().clear();
    func_8007A758(mf, m.w);
    func_8007A8E0(m.w);
    func_8007AC38(m.w, m.w, n.w);
    func_8007AE7C(m.w, 0, 1, 0, 1, 0, 1, 1);
    func_8007B118(m.w, &norm, 60, 1, 1, 100, 1);
    func_8007A210(m.w, 0, 0, 1, 0, 0, 0, 0, 1, 0);
    func_8007B30C(m.w, 10, 0, 0, 1);
    func_8007B4B4(m.w, 1, 2, 3);
    func_8007B55C(m.w, 1, 1, 1);
    func_8007B820(m.w, 1, 1, 1);
    func_8007BA28(m.w, 1, 2, 3, 1, 0, 0, 0);
    // One tag for each of the eleven calls, in call order. Index 2 is the product, whose tag must
    // name the destination n and not a factor.
    ASSERT_EQ(Tags().size(), 11u);
    for (size_t i = 0; i < Tags().size(); ++i) {
        EXPECT_FALSE(Tags()[i].lookat) << i;
        EXPECT_EQ(Tags()[i].at, i == 2 ? static_cast<void*>(n.w) : static_cast<void*>(m.w)) << i;
    }
    Tags().clear();
    func_8007A6D8(m.w, rec, 0, 0, 1, 0, 0, 0, 0, 1, 0);
    // The matrix is tagged first, then the record, both with the one call site's key.
    ASSERT_EQ(Tags().size(), 2u);
    EXPECT_EQ(Tags()[0].at, m.w);
    EXPECT_FALSE(Tags()[0].lookat);
    EXPECT_EQ(Tags()[1].at, rec);
    EXPECT_TRUE(Tags()[1].lookat);
    EXPECT_EQ(Tags()[0].key, Tags()[1].key);
    // The float routines leave no tags.
    Tags().clear();
    func_8007A910(mf, m.w);
    func_8007B178(mf, 10, 0, 0, 1);
    func_8007B878(mf, 1, 2, 3, 1, 0, 0, 0);
    EXPECT_TRUE(Tags().empty());
}

}  // namespace
