// The built-in object type table and the reference-counted loaded object types.
//
// Every object in space has a type: a row of ObjectTypeTable, whose object file supplies the
// shape, the object class and fifty parameters. The row index is the type id used by group
// records, SimObject::typeId and films. A row's file is read by the object file loader
// (sim/object_files.h); tests put in their own loader with records built in code
// (SetObjectFileLoader).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math.h"

namespace assets {
struct Model3D;  // the shape read from an object file, owned by the object-model module
}

namespace sim {

// Object classes, as the object files carry them.
enum : int32_t {
    kClassEnd = 0,       // ends the table
    kClassFighter = 1,
    kClassCapital = 2,   // capital ship, station, transport, factory
    kClassPlanet = 3,    // planet, sun, moon, asteroid
    kClassMissile = 4,
    kClassOther = 5,     // escape pod, buoy, mine, free-floating asteroid
    kClassGround = 6,    // ground installation
    kClassHidden = 7,    // hidden from lists until the file's class replaces it
};

constexpr int kObjectTypeCount = 76;
constexpr int kParamCount = 50;
constexpr int kEscapePodType = 37;
constexpr int kPreloadRefCount = 100;

// One row of the built-in table.
struct ObjectTypeRow {
    int32_t index = 0;
    int32_t objectClass = 0;     // replaced by the object file's class when the type loads
    char fileName[20] = {};      // "*N": no file of its own (stands for row N), cannot load
    char displayName[48] = {};   // Windows-1252; replaced by the file's language-picked name
    int32_t spare[2] = {};       // not read by the simulation
    int32_t imageSet = 0;        // 0, 1 or 2: cockpit and instrument image set
    int32_t preload = 0;         // non-zero: loaded at start-up and kept (count 100)
    uint32_t icon = 0;           // icon handle loaded at run time
    int32_t iconId = 0;          // icon resource 2001 ... 2044, 0 none
    int32_t engineSound = 0;     // sound index of the engine noise
    int32_t laserSound = 0;      // sound index of the laser shot
};

// The 76 rows and the end row (class 0).
extern ObjectTypeRow ObjectTypeTable[kObjectTypeCount + 1];

// A fighter's bay holds missiles by kind 0 ... 5.
struct MissileKind {
    int32_t typeId;       // row of ObjectTypeTable
    const char* label;    // HUD label
};
extern const MissileKind MissileKindTable[6];

// A mount point of a model: 0 eye, 2 approach point, 3 hangar, 4 gun muzzle,
// 5 missile launcher, 6 camera mount; the position is in model coordinates.
struct MountPoint {
    int32_t kind = 0;
    foundation::Vec3 pos;
};

// The loaded form of a row, shared by all objects of the type.
struct ObjectType {
    int32_t typeId = -1;
    int32_t objectClass = 0;
    std::string displayName;             // language-picked, Windows-1252
    std::string description;             // language-picked, Windows-1252
    int32_t params[kParamCount] = {};
    int32_t attackPose = 0;              // set by command 11, cleared by 12
    const assets::Model3D* model = nullptr;  // owned by the object-model module
    bool hasModel = false;               // the file gave a shape (model may stand in as null)
    int32_t scaleShift = 0;              // from the model: world = model << scaleShift
    std::vector<MountPoint> mounts;      // from the model's mount table, records in use
    int32_t refCount = 0;
};

// Reads the object file of `row` into `type` (class, names, parameters, model and its scale
// and mounts). Returns false when the file cannot be read; `type` is discarded then.
using ObjectFileLoader = bool (*)(const ObjectTypeRow& row, ObjectType* type);
// Releases what the loader put into `type` (the model). May be null.
using ObjectFileRelease = void (*)(ObjectType* type);

// Replaces the object file reader (tests); nullptr loaders make every load fail.
void SetObjectFileLoader(ObjectFileLoader load, ObjectFileRelease release);

// The loaded type of a row, raising its count; none for a "*" row, a bad id or a file
// that cannot be read. A fighter type's parameters 38 ... 49 are cleared on first load.
ObjectType* LoadObjectType(int32_t typeId);
// Lowers the count of a loaded row and frees the type at zero; nothing for a row not loaded.
void ReleaseObjectType(int32_t typeId);
// The loaded type of a row without changing its count, or none.
ObjectType* LoadedObjectType(int32_t typeId);
// Loads every preloaded row and pins it (count 100). Rows that cannot load are skipped.
void LoadPreloadedTypes();
// Hands this table to the scenery reader (assets::SetObjectTypeNames); done before main
// already, called again by tools that registered another table.
void RegisterObjectTypeNames();
// Frees every loaded type and restores the built-in table (end of run, tests).
void ReleaseAllObjectTypes();

}  // namespace sim
