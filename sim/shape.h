// What the simulation reads of an object's shape: the collision volumes, the polygon facets
// of the inside test, the coordinate shift applied at load, and the facet vertices that
// smoke comes from. The shape itself belongs to the object-model module; these accessors
// are the one place that knows its layout.
#pragma once

#include <cstdint>

#include "foundation/math.h"

namespace assets {
struct Model3D;
}

namespace sim {

// One facet as the inside test sees it.
struct ShapeFacet {
    int32_t kind = 0;                             // 0 flat, 1 textured; others are not polygons
    int32_t vertexCount = 0;
    const foundation::Vec3* vertices = nullptr;   // model units, already shifted at load
    foundation::Vec3 normal;                      // stored normal, (0, 0, 0) when none
    foundation::Vec3 centre;                      // a point of the facet's plane
};

// Collision volumes of the model (0 for none or no model).
int32_t ShapeVolumeCount(const assets::Model3D* model);
// Volume i as six values: a sphere when [1] is -1000 (radius in [0]), else a box
// minX, maxX, minY, maxY, minZ, maxZ. False for a bad index; out untouched then.
bool ShapeVolume(const assets::Model3D* model, int32_t i, int32_t out[6]);
// Facets of the model (0 for no model).
int32_t ShapeFacetCount(const assets::Model3D* model);
// Facet i; false for a bad index, out untouched then.
bool ShapeFacetAt(const assets::Model3D* model, int32_t i, ShapeFacet* out);
// The coordinate shift applied to the model at load (0 for no model).
int32_t ShapeAppliedShift(const assets::Model3D* model);

}  // namespace sim
