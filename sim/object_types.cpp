/*
 * Expands a compact constant list into the object type table and keeps one shared, counted
 * ObjectType per row. A first load reads the file through a replaceable loader, writes the file's
 * class and name back into the row and stores the type; later loads only raise its count. The last
 * release frees it, while preloaded rows are pinned by a high count. The table is filled during
 * static initialisation, and the scenery reader gets callbacks that look into it. Nothing here
 * locks, so loads and releases must not run at the same time.
 */
#include "sim/object_types.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "assets/object_params.h"
#include "assets/scenery.h"
#include "sim/object_files.h"

namespace sim {

namespace {

// The part of a row that is written by hand; BuildRow derives the image set and the sounds from
// `engine` and the row index, so moving a row changes them.
struct RowSource {
    int32_t objectClass;
    const char* fileName;
    const char* displayName;
    bool preload;
    bool engine;  // engine sound 8 and laser sound 9
    int32_t iconId;
};

// Rows in index order. Texts are Windows-1252.
constexpr RowSource kRows[kObjectTypeCount] = {
    {1, "n9.spo", "STARWARRIOR", true, false, 2004},
    {4, "misil1.spo", "MISIL ANTICAZA", true, false, 0},
    {4, "misil2.spo", "MISIL ANTIESCUDOS", true, false, 0},
    {4, "misil3.spo", "MISIL ANTIBLINDAJE", true, false, 0},
    {4, "misil5.spo", "Misil de gran rango", true, false, 0},
    {4, "misil4.spo", "Misil mejorado de corto alcance", true, false, 0},
    {1, "n10.spo", "HELLCAT", false, false, 2005},
    {1, "n7.spo", "LIGHTNING", false, false, 2006},
    {1, "ataque1.spo", "DEVASTATOR", false, false, 2007},
    {1, "NAVE14.SPO", "EAGLE", false, false, 2008},
    {1, "NAV1.SPO", "FLANKER", true, true, 2010},
    {1, "NAV3.SPO", "FULCRUM", false, true, 2009},
    {1, "n12.spo", "BADGER", false, true, 2011},
    {1, "caza3.spo", "FROGFOOT", false, true, 2012},
    {1, "ala1.spo", "FISHBED", false, true, 2013},
    {2, "fragata.spo", "FRAGATA", true, false, 2014},
    {2, "cruce.spo", "CRUCERO", false, false, 2015},
    {2, "Carrier.spo", "CARRIER", false, false, 2016},
    {2, "Trans3.spo", "TRANSPORTE", false, false, 2017},
    {2, "PORTACON.SPO", "PORTACONTENEDORES", false, false, 2018},
    {2, "lanzader.spo", "LANZADERA", false, false, 2019},
    {2, "B2.SPO", "FRAGATA", false, false, 2020},
    {2, "CRUCERO.SPO", "CRUCERO", false, false, 2021},
    {2, "base5.spo", "CARRIER", true, false, 2022},
    {2, "transp4.spo", "TRANSPORTE", false, false, 2023},
    {2, "lanza.spo", "LANZADERA", false, false, 2024},
    {2, "cont.SPO", "CONTENEDOR", false, false, 2025},
    {7, "cont.SPO", "CONTENEDOR", false, false, 2025},
    {7, "cont.SPO", "CONTENEDOR", false, false, 2025},
    {2, "fact6.spo", "FACTORIA KWAYLAYSIANA", false, false, 2026},
    {2, "est5.spo", "Estaci\xF3n de embarque", false, false, 2027},
    {3, "Tierra.spo", "TIERRA", true, false, 2001},
    {3, "Jupiter.spo", "JUPITER", false, false, 2001},
    {3, "sol.spo", "Sol blanco", false, false, 2002},
    {7, "sol.spo", "Sol blanco", false, false, 2002},
    {7, "sol.spo", "Sol blanco", false, false, 2002},
    {3, "asteroid.spo", "ASTEROIDE", false, false, 2003},
    {5, "escape.spo", "Capsula de escape", true, false, 0},
    {5, "boya.spo", "Boya", true, false, 2028},
    {5, "min.spo", "Mina", false, false, 2029},
    {5, "ast2.spo", "ASTEROIDE2", false, false, 2003},
    {5, "ast3.spo", "ASTEROIDE3", false, false, 2003},
    {5, "ast3.spo", "ASTEROIDE3", false, false, 2003},
    {2, "Carr2.spo", "CARRIER DE ASALTO", false, false, 2016},
    {2, "cruce21.spo", "CRUCERO PESADO", false, false, 2016},
    {3, "planeta1.spo", "JUPITER", false, false, 2001},
    {3, "*45", "JUPITER", false, false, 2001},
    {3, "*45", "JUPITER", false, false, 2001},
    {3, "*45", "JUPITER", false, false, 2001},
    {1, "traslit4.spo", "TRANSPORTE", false, false, 2030},
    {1, "Assault.spo", "TRANSPORTE DE ASALTO", false, false, 2031},
    {3, "io.spo", "IO", false, false, 2001},
    {3, "luna1.spo", "LUNA", false, false, 2001},
    {3, "*52", "LUNA", false, false, 2001},
    {1, "nave6.spo", "FOXHOUND", false, true, 2033},
    {2, "corbeta.spo", "CORBETA", false, false, 2034},
    {2, "platform.spo", "PLATAFORMA", false, false, 2035},
    {1, "devast.spo", "DEVASTATOR", false, false, 2036},
    {6, "*29", "MINA", false, false, 2001},
    {2, "*29", "ESTVEC", false, false, 2037},
    {6, "*29", "FACTORIATERRESTRE", false, false, 2001},
    {2, "*29", "BFA0", false, false, 2038},
    {2, "*29", "Factoria de construccion", false, false, 2039},
    {2, "fact4.spo", "Colonia orbital", false, false, 2040},
    {6, "*29", "Colonia", false, false, 2001},
    {6, "*29", "Factoria", false, false, 2039},
    {2, "trans6.spo", "Transporte mediano", false, false, 2044},
    {2, "est9.spo", "Factoria", false, false, 2039},
    {2, "*29", "Factoria", false, false, 2039},
    {2, "base10.spo", "Crucero", false, false, 2042},
    {2, "*29", "Agriodomo", false, false, 2041},
    {1, "*15", "Spyhawk", false, false, 2043},
    {1, "*0", "hawk", false, false, 2043},
    {1, "*21", "Spyhawk", false, false, 2043},
    {2, "*15", "Antares", false, false, 2042},
    {4, "bomba.spo", "NDB", false, false, 0},
};

// Rows whose pilots sit in the plain cockpit (image set 0) and fire with laser sound 1.
bool PlainCockpitRow(int i) { return i == 0 || (i >= 6 && i <= 9) || i == 37 || i == 57 || (i >= 71 && i <= 73); }
// Not the same set as the plain cockpit rows: 1 to 5 are only here, and row 37 is only there, so
// it gets image set 0 with laser sound 0.
bool LaserSoundOneRow(int i) { return i <= 9 || i == 57 || (i >= 71 && i <= 73); }

// Row 10 has `engine` set and gets image set 1 with sounds 8 and 9; row 6 gets image set 0 and
// laser sound 1; row 15 gets image set 2 and laser sound 0. The copies stop one byte short of each
// zeroed array, which keeps the texts terminated.
ObjectTypeRow BuildRow(int i) {
    const RowSource& s = kRows[i];
    ObjectTypeRow row;
    row.index = i;
    row.objectClass = s.objectClass;
    std::strncpy(row.fileName, s.fileName, sizeof row.fileName - 1);
    std::strncpy(row.displayName, s.displayName, sizeof row.displayName - 1);
    row.preload = s.preload ? 1 : 0;
    row.iconId = s.iconId;
    if (s.engine) {
        row.imageSet = 1;
        row.engineSound = 8;
        row.laserSound = 9;
    } else {
        row.imageSet = PlainCockpitRow(i) ? 0 : 2;
        row.laserSound = LaserSoundOneRow(i) ? 1 : 0;
    }
    return row;
}

const char* RowFileName(int row) { return ObjectTypeTable[row].fileName; }
// Reads the live table, so once a row has been loaded this gives the class from its file.
int RowClass(int row) { return ObjectTypeTable[row].objectClass; }
// Borrows the type for the length of the copy: a row not yet loaded is read from its file and
// freed again, a loaded one ends with its count unchanged. `parameters` must have room for
// kParamCount values. A fighter's run-time parameters arrive as zeros.
bool RowParameters(int row, int32_t parameters[assets::kGroupParameters]) {
    ObjectType* type = LoadObjectType(row);
    if (!type) return false;
    std::copy(type->params, type->params + kParamCount, parameters);
    ReleaseObjectType(row);
    return true;
}

// What the scenery files need of the table: names, classes and default parameters by row.
const assets::ObjectTypeNames kTableNames{kObjectTypeCount, RowFileName, RowClass, RowParameters};

}  // namespace

void RegisterObjectTypeNames() { assets::SetObjectTypeNames(&kTableNames); }

namespace {

// Builds the table before main and hands it to the scenery reader.
struct TableHolder {
    // The rows are filled before the reader is given access to them.
    TableHolder() {
        Restore();
        RegisterObjectTypeNames();
    }
    // Rebuilds the rows from kRows, which drops names and classes taken from files and any icon
    // handles. The extra last row keeps class 0, the end mark.
    void Restore() {
        for (int i = 0; i < kObjectTypeCount; ++i) ObjectTypeTable[i] = BuildRow(i);
        ObjectTypeTable[kObjectTypeCount] = ObjectTypeRow{};
        ObjectTypeTable[kObjectTypeCount].index = kObjectTypeCount;
    }
};

ObjectFileLoader gLoad = LoadTypeFromObjectFile;
ObjectFileRelease gRelease = ReleaseTypeModel;
// Owns the loaded types by row; null means not loaded. Pointers handed out by LoadObjectType are
// borrowed from here.
std::unique_ptr<ObjectType> gLoaded[kObjectTypeCount];

// The end row, index 76, is refused although the table has it.
bool ValidRow(int32_t typeId) { return typeId >= 0 && typeId < kObjectTypeCount; }

// Ignores the count. The release function must come before the reset, because destroying an
// ObjectType does not free its raw model pointer.
void FreeType(int32_t typeId) {
    if (gLoaded[typeId] && gRelease) gRelease(gLoaded[typeId].get());
    gLoaded[typeId].reset();
}

}  // namespace

ObjectTypeRow ObjectTypeTable[kObjectTypeCount + 1];
namespace {
TableHolder gTableHolder;  // fills the table before main; defined after the table itself
}

// The position is the bay's missile kind, which differs from the table row: kind 1 is row 4, and
// kind 5 is row 75.
const MissileKind MissileKindTable[6] = {
    {1, "SRM"}, {4, "LRM"}, {2, "PLAM"}, {3, "PRTM"}, {5, "ASRM"}, {75, "DNB"},
};

// Types already loaded stay and will be freed by the new release function, so swap while nothing
// is loaded.
void SetObjectFileLoader(ObjectFileLoader load, ObjectFileRelease release) {
    gLoad = load;
    gRelease = release;
}

ObjectType* LoadObjectType(int32_t typeId) {
    if (!ValidRow(typeId)) return nullptr;
    ObjectTypeRow& row = ObjectTypeTable[typeId];
    // A "*N" row is refused, not redirected: asking for row 46 ("*45") does not load row 45.
    if (row.fileName[0] == '*' || row.fileName[0] == '\0') return nullptr;
    if (ObjectType* loaded = gLoaded[typeId].get()) {
        ++loaded->refCount;
        return loaded;
    }
    if (!gLoad) return nullptr;
    auto type = std::make_unique<ObjectType>();
    type->typeId = typeId;
    // Class and name start from the row, so a loader that leaves them alone keeps the table's
    // values.
    type->objectClass = row.objectClass;
    type->displayName = row.displayName;
    if (!gLoad(row, type.get())) {
        // The loader may have attached a model before failing. The row and gLoaded are still
        // unchanged here, so a later call tries the file again.
        if (gRelease) gRelease(type.get());
        return nullptr;
    }
    // Set again in case the loader replaced the whole record.
    type->typeId = typeId;
    type->refCount = 1;
    row.objectClass = type->objectClass;
    if (!type->displayName.empty()) {
        // Clearing first removes the tail of a longer old name. An empty name from the file leaves
        // the row's own in place.
        std::memset(row.displayName, 0, sizeof row.displayName);
        std::memcpy(row.displayName, type->displayName.data(),
                    std::min(type->displayName.size(), sizeof row.displayName - 1));
    }
    // A fighter's per-index factors are 1.0 for 0 ... 37 and 0.0 for 38 ... 49: its run-time
    // weapon and shield state starts from nothing whatever the file holds.
    if (type->objectClass == kClassFighter)
        for (int i = assets::fighter::kFirstRunTime; i < kParamCount; ++i) type->params[i] = 0;
    gLoaded[typeId] = std::move(type);
    return gLoaded[typeId].get();
}

void ReleaseObjectType(int32_t typeId) {
    if (!ValidRow(typeId) || !gLoaded[typeId]) return;
    // With two loads, the first release leaves 1 and the second frees the type, after which
    // pointers to it are invalid.
    if (--gLoaded[typeId]->refCount <= 0) FreeType(typeId);
}

ObjectType* LoadedObjectType(int32_t typeId) {
    return ValidRow(typeId) ? gLoaded[typeId].get() : nullptr;
}

void LoadPreloadedTypes() {
    for (int i = 0; i < kObjectTypeCount; ++i) {
        if (!ObjectTypeTable[i].preload) continue;
        // The count is set to 100, not raised by it, so references taken earlier are no longer
        // counted; run this before other loads.
        if (ObjectType* type = LoadObjectType(i)) type->refCount = kPreloadRefCount;
    }
}

// Frees pinned and still referenced types too, so no object may use its type afterwards.
void ReleaseAllObjectTypes() {
    for (int i = 0; i < kObjectTypeCount; ++i) FreeType(i);
    gTableHolder.Restore();
}

}  // namespace sim
