#include "sim/frame.h"

#include <algorithm>

#include "foundation/engine.h"
#include "render/camera.h"
#include "render/effects.h"
#include "sim/damage.h"
#include "sim/effects.h"
#include "sim/object_types.h"
#include "sim/universe.h"

namespace sim {

using foundation::Vec3;

namespace {

int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The frame's order of work over one view.
struct Work {
    Universe& universe;
    View& view;
    bool active = false;  // explosions and effects move on in the active view's frames only
    int32_t dt = 0;
    // Objects whose parts turned, in turn order, and how far their model had turned by then.
    std::vector<std::pair<int32_t, int32_t>> turned;  // slot, Angle turned so far
};

int32_t Turned(std::vector<std::pair<const assets::Model3D*, int32_t>>& turns, const assets::Model3D* model,
               int32_t by) {
    for (auto& t : turns)
        if (t.first == model) return t.second = static_cast<int32_t>((int64_t{t.second} + by) & 32767);
    turns.push_back({model, static_cast<int32_t>(int64_t{by} & 32767)});
    return turns.back().second;
}

// The model is shared by every object of its type: its parts turn once for each object of
// the type drawn in the frame.
void TurnParts(assets::Model3D& model, int32_t dt) {
    int count = std::clamp(model.partCount, 0, assets::kMaxParts);
    for (int i = 0; i < count; ++i) {
        assets::MovingPart& p = model.parts[i];
        p.partAngle = static_cast<int32_t>((int64_t{p.partAngle} - int64_t{8} * dt) & 32767);
    }
}

int32_t Keep(FrameShown& shown, const render::ParticleEffect* effect) {
    if (effect == nullptr) return -1;
    shown.effects.push_back(*effect);
    return static_cast<int32_t>(shown.effects.size()) - 1;
}

void LiveObject(Work& w, SimObject& o, int32_t slot) {
    View& view = w.view;
    ShownObject& s = view.shown.objects[slot];
    const int32_t objectClass = ObjectClass(o);
    view.cameraSpacePos[slot] = render::PlaceObject(view, {o.pos, objectClass, o.scaleShift}).fullScale;
    const bool hidden = FollowedHidden(view, o, o.deathPhase);
    const bool spentMissile = objectClass == kClassMissile && o.deathPhase >= 2;
    const bool debris = o.effect != nullptr && o.effect->kind == render::kEffectDebris &&
                        (o.deathPhase == 2 || o.deathPhase == 5);
    s.placed = true;
    s.deathPhase = o.deathPhase;
    s.flashSize = o.flashSize;
    s.lifeLeft = o.lifeLeft;

    if (o.model != nullptr && !hidden && !spentMissile) {
        auto& model = const_cast<assets::Model3D&>(*o.model);
        TurnParts(model, w.dt);
        w.turned.push_back({slot, Turned(view.shown.modelTurns, o.model, static_cast<int32_t>(int64_t{-8} * w.dt))});
    }

    // Fire on a damaged craft: the records renew and run down whether or not they show.
    if (!hidden) {
        int fires = std::clamp(o.sparkCount, 0, 5);
        for (int k = 0; k < fires; ++k) {
            Spark& spark = o.sparks[k];
            render::FireRenew(&spark.timer, &spark.offset);
            s.fireTimer[k] = spark.timer;
            spark.timer = Clamp32(int64_t{spark.timer} - w.dt);
        }
    }

    if (w.active) {
        if (debris) {
            s.effect = Keep(view.shown, o.effect);
            AdvanceEffect(o.effect, w.dt);
        }
        AdvanceExplosion(&w.universe, &o, w.dt);
    }
}

void Bolt(Work& w, SimObject& b, int32_t slot) {
    View& view = w.view;
    ShownObject& s = view.shown.objects[slot];
    view.cameraSpacePos[slot] = render::PlaceObject(view, {b.pos, 0, 0}).fullScale;
    s.placed = true;
    s.deathPhase = b.deathPhase;
    const bool sparking = b.deathPhase == 2 || b.deathPhase == 3;
    if (w.active && sparking) {
        s.effect = Keep(view.shown, b.effect);
        AdvanceEffect(b.effect, w.dt);
    }
}

// The draw list from its end (nearest first), as the picture is drawn.
void Objects(Work& w) {
    View& view = w.view;
    int count = std::clamp(view.drawCount, 0, kMaxObjects);
    for (int i = count - 1; i >= 0; --i) {
        int32_t slot = view.drawOrder[i];
        if (slot < 0 || slot >= static_cast<int32_t>(w.universe.objects.size()) || slot >= kMaxObjects) continue;
        SimObject& o = w.universe.objects[slot];
        if (o.state == kSlotLive)
            LiveObject(w, o, slot);
        else if (o.state == kSlotBolt)
            Bolt(w, o, slot);
    }
    // An object's parts were drawn as far turned as the objects of its type before it took them.
    for (const auto& [slot, soFar] : w.turned) {
        int32_t total = FrameModelTurn(view.shown, w.universe.objects[slot].model);
        view.shown.objects[slot].partLag = static_cast<int32_t>((int64_t{soFar} - total) & 32767);
    }
}

// The dust moves with the camera of a view that follows something.
void Dust(Work& w) {
    SkyEffects* sky = SkyOf(w.universe);
    if (sky == nullptr || foundation::gEngine.debris == 0 || w.view.followed == nullptr) return;
    render::DustUpdate(sky->dust, w.view.cameraPos);
}

void SunBlind(Universe& u, View& view) {
    if (foundation::gEngine.sunBlind == 0 || u.sunColour == 0) return;
    view.sunTint = SunTint(view.forward, u.lightDir, u.sunColour);
}

}  // namespace

bool FollowedHidden(const View& view, const SimObject& o, int32_t deathPhase) {
    return &o == view.followed && (view.cameraMode == 5 || view.cameraMode == 6) && deathPhase == 0;
}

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

int32_t FrameModelTurn(const FrameShown& shown, const assets::Model3D* model) {
    if (!shown.valid) return 0;
    for (const auto& t : shown.modelTurns)
        if (t.first == model) return t.second;
    return 0;
}

void AdvanceFrame(Universe& u, int32_t viewIndex) {
    if (viewIndex < 0 || viewIndex >= kMaxViews) return;
    View& view = u.views[viewIndex];
    FrameShown& shown = view.shown;
    std::copy(std::begin(view.cameraSpacePos), std::end(view.cameraSpacePos), std::begin(shown.priorSpacePos));
    for (ShownObject& s : shown.objects) s = ShownObject{};
    shown.effects.clear();
    shown.modelTurns.clear();
    shown.valid = true;

    Work w{u, view, viewIndex == u.activeView, u.frameTime, {}};
    Objects(w);
    Dust(w);
    SunBlind(u, view);
}

}  // namespace sim
