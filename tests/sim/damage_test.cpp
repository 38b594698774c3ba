// Collisions, damage and destruction: swept hits, shields and hull, regeneration, smoke,
// missiles and ramming, the collision option, and the chain from destruction to removal.
#include <gtest/gtest.h>

#include <string>

#include "combat_fixture.h"
#include "foundation/engine.h"
#include "sim/film.h"

namespace sim::test {
namespace {

using foundation::Vec3;

// Drives the collision, damage and destruction functions by hand, one call per step, and checks
// the params, death phases, effects and mission records they leave. A hit enters through
// CollisionPass or HitObject, reaches Damage, and a loss then runs through Destroy,
// AdvanceDestruction and AdvanceExplosion until the slot is freed. Simple cases use bare objects
// whose params are zeroed, so each test sets just the values it depends on; cases about groups,
// events, outcomes or the film start a universe from a scenery first. Messages sent to the test
// window collect in the vector below, which outlives a test and so must be cleared before use.
inline std::vector<uint32_t> gWindowMessages;

class DamageTest : public CombatTest {
protected:
    // A model of 250 facets: more than an explosion's debris takes.
    static assets::Model3D* ManyFacets() {
        // Static, because an object type is handed this pointer and must not be left with a dead
        // one when the test returns. facetCount is set last and marks the model as built, so a
        // second call skips the loop.
        static assets::Model3D model;
        if (model.facetCount == 0) {
            for (int i = 0; i < 250; ++i) {
                assets::Facet f;
                f.vertexCount = 3;
                f.vertices[0] = {i, 0, 0};
                f.vertices[1] = {i, 10, 0};
                f.vertices[2] = {i, 0, 10};
                f.normal = {127, 0, 0};
                model.facets.push_back(f);
            }
            model.facetCount = 250;
        }
        return &model;
    }
    // The four sweep points start at the bolt's own position, so it has no path until a test moves
    // them. Without a shooter such a bolt costs its victim one point in these tests, for example
    // 50 to 49.
    SimObject* MakeBolt(Vec3 pos, SimObject* shooter = nullptr) {
        SimObject* b = CreateObject(u, pos.x, pos.y, pos.z, -1);
        b->state = kSlotBolt;
        b->shooter = shooter;
        b->lifeLeft = 500;
        b->prevPos = b->midPos = b->quarterPos = b->threeQuarterPos = pos;
        return b;
    }
};

// The bolt itself lies 5000 away and three of its sweep points 3000 away, both clear of the ship,
// so a hit can come from nothing but the one point moved inside. Previous, middle and quarter
// points register; the three-quarter point on its own does not.
TEST_F(DamageTest, BoltCaughtByItsSweepPoints) {
    enum Which { Prev, Mid, Quarter, ThreeQuarter };
    struct Case {
        Which point;
        bool hit;
    } cases[] = {{Prev, true}, {Mid, true}, {Quarter, true}, {ThreeQuarter, false}};
    for (const Case& c : cases) {
        SimObject* a = Make(kFighterRow);
        a->params[19] = 50;
        SimObject* b = MakeBolt({5000, 0, 0});
        Vec3 far{3000, 0, 0};
        b->prevPos = b->midPos = b->quarterPos = b->threeQuarterPos = far;
        Vec3 inside{10, 20, -30};
        switch (c.point) {
            case Prev: b->prevPos = inside; break;
            case Mid: b->midPos = inside; break;
            case Quarter: b->quarterPos = inside; break;
            case ThreeQuarter: b->threeQuarterPos = inside; break;
        }
        CollisionPass(u);
        EXPECT_EQ(a->params[19], c.hit ? 49 : 50) << c.point;
        EXPECT_EQ(b->deathPhase, c.hit ? 3 : 0) << c.point;
        if (c.hit) {
            // A hit does not free the bolt: it turns into a spark in phase 3, its life goes from
            // 500 to 1000, and target now holds the ship it struck.
            EXPECT_EQ(b->sparkSize, 256);
            EXPECT_EQ(b->lifeLeft, 1000);
            EXPECT_EQ(b->deathTimer, 500);
            EXPECT_EQ(b->target, a);
        }
        // Each case needs an empty field. A ship left at the origin would meet the next case's
        // bolt too and spoil the count.
        RemoveObject(u, a);
        RemoveObject(u, b);
    }
}

// The bolt sits exactly on the ship, so distance cannot be what spares it; the shooter field alone
// makes the difference.
TEST_F(DamageTest, OwnBoltsPassThrough) {
    SimObject* a = Make(kFighterRow);
    a->params[19] = 50;
    MakeBolt({0, 0, 0}, a);
    CollisionPass(u);
    EXPECT_EQ(a->params[19], 50);
}

// The amount is read from the shooter's params[19], here 7. The victim has no shields, and a
// capital ship's hull takes the amount twice, so the hull falls by 14, from 100 to 86.
TEST_F(DamageTest, BoltDamageComesFromTheShooter) {
    SimObject* shooter = Make(kCapitalRow, {0, 0, 8000});
    shooter->params[19] = 7;
    SimObject* a = Make(kCapitalRow);
    a->params[14] = 0;
    a->params[15] = 100;
    SimObject* b = MakeBolt({0, 0, 0}, shooter);
    HitObject(u, a, b);
    EXPECT_EQ(b->deathPhase, 2);  // no shields: a hull spark
    EXPECT_EQ(b->sparkSize, 1024);
    EXPECT_EQ(a->params[15], 100 - 14);
    EXPECT_EQ(a->lastAttacker, static_cast<int32_t>(shooter->groupRef));
    EXPECT_EQ(Playing(), (std::vector<int32_t>{kSoundHitHull}));
}

// One call of Damage: the victim's state before it, the blow, and the state expected after.
// Shields may go below zero and then stay there while later blows pass straight to the hull. For a
// capital ship the part that gets through grows by hullFactor/256 of itself: with 5 shields,
// amount 10 and factor 128, 5 get through, 2 are added with the fraction dropped, and the hull
// goes from 100 to 93. Fighters ignore the factor.
struct DamageCase {
    int32_t objectClass, shields, hull, amount, hullFactor;
    int32_t shieldsAfter, hullAfter;
    bool destroyed;
};

TEST_F(DamageTest, ShieldsFirstThenHull) {
    const DamageCase cases[] = {
        {kClassFighter, 10, 100, 25, 256, -15, 85, false},   // shields gone, 15 through
        {kClassFighter, -15, 85, 25, 256, -15, 60, false},   // then all to the hull
        {kClassFighter, 0, 5, 10, 256, 0, -5, true},
        {kClassCapital, 0, 100, 10, 256, 0, 80, false},      // hull factor doubles it
        {kClassCapital, 5, 100, 10, 128, -5, 93, false},     // 5 through, plus half
        {kClassCapital, 50, 100, 10, 256, 40, 100, false},   // held by the shields
    };
    for (const DamageCase& c : cases) {
        SimObject* v = Make(c.objectClass == kClassFighter ? kFighterRow : kCapitalRow);
        // Shields and hull are neighbours in params, but at different places for each class: 19
        // and 20 for a fighter, 14 and 15 for a capital ship.
        int s = c.objectClass == kClassFighter ? 19 : 14, h = s + 1;
        v->params[s] = c.shields;
        v->params[h] = c.hull;
        Damage(u, v, c.amount, c.hullFactor);
        EXPECT_EQ(v->params[s], c.shieldsAfter) << c.objectClass << " " << c.shields;
        EXPECT_EQ(v->params[h], c.hullAfter) << c.objectClass << " " << c.shields;
        // Damage only marks a lost object through its command; the object keeps its slot, which is
        // why it can still be read here and has to be removed below.
        EXPECT_EQ(v->command == kCommandDestroyed, c.destroyed);
        // hullHit is set just when the hull lost points. wasHit is set by the blow itself, even in
        // the last row, where the shields hold all of it.
        EXPECT_EQ(v->hullHit, c.hullAfter != c.hull);
        EXPECT_EQ(v->wasHit, 1);
        RemoveObject(u, v);
    }
}

// Objects without shields and hull follow two other rules. A missile is lost to a single point of
// damage. A buoy wears down params[8]: 10 less 4 leaves 6, and the next 7 destroy it.
TEST_F(DamageTest, OtherClassesTakeDamage) {
    SimObject* missile = Make(1);
    Damage(u, missile, 1, 256);
    EXPECT_EQ(missile->command, kCommandDestroyed);
    SimObject* hard = Make(kBuoyRow);
    hard->params[8] = 10;
    Damage(u, hard, 4, 256);
    EXPECT_EQ(hard->params[8], 6);
    Damage(u, hard, 7, 256);
    EXPECT_EQ(hard->command, kCommandDestroyed);
    SimObject* soft = Make(kBuoyRow);
    Damage(u, soft, 100, 256);
    EXPECT_EQ(soft->command, 0);  // "Dureza" 0: cannot be harmed
}

// Trigger 7 comes with the first blow alone, trigger 8 with each blow that gets to the hull. With
// 5 shields and blows of 4, the first leaves 1, the second takes the shields to -3 and the hull to
// 97, and the third goes wholly to the hull. Both triggers of group 0 share variable 2, so one
// raise for the wrong group would show.
TEST_F(DamageTest, FirstImpactOnceShieldsDownEachHullHit) {
    Scenery* scenery = MakeScenery({{kFighterRow, 1}, {kFighterRow, 1}});
    CountRaises(*scenery, 7, 0xFFFF0001u, 0);
    CountRaises(*scenery, 8, 0xFFFF0001u, 1);
    CountRaises(*scenery, 7, 0xFFFF0000u, 2);
    CountRaises(*scenery, 8, 0xFFFF0000u, 2);
    StartUniverse(u, scenery);
    SimObject* v = scenery->groups[1].ships[0];
    v->params[19] = 5;
    v->params[20] = 100;
    const int32_t after[3][2] = {{1, 0}, {1, 1}, {1, 2}};  // the second hit reached the hull
    for (int i = 0; i < 3; ++i) {
        Damage(u, v, 4, 256);
        EXPECT_EQ(u->missionVars[0], after[i][0]) << i;
        EXPECT_EQ(u->missionVars[1], after[i][1]) << i;
    }
    EXPECT_EQ(u->missionVars[2], 0);  // the other group heard nothing
}

// Repair fills the hull up to params[6] before the shields gain anything. The period in params[38]
// equals the frame time, so each call gives one point: two go to the hull, 58 to 60, and the next
// three lift the shields from -15 to -12.
TEST_F(DamageTest, HullFirstRegeneration) {
    SimObject* f = Make(kFighterRow);
    f->params[10] = 20;  // maximum shields
    f->params[6] = 60;   // maximum hull
    f->params[19] = -15;
    f->params[20] = 58;
    f->params[38] = 70;  // one point per step at dt 70
    std::vector<std::pair<int32_t, int32_t>> seen;
    for (int i = 0; i < 5; ++i) {
        RegenerateShields(u, f);
        seen.push_back({f->params[19], f->params[20]});
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{-15, 59}, {-15, 60}, {-14, 60}, {-13, 60}, {-12, 60}}));
    f->params[19] = 20;
    f->params[39] = 5;
    RegenerateShields(u, f);
    EXPECT_EQ(f->params[39], 5);  // at full shields the countdown rests
    f->params[19] = 19;
    f->params[38] = 0;  // default period 2500
    f->params[39] = 2500;
    // 35 calls of 70 take 2450 off the countdown and leave 50, so no point is due yet. The 36th
    // call passes zero and gives it.
    for (int i = 0; i < 35; ++i) RegenerateShields(u, f);
    EXPECT_EQ(f->params[19], 19);
    RegenerateShields(u, f);
    EXPECT_EQ(f->params[19], 20);
}

// More damage to shields or hull means more emitters, up to 5 in these cases: lost shields alone
// give 3, and values below zero count the same as zero.
TEST_F(DamageTest, SmokeEmittersFollowTheDamage) {
    struct Case {
        int32_t shields, hull, emitters;
    } cases[] = {{100, 100, 0}, {0, 100, 3}, {0, 0, 5}, {50, 50, 4}, {-30, -30, 5}};
    for (const Case& c : cases) {
        SimObject* s = Make(kCapitalRow);
        s->params[7] = s->params[1] = 100;
        s->params[14] = c.shields;
        s->params[15] = c.hull;
        // Gathers the filled smoke slots as pointers. Comparing the pointers, not just their
        // number, shows that the second call kept the same effects.
        auto emitters = [&] {
            std::vector<const render::ParticleEffect*> made;
            for (const render::ParticleEffect* e : s->smoke)
                if (e) made.push_back(e);
            return made;
        };
        CapitalSmoke(u, s);
        const std::vector<const render::ParticleEffect*> first = emitters();
        EXPECT_EQ(static_cast<int32_t>(first.size()), c.emitters) << c.shields << "/" << c.hull;
        for (const render::ParticleEffect* e : first) {
            EXPECT_EQ(e->kind, render::kEffectSmoke);
            EXPECT_TRUE(e->emitter.repeat);
        }
        CapitalSmoke(u, s);  // running emitters advance, none is made twice
        EXPECT_EQ(emitters(), first);
        RemoveObject(u, s);
    }
}

// Touching the bystander must neither harm it nor use up the missile, so command stays 0. On the
// real target params[1] is the damage, 100 to 70, and the missile's own groupRef is noted as the
// attacker.
TEST_F(DamageTest, MissileHarmsOnlyItsTarget) {
    SimObject* bystander = Make(kFighterRow);
    SimObject* target = Make(kFighterRow, {0, 0, 300});
    bystander->params[19] = target->params[19] = 100;
    SimObject* m = Make(1);
    m->target = target;
    m->params[1] = 30;
    m->params[2] = 256;
    m->groupRef = 7;
    HitObject(u, bystander, m);
    EXPECT_EQ(bystander->params[19], 100);
    EXPECT_EQ(m->command, 0);
    HitObject(u, target, m);
    EXPECT_EQ(target->params[19], 70);
    EXPECT_EQ(target->lastAttacker, 7);
    EXPECT_EQ(m->command, kCommandDestroyed);
    EXPECT_EQ(m->hitClass, kClassFighter);
}

// The target's count of incoming missiles falls once for each missile that stops tracking
// it, whatever stops it, so the cockpit's alarm goes out.
TEST_F(DamageTest, IncomingMissilesFallWhateverEndsTheMissile) {
    // Two missiles follow the target, and the count is set to 2 by hand to match. Ending one must
    // leave 1; losing the target itself releases both at once and leaves 0.
    enum class End { Impact, ShotDown, Spent, TargetLost };
    for (End end : {End::Impact, End::ShotDown, End::Spent, End::TargetLost}) {
        SCOPED_TRACE(static_cast<int>(end));
        SimObject* target = Make(kFighterRow, {0, 0, 300});
        SimObject* other = Make(1);
        SimObject* m = Make(1);
        m->target = other->target = target;
        target->incomingMissiles = 2;
        switch (end) {
            case End::Impact: HitObject(u, target, m); break;
            case End::ShotDown: Damage(u, m, 10, 256); break;
            case End::Spent:
                m->lifeLeft = 0;
                Destroy(u, m);
                break;
            case End::TargetLost: TargetDestroyed(u, target); break;
        }
        AdvanceDestruction(u, m);
        EXPECT_EQ(target->incomingMissiles, end == End::TargetLost ? 0 : 1);
        // The wreck can be processed again on later frames, so a repeated call must not take a
        // second missile off the count, nor push it below zero once the target is lost.
        AdvanceDestruction(u, m);  // once only
        TargetDestroyed(u, target);
        EXPECT_EQ(target->incomingMissiles, 0);
        // The missile may have given up its slot while its destruction was advanced, so just the
        // objects still live are removed.
        for (SimObject* o : {m, other, target})
            if (o->state == kSlotLive) RemoveObject(u, o);
    }
}

// A destroyed object leaves no view looking at it, whether or not a fighter aimed at it;
// the active view's change goes to the film, once.
TEST_F(DamageTest, LookTargetsClearedWithTheCameraRecord) {
    // records is the number of view records the film should gain: one for view 0, the active one,
    // and none for view 1.
    struct Case {
        int view;
        bool aimedAt;
        size_t records;
    };
    const Case cases[] = {{0, true, 1}, {0, false, 1}, {1, false, 0}};
    StartUniverse(u, MakeScenery({{kFighterRow, 1}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view * 10 + c.aimedAt);
        SimObject* gone = Make(kFighterRow, {0, 0, 4000});
        SimObject* hunter = Make(kFighterRow, {0, 0, -4000});
        hunter->controller = kControlKeyboard;
        hunter->target = c.aimedAt ? gone : nullptr;
        u->views[c.view].lookTarget = gone;
        size_t before = RecordedFilm(*u).size();
        // In the aimed-at case the hunter's target and the view's are both cleared in this call,
        // yet the film may grow by one record only.
        TargetDestroyed(u, gone);
        EXPECT_EQ(u->views[c.view].lookTarget, nullptr);
        EXPECT_EQ(RecordedFilm(*u).size(), before + c.records * (2 + kFilmViewPayload + 4));
        RemoveObject(u, gone);
        RemoveObject(u, hunter);
    }
}

// One call harms both ships, and what each loses depends on the other's scaleShift. Shields are 0,
// so the loss comes straight off the hull: a meets b's shift of 3 and loses 160, b loses 80.
TEST_F(DamageTest, RammingDamageByTheOthersScale) {
    SimObject* a = Make(kFighterRow);
    SimObject* b = Make(kFighterRow, {50, 0, 0});
    a->params[20] = b->params[20] = 1000;
    b->scaleShift = 3;
    a->groupRef = 0x10002;
    HitObject(u, a, b);
    EXPECT_EQ(a->params[20], 1000 - 160);
    EXPECT_EQ(b->params[20], 1000 - 80);
    EXPECT_EQ(b->lastAttacker, 0x10002);
}

TEST_F(DamageTest, CollisionsOffSparesThePlayerFromRammingOnly) {
    foundation::gEngine.collisions = 0;
    SimObject* player = Make(kFighterRow);
    SimObject* other = Make(kFighterRow, {50, 0, 0});
    u->player = player;
    player->params[20] = other->params[20] = 1000;
    // Both argument orders are tried, since the player may be the one striking or the one struck.
    // With the option off neither ship is hurt, while the bolt below still takes its point.
    HitObject(u, player, other);
    HitObject(u, other, player);
    EXPECT_EQ(player->params[20], 1000);
    EXPECT_EQ(other->params[20], 1000);
    HitObject(u, player, MakeBolt({0, 0, 0}));
    EXPECT_EQ(player->params[20], 999);
    foundation::gEngine.collisions = 1;
    HitObject(u, other, player);
    EXPECT_LT(other->params[20], 1000);
}

// Any deathPhase other than 0 should end HitObject early. Without that, the bolt would take a
// point off the unshielded hull.
TEST_F(DamageTest, ExplodingObjectsAreNotHit) {
    SimObject* a = Make(kFighterRow);
    a->params[20] = 100;
    a->deathPhase = 1;
    HitObject(u, a, MakeBolt({0, 0, 0}));
    EXPECT_EQ(a->params[20], 100);
}

// The first BoltStep in phase 3 creates the spark, the next ones keep that same effect, and the
// slot is freed only once the effect has run out.
TEST_F(DamageTest, BoltSparkThenRemoval) {
    SimObject* b = MakeBolt({100, 0, 0});
    b->deathPhase = 3;
    b->deathTimer = 500;
    BoltStep(u, b);
    ASSERT_NE(b->effect, nullptr);
    EXPECT_EQ(b->effect->kind, render::kEffectSpark);
    EXPECT_EQ(b->effect->emitter.count, 20);
    EXPECT_FALSE(b->effect->emitter.streak);  // no speed: a glow, not streaks
    EXPECT_EQ(b->effect->emitter.colour, 1);
    render::ParticleEffect* spark = b->effect;
    BoltStep(u, b);
    EXPECT_EQ(b->state, kSlotBolt);
    EXPECT_EQ(b->effect, spark);
    EXPECT_EQ(b->pos, (Vec3{100, 0, 0}));  // a sparking bolt does not fly on
    // Nothing draws frames here, so the effect has to be aged by hand; otherwise BoltStep would go
    // on waiting for it.
    RunOut(b->effect);
    BoltStep(u, b);
    EXPECT_EQ(b->state, kSlotFree);
}

// Keeps each message the window is given. Posted messages arrive during DeliverMessages, so a test
// must call that before it reads the vector.
intptr_t RecordingProc(platform::WindowHandle, uint32_t message, intptr_t, intptr_t) {
    gWindowMessages.push_back(message);
    return 0;
}

// Follows one ship from Destroy to the mission's end. The order matters: the explosion has to
// reach phase 6 before AdvanceDestruction will free the slot, record the outcome, raise the two
// events and post the closing message.
TEST_F(DamageTest, LastObjectDestroyedEndsTheMission) {
    gWindowMessages.clear();
    u->window = platform::CreateWindow("TEST", platform::kNoWindow, {0, 0, 10, 10}, RecordingProc, nullptr);
    LoadObjectType(kCapitalRow)->model = ManyFacets();
    Scenery* scenery = MakeScenery({{kCapitalRow, 1}});
    CountRaises(*scenery, 0, 0x00000000u, 0);  // this ship is gone
    CountRaises(*scenery, 2, 0xFFFF0000u, 1);  // and with it its whole group
    StartUniverse(u, scenery);
    u->frameTime = 70;
    SimObject* s = scenery->groups[0].ships[0];
    s->lastAttacker = 0x30004;
    u->views[0].cameraSpacePos[ObjectIndex(*u, s)] = {0, 0, 100};  // in front of the camera: heard
    Destroy(u, s);
    AdvanceDestruction(u, s);
    EXPECT_EQ(s->deathPhase, 1);
    EXPECT_EQ(s->command, kCommandDestructionHandled);
    EXPECT_EQ(Playing(), (std::vector<int32_t>{kSoundExplosion}));
    // Four frames of 70 make 280 ms, still inside the flash; the fifth makes 350 and moves on to
    // phase 2.
    for (int frame = 0; frame < 4; ++frame) AdvanceExplosion(u, s, 70);
    EXPECT_EQ(s->deathPhase, 1);
    AdvanceExplosion(u, s, 70);  // past 300 ms of flash
    EXPECT_EQ(s->deathPhase, 2);
    DebrisEffect(u, s);
    ASSERT_NE(s->effect, nullptr);
    EXPECT_EQ(s->effect->kind, render::kEffectDebris);
    EXPECT_EQ(s->effect->facetCount, 200);  // of the model's 250
    for (int frame = 0; frame < 20; ++frame) AdvanceExplosion(u, s, 70);
    EXPECT_EQ(s->deathPhase, 5);  // flash fading while the debris flies
    // Phase 5 lasts as long as the debris effect runs, so the effect must be finished before the
    // next step can reach phase 6.
    RunOut(s->effect);
    AdvanceExplosion(u, s, 70);
    EXPECT_EQ(s->deathPhase, 6);
    platform::DeliverMessages();
    // The explosion is over but the ship still holds its slot, so the mission must not have ended
    // yet.
    EXPECT_TRUE(gWindowMessages.empty() || gWindowMessages.back() != kMsgMissionOver);
    AdvanceDestruction(u, s);
    EXPECT_EQ(s->state, kSlotFree);
    EXPECT_EQ(u->objectCount, 0);
    EXPECT_EQ(u->mission.groups[0].shipOutcome[0], kShipDestroyed);
    // The killer is taken from the lastAttacker set before the ship was destroyed.
    EXPECT_EQ(u->mission.groups[0].shipKiller[0], 0x30004);
    EXPECT_EQ(u->mission.groups[0].destroyed, 1);
    EXPECT_EQ(u->missionVars[0], 1);
    EXPECT_EQ(u->missionVars[1], 1);
    platform::DeliverMessages();
    ASSERT_FALSE(gWindowMessages.empty());
    EXPECT_EQ(gWindowMessages.back(), kMsgMissionOver);
}

// With a wave left, phase 6 brings the ship back instead of freeing its slot, so no loss may be
// recorded for it.
TEST_F(DamageTest, BroughtBackShipIsNotRemoved) {
    Scenery* scenery = MakeScenery({{kCapitalRow, 1}});
    scenery->groups[0].hasPlayer = 1;  // the player's group sends its ships again
    StartUniverse(u, scenery);
    SimObject* s = scenery->groups[0].ships[0];
    s->wave = 1;
    s->deathPhase = 6;
    AdvanceDestruction(u, s);
    EXPECT_EQ(s->state, kSlotLive);
    EXPECT_EQ(u->mission.groups[0].shipOutcome[0], kShipAlive);
    EXPECT_EQ(u->mission.groups[0].destroyed, 0);
}

TEST_F(DamageTest, DestroyedFighterEjectsAPodAndIsAnnounced) {
    Scenery* scenery = MakeScenery({{kFighterRow, 2}, {kFighterRow, 1}});
    StartUniverse(u, scenery);
    SimObject* ship = scenery->groups[0].ships[1];
    SimObject* enemy = scenery->groups[1].ships[0];
    enemy->target = ship;
    enemy->controller = kControlPilot;
    scenery->groups[0].ships[0]->deathPhase = 1;  // exploding: no enemy fighter is left to pick
    SimObject* missile = Make(1);
    missile->target = ship;
    ship->params[14] = 400;
    // The view both follows the ship and looks at it. The two links end differently: followed
    // passes to the pod, lookTarget is cleared.
    u->views[0].followed = ship;
    u->views[0].lookTarget = ship;
    Destroy(u, ship);
    AdvanceDestruction(u, ship);
    EXPECT_EQ(ship->deathPhase, 1);
    EXPECT_EQ(Voices().size(), 2u);  // "2 has been destroyed", then the closing sound
    ASSERT_EQ(u->messageWrite, 1);
    // The ship's number must already be filled in when the message is queued, so no placeholder
    // may remain.
    EXPECT_EQ(u->messageQueue[0].text.find("%d"), std::string::npos);
    EXPECT_EQ(u->messageQueue[0].filter, static_cast<int32_t>(ship->groupRef));
    SimObject* pod = u->views[0].followed;
    ASSERT_NE(pod, ship);
    EXPECT_EQ(pod->typeId, kEscapePodType);
    EXPECT_EQ(pod->groupRef, static_cast<uint32_t>(kNoGroup));
    EXPECT_EQ(pod->params[1], 600);
    EXPECT_EQ(pod->params[7], 5000);
    EXPECT_EQ(u->views[0].cameraMode, 1);
    // 32767 >> 6 is 511: the camera starts that far from the pod along x.
    EXPECT_EQ(u->views[0].cameraPos, foundation::Add3(pod->pos, {32767 >> 6, 0, 0}));
    // Nothing keeps aiming at the wreck; the computer pilot is told to look again.
    EXPECT_EQ(enemy->target, nullptr);
    EXPECT_EQ(enemy->aiState, 1);
    EXPECT_EQ(missile->target, nullptr);
    EXPECT_EQ(u->views[0].lookTarget, nullptr);
}

}  // namespace
}  // namespace sim::test
