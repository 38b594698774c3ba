/*
 * Builds, advances and frees the particle effects that hang on simulation objects, and the sky
 * block kept in u.sky. CreateEffect hands out a heap object that its holder must free;
 * ReleaseEffects does so for the effect and smoke pointers of an object. Smoke is kept in its
 * ship's own frame: CreateEffect turns the offset in, and SmokePosition turns it out again for the
 * ship's present place and attitude.
 */
#include "sim/effects.h"

#include <algorithm>

#include "sim/universe.h"

namespace sim {

using foundation::Vec3;

// The cast holds only while nothing but a SkyEffects is stored in u.sky, as CreateSky does.
SkyEffects* SkyOf(const Universe& u) { return static_cast<SkyEffects*>(u.sky.get()); }

void CreateSky(Universe& u) {
    ReleaseSky(u);
    auto sky = std::make_shared<SkyEffects>();
    render::EffectRandomReset();
    render::BuildStarfield(sky->stars);
    render::DustInit(sky->dust);
    render::EmitterInit(sky->trail, {0, 0, -1024}, kTrailParticles, kTrailSpread, 10, kTrailLife,
                        kTrailColour, true);
    u.sky = sky;
}

void ReleaseSky(Universe& u) { u.sky.reset(); }

render::ParticleEffect* CreateEffect(Universe&, const EffectRequest& r) {
    auto* effect = new render::ParticleEffect;
    effect->origin = r.pos;
    switch (r.kind) {
        case EffectKind::Debris:
            effect->kind = render::kEffectDebris;
            if (r.source != nullptr && r.source->model != nullptr)
                render::DebrisInit(*effect, *r.source->model, r.particles, r.lifetime);
            else
                effect->lifetime = 0;
            break;
        case EffectKind::Spark:
            // A hull hit throws streaking sparks; a shield hit glows where it struck.
            effect->kind = render::kEffectSpark;
            // Speed serves only as a switch here: with spread 80, a request of speed 0 gets 10 and
            // no streak, while a speed above 0 keeps the 80.
            render::EmitterInit(effect->emitter, {}, r.particles, r.speed > 0 ? r.spread : r.spread / 8, 0,
                                r.lifetime, r.colour, false);
            effect->emitter.streak = r.speed > 0;
            break;
        case EffectKind::Smoke:
            effect->kind = render::kEffectSmoke;
            if (r.source != nullptr)
                effect->local = foundation::MatVec(r.source->orientReversed, foundation::Sub3(r.pos, r.source->pos));
            render::EmitterInit(effect->emitter, {}, r.particles, r.spread, 0, r.lifetime, r.colour, r.repeating);
            break;
    }
    return effect;
}

void AdvanceEffect(render::ParticleEffect* effect, int32_t dt) {
    if (effect != nullptr) render::ParticleEffectAdvance(*effect, dt);
}

bool EffectRunning(const render::ParticleEffect* effect) {
    return effect != nullptr && render::ParticleEffectRunning(*effect);
}

// Pointers are cleared after each delete, so a second call on the same object finds nothing left
// to free.
void ReleaseEffects(SimObject& o, bool everything) {
    delete o.effect;
    o.effect = nullptr;
    if (!everything) return;
    for (render::ParticleEffect*& s : o.smoke) {
        delete s;
        s = nullptr;
    }
    for (Spark& s : o.sparks) s = Spark{};
}

void AdvanceAmbientEffect(Universe& u, int32_t dt) {
    if (SkyEffects* sky = SkyOf(u)) render::EmitterUpdate(sky->trail, dt);
}

Vec3 SmokePosition(const SimObject& o, const render::ParticleEffect& smoke) {
    return foundation::Add3(o.pos, foundation::MatVec(o.orientTransposed, smoke.local));
}

}  // namespace sim
