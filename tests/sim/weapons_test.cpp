// Weapons: the energy store and refire of the lasers, alternate fire, the missile lock,
// launch conditions, serials and warning, missile steering, and the turrets.
#include <gtest/gtest.h>

#include "combat_fixture.h"
#include "foundation/language.h"

namespace sim::test {
namespace {

using foundation::Vec3;

// Weapon routines run directly on ships placed in the shared universe `u`, and the tests then read
// the outcome from three places: the ship's numbered `params`, the object table and the list of
// playing sounds. Where a ship needs guns or launchers, its type is given mounts before the ship
// is made. `Launch` adds a shooter with a target straight ahead, and `Turrets` adds five one-ship
// groups with chosen sides. Countdowns and stores carry over between calls on the same ship, so
// several tests reset them by hand to isolate the rule under test.
class WeaponsTest : public CombatTest {
protected:
    // The object made most recently.
    SimObject* Newest() { return &u->objects[(u->slotCursor + kMaxObjects - 1) % kMaxObjects]; }
    // Counts live slots only. Bolts sit in the same table under the state `kSlotBolt`, so they
    // never enter this count; `CountBolts` is used for them.
    int CountClass(int32_t objectClass) {
        int n = 0;
        for (const SimObject& o : u->objects) n += o.state == kSlotLive && ObjectClass(o) == objectClass;
        return n;
    }
};

// A full store of 20000 pays for six shots of 3000 and leaves 2000, plus the little regained
// meanwhile. After that the refill sets the pace: 30 steps of 100 ms are 3000 ms for one shot of
// 3000, or one unit per millisecond.
TEST_F(WeaponsTest, SixPullsThenOneEvery3000Ms) {
    Mounts(kFighterRow, {{4, {0, 0, 64}}});
    SimObject* f = Make(kFighterRow);
    f->params[40] = 20000;  // the default store is full; default cost 3000; no refire time
    f->fireLaser = 1;
    u->frameTime = 100;
    std::vector<int> shotSteps;
    for (int step = 0; step < 100; ++step) {
        int before = CountBolts();
        FighterStep(u, f);
        if (CountBolts() > before) shotSteps.push_back(step);
    }
    // Nine shots give the second loop two gaps to compare (6 to 7 and 7 to 8). The gap between
    // shots 5 and 6 is left out because the remainder in the store makes it shorter than 30 steps.
    ASSERT_GE(shotSteps.size(), 9u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(shotSteps[i], i);
    for (size_t i = 7; i < shotSteps.size(); ++i) EXPECT_EQ(shotSteps[i] - shotSteps[i - 1], 30);
    EXPECT_EQ(f->type->attackPose, 1);  // firing put the type into its attack pose
}

// The refire time in `params[11]` is loaded into the countdown `params[26]` by a shot. The second
// call comes with 17000 still in the store, so the countdown alone refuses it. The salvo is
// charged once, not per gun: 20000 - 3000 = 17000 after two bolts.
TEST_F(WeaponsTest, RefireCountdownHoldsTheGuns) {
    Mounts(kFighterRow, {{4, {0, 0, 64}}, {4, {0, 0, -64}}});
    SimObject* f = Make(kFighterRow);
    f->params[40] = 20000;
    f->params[11] = 500;
    FireLasers(u, f);
    EXPECT_EQ(CountBolts(), 2);  // a salvo from both guns
    EXPECT_EQ(f->params[26], 500);
    FireLasers(u, f);
    EXPECT_EQ(CountBolts(), 2);
    EXPECT_EQ(f->params[40], 17000);  // a refused shot costs nothing
    SimObject* b = Newest();
    EXPECT_EQ(b->command, 9);
    EXPECT_EQ(b->shooter, f);
    EXPECT_EQ(b->boltColour, 18);  // side 0
}

// With `params[34]` set, one pull fires one gun and the next pull moves on to the next. Each mount
// has its own height, so the bolt's y tells which gun fired. The mount of kind 5 at 900 is no gun
// and is passed over, and the fifth shot starts again at the first.
TEST_F(WeaponsTest, AlternateFireCyclesThroughFourMounts) {
    Mounts(kFighterRow, {{4, {0, 100, 0}}, {5, {0, 900, 0}}, {4, {0, 200, 0}}, {4, {0, 300, 0}}, {4, {0, 400, 0}}});
    SimObject* f = Make(kFighterRow);
    f->params[34] = 1;
    f->params[36] = 4;
    std::vector<int32_t> heights;
    for (int shot = 0; shot < 5; ++shot) {
        // Refilled store and cleared countdown keep cost and refire time from refusing any of the
        // five shots.
        f->params[40] = 20000;
        f->params[26] = 0;
        FireLasers(u, f);
        heights.push_back(Newest()->pos.y);
    }
    // Muzzles at (mount << 2) >> 2 through the orientation: 100 becomes 99.
    EXPECT_EQ(heights, (std::vector<int32_t>{99, 199, 299, 399, 99}));
    // Five pulls gave five bolts, so no pull fired a salvo from all four guns.
    EXPECT_EQ(CountBolts(), 5);
}

// The view follows the ship and the store is full, so neither a missing listener nor a lack of
// energy can account for the silence.
TEST_F(WeaponsTest, NoGunMountsNoShotNoSound) {
    SimObject* f = Make(kFighterRow);
    u->views[0].followed = f;
    f->params[40] = 20000;
    FireLasers(u, f);
    EXPECT_EQ(CountBolts(), 0);
    EXPECT_TRUE(Playing().empty());
}

// The shot's sound follows the trigger pull of a ship with guns, even when the object table
// has no room left for the bolt; a ship without guns fires nothing and is silent.
TEST_F(WeaponsTest, LaserSoundForEveryPullOfAShipWithGuns) {
    // `bolts` is the number added by the one pull, and `sound` is whether the list of playing
    // sounds grew.
    struct Case {
        bool guns, tableFull;
        int bolts;
        bool sound;
    };
    const Case cases[] = {{true, false, 1, true}, {true, true, 0, true}, {false, false, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guns * 10 + c.tableFull);
        if (c.guns)
            Mounts(kFighterRow, {{4, {0, 0, 64}}});
        else
            Mounts(kFighterRow, {});
        SimObject* f = Make(kFighterRow);
        u->views[0].followed = f;
        f->params[40] = 20000;
        f->params[34] = 0;
        std::vector<SimObject*> fillers;
        // Runs only for a full-table case and ends when `CreateObject` returns null. The shooter
        // was made earlier, so it already holds its slot.
        while (c.tableFull) {
            SimObject* o = CreateObject(u, 0, 0, 90000, 37);
            if (!o) break;
            fillers.push_back(o);
        }
        // Sounds from earlier cases may still be in the list, so the checks compare with the state
        // just before the pull instead of with zero.
        const int boltsBefore = CountBolts();
        const size_t soundsBefore = Playing(u).size();
        FireLasers(u, f);
        EXPECT_EQ(CountBolts() - boltsBefore, c.bolts);
        EXPECT_EQ(Playing(u).size() > soundsBefore, c.sound);
        // Fillers, bolts and ship are all removed so that the next case starts with room in the
        // table.
        for (SimObject* o : fillers) RemoveObject(u, o);
        for (SimObject& o : u->objects)
            if (o.state == kSlotBolt) RemoveObject(u, &o);
        RemoveObject(u, f);
    }
}

// The shooter is at the origin and its target 5000 ahead on x. `params[21]` holds bay 0's missile
// count and `params[29]` its missile kind. `SelectBay` comes after the kind is set, since it takes
// the lock cone and lock time from the row of that kind.
struct Launch : WeaponsTest {
    SimObject* f = nullptr;
    SimObject* t = nullptr;
    void SetUp() override {
        WeaponsTest::SetUp();
        Mounts(kFighterRow, {{5, {0, 0, 0}}});
        f = Make(kFighterRow);
        t = Make(kFighterRow, {5000, 0, 0});
        f->params[21] = 10;
        f->params[29] = 1;  // long-range missiles, row 4
        SelectBay(f, 0);
        f->target = t;
    }
};

// Follows one launch from refusal to reload. A lock of 70 out of 2004 is enough to launch, so the
// lock has to be started, not completed. The missile takes over the target, the shooter and the
// lock progress, the count drops from 10 to 9, and an 800 ms wait begins.
TEST_F(Launch, LockBeforeLaunchAndRefire) {
    EXPECT_EQ(f->lockCone, 1004);
    EXPECT_EQ(f->lockTime, 2004);
    FireMissile(u, f, 0);
    EXPECT_EQ(CountClass(kClassMissile), 0);  // no lock yet
    UpdateLock(u, f);
    EXPECT_EQ(f->lockProgress, 70);
    FireMissile(u, f, 0);
    ASSERT_EQ(CountClass(kClassMissile), 1);
    SimObject* m = f->lastMissile;
    EXPECT_EQ(m->target, t);
    EXPECT_EQ(m->shooter, f);
    EXPECT_EQ(m->lockProgress, 70);
    EXPECT_EQ(m->groupRef, 1u);
    EXPECT_EQ(t->incomingMissiles, 1);
    EXPECT_EQ(f->params[21], 9);
    EXPECT_EQ(f->params[27], 800);
    FireMissile(u, f, 0);
    EXPECT_EQ(CountClass(kClassMissile), 1);  // within 800 ms
    f->params[27] = 0;
    // The serial becomes the missile's `groupRef`. 255 is still handed out, and the counter then
    // goes back to 1, so 0 is skipped.
    u->missileSerial = 255;
    FireMissile(u, f, 0);
    EXPECT_EQ(f->lastMissile->groupRef, 255u);
    EXPECT_EQ(u->missileSerial, 1);
}

// Outside the cone the lock shrinks by the same 70 per update that it gains inside: 140 falls to
// 70 and is not cleared at once.
TEST_F(Launch, LockGrowsOnlyInsideTheCone) {
    UpdateLock(u, f);
    UpdateLock(u, f);
    EXPECT_EQ(f->lockProgress, 140);
    t->pos = {-5000, 0, 0};  // behind
    UpdateLock(u, f);
    EXPECT_EQ(f->lockProgress, 70);
    // One more update would give 2070, so this exercises the cap at 2004.
    f->lockProgress = 2000;
    t->pos = {5000, 0, 0};
    UpdateLock(u, f);
    EXPECT_EQ(f->lockProgress, 2004);  // no more than the lock time
}

// All four missiles leave, but the warning needs more than 5000 ms since the last one: 4000 is too
// early, 6000 is exactly 5000 after the first and still silent, and 6001 warns again. The target
// is the followed ship.
TEST_F(Launch, WarningAtMostOncePer5000Ms) {
    u->views[0].followed = t;
    f->lockProgress = 100;
    for (int32_t time : {1000, 4000, 6000, 6001}) {
        u->missionTime = time;
        f->params[27] = 0;
        FireMissile(u, f, 0);
    }
    EXPECT_EQ(u->messageWrite, 2);  // at 1000 and 6001
    EXPECT_EQ(u->messageQueue[0].textId, 990 + foundation::LanguageIndex());
    EXPECT_EQ(Voices().size(), 2u);
    EXPECT_EQ(t->incomingMissiles, 4);
}

// The lock stands at 100 throughout, so each refusal has a single cause: first no missiles with a
// target, then one missile with no target.
TEST_F(Launch, NoTargetNoMissilesNoLauncher) {
    f->lockProgress = 100;
    f->params[21] = 0;
    FireMissile(u, f, 0);
    f->params[21] = 1;
    f->target = nullptr;
    FireMissile(u, f, 0);
    EXPECT_EQ(CountClass(kClassMissile), 0);
}

// The missile first rolls until the target lies in its pitch plane and then pitches toward it; yaw
// stays unused. Both target positions are tried with a full and a partial lock, which shows that
// the lock limits how hard it steers and does not change which axis it chooses.
TEST_F(WeaponsTest, SteeringAuthorityFollowsTheLock) {
    struct Case {
        int32_t lock;
        Vec3 target;
        int32_t roll, pitch;
    } cases[] = {
        {1200, {1000, 0, -3000}, 127, 0},  // off to row 2: roll first, at full authority
        {100, {1000, 0, -3000}, 15, 0},    // a twelfth of the lock time: 15 at most
        {1200, {1000, 3000, 0}, 0, 127},   // already in the pitch plane: pitch toward it
        {100, {1000, 3000, 0}, 0, 15},
    };
    for (const Case& c : cases) {
        SimObject* t = Make(kFighterRow, c.target);
        t->orient.m[0] = -32767;  // coming toward the missile: no lead
        SimObject* m = Make(1);
        m->target = t;
        m->lockTime = 1200;
        m->lockProgress = c.lock;
        m->params[3] = m->params[4] = 64;
        GuideMissile(u, m);
        EXPECT_EQ(m->rollInput, c.roll) << c.lock;
        EXPECT_EQ(m->pitchInput, c.pitch) << c.lock;
        EXPECT_EQ(m->yawInput, 0);
        RemoveObject(u, m);
        RemoveObject(u, t);
    }
}

// Group 3 is put on side 1 before the universe starts, and the ship pointers are read afterwards.
// `params[4]` = 3 gives the capital ship turrets 0 to 2.
struct Turrets : WeaponsTest {
    Scenery* scenery = nullptr;
    SimObject *fighter = nullptr, *capital = nullptr, *enemyFighter = nullptr, *friendCapital = nullptr,
              *enemyCapital = nullptr;
    void SetUp() override {
        WeaponsTest::SetUp();
        scenery = MakeScenery({{kFighterRow, 1}, {kCapitalRow, 1}, {kFighterRow, 1}, {kCapitalRow, 1}, {kCapitalRow, 1}});
        scenery->groups[3].side = 1;  // a friend of group 1
        StartUniverse(u, scenery);
        u->frameTime = 70;
        fighter = scenery->groups[0].ships[0];
        capital = scenery->groups[1].ships[0];
        enemyFighter = scenery->groups[2].ships[0];
        friendCapital = scenery->groups[3].ships[0];
        enemyCapital = scenery->groups[4].ships[0];
        fighter->params[32] = 2;
        capital->params[4] = 3;
    }
};

// 0xFFFFFFFF marks a turret without a target. The capital ship refuses its friend and the repeated
// fighter, so two of four calls fill slots 0 and 1 and the cursor stops at 2, the next slot to
// fill.
TEST_F(Turrets, FightersIgnoreCapitalShipsCapitalShipsEngageBoth) {
    AssignTurretTarget(u, fighter, capital);
    EXPECT_EQ(fighter->turretTarget[0], 0xFFFFFFFFu);
    AssignTurretTarget(u, fighter, enemyFighter);
    EXPECT_EQ(fighter->turretTarget[0], enemyFighter->groupRef);

    AssignTurretTarget(u, capital, fighter);
    AssignTurretTarget(u, capital, friendCapital);
    AssignTurretTarget(u, capital, enemyCapital);
    AssignTurretTarget(u, capital, fighter);  // already aimed at
    EXPECT_EQ(capital->turretTarget[0], fighter->groupRef);
    EXPECT_EQ(capital->turretTarget[1], enemyCapital->groupRef);
    EXPECT_EQ(capital->turretTarget[2], 0xFFFFFFFFu);
    EXPECT_EQ(capital->turretCursor, 2);
}

TEST_F(Turrets, ShotAimsAtTheTargetAndReloads) {
    capital->turretTarget[1] = enemyFighter->groupRef;
    capital->params[23] = 1000;
    TurretStep(u, capital);
    // Turrets 0 and 2 have no target of their own and take turret 1's.
    EXPECT_EQ(CountBolts(), 3);
    SimObject* b = Newest();
    EXPECT_EQ(b->boltColour, 3);
    EXPECT_EQ(b->command, 0);
    EXPECT_EQ(b->lifeLeft, capital->params[24]);
    // The first row of the bolt's orientation must equal the unit vector from ship to target, so
    // the bolt points straight at it, with no lead.
    Vec3 d = foundation::Normalize15(foundation::Sub3(enemyFighter->pos, capital->pos));
    EXPECT_EQ((Vec3{b->orient.m[0], b->orient.m[1], b->orient.m[2]}), d);
    // With `params[23]` at 1000 the reload lies anywhere from one to three times that value, so
    // only the range can be checked. The next step of 70 ms cannot use up even the shortest.
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(capital->turretTimer[i], 1000);
        EXPECT_LE(capital->turretTimer[i], 3000);
    }
    TurretStep(u, capital);
    EXPECT_EQ(CountBolts(), 3);  // reloading
}

// A turret bolt's lifetime, by the shooter's class: a fighter's its guns' (index 12; its
// index 24 is the drift), a capital ship's index 24; 2000 when the value is 0.
TEST_F(Turrets, BoltLifetimeByTheShootersClass) {
    // Both indexes hold different values in each case, so a lifetime read from the wrong one shows
    // up in the result.
    struct Case {
        bool fighterShoots;
        int32_t at12, at24;
        int32_t life;
    };
    const Case cases[] = {
        {true, 1300, 77, 1300},
        {true, 0, 77, 2000},
        {false, 1300, 900, 900},
        {false, 1300, 0, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at12 + c.at24);
        SimObject* shooter = c.fighterShoots ? fighter : capital;
        SimObject* target = enemyFighter;
        shooter->params[12] = c.at12;
        shooter->params[24] = c.at24;
        TurretFire(u, shooter, target->groupRef, 0);
        ASSERT_EQ(Newest()->state, kSlotBolt);
        EXPECT_EQ(Newest()->lifeLeft, c.life);
        RemoveObject(u, Newest());
    }
}

// The reference is saved before the removal, because the turrets hold this number and not a
// pointer. After one step both stale entries are empty and neither has fired.
TEST_F(Turrets, RemovedTargetIsClearedEverywhere) {
    uint32_t ref = enemyFighter->groupRef;
    capital->turretTarget[0] = capital->turretTarget[2] = ref;
    RemoveObject(u, enemyFighter);
    TurretStep(u, capital);
    EXPECT_EQ(CountBolts(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(capital->turretTarget[i], 0xFFFFFFFFu);
}

// The second call on a followed ship plays the alarm and sets a 3000 ms delay; the third falls
// within that delay and adds no sound.
TEST_F(WeaponsTest, MissileAlarmGapAndFollower) {
    SimObject* t = Make(kFighterRow);
    MissileAlarm(u, t);
    EXPECT_TRUE(Playing().empty());  // not followed
    u->views[0].followed = t;
    MissileAlarm(u, t);
    MissileAlarm(u, t);
    EXPECT_EQ(Playing(), (std::vector<int32_t>{kSoundMissileAlarm}));
    EXPECT_EQ(t->missileAlarmDelay, 3000);
}

TEST_F(WeaponsTest, CommandsSelectToggleAndReformate) {
    Scenery* scenery = MakeScenery({{kFighterRow, 1}});
    StartUniverse(u, scenery);
    u->frameTime = 70;
    SimObject* f = scenery->groups[0].ships[0];
    for (int32_t& p : f->params) p = 0;
    f->params[30] = 0;  // bay 1 holds kind 0, row 1
    // The cases run on one ship, so each row shows the accumulated state: command 13 toggles
    // alternate fire on and off again, and bay 1 stays selected until command 2 returns to bay 0.
    struct Case {
        int32_t command;
        int32_t bay, alternate, formation;
    } cases[] = {{3, 1, 0, 0}, {13, 1, 1, 0}, {13, 1, 0, 0}, {18, 1, 0, 1}, {2, 0, 0, 1}};
    for (const Case& c : cases) {
        f->command = c.command;
        FighterStep(u, f);
        EXPECT_EQ(f->missileBay, c.bay) << c.command;
        EXPECT_EQ(f->params[34], c.alternate) << c.command;
        EXPECT_EQ(scenery->groups[0].formation, c.formation) << c.command;
    }
    // Command 2 selected bay 0 last, and its zeroed `params[29]` leads to row 1.
    EXPECT_EQ(f->lockCone, 1001);
    f->command = 17;  // leaves the mission
    FighterStep(u, f);
    EXPECT_EQ(f->state, kSlotFree);
    // Leaving is recorded in the mission as its own outcome and counted in `gone`, while the
    // ship's slot becomes free.
    EXPECT_EQ(u->mission.groups[0].shipOutcome[0], kShipLeft);
    EXPECT_EQ(u->mission.groups[0].gone, 1);
}

}  // namespace
}  // namespace sim::test
