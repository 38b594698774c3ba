// Collisions, damage and destruction: the pass that tests every live object against those
// near it, the hit handler for bolts, missiles and ramming, shields and hull, capital-ship
// smoke, and the chain from a destroyed object to its removal (announcement, escape pod,
// explosion phases, mission events).
#pragma once

#include <cstdint>

namespace sim {

struct SimObject;
struct Universe;

constexpr int32_t kProximityRange = 10000;   // the pass looks no farther
constexpr int32_t kSweepRange = 768;         // a swept point must be this near to be tested
constexpr int32_t kBoltRadius = 420;
constexpr int32_t kObjectRadius = 190;

// Every live object against every other near it: proximity reactions and swept hits.
void CollisionPass(Universe* universe);
// The proximity reaction of A to B nearby.
void ProximityReaction(Universe* universe, SimObject* a, SimObject* b);
// A hit by B (bolt, missile, rammer); nothing when either is already exploding.
void HitObject(Universe* universe, SimObject* a, SimObject* b);
// Damage to the victim: shields first, then hull; destroys at a hull below 0.
void Damage(Universe* universe, SimObject* victim, int32_t amount, int32_t hullFactor);
// Marks the object destroyed (command 15); its destruction starts in the world step.
void Destroy(Universe* universe, SimObject* object);
// The victim takes the bolt's damage; the shooter is remembered as the attacker.
void BoltHit(Universe* universe, SimObject* victim, SimObject* bolt);
// The bolt step: flight, or the spark after a hit, then removal.
void BoltStep(Universe* universe, SimObject* bolt);
// A fighter's shields (or first its hull) come back one point per period.
void RegenerateShields(Universe* universe, SimObject* ship);
// A damaged capital ship smokes from up to five emitters.
void CapitalSmoke(Universe* universe, SimObject* ship);
// The world step's destruction: starts it on command 15, finishes at phase 6. Always false:
// a finished object has been removed already.
bool AdvanceDestruction(Universe* universe, SimObject* object);
// Everything aiming at the object lets go of it (and computer pilots look for another).
void TargetDestroyed(Universe* universe, SimObject* object);
// The explosion of a phase-1, 2 or 5 object advanced by one painted frame of `dt` ms; the
// view frame calls it for the objects of the active view.
void AdvanceExplosion(Universe* universe, SimObject* object, int32_t dt);
// The debris of an exploding object is made in the world step, once (phases 2 and 5).
void DebrisEffect(Universe* universe, SimObject* object);
// The end of a destroyed object: events, outcome, removal, the end of the mission.
void FinishDestroyed(Universe* universe, SimObject* object);
// Command 17: the ship leaves, counted as having left, and goes the end-of-life way.
void LeaveMission(Universe* universe, SimObject* ship);
// A sound placed at the object as the active view's camera sees it.
void PlaySoundAt(Universe* universe, const SimObject* object, int32_t sound, int32_t priority);

}  // namespace sim
