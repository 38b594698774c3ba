/*
 * Runs the mission script: it matches events against the scenery's triggers, carries out their
 * actions and judges the goals. Happenings come in through RaiseEvent, while PollEvents tests
 * elapsed time and meeting groups afresh on each call. Both lead to ExecuteAction, which may raise
 * events again, with u.eventDepth limiting the recursion. Goals are judged from the mission
 * variables and the outcomes RecordOutcome stores, so a loss must be recorded before its event is
 * raised. EvaluateGoals starts the centre message whose timer, run down by AgeCentreMessage, ends
 * the mission.
 */
#include "sim/events.h"

#include <algorithm>
#include <cstring>

#include "foundation/language.h"
#include "foundation/strings.h"
#include "sim/film.h"
#include "sim/groups.h"
#include "sim/master.h"
#include "sim/motion.h"
#include "sim/universe.h"

namespace sim {

using foundation::Vec3;
using foundation::Wrap32;

namespace {

constexpr int32_t kMeetRange = 8096;
constexpr int32_t kTextNewContact = 1195;
constexpr int32_t kTextContactLost = 1200;
constexpr int kMaxEventNesting = 16;  // an event whose action raises itself stops here

// Clamped because it bounds access to the group array. It is 0 without scenery, which makes
// GroupAt return null for any reference.
int32_t GroupCountOf(const Universe& u) {
    return u.scenery ? std::clamp(u.scenery->groupCount, 0, kMaxGroups) : 0;
}

int32_t ShipCountOf(const Group& group) { return std::clamp(group.shipCount, 0, kMaxShipsPerGroup); }

bool Exists(const SimObject* o) { return o && o->state == kSlotLive; }

// A reference packs two indices, the group in the low 16 bits and the ship in the high 16:
// 0x00020003 is ship 2 of group 3.
Group* GroupAt(Universe& u, uint32_t ref) {
    int32_t g = static_cast<int32_t>(ref & 0xFFFF);
    return g < GroupCountOf(u) ? &u.scenery->groups[g] : nullptr;
}

bool NamesAnyShip(uint32_t ref) { return (ref >> 16) == assets::kAnyShip; }

// The languages of one text have consecutive ids: base 1195 with language index 2 gives 1197. The
// two bases above are 5 apart, so indices 0 to 4 fit between them.
int32_t LocalText(int32_t id) { return id + foundation::LanguageIndex(); }

// The ship indices a goal names: one ship, or 0 ... shipCount - 1 of the group.
struct Named {
    const Group* group = nullptr;
    const GroupRun* run = nullptr;
    int32_t first = 0, last = -1;  // inclusive; empty when last < first
};

bool NamedShips(Universe& u, uint32_t ref, Named* out) {
    Group* group = GroupAt(u, ref);
    if (!group) return false;
    out->group = group;
    out->run = &GroupRunOf(u, *group);
    if (NamesAnyShip(ref)) {
        out->first = 0;
        out->last = ShipCountOf(*group) - 1;
        return true;
    }
    int32_t s = static_cast<int32_t>(ref >> 16);
    // Checked against the array size and not shipCount, so a ship beyond the group's present size
    // is still judged by its recorded outcome.
    if (s >= kMaxShipsPerGroup) return false;
    out->first = out->last = s;
    return true;
}

// True for an empty range: with shipCount 0, a kind 0 goal on the whole group is achieved at once,
// while AnyNamed answers false.
template <typename Test>
bool EveryNamed(const Named& n, Test test) {
    for (int s = n.first; s <= n.last; ++s)
        if (!test(n.run->shipOutcome[s])) return false;
    return true;
}

template <typename Test>
bool AnyNamed(const Named& n, Test test) {
    for (int s = n.first; s <= n.last; ++s)
        if (test(n.run->shipOutcome[s])) return true;
    return false;
}

// What a goal says now: achieved and failed are separate questions for some kinds, so the
// two answers come back together.
struct GoalState {
    bool achieved = false;
    bool failed = false;
};

// Goals naming a group, variable or kind the mission lacks are never consulted.
bool JudgeGoal(Universe& u, const assets::Goal& goal, GoalState* state) {
    const uint32_t ref = static_cast<uint32_t>(goal.reference);
    auto destroyed = [](int32_t o) { return o == kShipDestroyed; };
    auto left = [](int32_t o) { return o == kShipLeft; };
    Named n;
    switch (goal.kind) {
        // Kind 0 wants every named ship destroyed. A single ship that leaves fails it; while ships
        // are still out and none has left, both answers stay false.
        case 0:
            if (!NamedShips(u, ref, &n)) return false;
            state->achieved = EveryNamed(n, destroyed);
            state->failed = AnyNamed(n, left);
            return true;
        // Kind 1 has no middle state: it is achieved until the first named ship is destroyed, and
        // failed from then on.
        case 1:
            if (!NamedShips(u, ref, &n)) return false;
            state->achieved = !AnyNamed(n, destroyed);
            state->failed = !state->achieved;
            return true;
        // Kind 2 accepts either end, destroyed or left; only an outcome of 0 keeps it open. Like
        // kinds 3 and 4 it never sets failed, so MissionLost can skip all three.
        case 2:
            if (!NamedShips(u, ref, &n)) return false;
            state->achieved = EveryNamed(n, [](int32_t o) { return o != 0; });
            return true;
        case 3:
            if (!NamedShips(u, ref, &n)) return false;
            state->achieved = EveryNamed(n, left);
            return true;
        case 4:
        case 5: {
            // Here the reference is no ship: the low half is the variable's index, the high half a
            // value. 0x00030002 compares variable 2 with 3, so kind 4 is achieved from 3 upwards
            // and kind 5 fails from 4 upwards.
            int32_t index = static_cast<int32_t>(ref & 0xFFFF);
            if (index >= kMissionVariables) return false;
            int32_t value = static_cast<int32_t>(ref >> 16);
            state->achieved = goal.kind == 5 || u.missionVars[index] >= value;
            state->failed = goal.kind == 5 && u.missionVars[index] > value;
            return true;
        }
        case 6:
            if (!NamedShips(u, ref, &n)) return false;
            // MissionWon does not consult kinds 5 and 6, so they can only lose a mission. This one
            // fails when the group has no ships or all the named ones are destroyed.
            state->achieved = true;
            state->failed = n.group->shipCount < 1 || EveryNamed(n, destroyed);
            return true;
        default: return false;
    }
}

int32_t GoalCountOf(const Scenery& s) { return std::clamp(s.goalCount, 0, assets::kMaxGoals); }

// Falls back to the stored mission side when there is no player ship or its group number is out of
// range.
int32_t PlayerGroupSide(const Universe& u) {
    if (u.player) {
        int32_t g = static_cast<int32_t>(u.player->groupRef & 0xFFFF);
        if (g < GroupCountOf(u)) return u.scenery->groups[g].side;
    }
    return u.mission.playerSide;
}

// A ship of the player's group brought back for its next wave.
void BringBack(Universe& u, Group& group, int32_t s, SimObject& ship) {
    ship.pos = foundation::Add3(group.position, FormationSlot(group, s));
    // RaiseEvent comes here only with wave at 1 or more, so a ship at 1 returns once more and
    // stays gone after its next loss.
    --ship.wave;
    ship.orient = FrameMatrix(LookAtFrame(group.position, group.facingPoint));
    RebuildDerived(&ship);
    ResetObjectState(&ship);
    // Copied from the new matrix, so it must follow the change of orientation.
    ship.heading = {ship.orient.m[0], ship.orient.m[1], ship.orient.m[2]};
    ArmShip(ship, group);

    Scenery& scenery = *u.scenery;
    // If the ship is the one the player's slot names, view 0 must follow it again. The slot may be
    // negative or past the tables, so it is checked before it serves as an index.
    int slot = scenery.playerSlot;
    if (slot >= 0 && slot < std::min(scenery.playerSlotCount, kMaxPlayerSlots) &&
        scenery.playerSlotGroup[slot] == group.groupIndex && scenery.playerSlotShip[slot] == s) {
        u.views[0].followed = &ship;
        u.views[std::clamp(u.activeView, 0, kMaxViews - 1)].cameraMode = 5;
        if (u.activeView == 0) RecordView(u);
    }
}

// Kind 2: a group that has gone comes back for its next wave, or is finished.
void GroupLeft(Universe& u, int32_t g, uint32_t ref) {
    Scenery& scenery = *u.scenery;
    Group& group = scenery.groups[g];
    // In game mode 1 the waves are refilled before the test below, and the group grows by two: 2,
    // 4, 6, then 8 is cut back to 6. At that cut, group 0 or 1 also opens the next group with 2
    // ships if that one is empty.
    if (scenery.gameMode == 1) {
        u.mission.groups[g].wavesLeft = 1000;
        group.shipCount += 2;
        if (group.shipCount > 6) {
            group.shipCount = 6;
            if ((g == 0 || g == 1) && g + 1 < GroupCountOf(u) && scenery.groups[g + 1].shipCount == 0) {
                Group& next = scenery.groups[g + 1];
                u.mission.groups[g + 1].wavesLeft = 1000;
                next.shipCount = 2;
                ActivateGroup(next, u);
            }
        }
    }
    // The player's group is not activated again here; its ships come back one by one through
    // BringBack.
    if (u.mission.groups[g].wavesLeft > 0 && !group.hasPlayer)
        ActivateGroup(group, u);
    else
        RaiseEvent(u, kEventGroupFinished, ref);
}

bool EventMatches(Universe& u, const SceneryEvent& e, int32_t kind, uint32_t ref) {
    if (e.triggerKind != kind) return false;
    const uint32_t trigger = static_cast<uint32_t>(e.triggerRef);
    // A trigger for one ship must equal the whole reference; one for any ship compares only the
    // group half.
    if (!NamesAnyShip(trigger)) {
        if (trigger != ref) return false;
        if (kind != kEventRoutePoint) return true;
        SimObject* ship = ShipByRef(u, ref);
        return ship && ship->routeIndex == e.triggerValue;
    }
    if ((trigger & 0xFFFF) != (ref & 0xFFFF)) return false;
    if (kind != kEventRoutePoint) return true;
    Group* group = GroupAt(u, ref);
    // For a whole group the leader's route index decides, whichever ship reported the point.
    SimObject* leader = group ? GroupLeader(*group) : nullptr;
    return leader && leader->routeIndex == e.triggerValue;
}

}  // namespace

// Variables and the centre message are cleared even without scenery; the result, side and counters
// only with it.
void ResetMissionState(Universe& u) {
    for (int32_t& v : u.missionVars) v = 0;
    u.bigMessageShown = 0;
    u.bigMessageHideTimer = u.bigMessageActionTimer = 0;
    if (!u.scenery) return;
    MissionRun& m = u.mission;
    m.missionResult = kResultUndecided;
    m.playerSide = 0;
    m.playerKills = m.groupKills = m.enemyLosses = m.friendlyLosses = 0;
}

// Returns false only when a ship of the player's group was brought back, so the caller must not
// treat that ship as gone. Without scenery or at the nesting limit it does nothing and returns
// true.
bool RaiseEvent(Universe& u, int32_t kind, uint32_t ref) {
    if (!u.scenery || u.eventDepth >= kMaxEventNesting) return true;
    // Restores the depth on every way out, early returns included. A missed decrement would use up
    // the 16 levels for good and silence later events.
    struct Depth {
        int32_t& depth;
        explicit Depth(int32_t& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(u.eventDepth);
    Scenery& scenery = *u.scenery;
    const int32_t g = static_cast<int32_t>(ref & 0xFFFF);
    const int32_t s = static_cast<int32_t>(ref >> 16);
    Group* group = GroupAt(u, ref);

    // A lost ship of the player's group ends here either way, with the goals judged but the
    // scenery's events not searched.
    if (kind == kEventShipGone && group && group->hasPlayer) {
        SimObject* ship = s < kMaxShipsPerGroup ? group->ships[s] : nullptr;
        if (!ship || ship->wave < 1) {
            EvaluateGoals(u);
            return true;
        }
        BringBack(u, *group, s, *ship);
        EvaluateGoals(u);
        return false;
    }
    // Comes before the scenery's own events for this trigger, so the actions of a group-finished
    // event raised inside have already run when the loop starts.
    if (kind == kEventGroupLeaves && group) GroupLeft(u, g, ref);

    const int32_t eventCount = std::clamp(scenery.eventCount, 0, kMaxEvents);
    // No fired flag is consulted, so an event acts each time its trigger is raised, unlike in
    // PollEvents.
    for (int e = 0; e < eventCount; ++e)
        if (EventMatches(u, scenery.events[e], kind, ref)) ExecuteAction(u, scenery.events[e]);
    // Judged after the actions, so that variables they changed count at once.
    EvaluateGoals(u);
    return true;
}

// Fires each timer or meeting event once per mission run, remembered in eventFired; events with
// other triggers are passed over.
void PollEvents(Universe& u) {
    if (!u.scenery) return;
    Scenery& scenery = *u.scenery;
    const int32_t eventCount = std::clamp(scenery.eventCount, 0, kMaxEvents);
    for (int i = 0; i < eventCount; ++i) {
        const SceneryEvent& e = scenery.events[i];
        int32_t& fired = u.mission.eventFired[i];
        if (fired) continue;
        if (e.triggerKind == kEventTimer) {
            // Strictly past: a trigger value of 5000 still waits at time 5000 and fires at 5001 or
            // later.
            if (e.triggerValue < u.missionTime) {
                ExecuteAction(u, e);
                fired = 1;
            }
        } else if (e.triggerKind == kEventGroupsMeet) {
            // The trigger reference names the first party, a ship or a group's leader, and
            // triggerValue the second group. While either is absent the event stays unfired and is
            // tried again at the next poll.
            const uint32_t trigger = static_cast<uint32_t>(e.triggerRef);
            SimObject* a = nullptr;
            if (!NamesAnyShip(trigger))
                a = ShipByRef(u, trigger);
            else if (Group* group = GroupAt(u, trigger))
                a = GroupLeader(*group);
            if (!a) continue;
            Group* other = GroupAt(u, static_cast<uint32_t>(e.triggerValue));
            SimObject* b = other ? GroupLeader(*other) : nullptr;
            if (b && Near(b, a->pos, kMeetRange)) {
                ExecuteAction(u, e);
                fired = 1;
            }
        }
    }
}

void ExecuteAction(Universe& u, const SceneryEvent& e) {
    if (!u.scenery) return;
    const uint32_t ref = static_cast<uint32_t>(e.actionRef);
    Group* group = GroupAt(u, ref);
    // actionValue is a variable index for kinds 5 to 9, a route index for 10 and a message index
    // for 13. Out of range it leaves var null, and the variable actions do nothing.
    const bool variable = e.actionValue >= 0 && e.actionValue < kMissionVariables;
    int32_t* var = variable ? &u.missionVars[e.actionValue] : nullptr;
    // Needs a group that is not null, which each case using it checks first.
    auto eachShip = [&](auto&& act) {
        for (int i = 0; i < ShipCountOf(*group); ++i)
            if (Exists(group->ships[i])) act(*group->ships[i]);
    };
    switch (e.actionKind) {
        case 1:
            if (!group) return;
            ActivateGroup(*group, u);
            QueueMessage(&u, LocalText(kTextNewContact), "", -1);
            return;
        case 2:
            if (!group) return;
            if (!NamesAnyShip(ref)) {
                // Sets only the command; the destruction itself is started by the world step, so
                // the ship is still there when this action ends.
                if (SimObject* ship = ShipByRef(u, ref)) ship->command = kCommandDestroyed;
            } else {
                eachShip([](SimObject& ship) { ship.command = kCommandDestroyed; });
            }
            return;
        case 3:
            if (!group) return;
            // The whole group gets the order, even when the reference names one ship.
            eachShip([](SimObject& ship) { ship.orderCode = kRadioGoHome; });
            QueueMessage(&u, LocalText(kTextContactLost), "", -1);
            return;
        case 4: {
            if (!group) return;
            SimObject* leader = GroupLeader(*group);
            // The enemy comes from the event's trigger reference, so the group sent to attack goes
            // for the group that the trigger names.
            Group* enemies = GroupAt(u, static_cast<uint32_t>(e.triggerRef));
            SimObject* enemyLeader = enemies ? GroupLeader(*enemies) : nullptr;
            if (!leader || !enemyLeader) return;
            SetTarget(&u, leader, enemyLeader);
            ExecuteRadioOrder(u, *leader, kRadioAttackGroup, true);
            return;
        }
        case 5:
            if (var) *var = 1;
            return;
        case 6:
            if (var) *var = 0;
            return;
        case 7:
            // Any value other than 0 becomes 0, so 3 turns into 0 and then into 1.
            if (var) *var = *var == 0 ? 1 : 0;
            return;
        case 8:
            // Widened to 64 bits first, because adding to the largest int32 directly would be
            // undefined behaviour.
            if (var) *var = Wrap32(int64_t{*var} + 1);
            return;
        case 9:
            if (var) *var = Wrap32(int64_t{*var} - 1);
            return;
        case 10: {
            SimObject* leader = group ? GroupLeader(*group) : nullptr;
            if (!leader) return;
            leader->routeIndex = e.actionValue;
            ExecuteRadioOrder(u, *leader, kRadioFollowRoute, true);
            return;
        }
        case 11: {
            SimObject* leader = group ? GroupLeader(*group) : nullptr;
            if (!leader) return;
            ExecuteRadioOrder(u, *leader, kRadioFreeCombat, true);
            return;
        }
        case 12:
            if (!group) return;
            // Must come before the jump-in, since eachShip visits only live slots.
            ActivateGroup(*group, u);
            eachShip([&](SimObject& ship) { StartJumpIn(&ship); });
            QueueMessage(&u, LocalText(kTextNewContact), "", -1);
            return;
        case 13: PlaySceneryMessage(u, e.actionValue); return;
        case 14:
            if (!group) return;
            // Takes the ships out at once, without the destruction steps. An event triggered by
            // the group finishing that repeats this action on the same group would call itself;
            // the nesting limit breaks that chain.
            eachShip([&](SimObject& ship) { RemoveObject(&u, &ship); });
            RaiseEvent(u, kEventGroupFinished, ref);
            return;
        default: return;  // 0 (its script expression is not run) and unknown kinds
    }
}

void EvaluateGoals(Universe& u) {
    if (!u.scenery) return;
    // Winning is asked first, so a mission that meets both tests counts as won. The result is
    // written anew on each call.
    if (MissionWon(u)) {
        // A hide time of -1 is never counted down, so the text stays up while the second timer
        // runs towards the end of the mission.
        ShowCentreMessage(u, kTextMissionWon, -1, kMissionEndDelay);
        u.mission.missionResult = kResultWon;
    } else if (MissionLost(u)) {
        ShowCentreMessage(u, kTextMissionLost, -1, kMissionEndDelay);
        u.mission.missionResult = kResultFailed;
    } else {
        u.mission.missionResult = kResultUndecided;
    }
}

bool MissionWon(Universe& u) {
    if (!u.scenery) return false;
    const Scenery& scenery = *u.scenery;
    if (GoalCountOf(scenery) > 0) {
        for (int i = 0; i < GoalCountOf(scenery); ++i) {
            const assets::Goal& goal = scenery.goals[i];
            if (goal.kind < 0 || goal.kind > 4) continue;
            GoalState state;
            // A goal that cannot be judged does not stand in the way; one that can be and is not
            // achieved settles the answer.
            if (JudgeGoal(u, goal, &state) && !state.achieved) return false;
        }
        return true;
    }
    // Without goals the mission is won when the player's ship is live and no live fighter belongs
    // to a group of another side.
    if (!Exists(u.player)) return false;
    const int32_t side = PlayerGroupSide(u);
    for (const SimObject& o : u.objects) {
        if (o.state != kSlotLive || ObjectClass(o) != kClassFighter) continue;
        int32_t g = static_cast<int32_t>(o.groupRef & 0xFFFF);
        // Fighters without a valid group have no side to compare, so they do not hold up the win.
        if (o.groupRef == static_cast<uint32_t>(kNoGroup) || g >= GroupCountOf(u)) continue;
        if (scenery.groups[g].side != side) return false;
    }
    return true;
}

// One failed goal is enough. A mission without goals is never lost by this test.
bool MissionLost(Universe& u) {
    if (!u.scenery || GoalCountOf(*u.scenery) == 0) return false;
    bool lost = false;
    for (int i = 0; i < GoalCountOf(*u.scenery); ++i) {
        const assets::Goal& goal = u.scenery->goals[i];
        if (goal.kind != 0 && goal.kind != 1 && goal.kind != 5 && goal.kind != 6) continue;
        GoalState state;
        if (JudgeGoal(u, goal, &state) && state.failed) lost = true;
    }
    return lost;
}

void RecordOutcome(Universe& u, uint32_t ref, int32_t outcome, int32_t killer) {
    Group* group = GroupAt(u, ref);
    if (group) {
        const size_t g = ref & 0xFFFF;
        // These group totals are raised even when the ship index is out of range; what follows
        // needs a valid ship.
        if (outcome == kShipDestroyed) ++u.mission.groups[g].destroyed;
        if (outcome == kShipLeft) ++u.mission.groups[g].gone;
    }
    const int32_t s = static_cast<int32_t>(ref >> 16);
    if (!group || s >= kMaxShipsPerGroup) return;
    MissionRun& m = u.mission;
    GroupRun& run = GroupRunOf(u, *group);
    // A later report for the same ship index replaces this one, while the group totals above add
    // up. Goals read this array.
    run.shipOutcome[s] = outcome;
    run.shipKiller[s] = killer;
    const uint32_t killerRef = static_cast<uint32_t>(killer);
    // A killer of -1 means none. Otherwise it is a reference like any other, and the kill goes to
    // that ship's tally for enemies or for its own side.
    Group* killers = killer == -1 ? nullptr : GroupAt(u, killerRef);
    const int32_t ks = static_cast<int32_t>(killerRef >> 16);
    if (outcome == kShipDestroyed && killers && ks < kMaxShipsPerGroup) {
        if (killers->side != group->side)
            ++GroupRunOf(u, *killers).shipEnemyKills[ks];
        else
            ++GroupRunOf(u, *killers).shipFriendlyKills[ks];
    }
    // The player's own kills are kept apart from the rest of the group: if the player is
    // 0x00000001, killer 0x00020001 shares group 1 and raises groupKills.
    if (u.player && killer != -1) {
        if (killerRef == u.player->groupRef)
            ++m.playerKills;
        else if ((killerRef & 0xFFFF) == (u.player->groupRef & 0xFFFF))
            ++m.groupKills;
    }
    // Without a player ship the side the scenery records (0) counts as the friendly one.
    if (group->side == PlayerGroupSide(u))
        ++m.friendlyLosses;
    else
        ++m.enemyLosses;
}

void PlaySceneryMessage(Universe& u, int32_t index) {
    if (!u.scenery || index < 0 || index >= std::min(u.scenery->messageCount, assets::kMaxMessages)) return;
    const assets::SceneryMessage& m = u.scenery->messages[index];
    // The handle packs up to four sound numbers, one per byte, lowest first: 0x0205 plays 5, then
    // 2. A handle of 0 or less plays none.
    for (int32_t h = m.soundHandle; h > 0; h /= 256) PlayGroupSound(&u, h & 255, -1);
    // The length is bounded by the buffer because a text that fills it has no terminator.
    QueueMessage(&u, 0, std::string_view(m.text, strnlen(m.text, sizeof m.text)), -1);
}

// Replaces any earlier message along with both its timers, so a pending end of the mission is put
// off, or cancelled when actionAfter is 0 or less.
void ShowCentreMessage(Universe& u, int32_t stringBase, int32_t hideAfter, int32_t actionAfter) {
    u.bigMessage = foundation::LanguageText(stringBase);
    u.bigMessageShown = 1;
    u.bigMessageHideTimer = hideAfter;
    u.bigMessageActionTimer = actionAfter;
}

void AgeCentreMessage(Universe& u, int32_t dt) {
    // Only timers above 0 run. With 100 left and steps of 40 it goes 60, 20, -20, hides the text
    // at the third step and then rests.
    if (u.bigMessageHideTimer > 0) {
        u.bigMessageHideTimer = Wrap32(int64_t{u.bigMessageHideTimer} - dt);
        if (u.bigMessageHideTimer <= 0) u.bigMessageShown = 0;
    }
    if (u.bigMessageActionTimer > 0) {
        u.bigMessageActionTimer = Wrap32(int64_t{u.bigMessageActionTimer} - dt);
        // Reaching 0 exactly ends the mission too; otherwise a frame time that divides the
        // delay would leave the mission running for ever.
        if (u.bigMessageActionTimer <= 0) EndMission(&u);
    }
}

}  // namespace sim
