// The cockpit layer: the front part of a cockpit view, drawn first so that everything
// drawn after it lies behind it. The cockpit model is placed round the eye and turned with
// the craft; one of its facets shows a live panel surface that the instruments paint each
// frame; with the internal view on, the craft's own model is drawn from inside as well.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "render/draw_object.h"
#include "render/framebuffer.h"
#include "assets/model.h"

namespace render {

// A cockpit as the cockpit table supplies it.
struct CockpitModel {
    assets::Model3D* model = nullptr;             // the cockpit shape, or none
    int32_t panelFacet = -1;              // facet that shows the panel surface, -1 none
    FrameBuffer* panelSurface = nullptr;  // as wide and tall as that facet's texture
};

// One frame of the layer.
struct CockpitLayerInput {
    const CockpitModel* cockpit = nullptr;
    foundation::Mat3 pose;               // craft axes (x side, y up, z forward) into camera axes
    assets::Model3D* craftModel = nullptr;       // the followed craft's model for the internal view
    int32_t craftThrottle = 0;           // for the scene filter of the craft's own model
    int32_t craftPartLag = 0;            // Angle added to the craft model's part angles
    int32_t internalView = 0;            // the "INTERNALVIEW" setting: 0 off, 1 on, 2 on at detail 1
    // Paints the instruments into the begun panel surface; may be null.
    void (*drawInstruments)(FrameBuffer& panel, void* context) = nullptr;
    void* context = nullptr;
};

// The eye of a cockpit model: the last three values of its first mount record. False for
// a model without records in use.
bool CockpitEye(const assets::Model3D& model, foundation::Vec3* eye);

// The eye of a craft's own model: the first record in use whose kind is 0 (the eye point).
// False when it has none: the craft is then not drawn from inside.
bool CraftEye(const assets::Model3D& model, foundation::Vec3* eye);

// Draws the layer into fb (begun, with the coverage mask on): the panel surface painted and
// shown on the panel facet, the cockpit model at minus its eye turned by the pose, then
// the craft's own model from inside (its facets filtered as the cockpit layer's).
void DrawCockpitLayer(FrameBuffer& fb, const FrameParams& frame, const CockpitLayerInput& input);

}  // namespace render
