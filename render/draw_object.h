// Object drawing: one Model3D seen from the camera. Moving parts are turned, facet
// families are ordered by depth, a detail level is chosen from the distance (a far object
// is a single pixel), back faces are culled, every facet is lit from the sun and handed to
// the set-up and the fillers, or to the drawers of glows, discs and spheres. A per-facet
// filter lets the caller hide, recolour or displace facets.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "render/framebuffer.h"
#include "assets/model.h"

namespace render {

// How a frame draws its objects, built by the frame of a view (the settings themselves are
// read from the engine variables at each DrawObject). The last three are the drawn object's.
struct FrameParams {
    foundation::Vec3 light{0, 0, 128};  // light direction in camera space, byte-normal length
    int32_t glowPhase = 0;              // animation angle of engine glows
    int32_t maxDiscRadius = 100;        // largest disc facet radius in pixels
    bool spheres = true;                // sphere facets drawn by the planet renderer (sky)
    int32_t insideView = 0;             // the followed craft drawn from inside
    int32_t partLag = 0;                // Angle added to the model's part angles
    int32_t coordShift = 4;             // the model's vertices at 2^coordShift scale to t's
};

// Per-facet filter: 0 skips the facet, 1 draws it, 2 draws it textured even at reduced
// detail; may set *offset (added to the facet's vertices before the rotation).
using FacetFilter = int (*)(assets::Model3D& model, int facetIndex, foundation::Vec3* offset,
                            void* context);

// What the scene's filter needs of an object (filled by the simulation from its record).
struct SceneObjectInfo {
    int32_t typeClass = 0;  // 1 fighter ... 6 ground installation
    int32_t throttle = 0;   // engine facets show from 10 up
    // Exploding object: facets from explosionFacetCount on are hidden and the others
    // displaced by explosionOffsets[i]; a count below 0 means no explosion.
    int32_t explosionFacetCount = -1;
    const foundation::Vec3* explosionOffsets = nullptr;
    int32_t cockpitView = 0;  // drawn as part of the cockpit layer
};

// Draws the model. m: object to camera; t: the object's camera-space position from
// PlaceObject (its coordShift in frame); filter may be null. Sphere facets (kind 2) go to
// the planet renderer when frame.spheres is set.
void DrawObject(FrameBuffer& fb, const FrameParams& frame, assets::Model3D& model, const foundation::Mat3& m,
                foundation::Vec3 t, FacetFilter filter, void* context);

// Draws the model turned by MatFromAngles(a, b, c), without a filter (front-end views).
void DrawObjectAngles(FrameBuffer& fb, const FrameParams& frame, assets::Model3D& model, foundation::Vec3 t, foundation::Angle a,
                      foundation::Angle b, foundation::Angle c);

// The scene's filter; context is a SceneObjectInfo or null. Slot 255 is always textured;
// engine facets (slot 250) of fighters show with the throttle; slot 251 facets are hidden
// in the cockpit layer, 252 outside it; an explosion hides and scatters facets.
int SceneFacetFilter(assets::Model3D& model, int facetIndex, foundation::Vec3* offset, void* context);

}  // namespace render
