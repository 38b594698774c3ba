// The world step must stay bit for bit what it was: films replay by re-running it. A busy
// fight (fighters with guns, turrets and missiles, capital ships with collision volumes,
// meshes, a planet, buoys, deaths, pods and a far-off object) runs for a few hundred steps,
// with the real pilots, events, effects and sounds, and a hash of the whole object table
// after every step, the generator's state and what the mission made of the fight (outcomes,
// killers, kills) must equal the recorded values. A change here means films recorded
// before no longer replay.
#include <cstring>

#include "combat_fixture.h"
#include "platform/random.h"
#include "assets/model.h"
#include "sim/effects.h"
#include "sim/pilots.h"
#include "tests/support/hash.h"

namespace sim::test {
namespace {

constexpr int kMissileRow = 4;   // MissileKindTable kind 1
constexpr int kPodRow = 37;

// FNV-1a over 32-bit words.
struct Hash {
    uint64_t h = test_support::kFnvOffsetBasis;
    // Taking the bytes from the low end by shifts, not from memory, gives the same hash on hosts
    // of either byte order. For 0x01020304 the bytes go in as 04, 03, 02, 01.
    void Word(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            h ^= (v >> (8 * i)) & 0xFFu;
            h *= test_support::kFnvPrime;
        }
    }
    // The cast wraps negatives modulo 2^32, so -1 goes in as 0xFFFFFFFF. Flags and small integers
    // widen to int32_t first and take four bytes as well.
    void Int(int32_t v) { Word(static_cast<uint32_t>(v)); }
    void Vec(foundation::Vec3 v) { Int(v.x), Int(v.y), Int(v.z); }
    void Mat(const foundation::Mat3& m) {
        for (int32_t e : m.m) Int(e);
    }
    // Hashes the bit pattern and not a rounded value, so a difference in the last bit shows, and
    // 0.0 and -0.0 count as different.
    void Float(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        Word(bits);
    }
};

// A closed box of +-100 model units: the mesh inside test sees its top and bottom faces.
// The bottom face stores no normal, so the test computes one.
assets::Model3D* FighterMesh() {
    static assets::Model3D model;
    static bool built = false;
    // The model is static and shared by all callers. Without this guard a second call would append
    // the same facets again.
    if (built) return &model;
    built = true;
    auto face = [](std::initializer_list<foundation::Vec3> v, foundation::Vec3 normal) {
        assets::Facet f;
        f.kind = 0;
        int n = 0;
        for (foundation::Vec3 p : v) f.vertices[n++] = p;
        f.vertexCount = static_cast<uint8_t>(n);
        f.normal = normal;
        // The first vertex stands in for the centre: it is a point on the face, not its middle.
        f.centre = f.vertices[0];
        return f;
    };
    const int32_t s = 100;
    model.facets.push_back(face({{-s, -s, s}, {s, -s, s}, {s, s, s}, {-s, s, s}}, {0, 0, 127}));
    model.facets.push_back(face({{-s, -s, -s}, {-s, s, -s}, {s, s, -s}, {s, -s, -s}}, {}));
    model.facets.push_back(face({{s, -s, -s}, {s, s, -s}, {s, s, s}, {s, -s, s}}, {127, 0, 0}));
    model.facets.push_back(face({{-s, -s, -s}, {-s, -s, s}, {-s, s, s}, {-s, s, -s}}, {-127, 0, 0}));
    // The count is kept apart from the vector and has to be set again whenever facets are added.
    model.facetCount = static_cast<int32_t>(model.facets.size());
    return &model;
}

// A hull sphere and a tower box, in eight times model units.
assets::Model3D* CapitalVolumes() {
    static assets::Model3D model;
    static bool built = false;
    if (built) return &model;
    built = true;
    model.volumeCount = 3;
    // Box rows are pairs of minimum and maximum for x, y and z. In model units the tower spans -50
    // to 50, -25 to 375 and -37.5 to 37.5, and the hull's 2400 is a radius of 300.
    const int32_t volumes[3][6] = {
        {0, -1000, 0, 0, 0, 0},             // radius 0: never contains anything
        {-400, 400, -200, 3000, -300, 300},  // tower
        {2400, -1000, 0, 0, 0, 0},           // hull
    };
    // Copies the three rows as one block, so the rows here must keep the six int32_t layout of the
    // model's own table, and volumeCount must match their number.
    std::memcpy(model.volumes, volumes, sizeof volumes);
    // Smoke comes from facet vertices.
    assets::Facet f;
    f.vertexCount = 3;
    f.vertices[0] = {100, 0, 0};
    f.vertices[1] = {0, 100, 0};
    f.vertices[2] = {0, 0, 100};
    model.facets.push_back(f);
    model.facetCount = 1;
    return &model;
}

// Writes only the entries named here, so the caller must have cleared the rest. Side 0 gets speed
// 700 and bolt damage 3, side 1 gets 750 and 4, which keeps the two sides from fighting
// identically.
void FighterParams(int32_t* p, int32_t side) {
    p[0] = 700 + 50 * side;  // maximum speed
    p[3] = 280, p[4] = 320, p[5] = 250;
    p[6] = 40;               // hull maximum
    p[10] = 20;              // shields maximum
    p[11] = 400, p[12] = 1200;
    p[14] = 300;
    p[16] = 3 + side;        // bolt damage
    p[19] = 15, p[20] = 40;  // shields, hull
    p[21] = 4;               // missiles in bay 0
    p[29] = 1;               // bay 0: kind 1
    p[38] = 900;             // shield period
    p[40] = 20000, p[42] = 30;
}

// Like FighterParams it relies on cleared parameters, but both sides get the same values; Build
// adds the one difference afterwards.
void CapitalParams(int32_t* p) {
    p[0] = 120;
    p[1] = 800;   // hull maximum
    p[3] = 200;
    p[4] = 6;     // turrets
    p[7] = 300;   // shields maximum
    p[13] = 60;
    p[14] = 300, p[15] = 800;
    p[19] = 6;
    p[23] = 500, p[24] = 1800;
}

// Build runs once. Then for each step Drive sets the inputs, WorldStep moves the world and
// StateHash reads the result; OutcomeHash is taken once at the end. Changing this order changes
// the recorded values.
class StepIdentityTest : public CombatTest {
protected:
    // The ships of a group lined up behind its position, computer-flown, with its parameters.
    static void LineUp(Universe& w, Group& group) {
        int32_t spacing = group.spacing < 1 ? 200 : group.spacing;
        for (int i = 0; i < std::min(group.shipCount, kMaxShipsPerGroup); ++i) {
            // Ships sit in three columns and two rows, each half a spacing behind the one before.
            // With spacing 2600, ship 1 is 90 to the side, 70 up and 1300 back.
            SimObject* ship = CreateObject(&w, group.position.x + (i % 3) * 90, group.position.y + (i % 2) * 70,
                                           group.position.z - spacing / 2 * i, group.objectType);
            if (!ship) continue;
            // StateHash covers these positions too, so they start out equal to the ship's own
            // place.
            ship->prevPos = ship->midPos = ship->quarterPos = ship->threeQuarterPos = ship->pos;
            ship->controller = kControlPilot;
            // The group is in the low 16 bits and the place within it in the high 16: ship 2 of
            // group 3 is 0x20003. Drive masks the low half to find the group again.
            ship->groupRef = static_cast<uint32_t>(group.groupIndex) | (static_cast<uint32_t>(i) << 16);
            // Replaces the whole parameter array that came from the type, zeros included, so the
            // group's parameters must be final before LineUp runs.
            for (int p = 0; p < kParamCount; ++p) ship->params[p] = group.parameters[p];
            GroupRunOf(w, group).shipOutcome[i] = kShipAlive;
            group.ships[i] = ship;
        }
    }

    // The order matters: mounts, models and missile values go onto the type rows first, then the
    // groups are filled in, then the universe starts, and only then are ships created from both.
    void Build() {
        Mounts(kFighterRow, {{4, {-30, 0, 60}}, {4, {30, 0, 60}}, {5, {0, -10, 40}}});
        Mounts(kCapitalRow, {{4, {-200, 40, 300}}, {4, {200, 40, 300}}, {0, {0, 0, 0}}, {4, {0, 80, -300}}});
        Mounts(kBuoyRow, {{4, {0, 0, 10}}});
        LoadObjectType(kFighterRow)->model = FighterMesh();
        LoadObjectType(kCapitalRow)->model = CapitalVolumes();
        ObjectType* missile = LoadObjectType(kMissileRow);
        // Clears what the loader gave the missile, so that only the values set below count.
        for (int32_t& p : missile->params) p = 0;
        missile->params[1] = 30, missile->params[2] = 200, missile->params[3] = 350, missile->params[4] = 350;
        missile->params[5] = 2500, missile->params[6] = 1100, missile->params[8] = -20000, missile->params[9] = 280;
        LoadObjectType(kPodRow);

        // The code below refers to these groups by index: 0 to 3 are fighters, 4 and 5 capital
        // ships, 6 the planet and 7 the buoys.
        Scenery* scenery = MakeScenery({{kFighterRow, 10}, {kFighterRow, 10}, {kFighterRow, 8}, {kFighterRow, 8},
                                        {kCapitalRow, 2}, {kCapitalRow, 2}, {kPlanetRow, 1}, {kBuoyRow, 3}});
        for (int g = 0; g < scenery->groupCount; ++g) {
            Group& group = scenery->groups[g];
            group.activeAtStart = 0;  // lined up below instead of in formation
            // Even groups are on side 0 and odd ones on side 1. Drive relies on this when it picks
            // enemies by the parity of the group index.
            group.side = g % 2;
            group.groupIndex = g;
            for (int32_t& p : group.parameters) p = 0;
            // Puts the groups on a grid, with even ones at z 3000 and odd ones at 1200. Group 5
            // lands at (-500, 400, 1200). Groups 6 and 7 get their own places further down.
            group.position = {(g % 4) * 900 - 1400, (g / 4) * 700 - 300, 3000 - (g % 2) * 1800};
        }
        // Has to follow the loop above, which clears the parameters, and precede the lines that
        // give groups 2 and 3 their extras.
        for (int g = 0; g < 4; ++g) FighterParams(scenery->groups[g].parameters, g % 2);
        scenery->groups[2].parameters[32] = 2;  // fighters with turrets
        scenery->groups[2].parameters[33] = 700;
        scenery->groups[3].parameters[34] = 1;  // alternate fire
        scenery->groups[3].parameters[35] = 120;
        scenery->groups[3].parameters[36] = 2;
        for (int g = 4; g < 6; ++g) {
            CapitalParams(scenery->groups[g].parameters);
            scenery->groups[g].spacing = 2600;
        }
        scenery->groups[5].parameters[25] = 1;  // the second pair only spins
        scenery->groups[6].position = {0, 9000, 6000};
        scenery->groups[6].parameters[14] = 40;  // planet spin
        int32_t* buoy = scenery->groups[7].parameters;
        buoy[1] = 20, buoy[4] = 32767, buoy[5] = 32767, buoy[6] = 100;  // random spins
        buoy[7] = -1, buoy[8] = 60, buoy[9] = 2, buoy[10] = 900, buoy[11] = 4, buoy[12] = 1500, buoy[14] = 1;
        scenery->groups[7].position = {300, 200, 1200};
        // Starting also seeds the random generator, so the run does not depend on what drew from
        // it before. No group is active at start, which leaves all the ships to LineUp.
        StartUniverse(u, scenery);
        for (int g = 0; g < scenery->groupCount; ++g) LineUp(*u, scenery->groups[g]);
        // No player slot is used, so the player is named by hand; LineUp left this ship under
        // computer control.
        u->player = scenery->groups[0].ships[0];
        u->views[0].followed = scenery->groups[1].ships[2];
    }

    // What the controllers would do: deterministic inputs, targets, missiles and orders.
    void Drive(int step, int32_t dt) {
        Scenery& s = *u->scenery;
        for (int i = 0; i < kMaxObjects; ++i) {
            SimObject& o = u->objects[i];
            // The renderer's part: sparks and debris run on, explosions advance.
            if (o.state == kSlotBolt && (o.deathPhase == 2 || o.deathPhase == 3)) AdvanceEffect(o.effect, dt);
            if (o.state != kSlotLive) continue;
            int32_t cls = ObjectClass(o);
            // Shifts the pattern by 7 per slot so that neighbours act differently. At step 10 slot
            // 3 has k = 31, which gives roll 0, pitch -14, yaw -48 and throttle 189.
            int k = step + 7 * i;
            // There is no early exit here: a dying fighter or capital ship still gets its inputs
            // below.
            if (o.deathPhase != 0) {
                AdvanceEffect(o.effect, dt);
                AdvanceExplosion(u, &o, dt);
            }
            if (cls == kClassFighter && o.controller != kControlFilm) {
                o.rollInput = (k * 37) % 255 - 127;
                o.pitchInput = (k * 53) % 255 - 127;
                // Reads the state the last world step left, so it has to stay ahead of the line
                // that clears it. In state 7 the yaw set by that step is kept.
                if (o.aiState != 7) o.yawInput = (k * 19) % 255 - 127;
                o.aiState = 0;
                o.throttle = 120 + (k * 11) % 136;
                o.fireLaser = k % 5 != 0;
                int g = static_cast<int>(o.groupRef & 0xFFFFu);
                // A fighter keeps its target until the target's slot is no longer live. Objects
                // whose group index is 4 or more choose none here.
                if (g < 4 && (!o.target || o.target->state != kSlotLive)) {
                    // Adds 1 or 3 to the group index, which flips its parity and so gives an enemy
                    // group: from group 0, even slots pick group 1 and odd slots group 3.
                    Group& enemy = s.groups[(g + 1 + (i % 2) * 2) % 4];
                    // The choice moves on by one ship every 30 steps. The lower bound of 1
                    // prevents a division by zero for an empty group, and the entry itself may be
                    // null once a ship is gone.
                    SimObject* t = enemy.ships[(i + step / 30) % std::max(enemy.shipCount, 1)];
                    o.target = t && t->state == kSlotLive ? t : nullptr;
                }
                // Applies at steps 3, 28, 53 and so on. The three command lines apply at different
                // steps, so none overwrites another within a step.
                if (step % 25 == 3) o.command = 2;
                if (step % 25 == 12 && i % 3 == 0) o.command = 1;
                if (step == 200 && i % 11 == 0) o.command = 13;
            } else if (cls == kClassMissile) {
                GuideMissile(u, &o);
            } else if (cls == kClassCapital) {
                o.throttle = (step / 40) % 2 == 0 ? 1 : 5;
                o.rollInput = (i % 2) * 3000 - 1500;
                o.pitchInput = 400;
                o.yawInput = 2500;
                // Group 4 aims at group 1 and group 5 at group 0, in both cases the first ship of
                // an enemy fighter group.
                if (!o.target) o.target = s.groups[(static_cast<int>(o.groupRef & 0xFFFFu) + 1) % 2].ships[0];
            }
        }
        if (step == 150) {
            // The coordinates fit in 32 bits, but their squares add up to about 4.2e18, which
            // needs 64-bit arithmetic.
            SimObject* far = CreateObject(u, 1500000000, -1400000000, 20, kBuoyRow);
            // A failed ASSERT returns from Drive only; the calling test runs on.
            ASSERT_NE(far, nullptr);
            far->prevPos = far->midPos = far->quarterPos = far->threeQuarterPos = far->pos;
            far->params[7] = 2000;
        }
    }

    // The order and choice of fields are part of the recorded value: adding, dropping or moving
    // one changes the chain even if the simulation is unchanged.
    uint64_t StateHash() const {
        Hash h;
        const SimObject* base = u->objects.data();
        // Addresses differ between runs, so a pointer is hashed as its slot number, or -1 for
        // null. The subtraction is valid only for pointers into the object table.
        auto slot = [base](const SimObject* p) { return p ? static_cast<int32_t>(p - base) : -1; };
        for (const SimObject& o : u->objects) {
            h.Int(o.state);
            // Whatever a freed slot still holds is not part of the state.
            if (o.state == kSlotFree) continue;
            h.Int(o.typeId), h.Word(o.groupRef);
            for (int32_t p : o.params) h.Int(p);
            h.Int(slot(o.target)), h.Int(slot(o.lastMissile)), h.Int(slot(o.shooter));
            h.Int(o.incomingMissiles), h.Int(o.scaleShift), h.Float(o.invScale);
            for (int32_t a : o.turnAngles) h.Int(a);
            h.Mat(o.orient), h.Vec(o.heading), h.Int(o.controller), h.Int(o.flightModel);
            h.Int(o.rollInput), h.Int(o.pitchInput), h.Int(o.yawInput), h.Int(o.throttle);
            h.Int(o.fireLaser), h.Int(o.selectAhead), h.Int(o.command);
            h.Vec(o.pos), h.Vec(o.prevPos), h.Vec(o.midPos), h.Vec(o.quarterPos), h.Vec(o.threeQuarterPos);
            h.Int(o.lifeLeft), h.Int(o.lockProgress), h.Int(o.lockCone), h.Int(o.lockTime);
            h.Mat(o.orientReversed), h.Mat(o.orientTransposed);
            h.Int(o.aiState), h.Int(o.resumeState), h.Int(o.orderKind), h.Int(o.orderTarget), h.Int(o.aiTimer);
            h.Vec(o.destination);
            h.Int(o.deathPhase), h.Int(o.deathTimer);
            for (uint32_t t : o.turretTarget) h.Word(t);
            h.Int(o.turretCursor);
            for (int32_t t : o.turretTimer) h.Int(t);
            h.Int(o.gunCursor), h.Int(o.boltColour), h.Int(o.missileBay), h.Vec(o.savedPos);
            // Only the presence of an effect counts, not its address or its contents.
            h.Int(o.missileAlarmDelay), h.Int(o.effect != nullptr), h.Int(o.mountCursor), h.Int(o.lastAttacker);
            h.Float(o.jumpProgress), h.Int(o.jumpState), h.Vec(o.jumpFrom), h.Vec(o.jumpTo);
            h.Int(o.sparkCount);
            for (int k = 0; k < 5; ++k) h.Int(o.smoke[k] != nullptr), h.Vec(o.smokePoints[k]);
            h.Int(o.wasHit), h.Int(o.hullHit), h.Int(o.targetChanged), h.Int(o.hitClass), h.Int(o.sparkSize);
            h.Int(o.flashSize);
        }
        h.Int(u->objectCount), h.Int(u->missionTime), h.Int(u->missileSerial), h.Int(u->lastMissileWarning);
        h.Int(u->slotCursor), h.Int(u->messageWrite);
        for (const View& v : u->views) h.Int(slot(v.followed)), h.Int(slot(v.lookTarget)), h.Int(v.cameraMode);
        // An extra or missing random draw shows here at once, even before it has changed any
        // object.
        h.Word(platform::RandState());
        return h.h;
    }

    // What the mission made of the fight: every ship's outcome, killer and kills, and the
    // debriefing's counters.
    uint64_t OutcomeHash() const {
        // Goes over all places of a group, used or not, so a result written to the wrong place
        // shows as well.
        Hash h;
        const Scenery& s = *u->scenery;
        const MissionRun& m = u->mission;
        for (int g = 0; g < s.groupCount; ++g)
            for (int i = 0; i < kMaxShipsPerGroup; ++i) {
                const GroupRun& group = m.groups[g];
                h.Int(group.shipOutcome[i]), h.Int(group.shipKiller[i]);
                h.Int(group.shipEnemyKills[i]), h.Int(group.shipFriendlyKills[i]);
            }
        h.Int(m.missionResult), h.Int(m.playerKills), h.Int(m.groupKills);
        h.Int(m.enemyLosses), h.Int(m.friendlyLosses);
        return h.h;
    }
};

TEST_F(StepIdentityTest, BusyFightReplaysTheRecordedStates) {
    Build();
    uint64_t chain = 0;
    int most = 0, bolts = 0, missiles = 0, sparks = 0, explosions = 0, breaks = 0;
    int32_t phase[kMaxObjects] = {};
    for (int step = 0; step < 320; ++step) {
        // The step length runs through 60, 65 and 70, so the result does not rest on one fixed
        // length.
        int32_t dt = 60 + (step % 3) * 5;
        Drive(step, dt);
        WorldStep(*u, dt);
        // Wraps modulo 2^64. As 31 is odd, the multiplication loses nothing: a single differing
        // step still shows in the final value.
        chain = chain * 31 + StateHash();
        int n = 0;
        for (int i = 0; i < kMaxObjects; ++i) {
            const SimObject& o = u->objects[i];
            n += o.state != kSlotFree;
            bolts += o.state == kSlotBolt;
            sparks += o.state == kSlotBolt && o.effect != nullptr;
            missiles += o.state == kSlotLive && ObjectClass(o) == kClassMissile;
            // Drive clears a driven fighter's aiState before the world step, so an evasion seen on
            // one was entered during this very step.
            breaks += o.state == kSlotLive && (o.aiState == kPilotEvade || o.aiState == kPilotEvadeCapital);
            // Counts an explosion once, when the phase leaves 0. A slot that is not live is
            // remembered as 0, so its next user is counted afresh.
            explosions += o.state == kSlotLive && phase[i] == 0 && o.deathPhase != 0;
            phase[i] = o.state == kSlotLive ? o.deathPhase : 0;
        }
        most = std::max(most, n);
    }
    int gone = 0;
    for (int g = 0; g < u->scenery->groupCount; ++g)
        for (int32_t outcome : u->mission.groups[g].shipOutcome) gone += outcome == kShipDestroyed;
    // The fight must stay busy for the value to guard anything.
    EXPECT_GT(most, 180);
    // Summed over 320 steps, this asks for more than 62 bolts in flight on average.
    EXPECT_GT(bolts, 20000);      // bolt-steps
    EXPECT_GT(missiles, 200);     // missile-steps
    EXPECT_GT(sparks, 30);        // bolt hits
    EXPECT_GT(explosions, 10);
    EXPECT_GT(breaks, 0);
    EXPECT_GT(gone, 10);
    EXPECT_EQ(gFatalErrors, 0);
    // If only the outcome value differs, the world moved as before and the mission's bookkeeping
    // changed.
    EXPECT_EQ(chain, 11526652887204290368ull);
    EXPECT_EQ(OutcomeHash(), 5642977361628417783ull);
    EXPECT_EQ(platform::RandState(), 3462167041u);
}

}  // namespace
}  // namespace sim::test
