#include "sim/shape.h"

// The object model is not part of this build yet: every object is treated as having no
// collision volumes and no facets, which makes the inside test fall back to its box.
namespace sim {

int32_t ShapeVolumeCount(const render::Model3D*) { return 0; }
bool ShapeVolume(const render::Model3D*, int32_t, int32_t[6]) { return false; }
int32_t ShapeFacetCount(const render::Model3D*) { return 0; }
bool ShapeFacetAt(const render::Model3D*, int32_t, ShapeFacet*) { return false; }
int32_t ShapeAppliedShift(const render::Model3D*) { return 0; }

}  // namespace sim
