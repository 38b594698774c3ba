/*
 * Checks the built-in table of object types against expected rows, then the loading, sharing and
 * releasing of types by row number. The loading tests run on the fixture's code-built loader,
 * which notes each call in gLoadCalls, so they can count file reads without any files. A load may
 * rewrite its row's class in the shared table, and ReleaseAllObjectTypes puts the built-in values
 * back.
 */
#include <cstring>

#include "sim_fixture.h"

namespace sim::test {
namespace {

struct RowCase {
    int index, objectClass;
    const char* fileName;
    const char* displayName;
    int preload, imageSet, iconId, engineSound, laserSound;
};

TEST(ObjectTypeTable, RowsAsBuilt) {
    // Names are compared byte for byte, including case and the single byte F3 in row 30. Rows may
    // share a file: 26 and 28 both name cont.SPO but differ in class, 2 against 7.
    const RowCase rows[] = {
        {0, 1, "n9.spo", "STARWARRIOR", 1, 0, 2004, 0, 1},
        {1, 4, "misil1.spo", "MISIL ANTICAZA", 1, 2, 0, 0, 1},
        {9, 1, "NAVE14.SPO", "EAGLE", 0, 0, 2008, 0, 1},
        {10, 1, "NAV1.SPO", "FLANKER", 1, 1, 2010, 8, 9},
        {11, 1, "NAV3.SPO", "FULCRUM", 0, 1, 2009, 8, 9},
        {15, 2, "fragata.spo", "FRAGATA", 1, 2, 2014, 0, 0},
        {26, 2, "cont.SPO", "CONTENEDOR", 0, 2, 2025, 0, 0},
        {28, 7, "cont.SPO", "CONTENEDOR", 0, 2, 2025, 0, 0},
        {30, 2, "est5.spo", "Estaci\xF3n de embarque", 0, 2, 2027, 0, 0},
        {33, 3, "sol.spo", "Sol blanco", 0, 2, 2002, 0, 0},
        {37, 5, "escape.spo", "Capsula de escape", 1, 0, 0, 0, 0},
        {40, 5, "ast2.spo", "ASTEROIDE2", 0, 2, 2003, 0, 0},
        {47, 3, "*45", "JUPITER", 0, 2, 2001, 0, 0},
        {54, 1, "nave6.spo", "FOXHOUND", 0, 1, 2033, 8, 9},
        {57, 1, "devast.spo", "DEVASTATOR", 0, 0, 2036, 0, 1},
        {58, 6, "*29", "MINA", 0, 2, 2001, 0, 0},
        {65, 6, "*29", "Factoria", 0, 2, 2039, 0, 0},
        {66, 2, "trans6.spo", "Transporte mediano", 0, 2, 2044, 0, 0},
        {72, 1, "*0", "hawk", 0, 0, 2043, 0, 1},
        {74, 2, "*15", "Antares", 0, 2, 2042, 0, 0},
        {75, 4, "bomba.spo", "NDB", 0, 2, 0, 0, 0},
    };
    // Loaded types can leave their own class and name in the table, so they are released before
    // the built-in values are compared.
    ReleaseAllObjectTypes();
    for (const RowCase& c : rows) {
        const ObjectTypeRow& row = ObjectTypeTable[c.index];
        SCOPED_TRACE(c.index);
        EXPECT_EQ(row.index, c.index);
        EXPECT_EQ(row.objectClass, c.objectClass);
        EXPECT_STREQ(row.fileName, c.fileName);
        EXPECT_STREQ(row.displayName, c.displayName);
        EXPECT_EQ(row.preload, c.preload);
        EXPECT_EQ(row.imageSet, c.imageSet);
        EXPECT_EQ(row.iconId, c.iconId);
        EXPECT_EQ(row.engineSound, c.engineSound);
        EXPECT_EQ(row.laserSound, c.laserSound);
    }
    // The table has one entry beyond kObjectTypeCount, whose class marks the end.
    EXPECT_EQ(ObjectTypeTable[kObjectTypeCount].objectClass, kClassEnd);
    int preloaded = 0;
    // The flags are summed, which gives the number of preloaded rows as long as each flag is 0 or
    // 1.
    for (int i = 0; i < kObjectTypeCount; ++i) preloaded += ObjectTypeTable[i].preload;
    EXPECT_EQ(preloaded, 12);
}

TEST(ObjectTypeTable, MissileKinds) {
    // The order of kinds is not the order of rows: kind 1 is row 4, while kind 2 is row 2.
    const int rows[6] = {1, 4, 2, 3, 5, 75};
    const char* labels[6] = {"SRM", "LRM", "PLAM", "PRTM", "ASRM", "DNB"};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(MissileKindTable[k].typeId, rows[k]);
        EXPECT_STREQ(MissileKindTable[k].label, labels[k]);
        EXPECT_EQ(ObjectTypeTable[rows[k]].objectClass, kClassMissile);
    }
}

class ObjectTypeLoading : public SimTest {};

// Two loads bring the count to 2, the first release leaves the type in place, and the second
// unloads it. The extra release must not upset the count, so the last load calls the loader
// afresh, making two calls in all.
TEST_F(ObjectTypeLoading, ReferenceCountedPerRow) {
    ObjectType* a = LoadObjectType(10);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(LoadObjectType(10), a);
    EXPECT_EQ(a->refCount, 2);
    EXPECT_EQ(gLoadCalls.size(), 1u);  // the file is read once
    ReleaseObjectType(10);
    EXPECT_EQ(LoadedObjectType(10), a);
    ReleaseObjectType(10);
    EXPECT_EQ(LoadedObjectType(10), nullptr);
    ReleaseObjectType(10);  // releasing a row not loaded does nothing
    EXPECT_NE(LoadObjectType(10), nullptr);
    EXPECT_EQ(gLoadCalls.size(), 2u);
}

TEST_F(ObjectTypeLoading, RowsThatGiveNone) {
    // -1, kObjectTypeCount and 1000 lie outside the table, while rows 58 and 72 have a name
    // starting with an asterisk in place of a file. The empty call list shows that all six ids are
    // turned down before the loader runs.
    for (int id : {-1, 46, 58, 72, kObjectTypeCount, 1000}) EXPECT_EQ(LoadObjectType(id), nullptr) << id;
    EXPECT_TRUE(gLoadCalls.empty());
    // This loader always fails, and the row must then stay unloaded rather than keep a half-filled
    // type. The fixture's SetUp installs the usual loader again for the next test.
    SetObjectFileLoader([](const ObjectTypeRow&, ObjectType*) { return false; }, nullptr);
    EXPECT_EQ(LoadObjectType(10), nullptr);  // an unreadable file
    EXPECT_EQ(LoadedObjectType(10), nullptr);
}

TEST_F(ObjectTypeLoading, FileClassReplacesTheRowsAndFighterRunTimeParametersStartCleared) {
    // Row 28 is hidden in the built-in table; the fixture's loader makes hidden rows below 33
    // capital ships, and the load copies that class into the table.
    ObjectType* hidden = LoadObjectType(28);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(ObjectTypeTable[28].objectClass, kClassCapital);
    ObjectType* fighter = LoadObjectType(0);
    // The loader fills index i with i, except 29, which it sets to 1, and puts 99 from 38 upward.
    // Zeros there prove that the load cleared them after the loader had run.
    for (int i = 0; i < 38; ++i) EXPECT_EQ(fighter->params[i], i == 29 ? 1 : i);
    for (int i = 38; i < kParamCount; ++i) EXPECT_EQ(fighter->params[i], 0) << i;
    ReleaseAllObjectTypes();
    EXPECT_EQ(ObjectTypeTable[28].objectClass, kClassHidden);  // the built-in table again
}

TEST_F(ObjectTypeLoading, PreloadedTypesArePinned) {
    LoadPreloadedTypes();
    for (int i = 0; i < kObjectTypeCount; ++i) {
        ObjectType* t = LoadedObjectType(i);
        if (ObjectTypeTable[i].preload) {
            ASSERT_NE(t, nullptr) << i;
            // Preloaded types get the fixed count kPreloadRefCount instead of 1.
            EXPECT_EQ(t->refCount, kPreloadRefCount);
        } else {
            EXPECT_EQ(t, nullptr) << i;
        }
    }
}

}  // namespace
}  // namespace sim::test
