/*
 * Moves and draws the short-lived things of a scene: dust around the camera, particles, scattered
 * facets, bolts, explosions and fires. State is set up by an Init function, advanced by an elapsed
 * time or a camera move, and then drawn, while bolts, explosions and fires are drawn straight from
 * their arguments. All randomness comes from the one seed behind EffectRandom, so adding, dropping
 * or reordering a draw changes every later result. The drawing functions work in camera space and
 * return at once when the buffer has drawing switched off or has no pixels.
 */
#include "render/effects.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/engine.h"
#include "assets/images.h"
#include "render/coverage.h"
#include "render/edges.h"
#include "render/raster.h"
#include "render/setup.h"
#include "render/texfill.h"

namespace render {

using foundation::Mat3;
using foundation::Vec3;

namespace {

constexpr int16_t kEffectSeedStart = 0x1234;

int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A random value in -spread/2 ... spread/2.
int32_t Jitter(int32_t spread) {
    // The product is taken in 64 bits because spread may be large. With spread 192, a draw of
    // 27008 gives 158 - 96 = 62.
    return static_cast<int32_t>(int64_t{EffectRandom()} * spread / 32767 - spread / 2);
}

// Uses four draws in a fixed order: velocity x, y, z, then life. The emitter's velocity, spread,
// colour and life must already be set. The life falls between one and two times e.life, so the
// particles of one burst do not all vanish together.
void BirthParticle(Emitter& e, Particle& p) {
    p.pos = p.prevPos = {};
    p.velocity = {Clamp32(int64_t{e.baseVelocity.x} + Jitter(e.spread)),
                  Clamp32(int64_t{e.baseVelocity.y} + Jitter(e.spread)),
                  Clamp32(int64_t{e.baseVelocity.z} + Jitter(e.spread))};
    p.colour = e.colour;
    p.life = Clamp32(int64_t{e.life} + int64_t{EffectRandom()} * e.life / 32767);
}

// f * a / z truncated, in 32 or 64 bits when the product fits (a wider division costs
// several times as much), else in 128; the same quotient either way.
int64_t FocalQuotient(int64_t f, int64_t a, int64_t z) {
    int64_t product;
    // Excluding z = -1 keeps both divisions below from overflowing on the most negative product. A
    // z of 0 is not caught here: callers must rule it out.
    if (z != -1 && !__builtin_mul_overflow(f, a, &product)) {
        if (product == static_cast<int32_t>(product) && z == static_cast<int32_t>(z))
            return static_cast<int32_t>(product) / static_cast<int32_t>(z);
        return product / z;
    }
    return static_cast<int64_t>(static_cast<__int128>(f) * a / z);
}

// The column and the row of a camera-space point in front of the eye (z >= 1).
int64_t ScreenColumn(const FrameBuffer& fb, int64_t x, int64_t z) { return fb.centreX + FocalQuotient(fb.focal, x, z); }
int64_t ScreenRow(const FrameBuffer& fb, int64_t y, int64_t z) { return fb.centreY + FocalQuotient(fb.focal, y, z); }

bool ToScreen(const FrameBuffer& fb, int64_t x, int64_t y, int64_t z, int64_t* sx, int64_t* sy) {
    // On false the outputs are left untouched, so a caller must test the result or already know
    // that z is at least 1.
    if (z < 1) return false;
    *sx = ScreenColumn(fb, x, z);
    *sy = ScreenRow(fb, y, z);
    return true;
}

bool Inside(const FrameBuffer& fb, int64_t x, int64_t y) {
    return x >= 0 && x < fb.width && y >= 0 && y < fb.height;
}

const uint8_t* SpriteTexels(const assets::ImageEntry* image) {
    // The sprite filler reads a 64 x 64 texture.
    if (image == nullptr || image->pixels.size() < 64 * 64) return nullptr;
    return image->pixels.data();
}

Vec3 Wide(const Mat3& m, Vec3 v) { return MatVecWide(m, v); }

// A camera-space point as 64-bit parts.
struct Point64 {
    int64_t x = 0, y = 0, z = 0;
};

// Keeps the part of the segment where a * x + b * y + c * z >= 0; false when none is left.
bool ClipSegment(Point64* p0, Point64* p1, int64_t a, int64_t b, int64_t c, int64_t d) {
    // Signed measure of a point against the plane, with d as the constant term: zero or more is
    // the side that is kept.
    auto f = [&](const Point64& p) { return a * p.x + b * p.y + c * p.z + d; };
    int64_t d0 = f(*p0), d1 = f(*p1);
    if (d0 < 0 && d1 < 0) return false;
    if (d0 >= 0 && d1 >= 0) return true;
    auto cut = [&](const Point64& from, const Point64& to, int64_t df, int64_t dt) {
        // df and dt have opposite signs here, so den is never 0 and num / den is the fraction of
        // the way to the crossing. For the plane z >= 1 and a segment from z = -3 to z = 5, df =
        // -4 and dt = 4, giving -3 + 8 * 4 / 8 = 1. The products need 128 bits.
        __int128 num = df, den = df - dt;
        Point64 q;
        q.x = from.x + static_cast<int64_t>((__int128{to.x - from.x} * num) / den);
        q.y = from.y + static_cast<int64_t>((__int128{to.y - from.y} * num) / den);
        q.z = from.z + static_cast<int64_t>((__int128{to.z - from.z} * num) / den);
        return q;
    };
    if (d0 < 0)
        *p0 = cut(*p0, *p1, d0, d1);
    else
        *p1 = cut(*p1, *p0, d1, d0);
    return true;
}

// Square root rounded down, found one binary digit at a time without division, starting from the
// largest power of four not above v. For 10 the bit goes 4, 1 and r goes 4, 3, so the result is 3.
// Zero and negative input give 0.
int64_t ISqrt64(int64_t v) {
    if (v <= 0) return 0;
    int64_t r = 0, bit = int64_t{1} << 62;
    while (bit > v) bit >>= 2;
    while (bit != 0) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
        bit >>= 2;
    }
    return r;
}

const assets::ImageEntry* BoltImage(int32_t colour) {
    int32_t row = colour == 3 ? 37 : colour == 5 ? 36 : 26;
    return assets::imageByRef(row, assets::kImageLaserFlare);
}

}  // namespace

int16_t EffectSeed = kEffectSeedStart;

// Steps the seed and returns its low 15 bits. From 0x1234 (4660) the product is -21720260, its low
// 16 bits read as -27844, the new seed is -5760 and the result 27008. One of s and ~s is even, so
// results are even and 32766 is the largest.
int32_t EffectRandom() {
    int32_t s = EffectSeed;
    // Multiplied as unsigned so that wrapping is well defined; only the low 16 bits are used
    // afterwards.
    int32_t product = static_cast<int32_t>(static_cast<uint32_t>(~s) * static_cast<uint32_t>(s));
    int16_t low = static_cast<int16_t>(static_cast<uint16_t>(product & 0xFFFF));
    EffectSeed = static_cast<int16_t>(static_cast<uint16_t>(22084 + low));
    return EffectSeed & 32767;
}

// After this call the same sequence of draws comes again from its beginning.
void EffectRandomReset() { EffectSeed = kEffectSeedStart; }

// --- Dust ----------------------------------------------------------------------------------

void DustInit(DustField& dust) {
    dust.count = kDustMotes;
    auto coordinate = [] { return EffectRandom() * 1536 / 32767 - kDustRange; };
    for (Vec3& m : dust.motes) {
        m.x = coordinate();
        m.y = coordinate();
        m.z = coordinate();
    }
}

// Motes are kept relative to the camera along the world axes, so a camera move shifts them the
// opposite way. Those leaving the cube of half-width kDustRange come back in at the opposite face,
// which lets a fixed number of motes serve endless space.
void DustUpdate(DustField& dust, Vec3 cameraPos) {
    int64_t d[3] = {int64_t{cameraPos.x} - dust.lastCamera.x, int64_t{cameraPos.y} - dust.lastCamera.y,
                    int64_t{cameraPos.z} - dust.lastCamera.z};
    // Stored before the jump test below: after a jump too long to follow, the motes stay where
    // they are and the next call measures from the new position.
    dust.lastCamera = cameraPos;
    for (int64_t v : d)
        if (v > kDustRange || v < -kDustRange) return;
    // A mote within the range moved by at most the range needs one turn of a loop at most:
    // kDustRange + 5 becomes -kDustRange + 5.
    auto wrap = [](int64_t v) {
        while (v > kDustRange) v -= 2 * kDustRange;
        while (v < -kDustRange) v += 2 * kDustRange;
        return static_cast<int32_t>(v);
    };
    int count = std::clamp(dust.count, 0, kDustMotes);
    for (int i = 0; i < count; ++i) {
        Vec3& m = dust.motes[i];
        m = {wrap(m.x - d[0]), wrap(m.y - d[1]), wrap(m.z - d[2])};
    }
}

void DustDraw(FrameBuffer& fb, const DustField& dust, const View& view) {
    if (fb.noDraw || fb.pixels == nullptr) return;
    int count = std::clamp(dust.count, 0, kDustMotes);
    for (int i = 0; i < count; ++i) {
        // The motes are already relative to the camera, so they are only rotated, with no
        // translation.
        Vec3 c = foundation::MatVec(view.worldToCamera, dust.motes[i]);
        if (c.z < 1) continue;
        // The ratio has 8 fraction bits: at 256 the test keeps |x| <= z. It rejects motes outside
        // the view before the costlier projection.
        if (std::abs((int64_t{fb.focalRatioX} * c.x) >> 8) > c.z) continue;
        if (std::abs((int64_t{fb.focalRatioY} * c.y) >> 8) > c.z) continue;
        int64_t x = 0, y = 0;
        if (!ToScreen(fb, c.x, c.y, c.z, &x, &y) || !Inside(fb, x, y)) continue;
        uint8_t* p = PixelAt(fb, static_cast<int>(x), static_cast<int>(y));
        // A mote replaces only a pixel that still holds the empty sky index, so anything drawn
        // there earlier hides it.
        if (*p == kEmptySkyIndex) *p = kDustIndex;
    }
}

// --- Emitters ------------------------------------------------------------------------------

void EmitterInit(Emitter& e, Vec3 baseVelocity, int32_t count, int32_t spread, int32_t extra,
                 int32_t life, int32_t colour, bool repeat) {
    e.count = std::clamp(count, 0, kMaxParticles);
    e.baseVelocity = baseVelocity;
    e.spread = spread;
    e.extra = extra;
    e.life = std::max(life, 0);
    e.colour = colour;
    e.repeat = repeat;
    // Births read the emitter's fields, so they come after the assignments above.
    for (int i = 0; i < e.count; ++i) BirthParticle(e, e.particles[i]);
    for (int i = e.count; i < kMaxParticles; ++i) e.particles[i] = Particle{};
    // No particle can draw a life longer than twice e.life, so the emitter outlasts its first
    // particles.
    e.remaining = Clamp32(2 * int64_t{e.life});
}

bool EmitterUpdate(Emitter& e, int32_t dt) {
    // The spread scales the speed as well as the scatter: with spread 0 nothing moves. With spread
    // 512 and dt 128 the step is 256, and a velocity of 100 moves a particle by 100.
    int64_t step = (int64_t{e.spread} * dt) >> 8;
    // A repeating emitter is refilled at each update and so never reports its end.
    e.remaining = e.repeat ? 32767 : Clamp32(int64_t{e.remaining} - dt);
    int count = std::clamp(e.count, 0, kMaxParticles);
    for (int i = 0; i < count; ++i) {
        Particle& p = e.particles[i];
        if (p.life > 0) {
            // The old position is kept as the tail of the streak that DrawParticles draws.
            p.prevPos = p.pos;
            p.pos = {Clamp32(p.pos.x + ((p.velocity.x * step) >> 8)), Clamp32(p.pos.y + ((p.velocity.y * step) >> 8)),
                     Clamp32(p.pos.z + ((p.velocity.z * step) >> 8))};
            // Life may end below 0; such a particle is no longer drawn, and a repeating emitter
            // gives it a new birth at the next update.
            p.life = Clamp32(int64_t{p.life} - dt);
        } else if (e.repeat) {
            BirthParticle(e, p);
        }
    }
    return e.remaining > 0;
}

void DrawParticles(FrameBuffer& fb, const Mat3& m, const Emitter& e, Vec3 t) {
    if (fb.noDraw || fb.pixels == nullptr) return;
    int count = std::clamp(e.count, 0, kMaxParticles);
    for (int i = 0; i < count; ++i) {
        const Particle& p = e.particles[i];
        if (p.life <= 0) continue;
        Vec3 c = Wide(m, p.pos);
        int64_t x = 0, y = 0;
        if (!e.streak) {
            // A point off the buffer's columns needs no row.
            const int64_t z = int64_t{t.z} + c.z;
            if (z < 1) continue;
            x = ScreenColumn(fb, int64_t{t.x} + c.x, z);
            if (x < 0 || x >= fb.width) continue;
            y = ScreenRow(fb, int64_t{t.y} + c.y, z);
            if (y < 0 || y >= fb.height) continue;
            int ix = static_cast<int>(x), iy = static_cast<int>(y);
            if (fb.coverOn && !CoverPixelIfFree(fb, iy, ix)) continue;
            *PixelAt(fb, ix, iy) = static_cast<uint8_t>(p.colour + 10);
            continue;
        }
        if (!ToScreen(fb, int64_t{t.x} + c.x, int64_t{t.y} + c.y, int64_t{t.z} + c.z, &x, &y)) continue;
        Vec3 b = Wide(m, p.prevPos);
        int64_t px = 0, py = 0;
        if (!ToScreen(fb, int64_t{t.x} + b.x, int64_t{t.y} + b.y, int64_t{t.z} + b.z, &px, &py)) continue;
        if (!Inside(fb, x, y) && !Inside(fb, px, py)) continue;
        // DrawLine starts from the pen, so the pen is first put at the previous position.
        fb.penX = Clamp32(px);
        fb.penY = Clamp32(py);
        DrawLine(fb, Clamp32(x), Clamp32(y), e.colour);
    }
}

// --- Particle effects ------------------------------------------------------------------------

void DebrisInit(ParticleEffect& effect, const assets::Model3D& model, int32_t pieces, int32_t lifetime) {
    effect.kind = kEffectDebris;
    int facets = std::clamp<int>(model.facetCount, 0, static_cast<int>(model.facets.size()));
    // Limited by the facets actually stored as well as by the declared count, since each piece
    // reads the facet of the same index. SceneFacetFilter indexes its explosion offsets in the
    // same way.
    effect.facetCount = std::clamp(pieces, 0, facets);
    effect.offsets.assign(static_cast<size_t>(effect.facetCount), Vec3{});
    effect.velocities.assign(static_cast<size_t>(effect.facetCount), Vec3{});
    for (int i = 0; i < effect.facetCount; ++i) {
        const assets::Facet& f = model.facets[i];
        // Along the facet's normal (length 128) at one to three times, plus a push across.
        int32_t speed = 256 + EffectRandom() * 512 / 32767;
        // The shift by 7 removes the normal's length of 128. A draw of 27008 gives speed 678, so a
        // normal component of 64 yields 339 before the jitter of about 96 either way.
        effect.velocities[i] = {Clamp32(((int64_t{f.normal.x} * speed) >> 7) + Jitter(192)),
                                Clamp32(((int64_t{f.normal.y} * speed) >> 7) + Jitter(192)),
                                Clamp32(((int64_t{f.normal.z} * speed) >> 7) + Jitter(192))};
    }
    effect.elapsed = 0;
    effect.lifetime = std::max(lifetime, 0);
}

void ParticleEffectAdvance(ParticleEffect& effect, int32_t dt) {
    // A zero or negative step changes nothing, so effects never run backwards.
    if (dt <= 0) return;
    effect.elapsed = Clamp32(int64_t{effect.elapsed} + dt);
    if (effect.kind != kEffectDebris) {
        EmitterUpdate(effect.emitter, dt);
        return;
    }
    for (int i = 0; i < effect.facetCount; ++i) {
        Vec3& o = effect.offsets[i];
        const Vec3& v = effect.velocities[i];
        // Velocities are in units per 128 ticks: 678 over a dt of 64 moves the piece by 339.
        o = {Clamp32(o.x + ((int64_t{v.x} * dt) >> 7)), Clamp32(o.y + ((int64_t{v.y} * dt) >> 7)),
             Clamp32(o.z + ((int64_t{v.z} * dt) >> 7))};
    }
}

// Debris ends by its elapsed time, while an emitter ends when its remaining time is used up, or
// never if it repeats.
bool ParticleEffectRunning(const ParticleEffect& effect) {
    if (effect.kind == kEffectDebris) return effect.elapsed < effect.lifetime;
    return effect.emitter.repeat || effect.emitter.remaining > 0;
}

// --- Bolts, explosions, fire ---------------------------------------------------------------

void DrawLaserBolt(FrameBuffer& fb, Vec3 tail, Vec3 head, int32_t colour, int32_t detailLevel) {
    if (fb.noDraw || fb.pixels == nullptr || fb.focal <= 0) return;
    const int64_t f = fb.focal;
    // Each side plane lies a full buffer width or height from the centre, so a bolt partly off
    // screen keeps its direction: x = z * width / focal projects to centreX + width.
    Point64 a{tail.x, tail.y, tail.z}, b{head.x, head.y, head.z};
    // The four side planes |x| <= z * width / Focal (and the height), and z >= 1.
    if (!ClipSegment(&a, &b, -f, 0, fb.width, 0) || !ClipSegment(&a, &b, f, 0, fb.width, 0) ||
        !ClipSegment(&a, &b, 0, -f, fb.height, 0) || !ClipSegment(&a, &b, 0, f, fb.height, 0) ||
        !ClipSegment(&a, &b, 0, 0, 1, -1))
        return;
    int64_t xa = 0, ya = 0, xb = 0, yb = 0;
    // The results need no test: the last clip was against z >= 1, so both ends can be projected.
    ToScreen(fb, a.x, a.y, a.z, &xa, &ya);
    ToScreen(fb, b.x, b.y, b.z, &xb, &yb);
    if (a.z > kBoltLineDepth) {
        fb.penX = Clamp32(xa);
        fb.penY = Clamp32(ya);
        DrawLine(fb, Clamp32(xb), Clamp32(yb), colour);
        return;
    }
    // The unit perpendicular of the projected segment, scaled by 256.
    int64_t dx = xb - xa, dy = yb - ya;
    // A bolt seen exactly end on has no direction on screen; any one will do, and this avoids a
    // zero perpendicular.
    if (dx == 0 && dy == 0) dx = 1;
    // Doubling keeps the direction but gives the integer root and divisions enough digits. For (3,
    // 4) it stops at (384, 512), the length is 640 and the perpendicular becomes (-204, 153).
    while (std::abs(dx) < 511 && std::abs(dy) < 511) {
        dx *= 2;
        dy *= 2;
    }
    int64_t length = std::max<int64_t>(ISqrt64(dx * dx + dy * dy), 1);
    int64_t nx = -dy * 256 / length, ny = dx * 256 / length;
    // Half the projected width of 32 units, taken at each end's own depth so that the bolt tapers
    // with distance. With focal 256 and z 512 it is 8 pixels.
    int64_t halfA = (f * 32 / std::max<int64_t>(a.z, 1)) / 2;
    int64_t halfB = (f * 32 / std::max<int64_t>(b.z, 1)) / 2;
    auto corner = [](int64_t x, int64_t n, int64_t half) { return Clamp32(x + ((n * half) >> 8)); };
    // The edge table merges new columns with those already there, so the rows of the last polygon
    // must be emptied first.
    EdgesClear(fb);
    EdgeMoveTo(fb, corner(xa, nx, halfA), corner(ya, ny, halfA));
    EdgeTo(fb, corner(xb, nx, halfB), corner(yb, ny, halfB));
    EdgeTo(fb, corner(xb, -nx, halfB), corner(yb, -ny, halfB));
    EdgeTo(fb, corner(xa, -nx, halfA), corner(ya, -ny, halfA));
    // Returns to the first corner: without this closing edge the side at the tail would be missing
    // from the table.
    EdgeTo(fb, corner(xa, nx, halfA), corner(ya, ny, halfA));

    const assets::ImageEntry* image = detailLevel == 2 ? BoltImage(colour) : nullptr;
    if (image != nullptr && image->width > 0 && image->height > 0 &&
        static_cast<int64_t>(image->pixels.size()) >= int64_t{image->width} * image->height) {
        // The image runs from tail to head, across 32 world units (16 each side).
        auto side = [&](const Point64& p, int s) {
            return Vec3{Clamp32(p.x + s * ((nx * 16) >> 8)), Clamp32(p.y + s * ((ny * 16) >> 8)), Clamp32(p.z)};
        };
        // Texture origin, its end along the bolt and its end across it. These are the clipped
        // ends, so the whole image is laid over the part of the bolt that is left.
        Vec3 axes[3] = {side(a, -1), side(b, -1), side(a, 1)};
        TextureFiller fill = foundation::gEngine.textureQuality != 0 ? TexUnlitFloat : TexUnlitFixed;
        // The axes are already in camera space, hence the zero position and the coordinate shift
        // of 0.
        fill(fb, axes, {}, TextureScale{0, 1, 1}, image->width, image->height, 0, (colour + 10) & 255,
             image->pixels.data());
    } else {
        FillFlat(fb, static_cast<uint8_t>(colour + 10));
    }
    if (fb.coverOn) CoverSpans(fb);
}

void DrawExplosion(FrameBuffer& fb, Vec3 t, int32_t size, int32_t scaleExponent, int32_t typeClass,
                   int32_t phase, int32_t lifeLeft, int32_t imageGroup, int32_t period, int32_t angle) {
    if (fb.noDraw || fb.pixels == nullptr || t.z <= 0) return;
    int64_t world = int64_t{size} << std::clamp(scaleExponent, 0, 24);
    // Half the projected size: size 100 with exponent 4 is 1600 units, which at focal 256 and
    // depth 2048 spans 200 pixels and gives a radius of 100.
    int64_t r = (world * fb.focal / t.z) / 2;
    if (typeClass == 2) r /= 16;
    if (r <= 0) return;
    // Phases 2 and 5 play an animation chosen by the life left; every other phase shows the one
    // flash image.
    const assets::ImageEntry* image =
        (phase == 2 || phase == 5) ? assets::explosionFrame(lifeLeft, imageGroup, period)
                                   : assets::imageByRef(-1, assets::kImageImpactFlash);
    const uint8_t* texels = SpriteTexels(image);
    if (texels == nullptr) return;
    foundation::ScreenPoint c = foundation::ProjectScaled(t, fb.focal);
    DrawSprite(fb, fb.centreX + c.x, fb.centreY + c.y, Clamp32(std::min<int64_t>(r, 1 << 16)), angle, 6,
               texels);
}

// Does nothing until the countdown has run out, so a fire stays at one spot for a whole cycle and
// then jumps to another. Each coordinate falls in -512 ... 511; a draw of 27008 gives 332.
void FireRenew(int32_t* countdown, Vec3* offset) {
    if (*countdown >= 1) return;
    offset->x = (EffectRandom() - 16384) >> 5;
    offset->y = (EffectRandom() - 16384) >> 5;
    offset->z = (EffectRandom() - 16384) >> 5;
    *countdown = 1000;
}

void DrawFire(FrameBuffer& fb, const Mat3& m, Vec3 t, int32_t coordShift, Vec3 offset, int32_t countdown,
              int32_t angle) {
    if (fb.noDraw || fb.pixels == nullptr) return;
    int shift = std::clamp(coordShift, 0, 31);
    Vec3 o = Wide(m, offset);
    // The object's position is scaled up by 2^shift to match the finer units of the rotated
    // offset.
    int64_t x = o.x + (int64_t{t.x} << shift);
    int64_t y = o.y + (int64_t{t.y} << shift);
    int64_t z = o.z + (int64_t{t.z} << shift);
    if (z < 0) return;
    // A fire exactly at the eye's depth gets a fixed size instead of a division by zero.
    // Otherwise, with focal 256 and z 1024, the size is 28.
    int64_t size = z == 0 ? 60 : fb.focal * int64_t{7 * 16} / z;
    if (size <= 0) return;
    int64_t sx = 0, sy = 0;
    if (!ToScreen(fb, x, y, std::max<int64_t>(z, 1), &sx, &sy)) return;
    // The period of 1000 matches the value FireRenew puts in the countdown, so the two must change
    // together.
    const uint8_t* texels = SpriteTexels(assets::explosionFrame(countdown, 39, 1000));
    if (texels == nullptr) return;
    DrawSprite(fb, Clamp32(sx), Clamp32(sy), Clamp32(std::min<int64_t>(size, 1 << 16)), angle, 6, texels);
}

}  // namespace render
