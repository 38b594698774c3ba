// Fixed-point math: the number formats, the three lookup tables that stand in for sine,
// arc-cosine and square root at run time, and the vector and matrix operations that the
// simulation and the renderer share. Everything here is 32-bit integer arithmetic; floating
// point is used once, to fill the tables. Where a 32-bit product or sum can overflow, it is
// computed wider and wrapped explicitly, so the results equal the handheld's 32-bit ones.
#pragma once

#include <cstdint>

namespace foundation {

// A real value times 32768; unit quantities use -32767 ... 32767 (1.0 is 32767).
using Fixed15 = int32_t;
// 32768 units per turn; only the low 15 bits count (bits 13-14 are the quadrant).
using Angle = int32_t;

// Positions in world units, or directions (Fixed15 unit, byte normal of 128, or ~90.5).
struct Vec3 {
    int32_t x = 0, y = 0, z = 0;
    friend bool operator==(const Vec3&, const Vec3&) = default;
};

// Nine Fixed15 entries, row-major: m0 m1 m2 / m3 m4 m5 / m6 m7 m8. M maps v to M*v.
struct Mat3 {
    int32_t m[9] = {};
    friend bool operator==(const Mat3&, const Mat3&) = default;
};

// A projected point, before the caller adds the screen centre.
struct ScreenPoint {
    int32_t x = 0, y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

constexpr int kCosTableSize = 8224;    // 8192 + 32 spare
constexpr int kAcosTableSize = 8224;   // entries above 8192 are never read
constexpr int kSqrtTableSize = 32768;

extern int32_t CosTable[kCosTableSize];
extern int32_t AcosTable[kAcosTableSize];  // angle whose cosine is i/8192, 32767 per turn
extern int32_t SqrtTable[kSqrtTableSize];  // sqrt(i/32768) * 32767


// Fills the three tables; later calls return at once.
void BuildMathTables();

// --- Wrap-around helpers (two's complement, as 32-bit hardware does) --------------------

inline int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
inline Vec3 Add3(Vec3 a, Vec3 b) {
    return {Wrap32(int64_t{a.x} + b.x), Wrap32(int64_t{a.y} + b.y), Wrap32(int64_t{a.z} + b.z)};
}
inline Vec3 Sub3(Vec3 a, Vec3 b) {
    return {Wrap32(int64_t{a.x} - b.x), Wrap32(int64_t{a.y} - b.y), Wrap32(int64_t{a.z} - b.z)};
}

// --- Trigonometry -----------------------------------------------------------------------

// Cosine by quadrant lookup; the mirrored index is 8191 - r, so Cos(8192) is -6.
Fixed15 Cos(Angle a);
// Sine by quadrant lookup; Sin(0) is 6 for the same reason.
Fixed15 Sin(Angle a);

// --- Products ---------------------------------------------------------------------------

// a*b/32768 for operands of any size: each operand is halved until it is a unit quantity.
int32_t MulShift15(int32_t a, int32_t b);
// Dot product of Fixed15 vectors through MulShift15.
int32_t Dot3(Vec3 a, Vec3 b);
// Cross product of Fixed15 vectors through MulShift15.
Vec3 Cross3(Vec3 a, Vec3 b);
// Cross product of two byte normals (length 128); each product is shifted right by 7.
Vec3 CrossByte(Vec3 a, Vec3 b);
// Squared distance / 32768, safe for world-scale coordinates.
int32_t DistSq15(Vec3 p, Vec3 q);
// Squared distance >> 8 on a plain 32-bit sum; only for short distances.
int32_t DistSq8(Vec3 p, Vec3 q);

// --- Normalisation ----------------------------------------------------------------------

// Unit vector of length 32767; the zero vector stays zero.
Vec3 Normalize15(Vec3 v);
// Byte normal of length 128 (127.99); the zero vector stays zero.
Vec3 NormalizeByte(Vec3 v);
// Vector of length about 90.5, for the reference directions of an empty model.
Vec3 NormalizeByte90(Vec3 v);

// --- Matrices ---------------------------------------------------------------------------

// Rz(a) * Rx(b) * Ry(c), each product of two Fixed15 values shifted at once.
Mat3 MatFromAngles(Angle a, Angle b, Angle c);
// A * B, each product shifted right by 15 before summing.
Mat3 MatMul(const Mat3& a, const Mat3& b);
// B * transpose(A), each product shifted right by 15 before summing.
Mat3 MatMulBt(const Mat3& a, const Mat3& b);
Mat3 MatTranspose(const Mat3& m);
// M * v with one shift of each 32-bit row sum (no overflow guard beyond the wrap); inline,
// as the renderer turns every facet's normal and centre with it.
inline Vec3 MatVec(const Mat3& m, Vec3 v) {
    auto row = [&](int i) {
        const int64_t sum = int64_t{m.m[3 * i]} * v.x + int64_t{m.m[3 * i + 1]} * v.y + int64_t{m.m[3 * i + 2]} * v.z;
        return Wrap32(sum) >> 15;
    };
    return {row(0), row(1), row(2)};
}

// --- Projection -------------------------------------------------------------------------

// With `focal` the focal length in pixels of the frame being drawn:
// (focal*p.x/p.z, focal*p.y/p.z) for p = M*v + t; p.z = 0 counts as 1.
ScreenPoint MatVecProject(const Mat3& m, Vec3 v, Vec3 t, int32_t focal);
// (focal*x/z, focal*y/z) with truncating division; z = 0 counts as 1.
ScreenPoint Project(Vec3 v, int32_t focal);
// Halves the vector until every component is within +-32768, then Project.
ScreenPoint ProjectScaled(Vec3 v, int32_t focal);

}  // namespace foundation
