#include "foundation/math.h"

#include <cmath>

namespace foundation {

int32_t CosTable[kCosTableSize];
int32_t AcosTable[kAcosTableSize];
int32_t SqrtTable[kSqrtTableSize];

namespace {

bool gTablesBuilt = false;

// Truncates toward zero into -limit ... limit; NaN (acos above 1) gives 0.
int32_t TruncClamp(double v, int32_t low, int32_t high) {
    if (std::isnan(v)) return 0;
    if (v <= low) return low;
    if (v >= high) return high;
    return static_cast<int32_t>(v);
}

// Product of two Fixed15 values shifted at once, as the matrix formulas write it.
inline int32_t M15(int32_t a, int32_t b) { return Wrap32((int64_t{a} * b) >> 15); }

inline int32_t Sq32(int32_t c) { return Wrap32(int64_t{c} * c); }

bool OutsideUnit(int32_t c) { return c < -32767 || c > 32767; }

ScreenPoint Divide(int32_t x, int32_t y, int32_t z, int32_t focal) {
    if (z == 0) z = 1;
    int64_t nx = Wrap32(int64_t{focal} * x);
    int64_t ny = Wrap32(int64_t{focal} * y);
    return {Wrap32(nx / z), Wrap32(ny / z)};
}

}  // namespace

void BuildMathTables() {
    if (gTablesBuilt) return;
    // The step is 2*pi/32768 with 2*pi rounded to single precision, as the tables always had.
    const double step = 0.00019174760131835937;
    for (int i = 0; i < kCosTableSize; ++i)
        CosTable[i] = TruncClamp(std::cos(i * step) * 32767, -32767, 32767);
    for (int i = 0; i < kAcosTableSize; ++i)
        AcosTable[i] = TruncClamp(std::acos(i * (1.0 / 8192)) * 0.15915494074072684 * 32767,
                                  -32767, 32767);
    for (int i = 0; i < kSqrtTableSize; ++i)
        SqrtTable[i] = TruncClamp(std::sqrt(i * (1.0 / 32768)) * 32767, 0, 32767);
    gTablesBuilt = true;
}

Fixed15 Cos(Angle a) {
    int r = a & 8191;
    switch ((a >> 13) & 3) {
        case 0: return CosTable[r];
        case 1: return -CosTable[8191 - r];
        case 2: return -CosTable[r];
        default: return CosTable[8191 - r];
    }
}

Fixed15 Sin(Angle a) {
    int r = a & 8191;
    switch ((a >> 13) & 3) {
        case 0: return CosTable[8191 - r];
        case 1: return CosTable[r];
        case 2: return -CosTable[8191 - r];
        default: return -CosTable[r];
    }
}

int32_t MulShift15(int32_t a, int32_t b) {
    int s = 0;
    while (OutsideUnit(a)) { a >>= 1; ++s; }
    while (OutsideUnit(b)) { b >>= 1; ++s; }
    int32_t product = a * b;  // both within +-32767: fits
    if (s > 15) return product < 0 ? -1 : 0;
    return product >> (15 - s);
}

namespace {

// Unit quantities multiply without halving and their sums never wrap: the common case of
// Dot3 and Cross3, which rotations and normalised vectors are.
bool UnitVector(Vec3 v) { return !OutsideUnit(v.x) && !OutsideUnit(v.y) && !OutsideUnit(v.z); }
inline int32_t UnitProduct(int32_t a, int32_t b) { return (a * b) >> 15; }

}  // namespace

int32_t Dot3(Vec3 a, Vec3 b) {
    if (UnitVector(a) && UnitVector(b))
        return UnitProduct(a.x, b.x) + UnitProduct(a.y, b.y) + UnitProduct(a.z, b.z);
    return Wrap32(int64_t{MulShift15(a.x, b.x)} + MulShift15(a.y, b.y) + MulShift15(a.z, b.z));
}

Vec3 Cross3(Vec3 a, Vec3 b) {
    if (UnitVector(a) && UnitVector(b))
        return {UnitProduct(a.y, b.z) - UnitProduct(a.z, b.y), UnitProduct(a.z, b.x) - UnitProduct(a.x, b.z),
                UnitProduct(a.x, b.y) - UnitProduct(a.y, b.x)};
    return {Wrap32(int64_t{MulShift15(a.y, b.z)} - MulShift15(a.z, b.y)),
            Wrap32(int64_t{MulShift15(a.z, b.x)} - MulShift15(a.x, b.z)),
            Wrap32(int64_t{MulShift15(a.x, b.y)} - MulShift15(a.y, b.x))};
}

Vec3 CrossByte(Vec3 a, Vec3 b) {
    auto term = [](int32_t p, int32_t q) { return Wrap32(int64_t{p} * q) >> 7; };
    return {Wrap32(int64_t{term(a.y, b.z)} - term(a.z, b.y)),
            Wrap32(int64_t{term(a.z, b.x)} - term(a.x, b.z)),
            Wrap32(int64_t{term(a.x, b.y)} - term(a.y, b.x))};
}

int32_t DistSq15(Vec3 p, Vec3 q) {
    Vec3 d = Sub3(p, q);
    return Dot3(d, d);
}

int32_t DistSq8(Vec3 p, Vec3 q) {
    Vec3 d = Sub3(p, q);
    return Wrap32(int64_t{Sq32(d.x)} + Sq32(d.y) + Sq32(d.z)) >> 8;
}

Vec3 Normalize15(Vec3 v) {
    while (OutsideUnit(v.x) || OutsideUnit(v.y) || OutsideUnit(v.z)) {
        v.x >>= 1; v.y >>= 1; v.z >>= 1;
    }
    // Dot3(v, v) of a unit quantity: each square shifted on its own.
    auto square15 = [](int32_t c) { return (c * c) >> 15; };
    int32_t length = square15(v.x) + square15(v.y) + square15(v.z);
    while (length < 8192) {
        if (v.x == 0 && v.y == 0 && v.z == 0) return {};
        // Below 8192 every component is under 16384, so doubling stays a unit quantity.
        v.x *= 2; v.y *= 2; v.z *= 2;
        length = square15(v.x) + square15(v.y) + square15(v.z);
    }
    // Each component is SqrtTable[c^2 / length]. One reciprocal serves all three: the
    // product's error (below 2^-40) is less than a quotient's distance from the next whole
    // number (at least 1 / length) unless the quotient is whole, and then it may fall short.
    const double inverse = 1.0 / length;
    auto component = [length, inverse](int32_t c) {
        const int64_t square = int64_t{c} * c;  // below 2^30, exact in a double
        auto q = static_cast<int64_t>(static_cast<double>(square) * inverse);
        if ((q + 1) * length <= square) ++q;
        int32_t magnitude = SqrtTable[q > 32767 ? 32767 : q];
        return c < 0 ? -magnitude : magnitude;
    };
    return {component(v.x), component(v.y), component(v.z)};
}

namespace {

// The two byte normalisations differ only in the shift of the squared length, the
// threshold for "too short" and the factor a short vector is grown by before trying again.
// Squares are taken in 64 bits: for the byte-sized inputs the callers pass this is the
// 32-bit result, and a long vector no longer wraps to zero.
Vec3 NormalizeBytes(Vec3 v, int lengthShift, int64_t threshold, int32_t grow) {
    for (;;) {
        int64_t d = ((int64_t{v.x} * v.x) >> lengthShift) + ((int64_t{v.y} * v.y) >> lengthShift) +
                    ((int64_t{v.z} * v.z) >> lengthShift);
        if (d >= threshold) {
            auto component = [d](int32_t c) {
                int64_t i = ((int64_t{c} * c) / d) << 7;
                int32_t magnitude = SqrtTable[i > 32767 ? 32767 : i] >> 8;
                return c < 0 ? -magnitude : magnitude;
            };
            return {component(v.x), component(v.y), component(v.z)};
        }
        if (v.x == 0 && v.y == 0 && v.z == 0) return v;
        v = {Wrap32(int64_t{v.x} * grow), Wrap32(int64_t{v.y} * grow), Wrap32(int64_t{v.z} * grow)};
    }
}

}  // namespace

Vec3 NormalizeByte(Vec3 v) { return NormalizeBytes(v, 8, 32, 2); }

Vec3 NormalizeByte90(Vec3 v) { return NormalizeBytes(v, 7, 64, 16); }

Mat3 MatFromAngles(Angle a, Angle b, Angle c) {
    int32_t ca = Cos(a), sa = Sin(a), cb = Cos(b), sb = Sin(b), cc = Cos(c), sc = Sin(c);
    Mat3 r;
    r.m[0] = M15(M15(sb, sa), sc) + M15(cc, ca);
    r.m[1] = -M15(cb, sa);
    r.m[2] = M15(sb, M15(sa, cc)) - M15(sc, ca);
    r.m[3] = M15(cc, sa) - M15(sc, M15(sb, ca));
    r.m[4] = M15(cb, ca);
    r.m[5] = -(M15(cc, M15(sb, ca)) + M15(sc, sa));
    r.m[6] = M15(sc, cb);
    r.m[7] = sb;
    r.m[8] = M15(cc, cb);
    return r;
}

Mat3 MatMul(const Mat3& a, const Mat3& b) {
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            int64_t sum = 0;
            for (int k = 0; k < 3; ++k) sum += M15(a.m[3 * i + k], b.m[3 * k + j]);
            r.m[3 * i + j] = Wrap32(sum);
        }
    return r;
}

Mat3 MatMulBt(const Mat3& a, const Mat3& b) {
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            int64_t sum = 0;
            for (int k = 0; k < 3; ++k) sum += M15(b.m[3 * i + k], a.m[3 * j + k]);
            r.m[3 * i + j] = Wrap32(sum);
        }
    return r;
}

Mat3 MatTranspose(const Mat3& m) {
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[3 * j + i] = m.m[3 * i + j];
    return r;
}

ScreenPoint MatVecProject(const Mat3& m, Vec3 v, Vec3 t, int32_t focal) {
    Vec3 p = Add3(MatVec(m, v), t);
    return Divide(p.x, p.y, p.z, focal);
}

ScreenPoint Project(Vec3 v, int32_t focal) { return Divide(v.x, v.y, v.z, focal); }

ScreenPoint ProjectScaled(Vec3 v, int32_t focal) {
    auto outside = [](int32_t c) { return c < -32768 || c > 32768; };
    while (outside(v.x) || outside(v.y) || outside(v.z)) {
        v.x >>= 1; v.y >>= 1; v.z >>= 1;
    }
    return Project(v, focal);
}

}  // namespace foundation
