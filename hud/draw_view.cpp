/*
 * Draws one picture of a view by passing a Frame, which bundles the universe, view, surface and
 * shared parameters, through the steps in turn. Painters' mode runs sky, objects, cockpit;
 * otherwise the order is cockpit, objects, sky, and dust and overlays follow in both. Object
 * values come from the view's record of the frame when it has one, and from the live object
 * otherwise. Writing a PNG runs the same drawing on a temporary surface, so both give the same
 * picture. The cockpits, images and font must be loaded first.
 */
#include "hud/draw_view.h"

#include <algorithm>
#include <memory>

#include "foundation/engine.h"
#include "hud/film_overlay.h"
#include "hud/hud.h"
#include "hud/instruments.h"
#include "assets/images.h"
#include "platform/windows.h"
#include "render/camera.h"
#include "render/cockpit_layer.h"
#include "render/draw_object.h"
#include "render/effects.h"
#include "render/palette.h"
#include "render/sky.h"
#include "sim/effects.h"
#include "sim/frame.h"
#include "sim/object_types.h"

namespace hud {

using foundation::Mat3;
using foundation::Vec3;
using sim::SimObject;

namespace {

// The loaded cockpits as the cockpit layer takes them.
const render::CockpitModel* CockpitModelFor(int32_t typeRow) {
    // One slot per cockpit, kept static so the returned pointer outlives the call. The slot is
    // filled again on each call, so it follows a cockpit whose model has been replaced.
    static render::CockpitModel models[kCockpitCount];
    Cockpit* cockpit = CockpitFor(typeRow);
    if (cockpit == nullptr || !cockpit->model) return nullptr;
    // The pointer difference is the index, which holds because the cockpit is an element of the
    // Cockpits array.
    render::CockpitModel& m = models[cockpit - Cockpits];
    m = {cockpit->model.get(), cockpit->panelFacet, &cockpit->panelSurface};
    return &m;
}

constexpr int32_t kExplosionPeriod = 1000;  // ms of the debris phase the frames run over
constexpr int32_t kPhaseOneFlash = 150;     // flash size while the model still shows

// One picture of one view.
struct Frame {
    sim::Universe& universe;
    const sim::View& view;
    render::FrameBuffer& fb;
    render::FrameParams params;
    const sim::FrameShown* shown = nullptr;  // the view's frame work, or none recorded
    int32_t angle = 0;                       // sprite angle: the view's roll sum >> 7
};

// Saturates instead of wrapping, so a coordinate pushed past the 32-bit range stays at the near
// end and does not jump to the opposite sign.
int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The model is shared by every object of its type; drawing turns its parts and picks its
// textures, which is the renderer's business, not a change of the type.
assets::Model3D* Drawable(const assets::Model3D* model) { return const_cast<assets::Model3D*>(model); }

// Each element is widened before the shift and clamped after it. With shift 16, 32767 becomes
// 2147418112, while 32768 would reach 2^31 and is held at 2147483647.
Mat3 Scaled(const Mat3& m, int shift) {
    Mat3 s;
    for (int i = 0; i < 9; ++i) s.m[i] = Clamp32(int64_t{m.m[i]} << shift);
    return s;
}

// The camera-space scale of an object of this class: craft are drawn nearer.
int ClassShift(int32_t objectClass) {
    // Fighters and missiles follow the engine's zoom shift, limited to 16 to keep the shift count
    // in range. Other classes use 3, a factor of 8.
    return objectClass == sim::kClassFighter || objectClass == sim::kClassMissile
               ? std::clamp(foundation::gEngine.zoomShift, 0, 16)
               : 3;
}

// The row handed to DrawExplosion as its group. Classes other than capital ships and missiles
// share the ordinary one.
int32_t ExplosionGroup(int32_t objectClass) {
    if (objectClass == sim::kClassCapital) return assets::kFirstBigExplosionRow;
    if (objectClass == sim::kClassMissile) return assets::kMissileExplosionRow;
    return assets::kFirstExplosionRow;
}

// The slot as the frame's work found it, or none when the frame did not place it.
const sim::ShownObject* ShownAt(const Frame& f, int32_t slot) {
    // A null result tells the callers to use the object's live values, so a view without a record
    // still draws.
    if (f.shown == nullptr || slot < 0 || slot >= sim::kMaxObjects) return nullptr;
    const sim::ShownObject& s = f.shown->objects[slot];
    return s.placed ? &s : nullptr;
}

const render::ParticleEffect* ShownEffect(const Frame& f, const sim::ShownObject* s,
                                          const render::ParticleEffect* now) {
    // A non-null s comes from ShownAt, which means f.shown is set, so it is dereferenced below
    // without a test. An index outside the recorded list falls back to the live effect.
    if (s == nullptr || s->effect < 0 || s->effect >= static_cast<int32_t>(f.shown->effects.size())) return now;
    return &f.shown->effects[s->effect];
}

// Mixes two sources: death phase, flash size, life, effect and fire timers come from the record
// when there is one, while position, orientation and smoke are read from the object itself.
void LiveObject(Frame& f, const SimObject& o, int32_t slot) {
    const sim::View& view = f.view;
    const sim::ShownObject* shown = ShownAt(f, slot);
    const int32_t deathPhase = shown ? shown->deathPhase : o.deathPhase;
    const int32_t flashSize = shown ? shown->flashSize : o.flashSize;
    const int32_t lifeLeft = shown ? shown->lifeLeft : o.lifeLeft;
    const render::ParticleEffect* effect = ShownEffect(f, shown, o.effect);
    const int32_t objectClass = sim::ObjectClass(o);
    const render::Placement at = render::PlaceObject(view, {o.pos, objectClass, o.scaleShift});
    const Vec3 t = at.t;
    const bool hidden = sim::FollowedHidden(view, o, deathPhase);
    const Mat3 m = foundation::MatMulBt(o.orientReversed, view.worldToCamera);
    // From phase 2 on a missile loses its model. Only the model test looks at this flag, so the
    // explosion below is still drawn.
    const bool spentMissile = objectClass == sim::kClassMissile && deathPhase >= 2;
    // The facet offsets are passed on only in phases 2 and 5 and only for a debris effect; in
    // other cases the model is drawn whole.
    const bool debris = effect != nullptr && effect->kind == render::kEffectDebris &&
                        (deathPhase == 2 || deathPhase == 5);

    if (o.model != nullptr && !hidden && !spentMissile) {
        render::SceneObjectInfo info;
        info.typeClass = objectClass;
        info.throttle = o.throttle;
        if (debris) {
            info.explosionFacetCount = effect->facetCount;
            info.explosionOffsets = effect->offsets.data();
        }
        // A copy, because part lag and coordinate shift belong to this object and must not carry
        // over to the next one drawn with f.params.
        render::FrameParams params = f.params;
        params.partLag = shown ? shown->partLag : 0;
        params.coordShift = at.coordShift;
        render::DrawObject(f.fb, params, *Drawable(o.model), m, t, render::SceneFacetFilter, &info);
    }

    // Fire on a damaged craft, as it was before the frame ran its records down.
    if (!hidden) {
        // The clamp keeps k within the five entries read from the spark and fire timer arrays,
        // whatever the count says.
        int fires = std::clamp(o.sparkCount, 0, 5);
        for (int k = 0; k < fires; ++k) {
            const sim::Spark& s = o.sparks[k];
            render::DrawFire(f.fb, m, t, at.coordShift, s.offset, shown ? shown->fireTimer[k] : s.timer, f.angle);
        }
    }

    const Vec3 cam = view.cameraSpacePos[slot];
    // May be null, in which case only the engine trail is left out.
    sim::SkyEffects* sky = sim::SkyOf(f.universe);
    // Engine trail behind a fighter under power.
    if (sky != nullptr && !hidden && objectClass == sim::kClassFighter && deathPhase == 0 && o.throttle >= 10 &&
        foundation::gEngine.engineGlow != 0)
        render::DrawParticles(f.fb, Scaled(m, ClassShift(objectClass)), sky->trail, cam);
    // Hull smoke rides on its ship.
    for (render::ParticleEffect* smoke : o.smoke) {
        // Smoke slots can be empty, and a gap does not end the list. Neither smoke nor explosion
        // depends on the hidden flag, which holds back the model, fires and trail.
        if (smoke == nullptr) continue;
        // Each plume has its own position, and the matrix is the camera's alone, so the smoke does
        // not turn with the ship.
        Vec3 at = sim::CameraSpacePosition(view, sim::SmokePosition(o, *smoke), objectClass);
        render::DrawParticles(f.fb, Scaled(view.worldToCamera, ClassShift(objectClass)), smoke->emitter, at);
    }
    // The explosion's flash and fireball.
    if (deathPhase == 1 || deathPhase == 2 || deathPhase == 3 || deathPhase == 5) {
        // Phase 1 has a floor: a flash size of 40 is drawn as 150, one of 400 stays 400. Later
        // phases use the size as it is.
        int32_t size = deathPhase == 1 ? std::max(flashSize, kPhaseOneFlash) : flashSize;
        render::DrawExplosion(f.fb, cam, size, o.scaleShift, objectClass, deathPhase, lifeLeft,
                              ExplosionGroup(objectClass), kExplosionPeriod, f.angle);
    }
}

// A bolt in phase 2 or 3 is drawn as its particles, or as nothing if it has no effect. In other
// phases it is a streak from tail to position.
void Bolt(Frame& f, const SimObject& b, int32_t slot) {
    const sim::View& view = f.view;
    const sim::ShownObject* shown = ShownAt(f, slot);
    const bool sparking = b.deathPhase == 2 || b.deathPhase == 3;
    if (sparking) {
        if (const render::ParticleEffect* effect = ShownEffect(f, shown, b.effect))
            render::DrawParticles(f.fb, Scaled(view.worldToCamera, 3), effect->emitter, view.cameraSpacePos[slot]);
    } else {
        // The first row of the orientation is the direction of flight, in units where 32768 is
        // one. A component of 16384 puts the tail half of kBoltLength behind on that axis. The
        // product is taken in 64 bits, then clamped.
        Vec3 back{b.orient.m[0], b.orient.m[1], b.orient.m[2]};
        Vec3 tailPos{Clamp32(b.pos.x - ((int64_t{back.x} * render::kBoltLength) >> 15)),
                     Clamp32(b.pos.y - ((int64_t{back.y} * render::kBoltLength) >> 15)),
                     Clamp32(b.pos.z - ((int64_t{back.z} * render::kBoltLength) >> 15))};
        render::DrawLaserBolt(f.fb, sim::CameraSpacePosition(view, tailPos, 0), sim::CameraSpacePosition(view, b.pos, 0),
                              b.boltColour, foundation::gEngine.renderMode);
    }
}

// Step 4: the draw list from its end (nearest first).
void Objects(Frame& f) {
    const sim::View& view = f.view;
    // Both the count and the slot numbers are checked before use, so a bad entry in the draw order
    // is skipped and the rest are still drawn.
    int count = std::clamp(view.drawCount, 0, sim::kMaxObjects);
    for (int i = count - 1; i >= 0; --i) {
        int32_t slot = view.drawOrder[i];
        if (slot < 0 || slot >= static_cast<int32_t>(f.universe.objects.size())) continue;
        const SimObject& o = f.universe.objects[slot];
        if (o.state == sim::kSlotLive)
            LiveObject(f, o, slot);
        else if (o.state == sim::kSlotBolt)
            Bolt(f, o, slot);
    }
}

// Step 6: the dust round the camera of a view that follows something.
void Dust(Frame& f) {
    sim::SkyEffects* sky = sim::SkyOf(f.universe);
    if (sky == nullptr || foundation::gEngine.debris == 0 || f.view.followed == nullptr) return;
    render::DustDraw(f.fb, sky->dust, f.view);
}

// Carries the instruments' arguments through the void pointer of the cockpit callback. It lives on
// the stack of CockpitLayer, so the callback may use it only during DrawCockpitLayer.
struct InstrumentCall {
    sim::Universe* universe;
    const sim::View* view;
    SimObject* ship;
    InstrumentFrame frame;
};

// Drawn before the objects (after them in painters' order): it shows the world as the
// frame's work found it, or left it.
void CockpitLayer(Frame& f, bool beforeObjects) {
    const sim::View& view = f.view;
    SimObject* craft = view.followed;
    // The null test must precede the reads of state and type, and the type range test must precede
    // the cockpit lookup.
    if (!view.inCockpit || craft == nullptr || craft->state != sim::kSlotLive || craft->typeId < 0 ||
        craft->typeId >= sim::kObjectTypeCount)
        return;
    const render::CockpitModel* cockpit = CockpitModelFor(craft->typeId);
    if (cockpit == nullptr) return;
    // Null in painters' mode, which leaves the part lags at zero. Otherwise the turn made during
    // the frame is negated, to show parts where they stood before it.
    const sim::FrameShown* prior = beforeObjects ? f.shown : nullptr;
    InstrumentCall call{&f.universe, &view, craft, {f.params, nullptr}};
    if (prior != nullptr) {
        call.frame.spacePos = prior->priorSpacePos;
        if (craft->target != nullptr) call.frame.monitor.partLag = -sim::FrameModelTurn(*prior, craft->target->model);
    }
    render::CockpitLayerInput in;
    in.cockpit = cockpit;
    in.pose = foundation::MatMulBt(craft->orientReversed, view.worldToCamera);
    in.craftModel = Drawable(craft->model);
    in.craftThrottle = craft->throttle;
    in.craftPartLag = prior != nullptr ? -sim::FrameModelTurn(*prior, craft->model) : 0;
    in.internalView = foundation::gEngine.internalView;
    in.context = &call;
    // The lambda captures nothing; what it needs arrives through context. A type without a layout
    // leaves the panel without instruments.
    in.drawInstruments = [](render::FrameBuffer& panel, void* context) {
        auto* c = static_cast<InstrumentCall*>(context);
        if (const CockpitLayout* layout = CockpitLayoutFor(c->ship->typeId))
            DrawCockpitInstruments(*c->universe, panel, *layout, c->ship, *c->view, c->frame);
    };
    render::DrawCockpitLayer(f.fb, f.params, in);
}

void Sky(Frame& f) {
    sim::SkyEffects* sky = sim::SkyOf(f.universe);
    if (sky != nullptr) render::DrawSky(sky->stars, f.fb, f.view, 0, f.params);
}

// Step 8: the head-up display of the followed craft's cockpit, the message line, the centre
// message.
void Overlays(Frame& f) {
    const sim::View& view = f.view;
    // Only a view out of the cockpit (modes 5 and 6) has the display over it.
    if (view.inCockpit && view.followed != nullptr)
        if (const CockpitLayout* layout = CockpitLayoutFor(view.followed->typeId))
            DrawHud(f.universe, f.fb, layout->radar, const_cast<sim::View&>(view));
    // These two are drawn for every view, whether or not it follows a craft.
    DrawMessageLine(f.universe, f.fb);
    DrawCentreMessage(f.universe, f.fb);
    // Lives only for this call. Without a simulation window a null pointer is passed, and the
    // overlay leaves out the film window's part.
    OverlayFilm film;
    const sim::SimWindow* window = sim::SimWindowOf(f.universe.window);
    if (window) film = OverlayFilmOf(*window);
    DrawViewOverlay(f.universe, f.fb, window ? &film : nullptr);
}

// Unsigned subtraction survives the tick counter wrapping: from 4294967290 to 10 gives 16 ms.
int32_t Elapsed(uint32_t since) { return static_cast<int32_t>(platform::TickCount() - since); }

}  // namespace

void DrawView(sim::Universe& u, render::FrameBuffer& fb, int32_t viewIndex) {
    if (viewIndex < 0 || viewIndex >= sim::kMaxViews) return;
    const sim::View& view = u.views[viewIndex];
    // Leaves before the heading ring moves, so a surface that cannot begin a frame changes nothing
    // in the view.
    if (!render::FrameBufferBegin(fb, view.zoom)) return;
    // The heading ring the flight-path marker reads: its latest entry is the followed
    // object's forward of this frame.
    if (const SimObject* followed = view.followed) {
        sim::View& ring = u.views[viewIndex];
        // A ring of four whose index names the latest entry: after 3 comes 0. It is advanced
        // before the write, and before the overlays that read it.
        ring.historyCount = (ring.historyCount + 1) & 3;
        ring.headingHistory[ring.historyCount] = {followed->orient.m[0], followed->orient.m[1], followed->orient.m[2]};
    }
    // The mask and shift bring the roll sum to 0 ... 255: 40000 becomes 7232, then 56.
    Frame f{u, view, fb, {}, view.shown.valid ? &view.shown : nullptr, (view.angleSum[0] & 32767) >> 7};
    f.params.glowPhase = view.angleSum[0];
    // The light is turned into camera space once here and shared by the steps through f.params.
    f.params.light = foundation::MatVec(view.worldToCamera, {u.lightDir[0], u.lightDir[1], u.lightDir[2]});
    const bool painters = fb.paintersMode != 0;
    // Stays on for all steps, since objects are walked nearest first in both modes, and is
    // switched off before the frame ends.
    fb.coverOn = 1;

    uint32_t start = platform::TickCount();
    if (painters) Sky(f); else CockpitLayer(f, true);
    // Only the sky is counted here; in the other mode its time is added after the objects.
    u.skyTime += painters ? Elapsed(start) : 0;

    start = platform::TickCount();
    Objects(f);
    u.objectTime += Elapsed(start);

    start = platform::TickCount();
    if (painters) CockpitLayer(f, false); else Sky(f);
    Dust(f);
    u.skyTime += Elapsed(start);

    start = platform::TickCount();
    Overlays(f);
    u.overlayTime += Elapsed(start);

    fb.coverOn = 0;
    render::FrameBufferEnd(fb);
}

void LoadViewData() {
    assets::loadImageTable();
    assets::loadFont();
    LoadCockpits();
}

bool RenderViewToPng(sim::Universe& u, int32_t viewIndex, int width, int height, const std::string& path,
                     std::string* why) {
    auto fb = std::make_unique<render::FrameBuffer>();
    if (!render::FrameBufferCreate(*fb, platform::kNoWindow, width, height)) {
        if (why) *why = "cannot make a " + std::to_string(width) + " x " + std::to_string(height) + " surface";
        return false;
    }
    DrawView(u, *fb, viewIndex);
    // DrawView draws nothing for an index out of range, so the same test is needed before reading
    // the tint. Such a picture is still written, with a tint of 0.
    uint32_t tint = viewIndex >= 0 && viewIndex < sim::kMaxViews ? u.views[viewIndex].sunTint : 0;
    // The palette is shared by the whole program. Its tint is saved here and put back after the
    // write, so that other drawing keeps its colours.
    uint32_t shown = render::gPalette.tint;
    // The tint is packed with the first argument in the low byte: 0x102030 gives 48, 32, 16.
    render::PaletteTint(tint & 255, (tint >> 8) & 255, (tint >> 16) & 255);
    bool written = render::FrameBufferWritePng(*fb, path.c_str());
    render::PaletteTint(shown & 255, (shown >> 8) & 255, (shown >> 16) & 255);
    render::FrameBufferDestroy(*fb);
    if (!written && why) *why = "cannot write " + path;
    return written;
}

}  // namespace hud
