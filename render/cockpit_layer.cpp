#include "render/cockpit_layer.h"

#include <algorithm>
#include <utility>

#include "foundation/engine.h"
#include "render/draw_object.h"

namespace render {

using foundation::Mat3;
using foundation::Vec3;

namespace {

constexpr uint32_t kOwnPixelsTexture = 65536;

int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Minus the eye turned by the pose, times `percent` / 100: where the model's origin lies
// in camera space when the eye is at the camera.
Vec3 PlaceAroundEye(const Mat3& pose, Vec3 eye, int32_t percent) {
    Vec3 e = foundation::MatVec(pose, eye);
    return {Clamp32(-int64_t{e.x} * percent / 100), Clamp32(-int64_t{e.y} * percent / 100),
            Clamp32(-int64_t{e.z} * percent / 100)};
}

// The panel surface painted by the instruments and lent to the panel facet as its own
// pixels for as long as the cockpit is drawn; false when the cockpit has no usable panel.
bool LendPanel(const FrameBuffer& view, const CockpitLayerInput& in, assets::Facet** facetOut) {
    const CockpitModel& c = *in.cockpit;
    if (c.panelSurface == nullptr || c.panelFacet < 0 ||
        c.panelFacet >= static_cast<int>(c.model->facets.size()))
        return false;
    FrameBuffer& panel = *c.panelSurface;
    if (!FrameBufferBegin(panel, 0)) return false;
    // The instruments draw with the view's projection.
    panel.focal = view.focal;
    panel.focalRatioX = view.focalRatioX;
    panel.focalRatioY = view.focalRatioY;
    if (in.drawInstruments != nullptr) in.drawInstruments(panel, in.context);
    assets::Facet& facet = c.model->facets[c.panelFacet];
    facet.texture = std::max(facet.texture, kOwnPixelsTexture);
    facet.frames[0].pixels.clear();  // the live surface stands for every frame
    facet.size1 = panel.width;
    facet.size2 = panel.height;
    std::swap(facet.ownPixels, panel.bits);
    *facetOut = &facet;
    return true;
}

void ReturnPanel(const CockpitLayerInput& in, assets::Facet* facet) {
    FrameBuffer& panel = *in.cockpit->panelSurface;
    std::swap(facet->ownPixels, panel.bits);
    FrameBufferEnd(panel);
}

}  // namespace

bool CockpitEye(const assets::Model3D& model, Vec3* eye) {
    if (model.mountCount < 1) return false;
    *eye = {model.mountPoints[0][1], model.mountPoints[0][2], model.mountPoints[0][3]};
    return true;
}

bool CraftEye(const assets::Model3D& model, Vec3* eye) {
    int used = std::clamp(model.mountCount, 0, 19);
    for (int i = 0; i < used; ++i) {
        if (model.mountPoints[i][0] != assets::kMountEye) continue;
        *eye = {model.mountPoints[i][1], model.mountPoints[i][2], model.mountPoints[i][3]};
        return true;
    }
    return false;
}

void DrawCockpitLayer(FrameBuffer& fb, const FrameParams& frame, const CockpitLayerInput& in) {
    if (in.cockpit == nullptr || in.cockpit->model == nullptr) return;
    assets::Model3D& cockpit = *in.cockpit->model;
    assets::Facet* panelFacet = nullptr;
    bool lent = LendPanel(fb, in, &panelFacet);

    Vec3 eye;
    if (!CockpitEye(cockpit, &eye)) eye = {};
    FrameParams cockpitFrame = frame;
    cockpitFrame.insideView = 0;
    cockpitFrame.partLag = 0;
    cockpitFrame.coordShift = 4;
    DrawObject(fb, cockpitFrame, cockpit, in.pose, PlaceAroundEye(in.pose, eye, 100), SceneFacetFilter, nullptr);

    Vec3 craftEye;
    if (in.internalView != 0 && in.craftModel != nullptr && CraftEye(*in.craftModel, &craftEye)) {
        foundation::EngineVars& engine = foundation::gEngine;
        int32_t savedMode = engine.renderMode;
        if (in.internalView == 2) engine.renderMode = 1;
        SceneObjectInfo info;
        info.typeClass = 1;
        info.throttle = in.craftThrottle;
        info.cockpitView = 1;
        FrameParams inside = frame;
        inside.insideView = 1;
        inside.partLag = in.craftPartLag;
        inside.coordShift = 4;
        DrawObject(fb, inside, *in.craftModel, in.pose, PlaceAroundEye(in.pose, craftEye, 115), SceneFacetFilter, &info);
        engine.renderMode = savedMode;
    }
    if (lent) ReturnPanel(in, panelFacet);
}

}  // namespace render
