// The particle effects of a universe as the simulation asks for them (explosion debris,
// bolt sparks, hull smoke, the engine-trail emitter) and the sky block every universe owns
// (its star field, its space dust and the engine-trail emitter), made with the renderer's
// effects and sky.
//
// The effects draw their random numbers from the renderer's own generator, and whether an
// effect still runs depends on its clock alone, so drawing or not drawing a frame never
// changes how the simulation goes on.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "render/effects.h"
#include "render/sky.h"

namespace sim {

struct SimObject;
struct Universe;

// A particle effect the simulation asks the renderer for (explosion debris, bolt sparks,
// capital-ship smoke). Counts, spread, speed, lifetime and colour are the renderer's units.
enum class EffectKind { Debris, Spark, Smoke };
struct EffectRequest {
    EffectKind kind = EffectKind::Spark;
    foundation::Vec3 pos;                 // world position of the source
    const SimObject* source = nullptr;    // debris: the object whose facets fly apart
    int32_t particles = 0;
    int32_t spread = 0;
    int32_t speed = 0;
    int32_t lifetime = 0;                 // ms
    int32_t colour = 0;                   // palette index
    bool repeating = false;               // smoke keeps coming
};

// Engine trails: the universe's one repeating emitter.
constexpr int32_t kTrailParticles = 20;
constexpr int32_t kTrailSpread = 150;
constexpr int32_t kTrailLife = 300;
constexpr int32_t kTrailColour = 18;

// What Universe::sky points to.
struct SkyEffects {
    render::StarField stars;
    render::DustField dust;
    render::Emitter trail;  // base velocity (0, 0, -1024): backwards along a craft
};

// The universe's sky block, or none before CreateSky.
SkyEffects* SkyOf(const Universe& universe);

// Allocates the sky block: star field, dust and engine trail (the effects' generator is
// reset first). Replaces a block left from before.
void CreateSky(Universe& universe);
// Frees the sky block.
void ReleaseSky(Universe& universe);

// A debris, spark or smoke effect for a request; none for a debris request without a
// source model (taken as run out at once).
render::ParticleEffect* CreateEffect(Universe& universe, const EffectRequest& request);
// Advances an effect by dt ms; none is ignored.
void AdvanceEffect(render::ParticleEffect* effect, int32_t dt);
// True while the effect runs; false for none.
bool EffectRunning(const render::ParticleEffect* effect);
// Frees the object's effect; with `everything` also its smoke emitters and its fire records.
void ReleaseEffects(SimObject& object, bool everything);
// World step 1: the engine-trail emitter advances by dt.
void AdvanceAmbientEffect(Universe& universe, int32_t dt);

// Where a smoke effect of `object` lies in the world now (it rides on its ship).
foundation::Vec3 SmokePosition(const SimObject& object, const render::ParticleEffect& smoke);

}  // namespace sim
