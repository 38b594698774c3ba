// Motion: the flight model of every object class, turning and keeping orientations
// orthonormal, hyperspace jumps, and the test whether a point lies inside an object.
//
// Motion is first order: an object moves along row 0 of its orientation at its current
// speed, with no momentum. Every formula keeps the order and the shifts it has here, since a
// film replays only by re-running them on the same frame times and inputs.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "sim/shape.h"

namespace sim {

struct SimObject;
struct Universe;

constexpr float kJumpLength = 1500.0f;   // jumpProgress units; dt / 8 per step: 12 s

// The two crossing counts of the mesh test.
struct MeshCrossings {
    int32_t inFront = 0;   // facets over the point whose plane lies at greater z
    int32_t behind = 0;
};

// --- Orientation ---------------------------------------------------------------------------

// Turns by pitch, then yaw, then roll (Angle units, 0 skips that turn); adds the three to
// turnAngles and rebuilds the derived matrices.
void RotateObject(SimObject* object, int32_t roll, int32_t pitch, int32_t yaw);
// Makes rows 0, 1, 2 orthonormal again (row 0 kept in direction); rebuilds the derived.
void Orthonormalize(SimObject* object);
// Moves along row 0 (copied into heading first) at `speed`, scaled by motionScale and dt.
void MoveForward(Universe* universe, SimObject* object, int32_t speed);
// Pitches and yaws a fixed amount toward `point` unless it lies within the dead zone.
void TurnToward(Universe* universe, SimObject* object, foundation::Vec3 point, int32_t agility);

// --- Class steps ---------------------------------------------------------------------------

// Fighter motion: forward at parameter 14, the wreck's tumble, the three turns.
// False when the fighter is past exploding and the rest of its step is skipped.
bool FighterMotion(Universe* universe, SimObject* fighter);
// Fighter speed: toward throttle x maximum, accelerating at a third of the braking rate.
void FighterSpeed(Universe* universe, SimObject* fighter);
// Capital-ship motion by spin kind or motion mode (throttle).
void CapitalMotion(Universe* universe, SimObject* ship);
// Celestial body: spins by "Sentido giro" per step.
void PlanetStep(Universe* universe, SimObject* body);
// Missile motion while not exploding; a spent missile is destroyed (command 15).
void MissileMotion(Universe* universe, SimObject* missile);
// Class-5 step: observer, or straight flight with spin, lifetime, turrets and wrap-around.
// The object may be removed.
void OtherObjectStep(Universe* universe, SimObject* object);
// The observer's own command for key E: it destroys the observer's target in the world step.
// A command, not the key, so that a film repeats it.
constexpr int32_t kCommandStrikeTarget = 14;
// The observer's free flight from the player's inputs and its throttle keys; also while paused.
void ObserverStep(Universe* universe, SimObject* observer);
// A laser bolt's flight before it hits (deathPhase 0); the bolt may be removed.
void BoltMotion(Universe* universe, SimObject* bolt);
// Re-orthonormalises a live object once per step.
void ReorthonormaliseStep(Universe* universe, SimObject* object);

// --- Hyperspace ----------------------------------------------------------------------------

// Starts leaving: the path runs 5 x row 0 ahead.
void StartJumpOut(SimObject* ship);
// Starts arriving at the present position from 5 x row 0 behind it.
void StartJumpIn(SimObject* ship);
// One step of a jump in progress; leaving ends in removal, arriving in the arrival event.
void AdvanceJump(Universe* universe, SimObject* ship);

// --- Inside test ---------------------------------------------------------------------------

// The world point q in the object's model frame at 8 x model resolution.
foundation::Vec3 LocalPoint(const SimObject& object, foundation::Vec3 q);
// 1 when the local point p lies inside the object: its collision volumes, else its box of
// `radius` and its mesh, or the box alone for an object without a shape.
int32_t PointInside(const SimObject& object, foundation::Vec3 p, int32_t radius);
// Ray casting along z through the model's polygon facets; 1 inside. Counts when given.
int32_t PointInsideMesh(const assets::Model3D* model, int32_t x, int32_t y, int32_t z,
                        int32_t oddRule, MeshCrossings* counts = nullptr);
// The same test over facets given directly, with the model's applied shift.
int32_t PointInsideFacets(const ShapeFacet* facets, int32_t count, int32_t appliedShift,
                          int32_t x, int32_t y, int32_t z, int32_t oddRule,
                          MeshCrossings* counts = nullptr);

// --- Box test ------------------------------------------------------------------------------

// True when the point is within range + margin of the object's pos on every axis (strictly);
// margin 1024 for a capital ship, 32 for anything else or no object.
bool Near(const SimObject* object, foundation::Vec3 point, int32_t range);

}  // namespace sim
