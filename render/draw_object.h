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

// Drawing state set by the frame of a view (the settings themselves are read from the
// engine variables at each DrawObject).
extern foundation::Vec3 LightVec;  // light direction in camera space, byte-normal length
extern int32_t GlowPhase;          // animation angle of engine glows
extern int32_t InsideView;         // set while the followed craft is drawn from inside
extern int32_t CockpitView;        // set while the cockpit layer is drawn
extern int32_t MaxDiscRadius;      // largest disc facet radius in pixels (100)

// Per-facet filter: 0 skips the facet, 1 draws it, 2 draws it textured even at reduced
// detail; may set *offset (added to the facet's vertices before the rotation).
using FacetFilter = int (*)(assets::Model3D& model, int facetIndex, foundation::Vec3* offset,
                            void* context);

// Draws a sphere facet (kind 2); the sky's planet renderer installs itself here. Without
// one, sphere facets are not drawn. detailLevel is the object's (2, 1 or 4).
using SphereFacetDrawer = void (*)(FrameBuffer& fb, const assets::Facet& facet,
                                   const foundation::Mat3& m, foundation::Vec3 t,
                                   int32_t detailLevel, const uint8_t* texels, int32_t texW,
                                   int32_t texH);
extern SphereFacetDrawer gSphereDrawer;

// What the scene's filter needs of an object (filled by the simulation from its record).
struct SceneObjectInfo {
    int32_t typeClass = 0;  // 1 fighter ... 6 ground installation
    int32_t throttle = 0;   // engine facets show from 10 up
    // Exploding object: facets from explosionFacetCount on are hidden and the others
    // displaced by explosionOffsets[i]; a count below 0 means no explosion.
    int32_t explosionFacetCount = -1;
    const foundation::Vec3* explosionOffsets = nullptr;
};

// Draws the model. m: object to camera; t: the object's camera-space position from
// PlaceObject (which also set CoordShift); filter may be null.
void DrawObject(FrameBuffer& fb, assets::Model3D& model, const foundation::Mat3& m, foundation::Vec3 t,
                FacetFilter filter, void* context);

// Draws the model turned by MatFromAngles(a, b, c), without a filter (front-end views).
void DrawObjectAngles(FrameBuffer& fb, assets::Model3D& model, foundation::Vec3 t, foundation::Angle a,
                      foundation::Angle b, foundation::Angle c);

// The scene's filter; context is a SceneObjectInfo or null. Slot 255 is always textured;
// engine facets (slot 250) of fighters show with the throttle; slot 251 facets are hidden
// in the cockpit view, 252 outside it; an explosion hides and scatters facets.
int SceneFacetFilter(assets::Model3D& model, int facetIndex, foundation::Vec3* offset, void* context);

}  // namespace render
