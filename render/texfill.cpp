#include "render/texfill.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/camera.h"
#include "render/palette.h"
#include "render/raster.h"

namespace render {


namespace {

using foundation::Vec3;

enum class Lighting { kUnlit, kFlat, kGouraud };

using I128 = __int128;

struct Vec64 {
    int64_t x = 0, y = 0, z = 0;
};

int32_t PowerOfTwoBelow(int32_t v, int32_t* log2) {
    int32_t p = 1, l = 0;
    while (p <= v / 2) {
        p <<= 1;
        ++l;
    }
    *log2 = l;
    return p;
}

// The texture plane in camera space: origin O and the two axes A = U - O, B = V - O.
void CameraAxes(const Vec3 axes[3], Vec3 t, int32_t coordShift, Vec64* o, Vec64* a, Vec64* b) {
    const int shift = std::clamp(coordShift, 0, 31);
    Vec64 p[3];
    for (int i = 0; i < 3; ++i) {
        if (t.z < 30000) {
            p[i] = {(int64_t{t.x} << shift) + axes[i].x, (int64_t{t.y} << shift) + axes[i].y,
                    (int64_t{t.z} << shift) + axes[i].z};
        } else {
            p[i] = {int64_t{t.x} + (axes[i].x >> shift), int64_t{t.y} + (axes[i].y >> shift),
                    int64_t{t.z} + (axes[i].z >> shift)};
        }
    }
    *o = p[0];
    *a = {p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z};
    *b = {p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z};
}

void Cross(const Vec64& p, const Vec64& q, I128 out[3]) {
    out[0] = I128{p.y} * q.z - I128{p.z} * q.y;
    out[1] = I128{p.z} * q.x - I128{p.x} * q.z;
    out[2] = I128{p.x} * q.y - I128{p.y} * q.x;
}

// Cramer's rule for the ray (x - cx, y - cy, Focal) against O + s A + r B reduces to three
// dot products with fixed vectors: s = D.Ks / D.Kd and r = D.Kr / D.Kd with Ks = O x B,
// Kr = A x O, Kd = B x A. The three are scaled down together (the ratios do not change)
// so that the per-pixel products stay in 64 bits.
struct FixedPlane {
    int64_t ks[3], kr[3], kd[3];

    void Build(const Vec64& o, const Vec64& a, const Vec64& b) {
        I128 s[3], r[3], d[3];
        Cross(o, b, s);
        Cross(a, o, r);
        Cross(b, a, d);
        auto mag = [](I128 v) { return v < 0 ? -v : v; };
        I128 most = 0;
        for (int i = 0; i < 3; ++i) most = std::max({most, mag(s[i]), mag(r[i]), mag(d[i])});
        int shift = 0;
        while ((most >> shift) > (I128{1} << 36)) ++shift;
        for (int i = 0; i < 3; ++i) {
            ks[i] = static_cast<int64_t>(s[i] >> shift);
            kr[i] = static_cast<int64_t>(r[i] >> shift);
            kd[i] = static_cast<int64_t>(d[i] >> shift);
        }
    }
};

struct FloatPlane {
    float ks[3], kr[3], kd[3];

    void Build(const Vec64& o, const Vec64& a, const Vec64& b) {
        float of[3] = {static_cast<float>(o.x), static_cast<float>(o.y), static_cast<float>(o.z)};
        float af[3] = {static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z)};
        float bf[3] = {static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.z)};
        auto cross = [](const float* p, const float* q, float* out) {
            out[0] = p[1] * q[2] - p[2] * q[1];
            out[1] = p[2] * q[0] - p[0] * q[2];
            out[2] = p[0] * q[1] - p[1] * q[0];
        };
        cross(of, bf, ks);
        cross(af, of, kr);
        cross(bf, af, kd);
    }
};

constexpr int64_t kCoordLimit = int64_t{1} << 58;  // texture coordinates kept below this

// trunc(n / d) for d != 0, the same as n / d, without a 64-bit division in the common
// case: an estimate from the reciprocal of d (off by at most three while |n / d| < 2^52)
// corrected by the remainder, which is small enough to be exact in wrap-around arithmetic.
inline int64_t Quotient(int64_t n, int64_t d, double reciprocal) {
    constexpr int64_t kLarge = int64_t{1} << 60;
    const double estimate = static_cast<double>(n) * reciprocal;
    if (!(std::fabs(estimate) < 0x1p52) || d > kLarge || d < -kLarge) return n / d;
    int64_t q = static_cast<int64_t>(estimate);
    int64_t r = static_cast<int64_t>(static_cast<uint64_t>(n) -
                                     static_cast<uint64_t>(q) * static_cast<uint64_t>(d));
    const int64_t ad = d < 0 ? -d : d, sd = d < 0 ? -1 : 1;
    if (n >= 0) {
        while (r < 0) q -= sd, r += ad;
        while (r >= ad) q += sd, r -= ad;
    } else {
        while (r > 0) q += sd, r -= ad;
        while (r <= -ad) q -= sd, r += ad;
    }
    return q;
}

inline int64_t MulDiv(int64_t num, int64_t scale, int64_t den, double reciprocal) {
    int64_t product;
    int64_t q;
    if (!__builtin_mul_overflow(num, scale, &product)) [[likely]] {
        q = Quotient(product, den, reciprocal);
    } else {
        I128 wide = I128{num} * scale / den;
        q = wide > kCoordLimit ? kCoordLimit : wide < -kCoordLimit ? -kCoordLimit : static_cast<int64_t>(wide);
    }
    return std::clamp(q, -kCoordLimit, kCoordLimit);
}

// The exact texture coordinates at one pixel; false for a zero determinant.
inline bool Exact(const FixedPlane& p, int64_t dx, int64_t dy, int64_t f, int64_t scaleU,
                  int64_t scaleV, int64_t* u, int64_t* v) {
    int64_t den = dx * p.kd[0] + dy * p.kd[1] + f * p.kd[2];
    if (den == 0) return false;
    int64_t nu = dx * p.ks[0] + dy * p.ks[1] + f * p.ks[2];
    int64_t nv = dx * p.kr[0] + dy * p.kr[1] + f * p.kr[2];
    // One division serves both coordinates.
    const double reciprocal = 1.0 / static_cast<double>(den);
    int64_t uu = MulDiv(nu, scaleU, den, reciprocal);
    *u = uu < 0 ? -uu : uu;
    *v = MulDiv(nv, scaleV, den, reciprocal);
    return true;
}

// The parts of a plane's three dot products that stay the same along a row.
struct FixedRow {
    int64_t s = 0, r = 0, d = 0;
};

inline FixedRow RowTerms(const FixedPlane& p, int64_t dy, int64_t f) {
    return {dy * p.ks[1] + f * p.ks[2], dy * p.kr[1] + f * p.kr[2], dy * p.kd[1] + f * p.kd[2]};
}

// Whether every product Exact forms over the frame stays below 2^62 in magnitude, so that
// ExactInRange may skip the overflow and range tests.
bool FitsInRange(const FixedPlane& p, const FrameBuffer& fb, int64_t scaleU, int64_t scaleV) {
    const I128 dx = std::max<int64_t>(std::abs(int64_t{fb.centreX}), std::abs(int64_t{fb.width} - 1 - fb.centreX));
    const I128 dy = std::max<int64_t>(std::abs(int64_t{fb.centreY}), std::abs(int64_t{fb.height} - 1 - fb.centreY));
    const I128 f = std::abs(int64_t{fb.focal});
    auto bound = [&](const int64_t* k) {
        auto mag = [](int64_t v) { return I128{v < 0 ? -v : v}; };
        return mag(k[0]) * dx + mag(k[1]) * dy + mag(k[2]) * f;
    };
    constexpr I128 kLimit = I128{1} << 62;
    const I128 d = bound(p.kd), s = bound(p.ks), r = bound(p.kr);
    if (d >= kLimit || s >= kLimit || r >= kLimit || scaleU < 0 || scaleV < 0) return false;
    return s * scaleU < kLimit && r * scaleV < kLimit;
}

// floor(n / d) for 0 <= n, 0 < d below 2^62: the reciprocal's estimate is off by at most a
// few units, and the remainder tells when it is not exact.
inline int64_t FloorQuotient(uint64_t n, uint64_t d, double reciprocal) {
    const uint64_t q = static_cast<uint64_t>(static_cast<int64_t>(static_cast<double>(static_cast<int64_t>(n)) * reciprocal));
    if (n - q * d >= d) [[unlikely]] return static_cast<int64_t>(n / d);
    return static_cast<int64_t>(q);
}

// Exact for a plane that FitsInRange: the same coordinates with the row's terms given.
inline bool ExactInRange(const FixedPlane& p, const FixedRow& row, int64_t dx, int64_t scaleU,
                         int64_t scaleV, int64_t* u, int64_t* v) {
    const int64_t den = dx * p.kd[0] + row.d;
    if (den == 0) return false;
    const int64_t nu = (dx * p.ks[0] + row.s) * scaleU;
    const int64_t nv = (dx * p.kr[0] + row.r) * scaleV;
    const uint64_t ad = static_cast<uint64_t>(den < 0 ? -den : den);
    const double reciprocal = 1.0 / static_cast<double>(static_cast<int64_t>(ad));
    const int64_t qu = FloorQuotient(static_cast<uint64_t>(nu < 0 ? -nu : nu), ad, reciprocal);
    const int64_t qv = FloorQuotient(static_cast<uint64_t>(nv < 0 ? -nv : nv), ad, reciprocal);
    *u = std::min(qu, kCoordLimit);
    *v = std::clamp((nv ^ den) < 0 ? -qv : qv, -kCoordLimit, kCoordLimit);
    return true;
}

// Floating member: u and v as floats; the caller wraps them against its segment start.
[[gnu::always_inline]] inline bool Exact(const FloatPlane& p, int64_t dx, int64_t dy, int64_t f, float scaleU, float scaleV,
           float* u, float* v) {
    float fx = static_cast<float>(dx), fy = static_cast<float>(dy), ff = static_cast<float>(f);
    float den = fx * p.kd[0] + fy * p.kd[1] + ff * p.kd[2];
    if (den == 0.0f || !std::isfinite(den)) return false;
    float nu = fx * p.ks[0] + fy * p.ks[1] + ff * p.ks[2];
    float nv = fx * p.kr[0] + fy * p.kr[1] + ff * p.kr[2];
    *u = std::fabs(nu / den * scaleU);
    *v = nv / den * scaleV;
    return std::isfinite(*u) && std::isfinite(*v);
}

struct Target {
    uint8_t* line;
    const uint8_t* texels;
    int32_t stride, maskW, maskH, shift;  // shift: 16 step fraction bits + texel fraction bits
    int64_t wrapU, wrapV;                 // coordinates only matter modulo these + 1
    int32_t shade;
};

// The fast form of a segment. A texel is chosen by the bits [shift, shift + log2 size) of
// a coordinate, and the low 32 bits of a sum depend only on the low 32 bits of its terms:
// while shift + log2 size <= 32 the 64-bit walk can run in 32-bit wrap-around arithmetic
// and pick the same texels. Four texel indices are made at a time in vector arithmetic
// (the compiler's generic vectors: plain scalar code where the target has none); the
// pixel is then a load, a test and a table look-up.
struct FastTarget {
    bool usable = false;
    bool tables = false;         // pixelOf and remap are filled; else pixels come from Remap
    bool opaque = false;         // no texel the polygon may read is transparent
    bool packed = false;         // rows are w2 bytes apart: index = row bits | column bits
    uint32_t rowShift = 0;       // packed: v >> rowShift puts the row bits above the column's
    uint32_t rowMask = 0;        // packed: mask of the row bits in place; else maskH
    uint32_t colMask = 0;
    uint32_t stride = 0;
    uint8_t pixelOf[256];        // texel to pixel, for the unlit and flat members
    uint8_t remap[kRemapSize];   // Remap as bytes, for the Gouraud members
    // Gouraud members on large polygons: a texel-to-pixel table per brightness base, and the
    // table of each light, so that a pixel is two look-ups.
    bool lit = false;
    const uint8_t* litOf[kShadeTableSize];
    uint8_t litTables[16][256];
};

// Fills the Gouraud tables from ShadeTable, or leaves them unused when its bases are too
// many or out of Remap's range.
void PrepareLit(FastTarget* f) {
    int tables = 0;
    int32_t last = -1;
    for (int i = 0; i < kShadeTableSize; ++i) {
        const int32_t base = ShadeTable[i];
        if (tables == 0 || base != last) {
            if (tables == 16 || base < 0 || base > kRemapSize - kTexelRawFrom) return;
            uint8_t* const table = f->litTables[tables++];
            for (int texel = 0; texel < 256; ++texel) {
                table[texel] = texel >= kTexelRawFrom ? static_cast<uint8_t>(texel) : static_cast<uint8_t>(Remap[base + texel]);
            }
            last = base;
        }
        f->litOf[i] = f->litTables[tables - 1];
    }
    f->lit = true;
}

// The pixel of an opaque texel as the walks without tables take it from Remap: raw texels
// as they are, the others at the shade of the member (for the Gouraud member, the shade
// table's base at `light` of `shades`).
template <Lighting kLight>
[[gnu::always_inline]] inline uint8_t RemappedTexel(uint8_t texel, const int32_t* remapShade,
                                                    const int32_t* shades, int64_t light) {
    if (texel >= kTexelRawFrom) return texel;
    if constexpr (kLight == Lighting::kUnlit) return static_cast<uint8_t>(texel + 10);
    if constexpr (kLight == Lighting::kFlat) return static_cast<uint8_t>(remapShade[texel]);
    return static_cast<uint8_t>(Remap[shades[light] + texel]);
}

using U32x4 = uint32_t __attribute__((vector_size(16)));

// ceil(2^32 / n) for the segment lengths, as StepOf uses them.
struct SegmentReciprocals {
    uint64_t of[kTextureSegment + 1] = {};
    constexpr SegmentReciprocals() {
        for (uint64_t n = 1; n <= kTextureSegment; ++n) of[n] = ((uint64_t{1} << 32) + n - 1) / n;
    }
};
constexpr SegmentReciprocals kSegmentReciprocals;

// The low 32 bits of StepOf(delta, n) for 1 <= n <= kTextureSegment: bits 16 ... 47 of the
// product, which the low 64 bits of it hold.
inline uint32_t LowStep(int64_t delta, int n) {
    return static_cast<uint32_t>((static_cast<uint64_t>(delta) * kSegmentReciprocals.of[n]) >> 16);
}

template <Lighting kLight, int kShift, bool kPacked, bool kLit, bool kOpaque, bool kDirect = false>
inline void FastSegment(const Target& t, const FastTarget& f, int x, int n, int count,
                        int64_t u0, int64_t v0, int32_t l0, int64_t u1, int64_t v1, int32_t l1) {
    const int64_t limit = int64_t{1} << 40;
    const uint32_t u = static_cast<uint32_t>((u0 & t.wrapU) << 16);
    const uint32_t v = static_cast<uint32_t>((v0 & t.wrapV) << 16);
    uint32_t su = 0, sv = 0, sl = 0;
    if (n > 0) {
        su = LowStep(std::clamp<int64_t>(u1 - u0, -limit, limit), n);
        sv = LowStep(std::clamp<int64_t>(v1 - v0, -limit, limit), n);
        if constexpr (kLight == Lighting::kGouraud) sl = LowStep(l1 - l0, n);
    }
    U32x4 uu = {u, u + su, u + 2 * su, u + 3 * su};
    U32x4 vv = {v, v + sv, v + 2 * sv, v + 3 * sv};
    const uint32_t su4 = 4 * su, sv4 = 4 * sv;
    // The light walks in 16.16 as the 64-bit form does, raised by the shade tables' offset:
    // a segment's pixels come at most one light below its lower end (l0, l1 >= -319), so
    // the raised values are not negative and their whole parts index the tables directly.
    const uint32_t light = static_cast<uint32_t>(l0 + kShadeTableOffset) << 16;
    U32x4 ll = {light, light + sl, light + 2 * sl, light + 3 * sl};
    const uint32_t sl4 = 4 * sl;
    const uint32_t colMask = f.colMask, rowMask = f.rowMask, rowShift = f.rowShift;
    const uint32_t stride = f.stride;
    uint8_t* const out = t.line + x;
    const uint8_t* const texels = t.texels;
    const int32_t* const shades = ShadeTable;
    const int32_t* const remapShade = Remap + t.shade;
    const uint8_t* const remap = f.remap;
    const uint8_t* const pixelOf = f.pixelOf;
    const uint8_t* const* const litOf = f.litOf;
    U32x4 index;
    U32x4 level;
    auto next = [&] {
        if constexpr (kPacked) {
            index = ((vv >> rowShift) & rowMask) | ((uu >> kShift) & colMask);
        } else {
            index = ((vv >> kShift) & rowMask) * stride + ((uu >> kShift) & colMask);
        }
        uu += su4;
        vv += sv4;
        if constexpr (kLight == Lighting::kGouraud) {
            level = ll >> 16;
            ll += sl4;
        }
    };
    auto put = [&](uint8_t* to, int j) {
        const uint8_t texel = texels[index[j]];
        if (!kOpaque && texel == kTransparentIndex) return;
        if constexpr (kDirect) {
            // The level is walked for the Gouraud member only.
            *to = RemappedTexel<kLight>(texel, remapShade, shades, kLight == Lighting::kGouraud ? level[j] : 0);
        } else if constexpr (kLit) {
            *to = litOf[level[j]][texel];
        } else if constexpr (kLight == Lighting::kGouraud) {
            *to = texel >= kTexelRawFrom ? texel : remap[shades[level[j]] + texel];
        } else {
            *to = pixelOf[texel];
        }
    };
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        next();
        put(out + i, 0);
        put(out + i + 1, 1);
        put(out + i + 2, 2);
        put(out + i + 3, 3);
    }
    if (i < count) {
        next();
        for (int j = 0; j < count - i; ++j) put(out + i + j, j);
    }
}

// Prepares the fast form's walk for one polygon; left unusable when a coordinate's texel
// bits reach past bit 31.
void PrepareWalk(const Target& t, int32_t logW, int32_t logH, FastTarget* f) {
    if (t.shift + logW > 32 || t.shift + logH > 32) return;
    f->usable = true;
    f->packed = t.stride == t.maskW + 1;
    f->colMask = static_cast<uint32_t>(t.maskW);
    f->stride = static_cast<uint32_t>(t.stride);
    if (f->packed) {
        f->rowShift = static_cast<uint32_t>(t.shift - logW);
        f->rowMask = static_cast<uint32_t>(t.maskH) << logW;
    } else {
        f->rowMask = static_cast<uint32_t>(t.maskH);
    }
}

// And its tables, for polygons large enough to pay for them.
template <Lighting kLight>
void PrepareTables(const Target& t, FastTarget* f) {
    f->tables = true;
    if constexpr (kLight == Lighting::kGouraud) {
        for (int i = 0; i < kRemapSize; ++i) f->remap[i] = static_cast<uint8_t>(Remap[i]);
    } else if constexpr (kLight == Lighting::kFlat) {
        const int32_t* const remapShade = Remap + t.shade;  // shade <= kRemapSize - 256
        for (int i = 0; i < 256; ++i) f->pixelOf[i] = static_cast<uint8_t>(remapShade[i]);
    } else {
        for (int i = 0; i < 256; ++i) f->pixelOf[i] = static_cast<uint8_t>(i + 10);
    }
    if constexpr (kLight != Lighting::kGouraud) {
        for (int i = kTexelRawFrom; i < 256; ++i) f->pixelOf[i] = static_cast<uint8_t>(i);
    }
}

// `count` pixels from x with the coordinates stepping linearly from (u0, v0, l0) to
// (u1, v1, l1) over n steps, in 16-bit fixed point. Only the coordinates' low bits choose
// a texel, so they are reduced first and the steps limited: no overflow however steep.
// Everything the loop reads is copied into locals first: the byte stores could otherwise
// alias them and force reloads on every pixel.
template <Lighting kLight>
inline void Segment(const Target& t, int x, int n, int count, int64_t u0, int64_t v0,
                    int32_t l0, int64_t u1, int64_t v1, int32_t l1) {
    const int64_t limit = int64_t{1} << 40;
    int64_t du = std::clamp<int64_t>(u1 - u0, -limit, limit);
    int64_t dv = std::clamp<int64_t>(v1 - v0, -limit, limit);
    int64_t u = (u0 & t.wrapU) << 16, v = (v0 & t.wrapV) << 16;
    const int64_t su = n > 0 ? StepOf(du, n) : 0, sv = n > 0 ? StepOf(dv, n) : 0;
    int64_t light = int64_t{l0} << 16, sl = 0;
    if constexpr (kLight == Lighting::kGouraud) sl = n > 0 ? StepOf(l1 - l0, n) : 0;
    uint8_t* const out = t.line + x;
    const uint8_t* const texels = t.texels;
    const int64_t stride = t.stride, maskW = t.maskW, maskH = t.maskH;
    const int shift = t.shift;
    const int32_t* const remapShade = Remap + t.shade;
    const int32_t* const shades = ShadeTable + kShadeTableOffset;
    for (int i = 0; i < count; ++i) {
        int64_t col = (u >> shift) & maskW;
        int64_t row = (v >> shift) & maskH;
        uint8_t texel = texels[row * stride + col];
        u += su;
        v += sv;
        int64_t l = light >> 16;
        if constexpr (kLight == Lighting::kGouraud) light += sl;
        if (texel == kTransparentIndex) continue;
        out[i] = RemappedTexel<kLight>(texel, remapShade, shades, l);
    }
}

int32_t LightAt(int64_t l0, int64_t l1, int64_t xl, int64_t xr, int64_t x) {
    if (xr == xl) return static_cast<int32_t>(l0);
    return static_cast<int32_t>(l0 + (l1 - l0) * (x - xl) / (xr - xl));
}

constexpr int64_t kFastFrom = 384;  // pixels from which the fast form's tables pay
constexpr int64_t kLitFrom = 4096;  // and from which the Gouraud members' own tables do
constexpr int64_t kScanPerPixel = 4;  // texture bytes searched for transparency per pixel drawn

// The pixels of the edge table's spans, counted up to `enough`.
int64_t SpanPixels(const FrameBuffer& fb, int64_t enough) {
    int64_t total = 0;
    ForEachSpan(fb, [&](int, int left, int right) {
        if (total < enough) total += right - left + 1;
    });
    return total;
}

template <Lighting kLight, bool kFloat>
void FillTextured(FrameBuffer& fb, const Vec3 axes[3], Vec3 t, const TextureScale& scale, int32_t texW, int32_t texH,
                  int32_t shade, int32_t colour, const uint8_t* texels) {
    if (fb.noDraw || fb.pixels == nullptr) return;
    if (texels == nullptr || texW < 1 || texH < 1) {
        FillFlat(fb, static_cast<uint8_t>(colour));
        return;
    }
    int32_t logW = 0, logH = 0;
    int32_t w2 = PowerOfTwoBelow(texW, &logW), h2 = PowerOfTwoBelow(texH, &logH);
    // The float members keep two more fraction bits and scale by as much, so both kinds lay
    // the texture `repeat` times across the facet (scaled by 16 and shifted by 6, a facet
    // would show a quarter of its texture in each direction).
    const int32_t fracBits = kFloat ? 6 : 4;
    int64_t repU = std::max(scale.repeatU, 1), repV = std::max(scale.repeatV, 1);
    int64_t scaleU = repU * w2 << fracBits, scaleV = repV * h2 << fracBits;

    Vec64 o, a, b;
    CameraAxes(axes, t, scale.coordShift, &o, &a, &b);
    FixedPlane fixedPlane{};
    FloatPlane floatPlane{};
    if constexpr (kFloat) floatPlane.Build(o, a, b); else fixedPlane.Build(o, a, b);

    Target target{nullptr, texels, texW, w2 - 1, h2 - 1, 16 + fracBits,
                  (int64_t{w2} << fracBits) - 1, (int64_t{h2} << fracBits) - 1,
                  std::clamp(shade, 0, kRemapSize - 256)};
    // The fast form's tables cost a few hundred pixels' worth of work: small polygons walk
    // in 32 bits all the same and take their pixels from Remap as the 64-bit walk does.
    FastTarget fast;
    const int64_t pixels = SpanPixels(fb, std::max(kLitFrom, int64_t{texW} * texH / kScanPerPixel + 1));
    PrepareWalk(target, logW, logH, &fast);
    if (fast.usable && pixels >= kFastFrom) PrepareTables<kLight>(target, &fast);
    if (kLight == Lighting::kGouraud && fast.usable && pixels >= kLitFrom) PrepareLit(&fast);
    // Whether any texel the walk can pick is transparent, looked for when the polygon is
    // large beside the texture: without one every pixel is stored, and the test goes.
    const int64_t reach = int64_t{h2 - 1} * texW + w2;
    if (fast.tables && reach <= pixels * kScanPerPixel) {
        fast.opaque = std::memchr(texels, kTransparentIndex, static_cast<size_t>(reach)) == nullptr;
    }
    const int64_t focal = fb.focal;
    const bool inRange = !kFloat && FitsInRange(fixedPlane, fb, scaleU, scaleV);
    bool ended = false;
    // Float coordinates are wrapped against the period of the texture so that they stay
    // exact in 64-bit integers; the offset is a whole number of periods.
    const double periodU = static_cast<double>(int64_t{w2} << fracBits);
    const double periodV = static_cast<double>(int64_t{h2} << fracBits);

    ForEachSpan(fb, [&](int row, int left, int right) {
        if (ended) return;
        target.line = PixelAt(fb, 0, row);
        const EdgeRow& e = fb.edgeTable[row];
        int32_t cl0 = 0, cl1 = 0;
        if constexpr (kLight == Lighting::kGouraud) {
            const AttrRow& at = fb.attrTable[row];
            int32_t l0 = at.atLeft == kEmptyEdge ? 0 : at.atLeft;
            int32_t l1 = at.atRight == kEmptyEdge ? l0 : at.atRight;
            cl0 = std::clamp(LightAt(l0, l1, e.xLeft, e.xRight, left), -319, 317);
            cl1 = std::clamp(LightAt(l0, l1, e.xLeft, e.xRight, right), -319, 317);
        }
        const int64_t dy = row - int64_t{fb.centreY};
        const FixedRow fixedRow = inRange ? RowTerms(fixedPlane, dy, focal) : FixedRow{};
        ForEachFreeRun(fb, row, left, right, [&](int ra, int rb) {
            if (ended) return;
            int64_t u0 = 0, v0 = 0;
            double baseU = 0, baseV = 0;
            auto exactAt = [&](int x, int64_t* u, int64_t* v, bool first) __attribute__((always_inline)) {
                int64_t dx = x - int64_t{fb.centreX};
                if constexpr (kFloat) {
                    float fu, fv;
                    if (!Exact(floatPlane, dx, dy, focal, static_cast<float>(scaleU),
                               static_cast<float>(scaleV), &fu, &fv)) {
                        return false;
                    }
                    if (first) {
                        baseU = std::floor(fu / periodU) * periodU;
                        baseV = std::floor(fv / periodV) * periodV;
                    }
                    double du = std::clamp(static_cast<double>(fu) - baseU, -4e17, 4e17);
                    double dv = std::clamp(static_cast<double>(fv) - baseV, -4e17, 4e17);
                    *u = static_cast<int64_t>(du);
                    *v = static_cast<int64_t>(dv);
                    return true;
                } else {
                    if (inRange) return ExactInRange(fixedPlane, fixedRow, dx, scaleU, scaleV, u, v);
                    return Exact(fixedPlane, dx, dy, focal, scaleU, scaleV, u, v);
                }
            };
            if (!exactAt(ra, &u0, &v0, true)) {
                ended = true;
                return;
            }
            int32_t l0 = 0;
            if constexpr (kLight == Lighting::kGouraud) l0 = LightAt(cl0, cl1, left, right, ra);
            // The exact point after the segment being drawn is asked for before it is drawn,
            // so that its divisions overlap the segment's pixels instead of waiting on them.
            int x0 = ra, x1 = std::min(ra + kTextureSegment, rb);
            int64_t u1 = u0, v1 = v0;
            if (x1 != x0 && !exactAt(x1, &u1, &v1, false)) {
                ended = true;
                return;
            }
            int32_t l1 = 0;
            if constexpr (kLight == Lighting::kGouraud) l1 = LightAt(cl0, cl1, left, right, x1);
            for (;;) {
                const bool last = x1 == rb;
                const int x2 = std::min(x1 + kTextureSegment, rb);
                int64_t u2 = u1, v2 = v1;
                int32_t l2 = l1;
                const bool nextOk = last || exactAt(x2, &u2, &v2, false);
                if constexpr (kLight == Lighting::kGouraud) {
                    if (!last) l2 = LightAt(cl0, cl1, left, right, x2);
                }
                const int n = x1 - x0, count = n + (last ? 1 : 0);
                constexpr int kShift = 16 + (kFloat ? 6 : 4);
                constexpr bool kGouraud = kLight == Lighting::kGouraud;
                auto fastSegment = [&]<bool kPacked, bool kLit>() {
                    if (fast.opaque) {
                        FastSegment<kLight, kShift, kPacked, kLit, true>(target, fast, x0, n, count, u0, v0, l0, u1, v1, l1);
                    } else {
                        FastSegment<kLight, kShift, kPacked, kLit, false>(target, fast, x0, n, count, u0, v0, l0, u1, v1, l1);
                    }
                };
                if (kGouraud && fast.lit && fast.packed) {
                    fastSegment.template operator()<true, kGouraud>();
                } else if (kGouraud && fast.lit) {
                    fastSegment.template operator()<false, kGouraud>();
                } else if (fast.tables && fast.packed) {
                    fastSegment.template operator()<true, false>();
                } else if (fast.tables) {
                    fastSegment.template operator()<false, false>();
                } else if (fast.usable && fast.packed) {
                    FastSegment<kLight, kShift, true, false, false, true>(target, fast, x0, n, count, u0, v0, l0, u1, v1, l1);
                } else if (fast.usable) {
                    FastSegment<kLight, kShift, false, false, false, true>(target, fast, x0, n, count, u0, v0, l0, u1, v1, l1);
                } else {
                    Segment<kLight>(target, x0, n, count, u0, v0, l0, u1, v1, l1);
                }
                if (last) break;
                if (!nextOk) {
                    ended = true;
                    return;
                }
                x0 = x1;
                x1 = x2;
                u0 = u1;
                v0 = v1;
                l0 = l1;
                u1 = u2;
                v1 = v2;
                l1 = l2;
            }
        });
        if (fb.coverOn && !ended) CoverAdd(fb, row, left, std::min(right, fb.width - 1));
    });
}

}  // namespace

void TexUnlitFixed(FrameBuffer& fb, const Vec3 axes[3], Vec3 t, const TextureScale& scale, int32_t texW, int32_t texH,
                   int32_t shade, int32_t colour, const uint8_t* texels) {
    FillTextured<Lighting::kUnlit, false>(fb, axes, t, scale, texW, texH, shade, colour, texels);
}
void TexFlatFixed(FrameBuffer& fb, const Vec3 axes[3], Vec3 t, const TextureScale& scale, int32_t texW, int32_t texH,
                  int32_t shade, int32_t colour, const uint8_t* texels) {
    FillTextured<Lighting::kFlat, false>(fb, axes, t, scale, texW, texH, shade, colour, texels);
}
void TexGouraudFixed(FrameBuffer& fb, const Vec3 axes[3], Vec3 t, const TextureScale& scale, int32_t texW, int32_t texH,
                     int32_t shade, int32_t colour, const uint8_t* texels) {
    FillTextured<Lighting::kGouraud, false>(fb, axes, t, scale, texW, texH, shade, colour, texels);
}
void TexUnlitFloat(FrameBuffer& fb, const Vec3 axes[3], Vec3 t, const TextureScale& scale, int32_t texW, int32_t texH,
                   int32_t shade, int32_t colour, const uint8_t* texels) {
    FillTextured<Lighting::kUnlit, true>(fb, axes, t, scale, texW, texH, shade, colour, texels);
}
void TexFlatFloat(FrameBuffer& fb, const Vec3 axes[3], Vec3 t, const TextureScale& scale, int32_t texW, int32_t texH,
                  int32_t shade, int32_t colour, const uint8_t* texels) {
    FillTextured<Lighting::kFlat, true>(fb, axes, t, scale, texW, texH, shade, colour, texels);
}
void TexGouraudFloat(FrameBuffer& fb, const Vec3 axes[3], Vec3 t, const TextureScale& scale, int32_t texW, int32_t texH,
                     int32_t shade, int32_t colour, const uint8_t* texels) {
    FillTextured<Lighting::kGouraud, true>(fb, axes, t, scale, texW, texH, shade, colour, texels);
}

}  // namespace render
