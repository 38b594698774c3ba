// Polygon set-up: a facet's vertices are turned into camera space, projected and walked
// into the frame buffer's edge tables, with or without clipping against a guard-band
// frustum through the eye. Shaded facets carry a light value per vertex; outline facets
// are drawn as open polylines instead.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "render/framebuffer.h"

namespace render {

constexpr int kMaxSetupVertices = 16;

// What the set-up needs of a facet (a working copy when moving parts have turned it).
struct FacetGeometry {
    foundation::Vec3 vertices[kMaxSetupVertices];  // object space, stored x 16
    int32_t vertexCount = 0;                       // 1 ... 16
    const foundation::Vec3* normals = nullptr;     // per-vertex normals, or null
    bool outline = false;                          // walked as lines in `colour` (kind 5)
    int32_t colour = 0;                            // line colour of an outline
};

// How the vertices are fed to the edge walkers.
struct SetupLighting {
    bool shaded = false;        // per-vertex lights (normals present and Gouraud on)
    foundation::Vec3 light;     // light direction in camera space
};

// Projects the facet without clipping (objects away from the eye) and fills the edge
// tables. M: object to camera; t: the object's camera-space position; offset is added to
// every vertex before the rotation; offsetScaled keeps the sum at 2^coordShift scale
// (more precision for near objects). The vertices are at 2^coordShift scale to t's.
void FacetSetup(FrameBuffer& fb, const foundation::Mat3& m, const FacetGeometry& facet,
                foundation::Vec3 t, foundation::Vec3 offset, bool offsetScaled,
                const SetupLighting& lighting, int32_t coordShift);

// Clips the facet against the four planes through the eye that lie 1.5 times wider than
// the screen, interpolating the per-vertex normals, then projects and fills the tables.
// False when fewer than three vertices are left (behind the eye, or wholly outside).
bool FacetSetupClipped(FrameBuffer& fb, const foundation::Mat3& m, const FacetGeometry& facet,
                       foundation::Vec3 t, foundation::Vec3 offset, const SetupLighting& lighting,
                       int32_t coordShift);

// M * v with the sums taken in 64 bits (vertices stored x 16 overflow 32-bit sums), each
// limited to +-2^30. Inline: every vertex of every facet drawn goes through it.
inline foundation::Vec3 MatVecWide(const foundation::Mat3& m, foundation::Vec3 v) {
    auto row = [&](int i) {
        const int64_t sum = int64_t{m.m[3 * i]} * v.x + int64_t{m.m[3 * i + 1]} * v.y + int64_t{m.m[3 * i + 2]} * v.z;
        const int64_t shifted = sum >> 15;
        constexpr int64_t kLimit = int64_t{1} << 30;
        return static_cast<int32_t>(shifted < -kLimit ? -kLimit : shifted > kLimit ? kLimit : shifted);
    };
    return {row(0), row(1), row(2)};
}

// The light of a vertex normal rotated into camera space: -(n . light) >> 6.
int32_t VertexLight(foundation::Vec3 cameraNormal, foundation::Vec3 light);

}  // namespace render
