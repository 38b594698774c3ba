// The visual effects of a 3D view besides models and the sky: laser bolts, explosion
// sprites, fire on damaged craft, particle emitters (engine trails, sparks, smoke), the
// particle effects the simulation asks for (explosion debris, bolt sparks, hull smoke) and
// the drifting space dust. They draw with the raster primitives and, where those do,
// honour and extend the coverage mask.
//
// Random numbers come from the effects' own 16-bit generator, never from the simulation's:
// what is drawn must not change how a mission or a film runs.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math.h"
#include "render/camera.h"
#include "render/framebuffer.h"
#include "assets/model.h"

namespace render {

constexpr int kDustMotes = 200;
constexpr int32_t kDustRange = 768;      // motes lie within -768 ... 768 of the camera
constexpr int kMaxParticles = 33;
constexpr int32_t kBoltLineDepth = 8192; // a bolt whose tail lies deeper is a line
constexpr int32_t kBoltLength = 128;     // world units from tail to head
constexpr uint8_t kDustIndex = 20;
constexpr uint8_t kEmptySkyIndex = 10;

// --- The effects' generator --------------------------------------------------------------

// The signed 16-bit seed: seed := 22084 + (low 16 bits of (~seed) * seed, sign-extended).
extern int16_t EffectSeed;
// Steps the seed and gives its low 15 bits (0 ... 32767).
int32_t EffectRandom();
// Puts the seed back to its start value (a universe starting a mission or a film).
void EffectRandomReset();

// --- Space dust ------------------------------------------------------------------------

struct DustField {
    int32_t count = kDustMotes;
    foundation::Vec3 lastCamera;         // camera position of the previous frame
    foundation::Vec3 motes[kDustMotes];  // offsets from the camera, world units
};

// Places the motes at random offsets.
void DustInit(DustField& dust);
// Moves the motes against the camera's displacement, wrapping them into the cube round it;
// a jump of more than 768 on any axis leaves them. The camera position is remembered.
void DustUpdate(DustField& dust, foundation::Vec3 cameraPos);
// Index 20 on every mote in view whose pixel still shows empty sky (index 10).
void DustDraw(FrameBuffer& fb, const DustField& dust, const View& view);

// --- Emitters ----------------------------------------------------------------------------

struct Particle {
    foundation::Vec3 pos;       // relative to the emitter, emitter axes, world units
    foundation::Vec3 prevPos;   // before the last update (streaks)
    foundation::Vec3 velocity;
    int32_t colour = 0;         // colour code: drawn as index colour + 10
    int32_t life = 0;           // ms left
};

struct Emitter {
    int32_t count = 0;                   // 0 ... 33
    foundation::Vec3 baseVelocity;
    int32_t spread = 0;                  // velocity spread, also the speed factor
    int32_t extra = 0;                   // kept for the caller
    int32_t life = 0;                    // ms, the shortest particle life
    int32_t colour = 0;
    bool repeat = false;                 // dead particles are reborn
    bool streak = false;                 // particles draw lines from where they were
    int32_t remaining = 0;               // ms the emitter lives
    Particle particles[kMaxParticles];
};

// Every particle at the origin with base velocity + a random value in -spread/2 ...
// spread/2 per axis and a life of life ... 2 x life; the emitter lives 2 x life.
void EmitterInit(Emitter& e, foundation::Vec3 baseVelocity, int32_t count, int32_t spread,
                 int32_t extra, int32_t life, int32_t colour, bool repeat);
// Moves the live particles by dt ms; a repeating emitter's dead particles are reborn.
// True while the emitter is alive (a repeating one always is).
bool EmitterUpdate(Emitter& e, int32_t dt);
// Draws the live particles: m turns emitter axes into camera axes, t is the emitter's
// origin in camera space (world units). One uncovered pixel each (covered then), or a line
// from the previous position for a streaking emitter.
void DrawParticles(FrameBuffer& fb, const foundation::Mat3& m, const Emitter& e,
                   foundation::Vec3 t);

// --- Particle effects the simulation asks for -----------------------------------------------

enum ParticleEffectKind : int32_t { kEffectDebris = 0, kEffectSpark = 1, kEffectSmoke = 2 };

struct ParticleEffect {
    int32_t kind = kEffectSpark;
    foundation::Vec3 origin;     // world position at creation (sparks: the hit point)
    foundation::Vec3 local;      // smoke: the point on its ship, ship axes, world units
    Emitter emitter;             // sparks and smoke
    // Debris: the first facetCount facets of the model fly apart by their offsets.
    int32_t facetCount = 0;
    std::vector<foundation::Vec3> offsets;     // vertex units, added to each facet
    std::vector<foundation::Vec3> velocities;  // vertex units per 128 ms
    int32_t elapsed = 0;                       // ms since creation
    int32_t lifetime = 0;                      // ms the debris flies
};

// Debris from a model's facets: up to `pieces` facets, each sent off along its normal with a
// random push, for `lifetime` ms.
void DebrisInit(ParticleEffect& effect, const assets::Model3D& model, int32_t pieces, int32_t lifetime);
// Advances an effect by dt ms.
void ParticleEffectAdvance(ParticleEffect& effect, int32_t dt);
// True while the effect still runs (from its clock alone, never from its random numbers).
bool ParticleEffectRunning(const ParticleEffect& effect);

// --- Drawers -----------------------------------------------------------------------------

// A laser bolt between two camera-space points (world units): clipped to the view, a line
// in palette index colour + 10 when the tail lies deeper than 8192, else a quad 32 world
// units wide, textured with the bolt image of its colour at detail level 2 and flat in
// colour + 10 at the others; its spans are covered.
void DrawLaserBolt(FrameBuffer& fb, foundation::Vec3 tail, foundation::Vec3 head, int32_t colour,
                   int32_t detailLevel);

// An explosion sprite at camera-space t (the view's full-scale cameraSpacePos): radius
// ((size << scaleExponent) * Focal / t.z) / 2, a sixteenth of it for class 2. Phases 2 and
// 5 show the frame of imageGroup for lifeLeft over period, the others the impact flash.
void DrawExplosion(FrameBuffer& fb, foundation::Vec3 t, int32_t size, int32_t scaleExponent,
                   int32_t typeClass, int32_t phase, int32_t lifeLeft, int32_t imageGroup,
                   int32_t period, int32_t angle);

// One fire record of a damaged craft before it is drawn: a countdown below 1 takes a new
// random offset (vertex units) and starts again at 1000.
void FireRenew(int32_t* countdown, foundation::Vec3* offset);
// The fire sprite of a record: the offset turned by m is added to the object's t (t and
// coordShift as PlaceObject gave them), 7 model units in radius, the frame of group 39 for
// countdown/1000.
void DrawFire(FrameBuffer& fb, const foundation::Mat3& m, foundation::Vec3 t, int32_t coordShift,
              foundation::Vec3 offset, int32_t countdown, int32_t angle);

}  // namespace render
