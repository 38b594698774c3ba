/*
 * Checks the life of a universe: its first state, creating, retyping and removing objects,
 * starting and destroying a mission, and copying a film recorder. Objects live in a fixed table of
 * slots that a moving cursor hands out, and they hold counted references to shared type rows. Many
 * tests therefore check slot numbers, the object count and reference counts together. Tests that
 * need a mission build a scenery, adjust its groups and player slots, and only then call
 * StartUniverse, which reads them. Internal errors do not stop the run but are counted in
 * gFatalErrors.
 */
#include <algorithm>

#include "platform/random.h"
#include "sim_fixture.h"

namespace sim::test {
namespace {

class UniverseTest : public SimTest {};

// Looks at the universe before any StartUniverse, so these values come from its construction
// alone.
TEST_F(UniverseTest, InitialRecord) {
    const Universe& u = *universe;
    EXPECT_EQ(u.objects.size(), 200u);
    EXPECT_EQ(u.timeScale, 16);
    EXPECT_EQ(u.motionScale, 256);
    for (int32_t s : u.frameSamples) EXPECT_EQ(s, 55);
    EXPECT_EQ(u.views[0].zoom, 320);
    // Directions are fixed point with 32767 standing for 1.0, so this is a unit vector along +x.
    EXPECT_EQ(u.views[0].forward, (foundation::Vec3{32767, 0, 0}));
    EXPECT_EQ(u.radarRange, 1024);
    EXPECT_EQ(u.autoTarget, 1);
    EXPECT_EQ(u.targetMemory[3], -1);
    EXPECT_EQ(u.messageTimer, -1);
    EXPECT_EQ(u.startTick, 10000u);
    EXPECT_EQ(foundation::Cos(0), 32767);  // the tables are built by the universe
}

TEST_F(UniverseTest, CreatedObjectDefaults) {
    SimObject* o = CreateObject(universe.get(), 1, 2, 3, 10);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->state, kSlotLive);
    EXPECT_EQ(o->pos, (foundation::Vec3{1, 2, 3}));
    EXPECT_EQ(o->throttle, 180);
    EXPECT_EQ(o->controller, kControlPilot);
    EXPECT_EQ(o->orient, (foundation::Mat3{{32767, 0, 0, 0, 32767, 0, 0, 0, -32767}}));
    EXPECT_EQ(o->heading, (foundation::Vec3{32767, 0, 0}));
    EXPECT_EQ(o->orientReversed, (foundation::Mat3{{0, 0, -32767, 0, 32767, 0, 32767, 0, 0}}));
    // The transposed matrix belongs to orientReversed and not to orient, so the two must be
    // updated together.
    EXPECT_EQ(o->orientTransposed, foundation::MatTranspose(o->orientReversed));
    EXPECT_EQ(o->lastAttacker, -1);
    // All bits set means that the turret has no target; 0 cannot serve, as it is a valid value.
    EXPECT_EQ(o->turretTarget[15], 0xFFFFFFFFu);
    EXPECT_EQ(o->scaleShift, 2);
    // The inverse of the shift: 1 / 2^2 = 0.25. Both fields have to change together.
    EXPECT_FLOAT_EQ(o->invScale, 0.25f);
    EXPECT_EQ(o->params[0], 0);
    EXPECT_EQ(o->params[29], 1);
    // Bay 0 holds kind 1: the lock values come from row 4, which is released again.
    EXPECT_EQ(o->lockCone, 1004);
    EXPECT_EQ(o->lockTime, 2004);
    // The missile row is loaded only to read the lock values; the new object keeps no reference to
    // it.
    EXPECT_EQ(LoadedObjectType(4), nullptr);
    EXPECT_EQ(universe->objectCount, 1);
}

// Creation stops at 189 counted objects although the table has 200 slots. Slots are searched
// upward from the cursor, so a freed slot is not reused until the cursor comes round to it.
TEST_F(UniverseTest, CreationLimitAndReuseOrder) {
    Universe* u = universe.get();
    std::vector<SimObject*> made;
    for (int i = 0; i < 189; ++i) {
        SimObject* o = CreateObject(u, i, 0, 0, 36);
        ASSERT_NE(o, nullptr) << i;
        made.push_back(o);
    }
    EXPECT_EQ(CreateObject(u, 0, 0, 0, 36), nullptr);
    // The limit holds for untyped slots as well.
    EXPECT_EQ(CreateObject(u, 0, 0, 0, -1), nullptr);
    EXPECT_EQ(u->objectCount, 189);
    EXPECT_EQ(u->slotCursor, 189);

    // Freed slots wait for the cursor: slot 5 is freed, but 189 comes first.
    RemoveObject(u, made[5]);
    EXPECT_EQ(u->objectCount, 188);
    SimObject* next = CreateObject(u, 0, 0, 0, 36);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(ObjectIndex(*u, next), 189);
    // Removing one object made room for just one, so the count is at the limit again.
    EXPECT_EQ(CreateObject(u, 0, 0, 0, 36), nullptr);
    // Not last-in-first-out: the cursor goes on to 190 past the two slots just freed.
    RemoveObject(u, made[3]);
    RemoveObject(u, next);
    SimObject* a = CreateObject(u, 0, 0, 0, 36);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ObjectIndex(*u, a), 190);
    // Round the end of the table the cursor wraps to 0 and finds 3 first.
    u->slotCursor = 195;
    // These fill the end of the table without raising objectCount; if they were counted, the limit
    // would refuse the creation below.
    for (int i = 191; i < 200; ++i) u->objects[i].state = kSlotLive;  // stand-ins, uncounted
    SimObject* b = CreateObject(u, 0, 0, 0, 36);
    ASSERT_NE(b, nullptr);
    // The search goes 195 to 199, then 0, 1, 2 and 3. Slot 5 is free too, so getting 3 shows that
    // the lowest free slot after the wrap is taken.
    EXPECT_EQ(ObjectIndex(*u, b), 3);
    for (int i = 191; i < 200; ++i) u->objects[i].state = kSlotFree;
    EXPECT_EQ(gFatalErrors, 0);
}

// An untyped slot is counted at once while its state still says free, so the caller has to mark it
// as used itself.
TEST_F(UniverseTest, UntypedSlotAndStarRow) {
    SimObject* bolt = CreateObject(universe.get(), 0, 0, 0, -1);
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->state, kSlotFree);  // the caller makes it a bolt
    EXPECT_EQ(bolt->typeId, -1);
    EXPECT_EQ(universe->objectCount, 1);
    bolt->state = kSlotBolt;

    SimObject* stand = CreateObject(universe.get(), 0, 0, 0, 46);  // "*45": no file of its own
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(stand->state, kSlotLive);
    EXPECT_EQ(stand->type, nullptr);
    EXPECT_EQ(stand->model, nullptr);
    // ObjectClass has to cope with an object that has no type, and reports class 0 for it.
    EXPECT_EQ(ObjectClass(*stand), 0);
    RemoveObject(universe.get(), stand);
    RemoveObject(universe.get(), bolt);
    EXPECT_EQ(universe->objectCount, 0);
    EXPECT_EQ(gFatalErrors, 0);
}

// The object held the only reference to row 15, so that row is unloaded, while the new row has
// exactly one reference.
TEST_F(UniverseTest, RetypingGivesBackTheOldRow) {
    SimObject* o = CreateObject(universe.get(), 0, 0, 0, 15);
    SetObjectType(o, 16);
    EXPECT_EQ(LoadedObjectType(15), nullptr);
    EXPECT_EQ(LoadedObjectType(16)->refCount, 1);
    EXPECT_EQ(ObjectClass(*o), kClassCapital);
}

TEST_F(UniverseTest, TypeWithoutModelIsAnInternalError) {
    // The loader reports success but leaves the model null, which is the case under test.
    SetObjectFileLoader([](const ObjectTypeRow&, ObjectType* t) {
        t->objectClass = kClassFighter;
        return true;
    }, nullptr);
    SimObject* o = CreateObject(universe.get(), 0, 0, 0, 10);
    // The error is counted, yet the object is still created, so callers can get one without a
    // model.
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(gFatalErrors, 1);
    EXPECT_EQ(o->model, nullptr);
}

TEST_F(UniverseTest, RemoveClearsTheGroupEntryAndTheDrawList) {
    auto scenery = MakeScenery({{15, 3}});
    StartUniverse(universe.get(), scenery);
    Group& g = scenery->groups[0];
    ASSERT_NE(g.ships[1], nullptr);
    SimObject* ship = g.ships[1];
    int slot = ObjectIndex(*universe, ship);
    EXPECT_EQ(universe->views[0].drawCount, 3);
    // The pointer stays valid after the removal, because the other ships still hold references to
    // the row.
    ObjectType* type = LoadedObjectType(15);
    int before = type->refCount;
    RemoveObject(universe.get(), ship);
    EXPECT_EQ(g.ships[1], nullptr);
    EXPECT_NE(g.ships[0], nullptr);
    EXPECT_EQ(type->refCount, before - 1);
    const View& v = universe->views[0];
    EXPECT_EQ(v.drawCount, 2);
    // The draw list holds slot numbers, not pointers, so the search is for the slot.
    EXPECT_EQ(std::count(v.drawOrder, v.drawOrder + v.drawCount, slot), 0);
    // Removing it again finds it in no draw list.
    RemoveObject(universe.get(), ship);
    EXPECT_EQ(gFatalErrors, 1);
    EXPECT_EQ(universe->objectCount, 2);
}

// Farthest first lets nearer objects be drawn over farther ones. The list is in order right after
// the creations, with no world step in between.
TEST_F(UniverseTest, DrawListIsFarthestFirst) {
    Universe* u = universe.get();
    // The camera looks along +x from the origin.
    for (int x : {100, 5000, 20, 800}) CreateObject(u, x, 0, 0, 36);
    const View& v = u->views[0];
    ASSERT_EQ(v.drawCount, 4);
    std::vector<int> xs;
    for (int i = 0; i < v.drawCount; ++i) xs.push_back(u->objects[v.drawOrder[i]].pos.x);
    EXPECT_EQ(xs, (std::vector<int>{5000, 800, 100, 20}));
}

TEST_F(UniverseTest, SetTargetFilmsOnlyRealChanges) {
    SimObject* a = CreateObject(universe.get(), 0, 0, 0, 10);
    SimObject* b = CreateObject(universe.get(), 0, 0, 0, 10);
    struct Case {
        int controller;
        SimObject* target;
        bool changes;
    };
    // The cases share one object and run in order: the second is a repeat only because the first
    // has already set the target to b. In each of them the target itself is set, whether or not
    // the change is flagged.
    const Case cases[] = {
        {kControlPilot, b, false},     // computer pilots' choices are not filmed
        {kControlKeyboard, b, false},  // the same target again
        {kControlKeyboard, nullptr, true},
        {kControlFilm, a, true},
    };
    for (const Case& c : cases) {
        a->controller = c.controller;
        a->targetChanged = 0;
        SetTarget(universe.get(), a, c.target);
        EXPECT_EQ(a->target, c.target);
        EXPECT_EQ(a->targetChanged, c.changes ? 1 : 0) << c.controller;
    }
    SetTarget(universe.get(), nullptr, b);  // no object: nothing
}

// Spoils one field of each sort before the reset. Orders, death, turrets and jump return to their
// defaults, while parameters and orientation stay and the stored positions follow the current one.
TEST_F(UniverseTest, ResetObjectStateRearmsInPlace) {
    SimObject* o = CreateObject(universe.get(), 7, 8, 9, 10);
    o->params[5] = 1234;
    o->throttle = 3;
    o->command = 15;
    o->deathPhase = 2;
    o->turretTarget[2] = 5;
    o->jumpProgress = 99.0f;
    o->lastAttacker = 4;
    o->orient.m[1] = 77;
    ResetObjectState(o);
    EXPECT_EQ(o->throttle, 180);
    EXPECT_EQ(o->command, 0);
    EXPECT_EQ(o->deathPhase, 0);
    EXPECT_EQ(o->turretTarget[2], 0xFFFFFFFFu);
    EXPECT_EQ(o->lastAttacker, -1);
    EXPECT_EQ(o->jumpProgress, 0.0f);
    EXPECT_EQ(o->params[5], 1234);
    EXPECT_EQ(o->orient.m[1], 77);
    EXPECT_EQ(o->prevPos, o->pos);
    EXPECT_EQ(o->threeQuarterPos, o->pos);
    EXPECT_EQ(o->savedPos, o->pos);
}

TEST_F(UniverseTest, StartSeedsTheGeneratorAndSetsUpTheMission) {
    auto scenery = MakeScenery({{10, 2}, {15, 1}, {36, 1}});
    scenery->groups[2].activeAtStart = 0;
    scenery->groups[1].reserve = 3;
    // Moves the generator away from its start state before the first start.
    platform::Srand(1);
    platform::Rand();
    StartUniverse(universe.get(), scenery);
    platform::Srand(17714);
    uint32_t seeded = platform::RandState();
    // Starting a second time on the same scenery must replace the first mission and not add to it,
    // which the object and reference counts below show.
    StartUniverse(universe.get(), scenery);
    EXPECT_EQ(platform::RandState(), seeded);  // nothing draws during the default set-up

    // Two ships and one: the inactive group and the three in reserve add none.
    EXPECT_EQ(universe->objectCount, 3);
    EXPECT_EQ(scenery->groups[2].ships[0], nullptr);
    EXPECT_EQ(scenery->groups[1].groupIndex, 1);
    SimObject* ship = scenery->groups[0].ships[1];
    ASSERT_NE(ship, nullptr);
    // Ship 1 of group 0: the place is in the high 16 bits, the group in the low 16.
    EXPECT_EQ(ship->groupRef, 0x10000u);
    EXPECT_EQ(ship->params[7], 107);  // the group's parameters replace the type's
    EXPECT_EQ(universe->views[0].followed, scenery->groups[0].ships[0]);
    EXPECT_EQ(universe->views[0].cameraMode, 5);
    EXPECT_EQ(universe->player, nullptr);
    EXPECT_EQ(universe->frameTime, 0);
    // The cursor is back at 0 although ships were created, so the first creation of the mission
    // searches from the front of the table.
    EXPECT_EQ(universe->slotCursor, 0);
    // Each group type stays loaded for the mission: one reference per group, one per ship;
    // starting again released the first start's references.
    EXPECT_EQ(LoadedObjectType(10)->refCount, 3);
    EXPECT_EQ(LoadedObjectType(36)->refCount, 1);
}

TEST_F(UniverseTest, MissingSceneryIsAnInternalError) {
    StartUniverse(universe.get(), nullptr);
    EXPECT_EQ(gFatalErrors, 1);
    // The generator is seeded even when there is no scenery, and right after seeding its state
    // equals the seed.
    EXPECT_EQ(platform::RandState(), 17714u);
}

// The expected light is a direction scaled to length 127, pointing from the sun towards the
// origin.
struct LightCase {
    const char* name;
    bool sun;
    foundation::Vec3 sunPos;
    int32_t light[3];
    int32_t colour;
};

TEST_F(UniverseTest, LightDirection) {
    const LightCase cases[] = {
        {"no sun", false, {}, {0, 0, -127}, 0},
        {"sun ahead", true, {100000, 0, 0}, {-127, 0, 0}, 0xFFFFFF},
        {"sun above and behind", true, {0, 30000, -40000}, {0, -76, 101}, 0xFFFFFF},
    };
    for (const LightCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto scenery = MakeScenery({{10, 1}});
        if (c.sun) {
            // Copies a complete group and then turns it into the sun. The group only counts once
            // groupCount is raised.
            scenery->groups[1] = scenery->groups[0];
            scenery->groups[1].objectType = 33;
            scenery->groups[1].shipCount = 1;
            scenery->groups[1].position = c.sunPos;
            scenery->groups[1].parameters[9] = 1;  // "Estrella"
            scenery->groupCount = 2;
        }
        StartUniverse(universe.get(), scenery);
        EXPECT_EQ(universe->sunColour, c.colour);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(universe->lightDir[i], c.light[i]) << i;
    }
}

TEST_F(UniverseTest, NearestSunLights) {
    auto scenery = MakeScenery({{33, 1}, {33, 1}, {33, 1}});
    scenery->groups[0].position = {0, 0, 90000};
    scenery->groups[1].position = {0, -500, 0};
    scenery->groups[2].position = {-8000, 0, 0};
    scenery->groups[2].parameters[9] = 0;  // a plain planet does not count
    for (Group& g : scenery->groups) g.parameters[9] = &g == &scenery->groups[2] ? 0 : 1;
    StartUniverse(universe.get(), scenery);
    // The sun 500 away on the -y side wins, so the light runs along +y. The one at 90000 would
    // have given -127 in z.
    EXPECT_EQ(universe->lightDir[1], 127);
    EXPECT_EQ(universe->lightDir[2], 0);
}

// The factor is the difficulty plus 2 in both cases.
struct StrengthCase {
    int difficulty;
    int factor;
};

TEST_F(UniverseTest, PlayerStrengthAndOptions) {
    for (StrengthCase c : {StrengthCase{0, 2}, StrengthCase{3, 5}}) {
        SCOPED_TRACE(c.difficulty);
        foundation::gEngine.difficulty = c.difficulty;
        auto scenery = MakeScenery({{10, 2}, {15, 1}});
        scenery->groups[0].activeAtStart = 0;  // player slots activate their group
        scenery->playerSlotCount = 2;
        scenery->playerSlotGroup[0] = 0;
        scenery->playerSlotShip[0] = 1;
        scenery->playerSlotValue[0] = kControlPlayer;
        scenery->playerSlotGroup[1] = 0;
        scenery->playerSlotShip[1] = 0;
        scenery->playerSlotValue[1] = kControlKeyboard;
        // Picks slot 0, and with it ship 1 of group 0, as the player's own.
        scenery->playerSlot = 0;
        StartUniverse(universe.get(), scenery);
        SimObject* player = scenery->groups[0].ships[1];
        ASSERT_EQ(universe->player, player);
        EXPECT_EQ(player->controller, kControlPlayer);
        // Its slot asked for keyboard control, but it is not the chosen one, so the computer flies
        // it.
        EXPECT_EQ(scenery->groups[0].ships[0]->controller, kControlPilot);
        EXPECT_EQ(universe->views[0].followed, player);
        EXPECT_EQ(universe->mission.playerSide, 0);
        EXPECT_EQ(scenery->groups[0].hasPlayer, 1);
        // The factor applies to the whole group of the player, wingmen included. Parameter 6
        // starts at 106 and becomes 212 at difficulty 0 and 530 at 3.
        for (SimObject* ship : {scenery->groups[0].ships[0], scenery->groups[0].ships[1]})
            for (int index : {6, 10, 19, 20}) EXPECT_EQ(ship->params[index], (100 + index) * c.factor);
        EXPECT_EQ(scenery->groups[1].ships[0]->params[19], 119);
    }
    foundation::gEngine.difficulty = 0;
    foundation::gEngine.invulnerable = 1;
    foundation::gEngine.unlimitedAmmo = 1;
    auto scenery = MakeScenery({{10, 1}});
    scenery->playerSlotCount = 1;
    scenery->playerSlotValue[0] = kControlKeyboard;
    StartUniverse(universe.get(), scenery);
    // The options put in 32767 and the strength factor of 2 still applies to shields and hull,
    // giving 65534, so the fields must be wider than 16 bits. Parameter 22 is not scaled.
    EXPECT_EQ(universe->player->params[19], 32767 * 2);
    EXPECT_EQ(universe->player->params[20], 32767 * 2);
    EXPECT_EQ(universe->player->params[22], 32767);
}

TEST_F(UniverseTest, MessageRingAndFilters) {
    auto scenery = MakeScenery({{10, 1}, {10, 1}});
    StartUniverse(universe.get(), scenery);
    Universe* u = universe.get();
    QueueMessage(u, 0, "to group 1", 1);  // view 0 follows group 0's ship
    EXPECT_EQ(u->messageWrite, 0);
    QueueMessage(u, 0, "to group 0", 0x30000);  // only the low 16 bits name the group
    EXPECT_EQ(u->messageWrite, 1);
    EXPECT_EQ(u->messageQueue[0].text, "to group 0");
    for (int i = 0; i < 20; ++i) QueueMessage(u, 1200 + i, {}, -1);
    // Writing starts at place 1, so 14 of the 20 fit, with ids 1200 to 1213, and the rest are
    // dropped. The empty place is needed because equal read and write positions mean an empty
    // ring.
    EXPECT_EQ(u->messageWrite, 15);  // 15 wait; one place stays empty
    EXPECT_EQ(u->messageQueue[14].textId, 1213);
    u->views[0].followed = nullptr;
    u->messageRead = u->messageWrite = 0;
    // With nobody followed, a message for a group has no receiver, while group -1 still gets
    // through.
    QueueMessage(u, 5, {}, 0);
    EXPECT_EQ(u->messageWrite, 0);
    QueueMessage(u, 5, {}, -1);
    EXPECT_EQ(u->messageWrite, 1);
}

TEST_F(UniverseTest, GroupSoundsReachOnlyFollowers) {
    auto scenery = MakeScenery({{10, 1}, {10, 1}});
    StartUniverse(universe.get(), scenery);
    PlayGroupSound(universe.get(), 12, -1);
    PlayGroupSound(universe.get(), 13, 1);
    PlayGroupSound(universe.get(), 14, 0);
    universe->views[0].followed = nullptr;
    // Unlike a message, a sound for group -1 is not played when the view follows nobody.
    PlayGroupSound(universe.get(), 15, -1);
    EXPECT_EQ(Voices(), (std::vector<int>{12, 14}));
}

// The run-time arrays outlive the mission, so kills can still be read after the universe is
// destroyed, although the scenery's groups are gone.
TEST_F(UniverseTest, DestroyReleasesGroupTypesAndKeepsRunTimeArrays) {
    auto scenery = MakeScenery({{10, 2}, {15, 1}});
    StartUniverse(universe.get(), scenery);
    universe->mission.groups[0].shipEnemyKills[1] = 4;
    DestroyUniverse(universe.get());
    EXPECT_EQ(scenery->groupCount, 0);
    EXPECT_EQ(universe->mission.groups[0].shipEnemyKills[1], 4);
    EXPECT_EQ(LoadedObjectType(10), nullptr);
    EXPECT_EQ(LoadedObjectType(15), nullptr);
    EXPECT_EQ(universe->objectCount, 0);
    EXPECT_EQ(gFatalErrors, 0);
}

// A universe copied onto another records on the film as it was when copied, whatever the
// copy held before: a longer film, a grown buffer or none at all.
TEST_F(UniverseTest, ACopiedRecorderHoldsTheFilmSoFar) {
    auto filmOf = [](int32_t bytes) {
        FilmRecorder r;
        r.stream = std::make_unique<assets::RecordStream>();
        assets::createMemory(*r.stream);
        for (int32_t i = 0; i < bytes; ++i) {
            // The length is mixed into each byte, so films of different lengths differ from the
            // first byte on: 300 bytes start with 44, 1000 bytes with 232. Leftovers of the old
            // film would show.
            uint8_t b = static_cast<uint8_t>(i * 7 + bytes);
            assets::writeBytes(*r.stream, &b, 1);
        }
        return r;
    };
    FilmRecorder source = filmOf(300);
    source.savesCameraFilm = false;
    const std::vector<uint8_t> film = assets::memoryWithEndTag(*source.stream);
    // -1 stands for a recorder that has no stream.
    for (int32_t before : {-1, 0, 1000, 200000}) {
        SCOPED_TRACE(before);
        FilmRecorder copy = before < 0 ? FilmRecorder{} : filmOf(before);
        copy = source;
        ASSERT_NE(copy.stream, nullptr);
        EXPECT_FALSE(copy.savesCameraFilm);
        EXPECT_EQ(copy.stream->capacity, source.stream->capacity);
        EXPECT_EQ(copy.stream->buffer.size(), source.stream->buffer.size());
        EXPECT_EQ(assets::memoryWithEndTag(*copy.stream), film);
        // Each records on its own from there.
        uint8_t b = 0xEE;
        assets::writeBytes(*copy.stream, &b, 1);
        // The write to the copy must leave the source as it was, which shows that they share no
        // buffer.
        EXPECT_EQ(assets::memoryWithEndTag(*source.stream), film);
        std::vector<uint8_t> longer = assets::memoryWithEndTag(*copy.stream);
        ASSERT_EQ(longer.size(), film.size() + 1);
        // The new byte lands right after the 300 film bytes and before the end tag, so asking for
        // the film with its tag does not write the tag into the stream.
        EXPECT_EQ(longer[300], 0xEE);
        // The copy constructor has to duplicate the stream just as assignment does.
        FilmRecorder copied(copy);
        EXPECT_EQ(assets::memoryWithEndTag(*copied.stream), longer);
    }
    FilmRecorder none;
    FilmRecorder emptied = filmOf(10);
    // Copying from a recorder without a stream must drop the film held here, not keep it.
    emptied = none;
    EXPECT_EQ(emptied.stream, nullptr);
}

}  // namespace
}  // namespace sim::test
