#include "hud/draw_view.h"

#include <algorithm>
#include <memory>

#include "foundation/engine.h"
#include "hud/hud.h"
#include "hud/instruments.h"
#include "assets/images.h"
#include "platform/windows.h"
#include "render/camera.h"
#include "render/draw_object.h"
#include "render/effects.h"
#include "render/palette.h"
#include "render/sky.h"
#include "sim/damage.h"
#include "sim/effects.h"
#include "sim/master.h"
#include "sim/object_types.h"

namespace hud {

using foundation::Mat3;
using foundation::Vec3;
using sim::SimObject;

namespace {

// The loaded cockpits as the cockpit layer takes them.
const render::CockpitModel* CockpitModelFor(int32_t typeRow) {
    static render::CockpitModel models[kCockpitCount];
    Cockpit* cockpit = CockpitFor(typeRow);
    if (cockpit == nullptr || !cockpit->model) return nullptr;
    render::CockpitModel& m = models[cockpit - Cockpits];
    m = {cockpit->model.get(), cockpit->panelFacet, &cockpit->panelSurface};
    return &m;
}

void Instruments(sim::Universe& u, render::FrameBuffer& surface, int32_t typeRow, SimObject& ship,
                 sim::View& view) {
    if (const CockpitLayout* layout = CockpitLayoutFor(typeRow))
        DrawCockpitInstruments(u, surface, *layout, &ship, view);
}

// The head-up display of the followed craft's cockpit, the message line, the centre message.
void Overlays(render::FrameBuffer& fb, sim::Universe& u, sim::View& view, int32_t) {
    if (view.followed != nullptr)
        if (const CockpitLayout* layout = CockpitLayoutFor(view.followed->typeId))
            DrawHud(u, fb, layout->radar, view);
    DrawMessageLine(u, fb);
    DrawCentreMessage(u, fb);
}

}  // namespace

ViewOverlays DefaultViewOverlays() {
    ViewOverlays o;
    o.cockpitFor = CockpitModelFor;
    o.drawCockpitInstruments = Instruments;
    o.drawOverlays = Overlays;
    return o;
}

ViewOverlays gViewOverlays = DefaultViewOverlays();

namespace {

constexpr int32_t kExplosionPeriod = 1000;  // ms of the debris phase the frames run over
constexpr int32_t kPhaseOneFlash = 150;     // flash size while the model still shows

// One frame of one view: whether it draws and whether it is the active view (explosions
// and particle effects advance once per painted frame of that view only).
struct Frame {
    sim::Universe& universe;
    sim::View& view;
    render::FrameBuffer* fb = nullptr;  // null: nothing is drawn
    bool active = false;
    int32_t dt = 0;
    int32_t angle = 0;                  // sprite angle: the view's roll sum >> 7
};

int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The model is shared by every object of its type; drawing turns its parts and picks its
// textures, which is the renderer's business, not a change of the type.
assets::Model3D* Drawable(const assets::Model3D* model) { return const_cast<assets::Model3D*>(model); }

Mat3 Scaled(const Mat3& m, int shift) {
    Mat3 s;
    for (int i = 0; i < 9; ++i) s.m[i] = Clamp32(int64_t{m.m[i]} << shift);
    return s;
}

// The camera-space scale of an object of this class: craft are drawn nearer.
int ClassShift(int32_t objectClass) {
    return objectClass == sim::kClassFighter || objectClass == sim::kClassMissile
               ? std::clamp(foundation::gEngine.zoomShift, 0, 16)
               : 3;
}

int32_t ExplosionGroup(int32_t objectClass) {
    if (objectClass == sim::kClassCapital) return assets::kFirstBigExplosionRow;
    if (objectClass == sim::kClassMissile) return assets::kMissileExplosionRow;
    return assets::kFirstExplosionRow;
}

void TurnParts(assets::Model3D& model, int32_t dt) {
    int count = std::clamp(model.partCount, 0, assets::kMaxParts);
    for (int i = 0; i < count; ++i) {
        assets::MovingPart& p = model.parts[i];
        p.partAngle = static_cast<int32_t>((int64_t{p.partAngle} - int64_t{8} * dt) & 32767);
    }
}

bool HiddenFollowed(const sim::View& view, const SimObject& o) {
    return &o == view.followed && (view.cameraMode == 5 || view.cameraMode == 6) && o.deathPhase == 0;
}

void LiveObject(Frame& f, SimObject& o, int32_t slot) {
    sim::View& view = f.view;
    const int32_t objectClass = sim::ObjectClass(o);
    Vec3 t = render::PlaceObject(view, {o.pos, objectClass, o.scaleShift, slot});
    const bool hidden = HiddenFollowed(view, o);
    const Mat3 m = foundation::MatMulBt(o.orientReversed, view.worldToCamera);
    const bool spentMissile = objectClass == sim::kClassMissile && o.deathPhase >= 2;
    const bool debris = o.effect != nullptr && o.effect->kind == render::kEffectDebris &&
                        (o.deathPhase == 2 || o.deathPhase == 5);

    if (o.model != nullptr && !hidden && !spentMissile) {
        assets::Model3D& model = *Drawable(o.model);
        TurnParts(model, f.dt);
        if (f.fb != nullptr) {
            render::SceneObjectInfo info;
            info.typeClass = objectClass;
            info.throttle = o.throttle;
            if (debris) {
                info.explosionFacetCount = o.effect->facetCount;
                info.explosionOffsets = o.effect->offsets.data();
            }
            render::DrawObject(*f.fb, model, m, t, render::SceneFacetFilter, &info);
        }
    }

    // Fire on a damaged craft: the records renew and run down whether or not they show.
    if (!hidden) {
        int fires = std::clamp(o.sparkCount, 0, 5);
        for (int k = 0; k < fires; ++k) {
            sim::Spark& s = o.sparks[k];
            render::FireRenew(&s.timer, &s.offset);
            if (f.fb != nullptr) render::DrawFire(*f.fb, m, t, s.offset, s.timer, f.angle);
            s.timer = Clamp32(int64_t{s.timer} - f.dt);
        }
    }

    if (f.fb != nullptr) {
        const Vec3 cam = view.cameraSpacePos[slot];
        sim::SkyEffects* sky = sim::SkyOf(f.universe);
        // Engine trail behind a fighter under power.
        if (sky != nullptr && !hidden && objectClass == sim::kClassFighter && o.deathPhase == 0 &&
            o.throttle >= 10 && foundation::gEngine.engineGlow != 0)
            render::DrawParticles(*f.fb, Scaled(m, ClassShift(objectClass)), sky->trail, cam);
        // Hull smoke rides on its ship.
        for (render::ParticleEffect* smoke : o.smoke) {
            if (smoke == nullptr) continue;
            Vec3 at = sim::CameraSpacePosition(view, sim::SmokePosition(o, *smoke), objectClass);
            render::DrawParticles(*f.fb, Scaled(view.worldToCamera, ClassShift(objectClass)), smoke->emitter, at);
        }
        // The explosion's flash and fireball.
        if (o.deathPhase == 1 || o.deathPhase == 2 || o.deathPhase == 3 || o.deathPhase == 5) {
            int32_t size = o.deathPhase == 1 ? std::max(o.flashSize, kPhaseOneFlash) : o.flashSize;
            render::DrawExplosion(*f.fb, cam, size, o.scaleShift, objectClass, o.deathPhase, o.lifeLeft,
                                  ExplosionGroup(objectClass), kExplosionPeriod, f.angle);
        }
    }

    if (f.active) {
        if (debris) sim::AdvanceEffect(o.effect, f.dt);
        sim::AdvanceExplosion(&f.universe, &o, f.dt);
    }
    assets::CoordShift = 4;
}

void Bolt(Frame& f, SimObject& b, int32_t slot) {
    sim::View& view = f.view;
    render::PlaceObject(view, {b.pos, 0, 0, slot});
    const bool sparking = b.deathPhase == 2 || b.deathPhase == 3;
    if (f.fb != nullptr) {
        if (sparking) {
            if (b.effect != nullptr)
                render::DrawParticles(*f.fb, Scaled(view.worldToCamera, 3), b.effect->emitter,
                                      view.cameraSpacePos[slot]);
        } else {
            Vec3 back{b.orient.m[0], b.orient.m[1], b.orient.m[2]};
            Vec3 tailPos{Clamp32(b.pos.x - ((int64_t{back.x} * render::kBoltLength) >> 15)),
                         Clamp32(b.pos.y - ((int64_t{back.y} * render::kBoltLength) >> 15)),
                         Clamp32(b.pos.z - ((int64_t{back.z} * render::kBoltLength) >> 15))};
            render::DrawLaserBolt(*f.fb, sim::CameraSpacePosition(view, tailPos, 0),
                                  sim::CameraSpacePosition(view, b.pos, 0), b.boltColour,
                                  foundation::gEngine.renderMode);
        }
    }
    if (f.active && sparking) sim::AdvanceEffect(b.effect, f.dt);
    assets::CoordShift = 4;
}

// Step 4: the draw list from its end (nearest first).
void Objects(Frame& f) {
    sim::View& view = f.view;
    int count = std::clamp(view.drawCount, 0, sim::kMaxObjects);
    for (int i = count - 1; i >= 0; --i) {
        int32_t slot = view.drawOrder[i];
        if (slot < 0 || slot >= static_cast<int32_t>(f.universe.objects.size())) continue;
        SimObject& o = f.universe.objects[slot];
        if (o.state == sim::kSlotLive)
            LiveObject(f, o, slot);
        else if (o.state == sim::kSlotBolt)
            Bolt(f, o, slot);
    }
}

// Step 6: the dust moves with the camera of a view that follows something.
void Dust(Frame& f) {
    sim::SkyEffects* sky = sim::SkyOf(f.universe);
    if (sky == nullptr || foundation::gEngine.debris == 0 || f.view.followed == nullptr) return;
    render::DustUpdate(sky->dust, f.view.cameraPos);
    if (f.fb != nullptr) render::DustDraw(*f.fb, sky->dust, f.view);
}

// Step 7.
void SunBlind(sim::Universe& u, sim::View& view) {
    if (foundation::gEngine.sunBlind == 0 || u.sunColour == 0) return;
    view.sunTint = SunTint(view.forward, u.lightDir, u.sunColour);
}

struct InstrumentCall {
    sim::Universe* universe;
    sim::View* view;
    SimObject* ship;
};

void CockpitLayer(Frame& f) {
    sim::View& view = f.view;
    SimObject* craft = view.followed;
    if (f.fb == nullptr || !view.inCockpit || craft == nullptr || craft->state != sim::kSlotLive ||
        craft->typeId < 0 || craft->typeId >= sim::kObjectTypeCount)
        return;
    const render::CockpitModel* cockpit = gViewOverlays.cockpitFor(craft->typeId);
    if (cockpit == nullptr) return;
    InstrumentCall call{&f.universe, &view, craft};
    render::CockpitLayerInput in;
    in.cockpit = cockpit;
    in.pose = foundation::MatMulBt(craft->orientReversed, view.worldToCamera);
    in.craftModel = Drawable(craft->model);
    in.craftThrottle = craft->throttle;
    in.internalView = foundation::gEngine.internalView;
    in.context = &call;
    in.drawInstruments = [](render::FrameBuffer& panel, void* context) {
        auto* c = static_cast<InstrumentCall*>(context);
        gViewOverlays.drawCockpitInstruments(*c->universe, panel, c->ship->typeId, *c->ship, *c->view);
    };
    render::DrawCockpitLayer(*f.fb, in);
    render::CockpitView = 0;
    assets::CoordShift = 4;
}

void Sky(Frame& f) {
    sim::SkyEffects* sky = sim::SkyOf(f.universe);
    if (f.fb != nullptr && sky != nullptr) render::DrawSky(sky->stars, *f.fb, f.view, 0);
}

int32_t Elapsed(uint32_t since) { return static_cast<int32_t>(platform::TickCount() - since); }

sim::View* ViewOf(sim::Universe& u, int32_t viewIndex) {
    if (viewIndex < 0 || viewIndex >= sim::kMaxViews) return nullptr;
    return &u.views[viewIndex];
}

void RunFrame(sim::Universe& u, sim::View& view, int32_t viewIndex, render::FrameBuffer* fb) {
    Frame f{u, view, fb, viewIndex == u.activeView, u.frameTime, (view.angleSum[0] & 32767) >> 7};
    render::GlowPhase = view.angleSum[0];
    render::LightVec = foundation::MatVec(view.worldToCamera, {u.lightDir[0], u.lightDir[1], u.lightDir[2]});
    const bool painters = fb != nullptr && fb->paintersMode != 0;
    if (fb != nullptr) fb->coverOn = 1;

    uint32_t start = platform::TickCount();
    if (painters) Sky(f); else CockpitLayer(f);
    u.skyTime += painters ? Elapsed(start) : 0;

    start = platform::TickCount();
    Objects(f);
    u.objectTime += Elapsed(start);

    start = platform::TickCount();
    if (painters) CockpitLayer(f); else Sky(f);
    Dust(f);
    u.skyTime += Elapsed(start);

    SunBlind(u, view);

    start = platform::TickCount();
    if (fb != nullptr) gViewOverlays.drawOverlays(*fb, u, view, viewIndex);
    u.overlayTime += Elapsed(start);

    if (fb != nullptr) {
        fb->coverOn = 0;
        render::FrameBufferEnd(*fb);
    }
    assets::CoordShift = 4;
}

}  // namespace

uint32_t SunTint(Vec3 forward, const int32_t lightDir[3], int32_t sunColour) {
    int64_t sum = int64_t{forward.x >> 8} * lightDir[0] + int64_t{forward.y >> 8} * lightDir[1] +
                  int64_t{forward.z >> 8} * lightDir[2];
    int64_t s = -sum >> 3;
    int64_t glare = s < 1800 ? 0 : std::min<int64_t>(s - 1800, 200);
    uint32_t tint = 0;
    for (int channel = 0; channel < 3; ++channel) {
        int64_t c = (static_cast<uint32_t>(sunColour) >> (8 * channel)) & 255;
        tint |= static_cast<uint32_t>(c * glare / 256) << (8 * channel);
    }
    return tint;
}

void DrawView(sim::Universe& u, render::FrameBuffer& fb, int32_t viewIndex) {
    sim::View* view = ViewOf(u, viewIndex);
    if (view == nullptr) return;
    render::InstallPlanetRenderer();
    if (!render::FrameBufferBegin(fb, view->zoom)) {
        RunFrame(u, *view, viewIndex, nullptr);
        return;
    }
    RunFrame(u, *view, viewIndex, &fb);
}

void AdvanceView(sim::Universe& u, int32_t viewIndex) {
    sim::View* view = ViewOf(u, viewIndex);
    if (view == nullptr) return;
    RunFrame(u, *view, viewIndex, nullptr);
}

void LoadViewData() {
    assets::loadImageTable();
    assets::loadFont();
    LoadCockpits();
}

void InstallViewFrame() {
    sim::SetFrameWork([](sim::Universe& u) { AdvanceView(u, u.activeView); });
}

bool RenderViewToPng(sim::Universe& u, int32_t viewIndex, int width, int height, const std::string& path,
                     std::string* why) {
    auto fb = std::make_unique<render::FrameBuffer>();
    if (!render::FrameBufferCreate(*fb, platform::kNoWindow, width, height)) {
        if (why) *why = "cannot make a " + std::to_string(width) + " x " + std::to_string(height) + " surface";
        AdvanceView(u, viewIndex);
        return false;
    }
    DrawView(u, *fb, viewIndex);
    uint32_t tint = viewIndex >= 0 && viewIndex < sim::kMaxViews ? u.views[viewIndex].sunTint : 0;
    uint32_t shown = render::gPalette.tint;
    render::PaletteTint(tint & 255, (tint >> 8) & 255, (tint >> 16) & 255);
    bool written = render::FrameBufferWritePng(*fb, path.c_str());
    render::PaletteTint(shown & 255, (shown >> 8) & 255, (shown >> 16) & 255);
    render::FrameBufferDestroy(*fb);
    if (!written && why) *why = "cannot write " + path;
    return written;
}

}  // namespace hud
