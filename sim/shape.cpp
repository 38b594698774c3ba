/*
 * Gives the simulation bounded, read-only access to a model's collision volumes, facets and load
 * shift. A null model reads as an empty one, so callers can loop up to the count without testing
 * the pointer first.
 */
#include "sim/shape.h"

#include <algorithm>

#include "assets/model.h"

namespace sim {

namespace {

int32_t FacetsInUse(const assets::Model3D& m) {
    // The stored count is not relied on alone: 50 with 40 facets in the vector gives 40, and a
    // negative count gives 0.
    return std::clamp<int32_t>(m.facetCount, 0, static_cast<int32_t>(m.facets.size()));
}

}  // namespace

int32_t ShapeVolumeCount(const assets::Model3D* model) {
    return model ? std::clamp(model->volumeCount, 0, 20) : 0;
}

bool ShapeVolume(const assets::Model3D* model, int32_t i, int32_t out[6]) {
    if (i < 0 || i >= ShapeVolumeCount(model)) return false;
    std::copy(model->volumes[i], model->volumes[i] + 6, out);
    return true;
}

int32_t ShapeFacetCount(const assets::Model3D* model) { return model ? FacetsInUse(*model) : 0; }

bool ShapeFacetAt(const assets::Model3D* model, int32_t i, ShapeFacet* out) {
    if (!model || i < 0 || i >= FacetsInUse(*model)) return false;
    const assets::Facet& f = model->facets[static_cast<size_t>(i)];
    out->kind = f.kind;
    out->vertexCount = std::min<int32_t>(f.vertexCount, assets::kMaxFacetVertices);
    // Only the address is handed out, so the result must not be used after the model is gone.
    out->vertices = f.vertices;
    out->normal = f.normal;
    out->centre = f.centre;
    return true;
}

int32_t ShapeAppliedShift(const assets::Model3D* model) { return model ? model->appliedShift : 0; }

}  // namespace sim
