#include "render/draw_object.h"

#include <algorithm>
#include <cstring>

#include "foundation/engine.h"
#include "assets/images.h"
#include "render/camera.h"
#include "render/palette.h"
#include "render/raster.h"
#include "render/setup.h"
#include "render/sky.h"
#include "render/texfill.h"

namespace render {

using foundation::Mat3;
using foundation::Vec3;

namespace {

constexpr int kNeverDrawnSlot = 253;
constexpr int kFullTextureSlot = 255;
constexpr int kEngineSlot = 250;
constexpr int kCockpitHiddenSlot = 251;
constexpr int kOutsideHiddenSlot = 252;
constexpr int kNeverDrawnColour = 247;
constexpr int kEngineColour = 248;

int64_t Dot64(Vec3 a, Vec3 b) {
    return int64_t{a.x} * b.x + int64_t{a.y} * b.y + int64_t{a.z} * b.z;
}

int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// f * a / z truncated, in 64 bits when the product fits (a 128-bit division costs several
// times as much), else in 128; the same quotient either way.
int64_t FocalQuotient(int64_t f, int64_t a, int64_t z) {
    int64_t product;
    if (z != -1 && !__builtin_mul_overflow(f, a, &product)) return product / z;
    return static_cast<int64_t>(static_cast<__int128>(f) * a / z);
}

// Screen point of camera-space p (p.z > 0).
void ToScreen(const FrameBuffer& fb, int64_t x, int64_t y, int64_t z, int32_t* sx, int32_t* sy) {
    int64_t f = fb.focal;
    *sx = Clamp32(fb.centreX + FocalQuotient(f, x, z));
    *sy = Clamp32(fb.centreY + FocalQuotient(f, y, z));
}

// The true size of the pixel block FacetTexture handed out, found by its owner, so that a
// facet whose declared size exceeds its image is drawn within the image. False when the
// block is not usable.
bool TextureSize(const assets::Model3D& model, const assets::Facet& facet, const uint8_t* texels, int32_t* w,
                 int32_t* h) {
    auto fits = [&](int32_t width, int32_t height, size_t bytes) {
        if (width < 1 || height < 1 || int64_t{width} * height > static_cast<int64_t>(bytes)) return false;
        *w = width;
        *h = height;
        return true;
    };
    if (texels == nullptr) return false;
    if (!facet.ownPixels.empty() && texels == facet.ownPixels.data()) {
        int32_t height = facet.kind == 2 ? facet.size1 / 2 : facet.size2;
        return fits(facet.size1, height, facet.ownPixels.size());
    }
    for (const assets::TextureSlot& slot : model.textureSlots) {
        if (!slot.pixels.empty() && texels == slot.pixels.data()) {
            return fits(slot.width, slot.height, slot.pixels.size());
        }
        for (const assets::TextureFrame& frame : slot.frames) {
            if (!frame.pixels.empty() && texels == frame.pixels.data()) {
                return fits(frame.width, frame.height, frame.pixels.size());
            }
        }
    }
    for (const assets::ImageEntry& image : assets::ImageTable) {
        if (!image.pixels.empty() && texels == image.pixels.data()) {
            return fits(image.width, image.height, image.pixels.size());
        }
    }
    return false;
}

// The angle a part is drawn at: its own, or that turned by the object's lag.
int32_t PartAngle(const assets::MovingPart& part, int32_t lag) {
    return lag == 0 ? part.partAngle : static_cast<int32_t>((int64_t{part.partAngle} + lag) & 32767);
}

// A moving part's matrix for this frame: the base frame turned by the part's angle.
void TurnParts(assets::Model3D& model, int32_t lag) {
    int count = std::clamp(model.partCount, 0, assets::kMaxParts);
    for (int i = 0; i < count; ++i) {
        assets::MovingPart& part = model.parts[i];
        // Parts at rest get the same product (with angle 0 it is the identity up to
        // rounding) so that parts hanging from them never use a stale matrix.
        Mat3 a = foundation::MatFromAngles(PartAngle(part, lag), 0, 0);
        const Mat3& b = part.baseMatrix;
        part.currentMatrix = foundation::MatTranspose(
            foundation::MatMul(b, foundation::MatMul(a, foundation::MatTranspose(b))));
    }
}

Vec3 AboutPivot(const assets::MovingPart& part, Vec3 v) {
    return foundation::Add3(part.pivot, MatVecWide(part.currentMatrix, foundation::Sub3(v, part.pivot)));
}

// A polygon facet's working geometry, moved by its part and the parts that carry it.
struct Working {
    FacetGeometry geometry;
    Vec3 normals[kMaxSetupVertices];
    Vec3 normal;
    Vec3 centre;
    Vec3 texAxes[3];
};

void Prepare(assets::Model3D& model, const assets::Facet& facet, int32_t lag, Working* w) {
    FacetGeometry& g = w->geometry;
    g.vertexCount = std::min<int>(facet.vertexCount, kMaxSetupVertices);
    for (int i = 0; i < g.vertexCount; ++i) g.vertices[i] = facet.vertices[i];
    bool hasNormals = facet.normals.size() >= static_cast<size_t>(g.vertexCount);
    if (hasNormals) {
        for (int i = 0; i < g.vertexCount; ++i) w->normals[i] = facet.normals[i];
        g.normals = w->normals;
    } else {
        g.normals = nullptr;
    }
    g.outline = facet.kind == 5;
    g.colour = facet.colour;
    w->normal = facet.normal;
    w->centre = facet.centre;
    for (int i = 0; i < 3; ++i) w->texAxes[i] = facet.texAxes[i];

    if (facet.partId == 0) return;
    assets::MovingPart* part = assets::FindPart(&model, facet.partId);
    for (int depth = 0; part != nullptr && depth < assets::kMaxParts; ++depth) {
        bool hangs = part->partIdent >= 210 && part->partIdent <= 213;
        if (PartAngle(*part, lag) == 0 && !hangs) break;
        for (int i = 0; i < g.vertexCount; ++i) g.vertices[i] = AboutPivot(*part, g.vertices[i]);
        for (Vec3& axis : w->texAxes) axis = AboutPivot(*part, axis);
        w->normal = foundation::MatVec(part->currentMatrix, w->normal);
        // Gouraud lights come from the vertex normals: they turn with the part, or a moving
        // part would stay lit as it lies at rest.
        if (g.normals != nullptr) {
            for (int i = 0; i < g.vertexCount; ++i) w->normals[i] = foundation::MatVec(part->currentMatrix, w->normals[i]);
        }
        if (!hangs) break;
        part = assets::FindPart(&model, part->partIdent - 10);
    }
}

// The shade table of every darkest level, made once: setting an object's table is then a
// pointer instead of 639 entries computed (or copied) for every object drawn.
struct ShadeTables {
    int32_t of[11][kShadeTableSize];
};

const ShadeTables& AllShadeTables() {
    static const ShadeTables tables = [] {
        ShadeTables t;
        for (int level = 0; level <= 10; ++level) FillShadeTable(t.of[level], 256, level);
        return t;
    }();
    return tables;
}

// BuildShadeTable(256, minLevel) for minLevel 0 ... 10.
void UseShadeTable(int32_t minLevel) { ShadeTable = AllShadeTables().of[std::clamp(minLevel, 0, 10)]; }

uint8_t FlatIndex(int32_t colour, int32_t shade) {
    if (colour < 210) return static_cast<uint8_t>(Remap[(shade + colour) & 255]);
    if (colour == kEngineColour) return 1;
    if (colour < 256) return static_cast<uint8_t>(colour - 199);
    return static_cast<uint8_t>(colour - 256);
}

// The settings one DrawObject reads, and the state it changes and puts back.
struct ObjectPass {
    int32_t level = 2;
    bool gouraud = true;
    bool near = false;
    int32_t light = 0;
};

// `work` is the facet's working copy, lent by the caller so that it is not cleared for every
// facet: Prepare sets every part of it that is read.
void DrawPolygon(FrameBuffer& fb, const FrameParams& frame, assets::Model3D& model, assets::Facet& facet, const Mat3& m, Vec3 t,
                 Vec3 offset, int filterResult, const ObjectPass& pass, Working* work) {
    // Culling: the centre never moves with a part, the normal turns with it. A facet off
    // every part is culled before its working copy is made, as most facets turned away are.
    Vec3 n;
    auto culled = [&](Vec3 normal) {
        n = foundation::MatVec(m, normal);
        Vec3 q = foundation::MatVec(m, facet.centre);
        int up = std::clamp(4 - frame.coordShift, 0, 31);
        Vec3 toFacet{Clamp32(int64_t{t.x} + (int64_t{q.x} << up)), Clamp32(int64_t{t.y} + (int64_t{q.y} << up)),
                     Clamp32(int64_t{t.z} + (int64_t{q.z} << up))};
        return Dot64(n, toFacet) >= 1 || facet.colour == kNeverDrawnColour;
    };
    if (facet.partId == 0 && culled(facet.normal)) return;
    Working& w = *work;
    Prepare(model, facet, frame.partLag, &w);
    if (facet.partId != 0 && culled(w.normal)) return;
    // Light.
    int32_t light = Clamp32(-Dot64(n, frame.light) >> 6);
    int32_t shade = ShadeOf(light);

    bool shaded = w.geometry.normals != nullptr && pass.gouraud;
    SetupLighting lighting{shaded, frame.light};
    if (pass.near) {
        if (!FacetSetupClipped(fb, m, w.geometry, t, offset, lighting, frame.coordShift)) return;
    } else {
        FacetSetup(fb, m, w.geometry, t, offset, t.z < 30000, lighting, frame.coordShift);
    }

    // Fill.
    if (facet.kind == 5 || (facet.flags & 16) != 0) return;
    if (frame.insideView ? (facet.flags & 2) != 0 : (facet.flags & 4) != 0) return;
    bool lowDetail = pass.level == 1 || pass.level == 4;
    if (facet.kind == 0 || (lowDetail && filterResult != 2)) {
        if (shaded) {
            FillGouraud(fb, facet.colour);
        } else {
            FillFlat(fb, FlatIndex(facet.colour, shade));
        }
        return;
    }
    const uint8_t* texels = assets::FacetTexture(&model, &facet);
    int32_t texW = 0, texH = 0;
    if (!TextureSize(model, facet, texels, &texW, &texH)) texels = nullptr;
    Vec3 axes[3];
    for (int i = 0; i < 3; ++i) axes[i] = MatVecWide(m, foundation::Add3(w.texAxes[i], offset));
    const TextureScale scale{frame.coordShift, std::max(facet.repeatU, 1), std::max(facet.repeatV, 1)};
    const bool useFloat = foundation::gEngine.textureQuality != 0;
    bool lit = foundation::gEngine.fillSolid == 0 && (facet.flags & 1) == 0;
    TextureFiller fill;
    int32_t colour;
    if (lit) {
        colour = FlatIndex(facet.colour, shade);
        if (!shaded) {
            fill = useFloat ? TexFlatFloat : TexFlatFixed;
        } else {
            fill = useFloat ? TexGouraudFloat : TexGouraudFixed;
        }
    } else {
        colour = (facet.colour + 10) & 255;
        fill = useFloat ? TexUnlitFloat : TexUnlitFixed;
    }
    fill(fb, axes, t, scale, texW, texH, shade, colour, texels);
}

// Camera-space point of a facet's first vertex (glows, discs).
void CentrePoint(const Mat3& m, const assets::Facet& facet, Vec3 t, int32_t coordShift, int64_t* x, int64_t* y,
                 int64_t* z) {
    const int shift = std::clamp(coordShift, 0, 31);
    Vec3 p = MatVecWide(m, facet.vertices[0]);
    *x = p.x + (int64_t{t.x} << shift);
    *y = p.y + (int64_t{t.y} << shift);
    *z = p.z + (int64_t{t.z} << shift);
}

void DrawGlow(FrameBuffer& fb, const FrameParams& frame, assets::Model3D& model, assets::Facet& facet, const Mat3& m, Vec3 t) {
    int64_t x, y, z;
    CentrePoint(m, facet, t, frame.coordShift, &x, &y, &z);
    if (z <= 0) return;
    int64_t r = int64_t{facet.size2} * 16 * fb.focal / z;
    if (r == 0) return;
    const uint8_t* texels = assets::FacetTexture(&model, &facet);
    int32_t w = 0, h = 0;
    if (!TextureSize(model, facet, texels, &w, &h) || int64_t{w} * h < 64 * 64) return;
    int32_t sx, sy;
    ToScreen(fb, x, y, z, &sx, &sy);
    DrawSprite(fb, sx, sy, Clamp32(r), (frame.glowPhase % 32768) >> 7, 6, texels);
}

void DrawDisc(FrameBuffer& fb, const FrameParams& frame, const assets::Facet& facet, const Mat3& m, Vec3 t) {
    int64_t x, y, z;
    CentrePoint(m, facet, t, frame.coordShift, &x, &y, &z);
    if (z <= facet.size2 || z <= 0) return;
    int64_t r = int64_t{facet.size2} * 16 * fb.focal / z;
    r = std::clamp<int64_t>(r, 1, std::max(frame.maxDiscRadius, 1));
    int32_t sx, sy;
    ToScreen(fb, x, y, z, &sx, &sy);
    DiscWithHalo(fb, sx, sy, static_cast<int32_t>(r), facet.colour);
}

}  // namespace

void DrawObject(FrameBuffer& fb, const FrameParams& frame, assets::Model3D& model, const Mat3& m, Vec3 t,
                FacetFilter filter, void* context) {
    // 1. Moving parts.
    TurnParts(model, frame.partLag);
    // 2. A buffer of absurd height draws nothing.
    if (fb.height < 0 || fb.height > 1024 || fb.pixels == nullptr) return;

    // 3. Families ordered by depth.
    int familyCount = std::clamp(model.familyCount, 0, assets::kMaxFamilies);
    int order[assets::kMaxFamilies];
    int64_t key[assets::kMaxFamilies];
    for (int k = 0; k < familyCount; ++k) {
        order[k] = k;
        key[k] = Dot64(foundation::MatVec(m, model.familyPoints[k]), t);
    }
    int firstSorted = frame.insideView ? 1 : 0;
    for (int pass = 0; pass < familyCount; ++pass) {
        for (int i = firstSorted; i + 1 < familyCount - pass; ++i) {
            bool swap = fb.coverOn ? key[order[i]] > key[order[i + 1]] : key[order[i]] < key[order[i + 1]];
            if (swap) std::swap(order[i], order[i + 1]);
        }
    }

    // 4. Visibility.
    int64_t z = int64_t{t.z} << std::clamp(frame.coordShift, 0, 31);
    Vec3 u = foundation::Normalize15(t);
    if (z <= -4097) return;
    if (z > 4096 && u.z < 14000) return;
    ObjectPass pass;
    pass.near = z >= -4096 && z <= 4096;

    // 5. Far away: one pixel in the first facet's colour.
    const foundation::EngineVars& engine = foundation::gEngine;
    if (t.z > engine.detailDistance3) {
        if (model.facetCount < 1 || model.facets.empty()) return;
        int32_t sx, sy;
        ToScreen(fb, t.x, t.y, t.z, &sx, &sy);
        // The pixel hides behind what is nearer and covers itself, or the sky drawn last
        // would paint over it.
        if (sx <= 0 || sx >= fb.width || sy < 1 || sy >= fb.height) return;
        if (fb.coverOn && !CoverPixelIfFree(fb, sy, sx)) return;
        PutPixel(fb, sx, sy, static_cast<uint8_t>(model.facets[0].colour));
        return;
    }

    // 6. Detail level and the shade table of this object.
    int32_t detailMode = engine.renderMode;
    pass.level = detailMode;
    if (z > 16 * int64_t{engine.detailDistance1}) pass.level = 1;
    if (z > 16 * int64_t{engine.detailDistance2}) pass.level = 4;
    int64_t minLevel = (z >> 4) / 1024;
    if (detailMode == 2 && pass.level != detailMode) minLevel += 3;
    UseShadeTable(static_cast<int32_t>(std::clamp<int64_t>(minLevel, 0, 10)));
    pass.gouraud = engine.gouraud != 0 && pass.level == 2;

    // 7. Facets, family by family.
    int facetCount = std::clamp<int>(model.facetCount, 0, static_cast<int>(model.facets.size()));
    int passes = familyCount < 2 ? 1 : familyCount;
    // With several families the facets are sorted into them once, in drawing order, rather
    // than every facet read again for every family.
    constexpr int kSortedFacets = 1024;
    int16_t sorted[kSortedFacets];
    int familyStart[assets::kMaxFamilies + 1] = {};
    const bool bucketed = familyCount >= 2 && facetCount <= kSortedFacets;
    if (bucketed) {
        // One read of the facets: a facet this pass cannot draw goes into no family.
        uint8_t familyOf[kSortedFacets];
        for (int index = 0; index < facetCount; ++index) {
            const assets::Facet& facet = model.facets[index];
            const bool drawable = facet.vertexCount >= 1 && facet.vertexCount <= assets::kMaxFacetVertices &&
                                  (facet.detailMask & pass.level) != 0 && facet.family < familyCount;
            familyOf[index] = drawable ? facet.family : assets::kMaxFamilies;
            if (drawable) ++familyStart[facet.family + 1];
        }
        for (int k = 0; k < familyCount; ++k) familyStart[k + 1] += familyStart[k];
        int filled[assets::kMaxFamilies] = {};
        for (int step = 0; step < facetCount; ++step) {
            const int index = fb.coverOn ? facetCount - 1 - step : step;
            const int family = familyOf[index];
            if (family < familyCount) sorted[familyStart[family] + filled[family]++] = static_cast<int16_t>(index);
        }
    }
    Working work;
    for (int p = 0; p < passes; ++p) {
        int family = familyCount < 1 ? -1 : order[p];
        const int steps = bucketed ? familyStart[family + 1] - familyStart[family] : facetCount;
        for (int step = 0; step < steps; ++step) {
            int index = bucketed ? sorted[familyStart[family] + step] : fb.coverOn ? facetCount - 1 - step : step;
            assets::Facet& facet = model.facets[index];
            if (facet.vertexCount < 1 || facet.vertexCount > assets::kMaxFacetVertices) continue;
            if ((facet.detailMask & pass.level) == 0) continue;
            if (family >= 0 && facet.family != family) continue;
            Vec3 offset;
            int verdict = 1;
            if (filter != nullptr) {
                verdict = filter(model, index, &offset, context);
                if (verdict == 0) continue;
            }
            if (facet.slotId == kNeverDrawnSlot) continue;
            switch (facet.kind) {
                case 3:
                    DrawGlow(fb, frame, model, facet, m, t);
                    break;
                case 2:
                    if (frame.spheres && facet.size2 <= t.z) {
                        const uint8_t* texels = assets::FacetTexture(&model, &facet);
                        int32_t w = 0, h = 0;
                        if (!TextureSize(model, facet, texels, &w, &h)) texels = nullptr;
                        DrawSphereFacet(fb, facet, m, t, frame.coordShift, pass.level, texels, w, h, frame.light);
                    }
                    break;
                case 6:
                    DrawDisc(fb, frame, facet, m, t);
                    break;
                default:
                    DrawPolygon(fb, frame, model, facet, m, t, offset, verdict, pass, &work);
                    break;
            }
        }
    }
    UseShadeTable(0);
}

void DrawObjectAngles(FrameBuffer& fb, const FrameParams& frame, assets::Model3D& model, Vec3 t,
                      foundation::Angle a, foundation::Angle b, foundation::Angle c) {
    DrawObject(fb, frame, model, foundation::MatFromAngles(a, b, c), t, nullptr, nullptr);
}

int SceneFacetFilter(assets::Model3D& model, int facetIndex, Vec3* offset, void* context) {
    if (facetIndex < 0 || facetIndex >= static_cast<int>(model.facets.size())) return 0;
    assets::Facet& facet = model.facets[facetIndex];
    if (facet.slotId == kFullTextureSlot) return 2;
    const auto* object = static_cast<const SceneObjectInfo*>(context);
    if (object == nullptr) return 1;
    if (facet.slotId == kEngineSlot && object->typeClass == 1) {
        if (object->cockpitView) return 0;
        facet.colour = 18;
        facet.flags |= 1;
        if (foundation::gEngine.engineGlow == 0 || object->throttle < 10) return 0;
    }
    if (object->cockpitView ? facet.slotId == kCockpitHiddenSlot : facet.slotId == kOutsideHiddenSlot) return 0;
    if (object->explosionFacetCount >= 0) {
        if (facetIndex >= object->explosionFacetCount) return 0;
        if (object->explosionOffsets != nullptr) *offset = object->explosionOffsets[facetIndex];
    } else {
        *offset = {};
    }
    return 1;
}

}  // namespace render
