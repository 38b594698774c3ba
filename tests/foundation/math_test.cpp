/*
 * Checks integer geometry: table-driven sines and cosines, 15-bit products, normalisation,
 * rotation matrices and perspective projection. A value of 32767 stands for just under one, and
 * 32768 angle units make a whole turn. Results are compared with hand-worked values, with floating
 * point, or with a slower formula kept in the test. The lookup tables are global, so the fixture
 * builds them before each test. The random sweeps start from fixed seeds, so a failure comes back
 * on the next run.
 */
#include "foundation/math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace foundation {
namespace {

class MathTest : public ::testing::Test {
protected:
    void SetUp() override { BuildMathTables(); }
};

TEST_F(MathTest, TableAnchors) {
    EXPECT_EQ(CosTable[0], 32767);
    EXPECT_EQ(CosTable[8191], 6);
    EXPECT_EQ(CosTable[8192], 0);
    EXPECT_EQ(AcosTable[0], 8191);
    EXPECT_EQ(AcosTable[8192], 0);
    EXPECT_EQ(SqrtTable[0], 0);
    // The anchors fit sqrt(i / 32768) * 32767 cut to an integer: half gives 23169.77, the last
    // index 32766.5. That is why a normalised axis comes out below as 32766 and not 32767.
    EXPECT_EQ(SqrtTable[16384], 23169);
    EXPECT_EQ(SqrtTable[32767], 32766);
    // Building again leaves the tables as they are.
    CosTable[5] = 1;
    BuildMathTables();
    EXPECT_EQ(CosTable[5], 1);
    // The tables are shared with the other tests and a second build does not repair them, so the
    // changed entry is put back by hand.
    CosTable[5] = static_cast<int32_t>(std::cos(5 * 0.00019174760131835937) * 32767);
}

struct TrigCase {
    Angle angle;
    Fixed15 cos, sin;
};

TEST_F(MathTest, CosAndSinByQuadrant) {
    const TrigCase cases[] = {
        {0, 32767, 6},           // mirrored index 8191 - r, not 8192 - r
        {8192, -6, 32767},
        {16384, -32767, -6},
        {24576, 6, -32767},
        {-8192, 6, -32767},      // negative angles through the low 15 bits
        {32768, 32767, 6},       // a whole turn
        {-32768 * 3 + 8192, -6, 32767},
        {4096, CosTable[4096], CosTable[4095]},
    };
    for (const TrigCase& c : cases) {
        EXPECT_EQ(Cos(c.angle), c.cos) << "angle " << c.angle;
        EXPECT_EQ(Sin(c.angle), c.sin) << "angle " << c.angle;
    }
}

TEST_F(MathTest, TrigIsCloseToExactEverywhere) {
    for (Angle a = 0; a < 32768; a += 7) {
        double exact = a * 2 * M_PI / 32768;
        // The mirrored sine lookup is one entry off, at most 6.3 units where the curve is
        // steepest, and cutting to an integer adds less than one; 8 covers both.
        EXPECT_NEAR(Cos(a), std::cos(exact) * 32767, 8) << a;
        EXPECT_NEAR(Sin(a), std::sin(exact) * 32767, 8) << a;
        EXPECT_EQ(Cos(a), Cos(a + 32768 * 5));
        EXPECT_EQ(Sin(a), Sin(a - 32768 * 3));
    }
}

struct MulCase {
    int32_t a, b, product;
};

// An operand outside -32767..32767 is halved until it fits, and each halving takes one off the
// final shift of 15. For 65536 * 65536 both sides drop to 16384 and the shift to 15 - 4 = 11, so
// 2^28 >> 11 gives 131072. With 16 halvings on each side no shift is left, and only 0 or -1
// remains.
TEST_F(MathTest, MulShift15HalvesLargeOperands) {
    const MulCase cases[] = {
        {32767, 32767, 32766},
        {65536, 65536, 131072},      // two halvings each side: s = 4
        {-32767, 32767, -32767},     // arithmetic shift rounds down
        {1, 1, 0},
        {-1, 1, -1},
        {32768, 2, 2},               // 16384 * 2 >> 14
        {1 << 30, 1 << 30, 0},       // s = 32 saturates to the sign
        {-(1 << 30), 1 << 30, -1},
        {INT32_MIN, INT32_MIN, 0},
    };
    for (const MulCase& c : cases)
        EXPECT_EQ(MulShift15(c.a, c.b), c.product) << c.a << " * " << c.b;
}

TEST_F(MathTest, DotCrossAndDistances) {
    Vec3 x{32767, 0, 0}, y{0, 32767, 0};
    EXPECT_EQ(Dot3(x, x), 32766);
    EXPECT_EQ(Dot3(x, y), 0);
    EXPECT_EQ(Cross3(x, y), (Vec3{0, 0, 32766}));
    EXPECT_EQ(Cross3(y, x), (Vec3{0, 0, -32766}));
    EXPECT_EQ(CrossByte({128, 0, 0}, {0, 128, 0}), (Vec3{0, 0, 128}));
    // World-scale coordinates: the halving keeps the result near d^2 / 32768.
    Vec3 far{2000000, 0, 0};
    // Six halvings bring 2000000 to 31250, and 31250 * 31250 >> (15 - 12) is 122070312, which fits
    // 32 bits although the full square does not.
    EXPECT_NEAR(DistSq15(far, {}), 2000000.0 * 2000000.0 / 32768, 2000000.0 * 2000000.0 / 32768 / 100);
    EXPECT_EQ(DistSq8({16, 0, 0}, {0, 0, 0}), 1);
    // The squares are added before the shift: 1400 >> 8 is 5, while shifting each square first
    // would give 0 + 1 + 3 = 4.
    EXPECT_EQ(DistSq8({10, 20, 30}, {0, 0, 0}), (100 + 400 + 900) >> 8);
}

// Dot3 and Cross3 are sums of MulShift15 products for operands of every size, the unit
// quantities of rotations included.
TEST_F(MathTest, DotAndCrossAreSumsOfHalvedProducts) {
    uint64_t seed = 0xD1B54A32D192ED03u;
    auto next = [&seed] {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return static_cast<uint32_t>(seed >> 16);
    };
    const int32_t edges[] = {0, 1, -1, 32767, -32767, 32768, -32768, INT32_MAX, INT32_MIN};
    for (int i = 0; i < 400000; ++i) {
        // One shift of 12 to 31 serves both vectors, leaving values of similar size, from 20
        // signed bits down to 0 or -1.
        int shift = static_cast<int>(next() % 20) + 12;
        auto c = [&] {
            uint32_t pick = next();
            return pick % 16 == 0 ? edges[pick / 16 % 9] : static_cast<int32_t>(next()) >> shift;
        };
        Vec3 a{c(), c(), c()}, b{c(), c(), c()};
        // Adding and negating in 64 bits cannot overflow; the result is wrapped to 32 bits only
        // once, at the end.
        auto sum = [](int64_t p, int64_t q, int64_t r) { return Wrap32(p + q + r); };
        ASSERT_EQ(Dot3(a, b), sum(MulShift15(a.x, b.x), MulShift15(a.y, b.y), MulShift15(a.z, b.z)));
        Vec3 expected = {sum(MulShift15(a.y, b.z), -int64_t{MulShift15(a.z, b.y)}, 0),
                         sum(MulShift15(a.z, b.x), -int64_t{MulShift15(a.x, b.z)}, 0),
                         sum(MulShift15(a.x, b.y), -int64_t{MulShift15(a.y, b.x)}, 0)};
        ASSERT_EQ(Cross3(a, b), expected) << a.x << "," << a.y << "," << a.z << " x " << b.x << "," << b.y << "," << b.z;
    }
}

struct NormCase {
    Vec3 in, out;
};

TEST_F(MathTest, Normalize15Cases) {
    const NormCase cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{5, 0, 0}, {32766, 0, 0}},           // quotient 32768 clamped to 32767
        {{1, 20000, 0}, {0, 32766, 0}},
        {{0, -7, 0}, {0, -32766, 0}},
        {{0, 0, 1 << 30}, {0, 0, 32766}},     // halved into range first
    };
    for (const NormCase& c : cases)
        EXPECT_EQ(Normalize15(c.in), c.out) << c.in.x << "," << c.in.y << "," << c.in.z;
    Vec3 n = Normalize15({3000, -4000, 12000});
    double len = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
    // The input has an exact length of 13000, so the exact direction is near 7562, -10082, 30246.
    // The 40 units allow for the cut squares and the table lookup.
    EXPECT_NEAR(len, 32767, 40);
    EXPECT_LT(n.y, 0);
}

// Normalize15 as first written: each component's square divided by the squared length on
// its own, after growing a short component. The fast form must agree for every input.
Vec3 Normalize15ByDivision(Vec3 v) {
    auto outside = [](int32_t c) { return c < -32767 || c > 32767; };
    // All three components are halved together, so the direction is kept apart from the bits
    // shifted out.
    while (outside(v.x) || outside(v.y) || outside(v.z)) {
        v.x >>= 1; v.y >>= 1; v.z >>= 1;
    }
    int32_t length = Dot3(v, v);
    // A length below 8192 means that each component is under 16384, so doubling stays within
    // 32767. The zero test inside is needed because a zero vector would never grow and the loop
    // would not end.
    while (length < 8192) {
        if (v.x == 0 && v.y == 0 && v.z == 0) return {};
        v.x *= 2; v.y *= 2; v.z *= 2;
        length = Dot3(v, v);
    }
    auto component = [length](int32_t c) {
        int64_t scaled = c < 0 ? -int64_t{c} : c;
        int64_t l = length;
        while (scaled > 0 && scaled < 1024) { scaled *= 2; l *= 4; }
        int64_t q = scaled * scaled / l;
        // The length was cut to an integer, so the quotient can pass the end of the table and is
        // clamped. For {5, 0, 0} the component grows to 20480 and the length to 12800; 20480 *
        // 20480 / 12800 is 32768, read as entry 32767, which holds 32766.
        int32_t magnitude = SqrtTable[q > 32767 ? 32767 : q];
        return c < 0 ? -magnitude : magnitude;
    };
    return {component(v.x), component(v.y), component(v.z)};
}

TEST_F(MathTest, Normalize15AgreesWithTheDivisionEverywhere) {
    auto check = [](Vec3 v) {
        Vec3 expected = Normalize15ByDivision(v);
        Vec3 got = Normalize15(v);
        if (got == expected) return true;
        ADD_FAILURE() << v.x << "," << v.y << "," << v.z << ": " << got.x << "," << got.y << "," << got.z
                      << " instead of " << expected.x << "," << expected.y << "," << expected.z;
        return false;
    };
    // Every first component against others that set the length from its least to its most,
    // exact quotients among them.
    const int32_t others[] = {0, 1, -1, 3, 181, 1023, 1024, 4095, 9000, 11585, 16383, 16384, -16384,
                              18918, 23169, 23170, 26755, 30000, 32766, 32767, -32767, 32768, 65535};
    // The first mismatch ends the test, since one wrong rule could otherwise report a failure for
    // each of about 7.5 million vectors. The range of x goes one step past both ends of what needs
    // no halving.
    for (int32_t y : others)
        for (int32_t z : {0, 7, -5000, 20000, 32767})
            for (int32_t x = -32768; x <= 32768; ++x)
                if (!check({x, y, z})) return;
    // Random vectors of every size, from the few units of a short offset to world scale.
    uint64_t seed = 0x9E3779B97F4A7C15u;
    auto next = [&seed] {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return static_cast<uint32_t>(seed >> 16);
    };
    for (int i = 0; i < 3000000; ++i) {
        int shift = static_cast<int>(next() % 32);
        auto c = [&] { return static_cast<int32_t>(next()) >> shift; };
        if (!check({c(), c(), c()})) return;
    }
    for (int32_t edge : {INT32_MIN, INT32_MAX, INT32_MIN + 1, -32768, 32767})
        for (int32_t other : {0, 1, -1, edge})
            if (!check({edge, other, edge}) || !check({other, edge, 0})) return;
}

TEST_F(MathTest, ByteNormalisations) {
    const NormCase bytes[] = {
        {{1, 0, 0}, {127, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}},
        {{0, -300, 0}, {0, -127, 0}},
        {{0, 0, 1 << 20}, {0, 0, 127}},       // no wrap to zero for a long vector
    };
    for (const NormCase& c : bytes) EXPECT_EQ(NormalizeByte(c.in), c.out);
    // Halving the table index scales the length by sqrt(1/2), hence 90 in place of 127. The sign
    // goes on after the shift: -23169 >> 8 would be -91, not -90.
    const NormCase ninety[] = {
        {{1, 0, 0}, {90, 0, 0}},              // index 16384: 23169 >> 8
        {{0, 0, -5}, {0, 0, -90}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const NormCase& c : ninety) EXPECT_EQ(NormalizeByte90(c.in), c.out);
}

TEST_F(MathTest, MatFromAnglesZeroIsIdentityWithinTablePrecision) {
    // Sin(0) is 6, so the exact products leave 32766 on the diagonal and a few units off it.
    Mat3 m = MatFromAngles(0, 0, 0);
    const Mat3 expected{{32766, -5, -5, 5, 32766, -4, 5, 6, 32766}};
    EXPECT_EQ(m, expected);
}

TEST_F(MathTest, MatFromAnglesMatchesTheRotationProduct) {
    const Angle angles[][3] = {{1000, 2000, 3000}, {-5000, 12000, 30000}, {8192, 0, 0}};
    for (const auto& a : angles) {
        // The factors come from the same tables as the code under test, so only the rounding of
        // the products counts against the tolerance of 4.
        double ca = Cos(a[0]) / 32768.0, sa = Sin(a[0]) / 32768.0;
        double cb = Cos(a[1]) / 32768.0, sb = Sin(a[1]) / 32768.0;
        double cc = Cos(a[2]) / 32768.0, sc = Sin(a[2]) / 32768.0;
        double rz[9] = {ca, -sa, 0, sa, ca, 0, 0, 0, 1};
        double rx[9] = {1, 0, 0, 0, cb, -sb, 0, sb, cb};
        double ry[9] = {cc, 0, -sc, 0, 1, 0, sc, 0, cc};
        double t[9] = {}, r[9] = {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) t[3 * i + j] += rz[3 * i + k] * rx[3 * k + j];
        // The order is rz * rx * ry, so a column vector is turned by the third angle first and by
        // the first angle last.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) r[3 * i + j] += t[3 * i + k] * ry[3 * k + j];
        Mat3 m = MatFromAngles(a[0], a[1], a[2]);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.m[i], r[i] * 32768, 4) << i;
    }
}

TEST_F(MathTest, MatrixProductsAndVector) {
    Mat3 m = MatFromAngles(3000, -7000, 11000);
    Mat3 n = MatFromAngles(-200, 900, 4000);
    Mat3 ab = MatMul(m, n);
    Mat3 bt = MatMulBt(n, m);  // m * transpose(n)
    Mat3 viaTranspose = MatMul(m, MatTranspose(n));
    EXPECT_EQ(bt, viaTranspose);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            int64_t sum = 0;
            // MatMul shifts each product before adding, which can end up to two units below a
            // single shift of the sum, the way MatVec does it.
            for (int k = 0; k < 3; ++k) sum += (int64_t{m.m[3 * i + k]} * n.m[3 * k + j]) >> 15;
            EXPECT_EQ(ab.m[3 * i + j], sum);
        }
    EXPECT_EQ(MatTranspose(MatTranspose(m)), m);
    Mat3 id{{32767, 0, 0, 0, 32767, 0, 0, 0, 32767}};
    EXPECT_EQ(MatVec(id, {1000, -1000, 65536}), (Vec3{999, -1000, 65534}));
    // One shift of the row sum, which wraps in 32 bits: 32767 * 65536 * 2 overflows.
    Mat3 wide{{32767, 32767, 0, 0, 0, 0, 0, 0, 0}};
    // The sum is 2^32 - 131072, which wraps to -131072 and gives -4 after the shift.
    int32_t wrapped = static_cast<int32_t>(static_cast<uint32_t>(int64_t{32767} * 65536 * 2)) >> 15;
    EXPECT_EQ(MatVec(wide, {65536, 65536, 0}).x, wrapped);
}

struct ProjectCase {
    int32_t focal;
    Vec3 v;
    ScreenPoint out;
};

TEST_F(MathTest, Projection) {
    const ProjectCase cases[] = {
        {240, {100, 50, 200}, {120, 60}},
        {240, {10, -10, 0}, {2400, -2400}},     // z = 0 divides by 1
        {240, {-7, 7, 2}, {-840, 840}},         // truncation toward zero
        {192, {1, 1, -1}, {-192, -192}},
    };
    for (const ProjectCase& c : cases) EXPECT_EQ(Project(c.v, c.focal), c.out);
    // One shift for all components keeps their ratio: 800000 needs five halvings to reach 25000,
    // and 240 * 12500 / 25000 is still 120.
    EXPECT_EQ(ProjectScaled({400000, 0, 800000}, 240), Project({400000 >> 5, 0, 800000 >> 5}, 240));
    EXPECT_EQ(ProjectScaled({32768, 0, 32768}, 240), (ScreenPoint{240, 0}));  // 32768 is in range
    Mat3 id{{32767, 0, 0, 0, 32767, 0, 0, 0, 32767}};
    // MatVec would cut 100 and 200 to 99 and 199, which project to 119. The expected 120 holds
    // only if the rotated values are not rounded down like that before the division.
    EXPECT_EQ(MatVecProject(id, {0, 0, 0}, {100, 0, 200}, 240), (ScreenPoint{120, 0}));
    EXPECT_EQ(MatVecProject(id, {0, 0, 0}, {5, 5, 0}, 240), (ScreenPoint{1200, 1200}));
}

}  // namespace
}  // namespace foundation
