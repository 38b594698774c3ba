// Weapons: the fighter's step with its lasers, missiles and one-tick commands, the turrets
// of fighters, capital ships and class-5 objects, missile guidance and the alarms.
//
// Lasers and turrets fire laser bolts (untyped slots in state 4 that fly straight); missiles
// are class-4 objects that need a lock before launch and then steer themselves. Mount points
// come from the object's type (kind 4 gun muzzles, kind 5 the launcher).
#pragma once

#include <cstdint>

#include "foundation/math.h"

namespace sim {

struct SimObject;
struct Universe;

constexpr int32_t kDefaultEnergyStore = 20000;
constexpr int32_t kDefaultShotCost = 3000;
constexpr int32_t kMissileRefire = 800;       // ms between two launches
constexpr int32_t kMissileWarningGap = 5000;  // ms of mission time between two warnings
constexpr int32_t kTurretMuzzleShift = 3;

// Sounds played by fixed index.
enum : int32_t {
    kSoundHitHull = 2,      // "xpld01.wav", placed
    kSoundMissile = 3,      // "missile.wav"
    kSoundMissileAlarm = 4, // "alertmis.wav"
    kSoundExplosion = 6,    // "xpld02.wav", placed
    kSoundHit = 7,          // "hit.wav"
    kSoundMissileHit = 10,  // "hitmisil.wav"
    kSoundMissileVoice = 12,
};

// The whole class step of a live fighter: energy, lock, motion, guns, countdowns, speed,
// command, alarm delay, turrets and route points, in that order.
void FighterStep(Universe* universe, SimObject* fighter);
// The pilot's lasers: a salvo from every gun, or one gun in alternate fire.
void FireLasers(Universe* universe, SimObject* ship);
// Missile lock on the ship's target, grown or lost by dt each step.
void UpdateLock(Universe* universe, SimObject* ship);
// Launches from `bay` when it has missiles, the refire has run out, the lock has begun and
// there is a target; nothing otherwise (also when the table is full).
void FireMissile(Universe* universe, SimObject* ship, int32_t bay);
// Selects a bay and takes the lock cone and time of its missile kind.
void SelectBay(SimObject* ship, int32_t bay);
// The missile's controller: roll the target into the pitch plane, then pitch to it.
void GuideMissile(Universe* universe, SimObject* missile);
// Runs every turret of a fighter, capital ship or class-5 object once.
void TurretStep(Universe* universe, SimObject* ship);
// One turret shot at the group ship `targetRef`; a ship that no longer exists is cleared
// from every turret instead.
void TurretFire(Universe* universe, SimObject* ship, uint32_t targetRef, int32_t turret);
// Gives the ship's turrets `other` as a target when it is a near enemy not yet aimed at.
void AssignTurretTarget(Universe* universe, SimObject* ship, SimObject* other);
// The turret next in turn of the ship's `turrets` (1 ... 16) takes the group ship `targetRef`:
// what AssignTurretTarget does once the target has passed its tests.
void AimNextTurret(SimObject* ship, int32_t turrets, uint32_t targetRef);
// A missile near its target: the alarm of the followed ship, at most once per 3000 ms.
void MissileAlarm(Universe* universe, SimObject* target);
// Number of turrets of an object by its class, at most 16.
int32_t TurretCount(const SimObject& object);
// Number of kind-4 mounts (gun muzzles) of the object's type.
int32_t GunMountCount(const SimObject& object);
// The capital-ship class step: turrets, motion, smoke.
void CapitalStep(Universe* universe, SimObject* ship);
// The object the active view follows, or none.
SimObject* FollowedObject(Universe* universe);

}  // namespace sim
