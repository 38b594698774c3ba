// Named indices into an object type's fifty parameters (ObjectTypeHeader::params, copied into
// the simulation's types, groups and objects), one namespace per object class: what an index
// means depends on the class. Also the names the content sources give them.
//
// The indices are fixed by the object file format. A "...Now" index is the run-time state whose
// design value (the same name without "Now") is its maximum or its start.
#pragma once

#include <span>
#include <string_view>

namespace assets {

namespace fighter {
constexpr int kMaxSpeed = 0;
constexpr int kPower = 1;
constexpr int kAutonomy = 2;
constexpr int kPitch = 3;  // turn rates
constexpr int kRoll = 4;
constexpr int kYaw = 5;
constexpr int kHull = 6;
constexpr int kBay1 = 7;  // missiles a bay holds when full; kBay2 and kBay3 follow
constexpr int kBay2 = 8;
constexpr int kBay3 = 9;
constexpr int kShields = 10;
constexpr int kRefire = 11;    // ms between shots (all guns; one gun's in kAlternateRefire)
constexpr int kBoltLife = 12;  // ms
constexpr int kSpeedNow = 14;
constexpr int kFuelNow = 15;
constexpr int kLaserDamage = 16;
constexpr int kEngineEnergy = 17;
constexpr int kShieldEnergy = 18;
constexpr int kShieldsNow = 19;
constexpr int kHullNow = 20;
constexpr int kBay1Now = 21;  // missiles left in bay 1; bays 2 and 3 follow
constexpr int kBay2Now = 22;
constexpr int kBay3Now = 23;
constexpr int kDrift = 24;
constexpr int kPilot = 25;
constexpr int kRefireLeft = 26;         // ms until the guns may fire again
constexpr int kMissileRefireLeft = 27;  // ms until a missile may be launched again
constexpr int kRole = 28;               // 1: attacks capital ships first
constexpr int kBay1Kind = 29;           // missile kind 0 ... 5 of bay 1; bays 2 and 3 follow
constexpr int kBay2Kind = 30;
constexpr int kBay3Kind = 31;
constexpr int kTurrets = 32;
constexpr int kTurretRefire = 33;     // ms, 0: 4000
constexpr int kAlternate = 34;        // non-zero: the guns fire one after the other
constexpr int kAlternateRefire = 35;  // ms between shots of one gun in alternate fire
constexpr int kGuns = 36;
constexpr int kNextGun = 37;  // 0 ... kGuns - 1
// Run-time only: cleared when the type loads, set by the scenery's group.
constexpr int kFirstRunTime = 38;
constexpr int kShieldRegenInterval = 38;  // ms per shield (or hull) point, 0: 2500
constexpr int kShieldRegenLeft = 39;      // ms until the next point
constexpr int kEnergyNow = 40;            // the laser energy store, ms of charge
constexpr int kEnergyStore = 41;          // its capacity, 0: 20000
constexpr int kShotCost = 42;             // energy one shot takes, 0: the default
}  // namespace fighter

namespace capital {
constexpr int kSpeed = 0;
constexpr int kHull = 1;
constexpr int kAutonomy = 2;
constexpr int kAgility = 3;
constexpr int kLasers = 4;  // turrets
constexpr int kTorpedoes = 5;
constexpr int kMissiles = 6;
constexpr int kShields = 7;
constexpr int kCrew = 8;
constexpr int kSensors = 9;
constexpr int kFighters = 10;
constexpr int kJammers = 11;
constexpr int kSpeedNow = 13;
constexpr int kShieldsNow = 14;
constexpr int kHullNow = 15;
constexpr int kLaserState = 16;
constexpr int kFuelNow = 17;
constexpr int kEngineEnergy = 18;
constexpr int kLaserDamage = 19;
constexpr int kShieldEnergy = 20;
constexpr int kMissilesNow = 21;
constexpr int kTorpedoesNow = 22;
constexpr int kTurretRefire = 23;  // ms (0: 4000) plus up to 2000 at random
constexpr int kBoltLife = 24;      // ms, 0: 2000
constexpr int kMotion = 25;        // 1, 2, 3: spins about one axis instead of flying
}  // namespace capital

// Planets, suns, moons, asteroids.
namespace body {
constexpr int kAtmosphere = 0;
constexpr int kPeriod = 1;
constexpr int kPopulation = 2;
constexpr int kEcosystem = 3;
constexpr int kCivilisation = 4;
constexpr int kCharacter = 5;
constexpr int kAgriculture = 6;
constexpr int kIndustry = 7;
constexpr int kTechnology = 8;
constexpr int kStar = 9;  // non-zero: a sun, the light source
constexpr int kMoon1 = 10;
constexpr int kMoon2 = 11;
constexpr int kMoon3 = 12;
constexpr int kSubversion = 13;
constexpr int kSpin = 14;  // yaw per tick, angle units
}  // namespace body

namespace missile {
constexpr int kTargetClass = 0;
constexpr int kDamage = 1;
constexpr int kHullFactor = 2;  // /256: extra hull loss per point past the shields
constexpr int kPitch = 3;
constexpr int kRoll = 4;
constexpr int kFlightTime = 5;  // ms
constexpr int kSpeed = 6;
constexpr int kFuse = 7;      // hit radius, 0: 500
constexpr int kLockCone = 8;  // cosine (32767 = straight ahead) a target must be within to lock
constexpr int kLockTime = 9;  // ms to a full lock
constexpr int kLoad = 11;
constexpr int kLockPercent = 12;
}  // namespace missile

// Escape pods, buoys, mines, free-floating asteroids.
namespace other {
constexpr int kKind = 0;  // 1: an observer (a free camera), otherwise a drifting object
constexpr int kSpeed = 1;
constexpr int kAy = 2;  // kAy, kAz and kEdx ... kEdz are kept in the files, not read by the game
constexpr int kAz = 3;
constexpr int kSpinRoll = 4;  // per tick, angle units; 32767: random, chosen on the first step
constexpr int kSpinPitch = 5;
constexpr int kSpinYaw = 6;
constexpr int kLifetime = 7;  // ms left, -1: forever
constexpr int kHardness = 8;  // damage it takes before it breaks, 0: cannot be harmed
constexpr int kLasers = 9;    // turrets
constexpr int kTurretRefire = 10;  // ms (0: 4000) plus up to 2000 at random
constexpr int kLaserDamage = 11;
constexpr int kBoltLife = 12;   // ms, 0: 2000
constexpr int kWrapRange = 13;  // non-zero: kept within this distance of the camera on each axis
constexpr int kCollides = 14;   // non-zero: rams what it touches
constexpr int kEdx = 15;
constexpr int kEdy = 16;
constexpr int kEdz = 17;
}  // namespace other

// A parameter's name in the content sources' "stats".
struct ParameterName {
    std::string_view name;
    int index = 0;
};

inline constexpr ParameterName kFighterParameterNames[] = {
    {"maxSpeed", fighter::kMaxSpeed},
    {"power", fighter::kPower},
    {"autonomy", fighter::kAutonomy},
    {"pitch", fighter::kPitch},
    {"roll", fighter::kRoll},
    {"yaw", fighter::kYaw},
    {"hull", fighter::kHull},
    {"bay1", fighter::kBay1},
    {"bay2", fighter::kBay2},
    {"bay3", fighter::kBay3},
    {"shields", fighter::kShields},
    {"refire", fighter::kRefire},
    {"boltLife", fighter::kBoltLife},
    {"speedNow", fighter::kSpeedNow},
    {"fuelNow", fighter::kFuelNow},
    {"laserDamage", fighter::kLaserDamage},
    {"engineEnergy", fighter::kEngineEnergy},
    {"shieldEnergy", fighter::kShieldEnergy},
    {"shieldsNow", fighter::kShieldsNow},
    {"hullNow", fighter::kHullNow},
    {"bay1Now", fighter::kBay1Now},
    {"bay2Now", fighter::kBay2Now},
    {"bay3Now", fighter::kBay3Now},
    {"drift", fighter::kDrift},
    {"pilot", fighter::kPilot},
    {"refireLeft", fighter::kRefireLeft},
    {"missileRefireLeft", fighter::kMissileRefireLeft},
    {"role", fighter::kRole},
    {"bay1Kind", fighter::kBay1Kind},
    {"bay2Kind", fighter::kBay2Kind},
    {"bay3Kind", fighter::kBay3Kind},
    {"turrets", fighter::kTurrets},
    {"turretRefire", fighter::kTurretRefire},
    {"alternate", fighter::kAlternate},
    {"alternateRefire", fighter::kAlternateRefire},
    {"guns", fighter::kGuns},
    {"nextGun", fighter::kNextGun},
};

inline constexpr ParameterName kCapitalParameterNames[] = {
    {"speed", capital::kSpeed},
    {"hull", capital::kHull},
    {"autonomy", capital::kAutonomy},
    {"agility", capital::kAgility},
    {"lasers", capital::kLasers},
    {"torpedoes", capital::kTorpedoes},
    {"missiles", capital::kMissiles},
    {"shields", capital::kShields},
    {"crew", capital::kCrew},
    {"sensors", capital::kSensors},
    {"fighters", capital::kFighters},
    {"jammers", capital::kJammers},
    {"speedNow", capital::kSpeedNow},
    {"shieldsNow", capital::kShieldsNow},
    {"hullNow", capital::kHullNow},
    {"laserState", capital::kLaserState},
    {"fuelNow", capital::kFuelNow},
    {"engineEnergy", capital::kEngineEnergy},
    {"laserDamage", capital::kLaserDamage},
    {"shieldEnergy", capital::kShieldEnergy},
    {"missilesNow", capital::kMissilesNow},
    {"torpedoesNow", capital::kTorpedoesNow},
    {"turretRefire", capital::kTurretRefire},
    {"boltLife", capital::kBoltLife},
    {"motion", capital::kMotion},
};

inline constexpr ParameterName kBodyParameterNames[] = {
    {"atmosphere", body::kAtmosphere},
    {"period", body::kPeriod},
    {"population", body::kPopulation},
    {"ecosystem", body::kEcosystem},
    {"civilisation", body::kCivilisation},
    {"character", body::kCharacter},
    {"agriculture", body::kAgriculture},
    {"industry", body::kIndustry},
    {"technology", body::kTechnology},
    {"star", body::kStar},
    {"moon1", body::kMoon1},
    {"moon2", body::kMoon2},
    {"moon3", body::kMoon3},
    {"subversion", body::kSubversion},
    {"spin", body::kSpin},
};

inline constexpr ParameterName kMissileParameterNames[] = {
    {"targetClass", missile::kTargetClass},
    {"damage", missile::kDamage},
    {"hullFactor", missile::kHullFactor},
    {"pitch", missile::kPitch},
    {"roll", missile::kRoll},
    {"flightTime", missile::kFlightTime},
    {"speed", missile::kSpeed},
    {"fuse", missile::kFuse},
    {"lockCone", missile::kLockCone},
    {"lockTime", missile::kLockTime},
    {"load", missile::kLoad},
    {"lockPercent", missile::kLockPercent},
};

inline constexpr ParameterName kOtherParameterNames[] = {
    {"objectClass", other::kKind},
    {"speed", other::kSpeed},
    {"ay", other::kAy},
    {"az", other::kAz},
    {"spinRoll", other::kSpinRoll},
    {"spinPitch", other::kSpinPitch},
    {"spinYaw", other::kSpinYaw},
    {"lifetime", other::kLifetime},
    {"hardness", other::kHardness},
    {"lasers", other::kLasers},
    {"turretRefire", other::kTurretRefire},
    {"laserDamage", other::kLaserDamage},
    {"boltLife", other::kBoltLife},
    {"wrapRange", other::kWrapRange},
    {"collides", other::kCollides},
    {"edx", other::kEdx},
    {"edy", other::kEdy},
    {"edz", other::kEdz},
};

// The named parameters of an object class (1 fighter ... 5 other); none for the other classes.
constexpr std::span<const ParameterName> ParameterNames(int objectClass) {
    switch (objectClass) {
        case 1: return kFighterParameterNames;
        case 2: return kCapitalParameterNames;
        case 3: return kBodyParameterNames;
        case 4: return kMissileParameterNames;
        case 5: return kOtherParameterNames;
        default: return {};
    }
}

}  // namespace assets
