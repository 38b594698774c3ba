/*
 * Brings scenery groups into the world as formations of ships and turns their standing and spoken
 * orders into pilot states. ActivateGroup creates and arms the ships. ChooseOrder then picks work
 * for one ship, taking a pending radio order before the next entry of the group's list. Radio
 * orders wait in the sending ship until DispatchRadio hands them on, which marks the receivers
 * with a code and puts them back to choosing, so the order itself starts at their next
 * ChooseOrder. Ships and groups find each other through groupRef, and group.leader is shared state
 * that GroupLeader updates while answering.
 */
#include "sim/groups.h"

#include <algorithm>
#include <cstdlib>

#include "assets/object_params.h"
#include "foundation/language.h"
#include "platform/random.h"
#include "sim/events.h"
#include "sim/motion.h"
#include "sim/pilots.h"
#include "sim/universe.h"
#include "sim/weapons.h"

namespace sim {

namespace fighter = assets::fighter;

using foundation::Vec3;
using foundation::Wrap32;

namespace {

constexpr int32_t kDefaultSpacing = 200;
// How near CheckRoutePoint wants a ship to a navigation point before the point counts as reached.
constexpr int32_t kRouteReach = 1024;
constexpr int kMaxCloudDraws = 64;  // a spacing below 32 could never leave the redraw loop

// Reply sounds and texts (string ids before the language index).
constexpr int32_t kSoundShipVoiceBase = 17;  // 17 + ship index: "this is ship n"
constexpr int32_t kSoundRoger = 13;
constexpr int32_t kSoundRefused = 30;
constexpr int32_t kSoundGoingHome = 14;
constexpr int32_t kTextGoingHome = 920;
constexpr int32_t kTextJumpStarts = 1205;

// A sound of 0 marks a code without a reply: RadioReply tests the sound alone, so a text beside a
// zero sound would not be shown.
struct Reply {
    int32_t sound;
    int32_t text;
};

// The reply of each radio code 1 ... 7 (0 for the codes that are not acknowledged).
constexpr Reply kReplies[10] = {
    {0, 0}, {16, 925}, {26, 930}, {kSoundGoingHome, kTextGoingHome}, {28, 940},
    {15, 915}, {29, 935}, {16, 925}, {0, 0}, {0, 0},
};

// The count comes from a scenery record, so it is held to the size of the ships array before it
// bounds a loop.
int32_t ShipCountOf(const Group& group) { return std::clamp(group.shipCount, 0, kMaxShipsPerGroup); }

// Without scenery the count is 0, so a group index checked against it fails before u.scenery is
// dereferenced.
int32_t GroupCountOf(const Universe& u) {
    return u.scenery ? std::clamp(u.scenery->groupCount, 0, kMaxGroups) : 0;
}

// A set pointer is not enough: a group entry can name an object whose slot is no longer live, and
// such a ship counts as missing.
bool Exists(const SimObject* o) { return o && o->state == kSlotLive; }

// The high half of the reference: 0x00020005 is ship 2 of group 5.
int32_t ShipIndex(const SimObject& ship) { return static_cast<int32_t>(ship.groupRef >> 16); }

// The translations of one text have consecutive ids: text 920 with language index 2 is string 922.
int32_t LocalText(int32_t id) { return id + foundation::LanguageIndex(); }

// A world offset from a frame offset (x side, y up, z forward), one shift of each row sum.
Vec3 FrameToWorld(const LookFrame& f, Vec3 slot) {
    // The frame's vectors stand in the columns here, so the product is side * x + up * y + forward
    // * z. FrameMatrix puts them in rows instead; using that matrix here would turn the offsets
    // the wrong way.
    foundation::Mat3 m{{f.side.x, f.up.x, f.forward.x, f.side.y, f.up.y, f.forward.y,
                        f.side.z, f.up.z, f.forward.z}};
    return foundation::MatVec(m, slot);
}

bool HasMount(const SimObject& ship, int32_t kind) {
    return ship.type && std::any_of(ship.type->mounts.begin(), ship.type->mounts.end(),
                                    [kind](const MountPoint& m) { return m.kind == kind; });
}

// Gives the order to one wingman.
void HandOrder(Universe& u, SimObject& ship, SimObject& target, int32_t code) {
    // The target is kept as a reference besides the pointer, because the order is carried out
    // later: TakeRadioOrder looks it up again and drops an order whose target has gone by then.
    ship.orderCode = code;
    ship.radioTarget = target.groupRef;
    ship.aiState = kPilotChoose;
    SetTarget(&u, &ship, &target);
}

// The cursor moves on by one; it wraps to ship 1, never to the leader's 0.
int32_t NextCursor(int32_t cursor, int32_t count) {
    // With three ships the cursor runs 0, 1, 2, 1, 2. Callers need a count of at least 2, which
    // ExecuteRadioOrder checks first.
    int32_t next = cursor + 1;
    return next >= count ? 1 : next;
}

// The group nearest to the ship's own leader whose leader is of `wantedClass` on another side.
int32_t NearestEnemyGroup(Universe& u, SimObject& ship, Group& own, int32_t wantedClass) {
    // Distances are taken from the leader rather than the asking ship, so wingmen spread over the
    // field measure from the same place. The ship's own position serves when no leader is left.
    // The result is -1 when no group fits.
    SimObject* ownLeader = GroupLeader(own);
    Vec3 from = ownLeader ? ownLeader->pos : ship.pos;
    int32_t best = -1;
    int32_t bestDistance = 0;
    for (int g = 0; g < GroupCountOf(u); ++g) {
        Group& other = u.scenery->groups[g];
        if (other.side == own.side) continue;
        SimObject* leader = GroupLeader(other);
        if (!leader || ObjectClass(*leader) != wantedClass) continue;
        int32_t d = foundation::DistSq15(leader->pos, from);
        if (best < 0 || d < bestDistance) {
            best = g;
            bestDistance = d;
        } else if (d == bestDistance && platform::Rand() <= 16384) {
            // On equal distances a random draw decides whether the later group replaces the
            // earlier one. The generator is used only on a tie, so a change to this test also
            // shifts later random numbers.
            best = g;
        }
    }
    return best;
}

// A capital ship's state 3 steers by its target: the named group's leader.
void AimCapitalAtGroup(Universe& u, SimObject& ship, bool isCapital) {
    // Only a capital ship needs the pointer; for other ships, or a group index out of range, the
    // target stays as it was. A group without a live leader also leaves the old target.
    if (!isCapital || ship.orderTarget < 0 || ship.orderTarget >= GroupCountOf(u)) return;
    if (SimObject* leader = GroupLeader(u.scenery->groups[ship.orderTarget])) ship.target = leader;
}

void WaitForever(SimObject& ship) {
    ship.aiState = kPilotWait;
    ship.aiTimer = kWaitForever;
}

// A pending radio order; false when there is none.
bool TakeRadioOrder(Universe& u, SimObject& ship, Group& group, bool isCapital) {
    // True means ChooseOrder must stop, even when the order was only dropped. Codes 1, 5, 6 and 9,
    // and 8 while route points remain, stay set and are taken again at the next choice; the others
    // are cleared once carried out, which lets the group's list resume.
    switch (ship.orderCode) {
        case kRadioAttackMyTarget: {
            SimObject* target = ShipByRef(u, ship.radioTarget);
            if (!target) {
                // The target is gone, so the code is cleared; otherwise the ship would meet the
                // same dead order at each choice and not get back to its list.
                ship.orderCode = kRadioNone;
                return true;
            }
            SetTarget(&u, &ship, target);
            RadioReply(u, ship, kRadioAttackMyTarget);
            ship.orderKind = 1;
            ship.aiState = kPilotAttack;
            return true;
        }
        case kRadioJoinFormation:
            ship.aiState = kPilotFormation;
            RadioReply(u, ship, kRadioJoinFormation);
            ship.orderCode = kRadioNone;
            return true;
        case kRadioGoHome:
            GoHome(u, ship);
            ship.orderCode = kRadioNone;
            return true;
        case kRadioContinue:
            RadioReply(u, ship, kRadioContinue);
            // Both halves are 0xFFFF, a reference that ShipByRef resolves to no ship.
            ship.radioTarget = 0xFFFFFFFFu;
            ship.orderCode = kRadioNone;
            ship.aiState = kPilotChoose;
            return true;
        case kRadioWait:
            WaitForever(ship);
            RadioReply(u, ship, kRadioWait);
            return true;
        case kRadioGoToMyTarget: {
            SimObject* target = ShipByRef(u, ship.radioTarget);
            if (!target) {
                ship.orderCode = kRadioNone;
                return true;
            }
            RadioReply(u, ship, kRadioGoToMyTarget);
            ship.aiState = kPilotGoToPoint;
            // This is the target's position at this moment, not a pursuit. As the code stays set,
            // choosing again takes a newer position.
            ship.destination = target->pos;
            ship.orderKind = 6;
            SetTarget(&u, &ship, target);
            return true;
        }
        case kRadioAttackGroup: {
            ship.aiState = kPilotAttack;
            bool friendly = ship.orderTarget >= 0 && ship.orderTarget < GroupCountOf(u) &&
                            u.scenery->groups[ship.orderTarget].side == group.side;
            // A group of the ship's own side, its own group included, or an index outside the
            // scenery is not attacked; the group of the nearest enemy fighter takes its place.
            if (friendly || ship.orderTarget < 0 || ship.orderTarget >= GroupCountOf(u)) {
                SimObject* enemy = NearestEnemyFighter(u, ship);
                if (!enemy) {
                    ship.orderCode = kRadioNone;
                    return true;
                }
                // Only the low half names the group: an enemy with reference 0x00030002 gives
                // group 2.
                ship.orderTarget = static_cast<int32_t>(enemy->groupRef & 0xFFFF);
            }
            ship.orderCode = kRadioNone;
            ship.orderKind = 1;
            AttackRandomShip(u, ship, ship.orderTarget);
            RadioReply(u, ship, kRadioAttackGroup);
            return true;
        }
        case kRadioFollowRoute: {
            // At the end of the route the order is done, or the ship would ask for it forever.
            bool more = ship.routeIndex >= 0 && ship.routeIndex < std::clamp(group.navPointCount, 0, assets::kMaxNavPoints) &&
                        (!isCapital || ship.routeIndex <= ship.routeEnd);
            // A capital ship also stops at its own routeEnd: with routeEnd 2 and five points,
            // index 3 ends the order although points remain.
            if (more)
                ship.aiState = kPilotRoute;
            else
                ship.orderCode = kRadioNone;
            return true;
        }
        case kRadioFreeCombat: {
            SimObject* enemy = NearestEnemyFighter(u, ship);
            if (!enemy) {
                // Nothing left to fight: back to the order list.
                ship.orderCode = kRadioNone;
                return true;
            }
            // The code stays set, so each later choice looks for the nearest enemy again until
            // none is left.
            SetTarget(&u, &ship, enemy);
            ship.aiState = kPilotAttack;
            return true;
        }
        default: return false;
    }
}

}  // namespace

// --- Groups and formations -------------------------------------------------------------------

void ArmShip(SimObject& ship, const Group& group) {
    // The copy comes first, so arming a ship again starts from the group's values and the gun
    // factor below is not applied twice. Ships that are not fighters get the plain copy and
    // nothing more.
    for (int p = 0; p < kParamCount; ++p) ship.params[p] = group.parameters[p];
    if (ObjectClass(ship) != kClassFighter) return;
    int32_t guns = GunMountCount(ship);
    ship.params[fighter::kAlternate] = 1;
    ship.params[fighter::kNextGun] = 0;
    ship.params[fighter::kGuns] = guns;
    ship.params[fighter::kAlternateRefire] = ship.params[fighter::kRefire];  // one gun's refire
    // Firing all guns at once costs the refire time of each: a refire of 200 with 4 guns gives 800
    // here, while alternate fire keeps 200. The single value must be saved before this line
    // overwrites it.
    ship.params[fighter::kRefire] = Wrap32(int64_t{ship.params[fighter::kRefire]} * guns);
    int32_t store = ship.params[fighter::kEnergyStore];
    // A store of 0 in the parameters does not mean an empty one: the ship then starts with 20000.
    ship.params[fighter::kEnergyNow] = store != 0 ? store : 20000;  // energy store full
}

void ActivateGroup(Group& group, Universe& u) {
    // Leaves before the wave is spent and the event raised, so a group without a type changes
    // nothing.
    if (group.objectType < 0) return;
    const int32_t savedSpacing = group.spacing;
    int32_t spacing = savedSpacing < 1 ? kDefaultSpacing : savedSpacing;
    GroupRun& run = GroupRunOf(u, group);
    // The wave is spent even if all ships are still alive. New ships carry the count after this
    // step: the first of three waves is marked 2.
    --run.wavesLeft;
    Vec3 facing = group.facingPoint;
    // A facing point equal to the position gives no direction, so it is moved 100 units along z
    // and the group looks down the world z axis.
    if (facing == group.position) facing.z = Wrap32(int64_t{facing.z} + 100);
    const LookFrame frame = LookAtFrame(group.position, facing);
    const uint32_t groupIndex = static_cast<uint32_t>(group.groupIndex) & 0xFFFF;

    for (int i = 0; i < ShipCountOf(group); ++i) {
        // Survivors of an earlier wave keep their place, state and parameters; only the gaps are
        // filled.
        if (Exists(group.ships[i])) continue;
        SimObject* ship = CreateObject(&u, group.position.x, group.position.y, group.position.z,
                                       group.objectType);
        if (!ship) continue;
        // Larger ships need wider gaps: a spacing of 200 with scaleShift 2 becomes 800. It is done
        // once, on creating ship 0, and the slots after it use the widened value.
        if (i == 0) spacing = Wrap32(int64_t{spacing} << std::clamp(ship->scaleShift, 0, 16));
        Vec3 slot = FormationSlotSpaced(group, i, spacing);
        ship->pos = foundation::Add3(group.position, FrameToWorld(frame, slot));
        // The object was created at the group's centre and then moved to its slot. Setting the
        // earlier and in-between positions too keeps that jump from looking like flight.
        ship->prevPos = ship->midPos = ship->quarterPos = ship->threeQuarterPos = ship->pos;
        ship->controller = kControlPilot;
        // Group in the low half, ship index in the high half, as GroupOf and ShipByRef take it
        // apart.
        ship->groupRef = groupIndex | (static_cast<uint32_t>(i) << 16);
        ship->orient = FrameMatrix(frame);
        RebuildDerived(ship);
        // Row 0 of the orientation is the frame's forward vector, so the heading agrees with where
        // the ship points.
        ship->heading = {ship->orient.m[0], ship->orient.m[1], ship->orient.m[2]};
        ship->wave = run.wavesLeft;
        ship->orderTarget = -1;  // no order names a group yet (0 would be group 0)
        run.shipOutcome[i] = kShipAlive;
        group.ships[i] = ship;
        // A newly made ship gives the lead back to index 0; if that ship is not live, GroupLeader
        // passes it on at the next call.
        group.leader = 0;
        ArmShip(*ship, group);
    }
    group.spacing = savedSpacing;
    // The search for a wingman starts after the cursor, so the first order of a new wave considers
    // ship 1 first.
    run.wingmanCursor = 0;
    RaiseEvent(u, kEventGroupEnters, groupIndex);
}

foundation::Vec3 FormationSlot(const Group& group, int32_t index) {
    return FormationSlotSpaced(group, index, group.spacing < 1 ? kDefaultSpacing : group.spacing);
}

foundation::Vec3 FormationSlotSpaced(const Group& group, int32_t i, int32_t s) {
    // Products are formed in 64 bits and then wrapped, so an extreme spacing cannot overflow a
    // signed 32-bit multiplication.
    auto mul = [](int64_t a, int64_t b) { return Wrap32(a * b); };
    // Formations 1 to 4 step by half the spacing and leave ship 0 at the origin. With spacing 200,
    // ship 3 stands at z -300 in formation 1, with x 300 added in 2 and x -300 in 3.
    const int32_t h = s / 2;
    switch (group.formation) {
        case 1: return {0, 0, -mul(h, i)};
        case 2: return {mul(h, i), 0, -mul(h, i)};
        case 3: return {-mul(h, i), 0, -mul(h, i)};
        case 4: {
            // A V: ships 1 and 2 one step out on either side, 3 and 4 two steps ...
            int32_t x = mul(h, (i + 1) / 2);
            // With spacing 200, ship 1 is at x -100, z -100, ship 2 at x 100, z -200 and ship 3 at
            // x -200, z -300: the sides alternate while each ship falls further back.
            return {i % 2 ? -x : x, 0, -mul(h, i)};
        }
        case 5: {
            Vec3 v;
            auto draw = [s]() { return Wrap32((int64_t{platform::Rand()} - 16384) * s / 16384); };
            // A point less than 32 from the centre on all three axes is drawn again, which keeps
            // ships off the group's position. After the last try the point is kept as it is. Each
            // try uses three random numbers.
            for (int tries = 0; tries < kMaxCloudDraws; ++tries) {
                v.x = draw();
                v.y = draw();
                v.z = draw();
                if (std::abs(int64_t{v.x}) >= 32 || std::abs(int64_t{v.y}) >= 32 || std::abs(int64_t{v.z}) >= 32)
                    break;
            }
            return v;
        }
        default: {
            // Ships stand in blocks of four, each block five spacings ahead of the one before.
            // With spacing 200, ships 0 to 3 are at (0, 0), (200, -200), (-400, -400) and (0,
            // -1200) in x and z; ship 4 is at z 1000 and ship 5 at (200, 800).
            Vec3 v{0, 0, mul(mul(i / 4, s), 5)};
            switch (i % 4) {
                case 1: v.x = s, v.z = Wrap32(int64_t{v.z} - s); break;
                case 2: v.x = mul(-2, s), v.z = Wrap32(int64_t{v.z} - mul(2, s)); break;
                case 3: v.z = Wrap32(int64_t{v.z} - mul(6, s)); break;
                default: break;
            }
            return v;
        }
    }
}

LookFrame LookAtFrame(Vec3 from, Vec3 to) {
    LookFrame f;
    f.forward = foundation::Normalize15(foundation::Sub3(to, from));
    // Both fallbacks keep the frame usable when a vector has no length. Forward must be settled
    // first, since side is computed from it, and up from both.
    if (f.forward == Vec3{}) f.forward = {0, 0, 32767};
    f.side = foundation::Normalize15(foundation::Cross3({0, 32767, 0}, f.forward));
    if (f.side == Vec3{}) f.side = {32767, 0, 0};
    f.up = foundation::Normalize15(foundation::Cross3(f.forward, f.side));
    return f;
}

foundation::Mat3 FrameMatrix(const LookFrame& f) {
    // Up comes before side here, unlike the order of the fields in LookFrame.
    return {{f.forward.x, f.forward.y, f.forward.z, f.up.x, f.up.y, f.up.z, f.side.x, f.side.y, f.side.z}};
}

SimObject* GroupLeader(Group& group) {
    const int32_t count = ShipCountOf(group);
    SimObject* leader = nullptr;
    // A living leader is kept, so the lead does not jump back to a lower index. Otherwise the
    // search runs 0, 2, 4 ... and then 1, 3, 5 ..., and stores the index it finds: with ships 0
    // and 2 of four gone, ship 1 leads.
    if (group.leader >= 0 && group.leader < count && Exists(group.ships[group.leader])) {
        leader = group.ships[group.leader];
    } else {
        for (int start : {0, 1}) {
            for (int i = start; i < count && !leader; i += 2)
                if (Exists(group.ships[i])) {
                    leader = group.ships[i];
                    group.leader = i;
                }
            if (leader) break;
        }
    }
    // A leader cannot hold formation on himself, so he goes back to choosing orders. Even a plain
    // question for the leader can therefore change a ship's state.
    if (leader && leader->aiState == kPilotFormation) leader->aiState = kPilotChoose;
    return leader;
}

bool GroupEmpty(const Group& group) {
    // Looks at the pointers over the whole array, not at the ship count or the slot state, so an
    // entry still set for a ship that is no longer live keeps the group from being empty.
    return std::all_of(std::begin(group.ships), std::end(group.ships), [](const SimObject* s) { return !s; });
}

Group* GroupOf(Universe& u, const SimObject& ship) {
    uint32_t g = ship.groupRef & 0xFFFF, s = ship.groupRef >> 16;
    // Only the numbers in the reference are checked, not whether the group's list still holds this
    // ship.
    if (ship.groupRef == static_cast<uint32_t>(kNoGroup) || static_cast<int32_t>(g) >= GroupCountOf(u) ||
        s >= static_cast<uint32_t>(kMaxShipsPerGroup))
        return nullptr;
    return &u.scenery->groups[g];
}

SimObject* ShipByRef(Universe& u, uint32_t ref) {
    uint32_t g = ref & 0xFFFF, s = ref >> 16;
    if (static_cast<int32_t>(g) >= GroupCountOf(u) || s >= static_cast<uint32_t>(kMaxShipsPerGroup)) return nullptr;
    SimObject* ship = u.scenery->groups[g].ships[s];
    return Exists(ship) ? ship : nullptr;
}

void Regroup(Universe&, Group& group) {
    // The leader is settled before the loop so that exactly one live ship is set to choose.
    // Pending radio codes are left alone and are still taken at a ship's next choice.
    SimObject* leader = GroupLeader(group);
    for (int i = 0; i < ShipCountOf(group); ++i) {
        SimObject* ship = group.ships[i];
        if (!Exists(ship)) continue;
        ship->aiState = ship == leader ? kPilotChoose : kPilotFormation;
        ship->orderTarget = -1;
        ship->target = nullptr;
    }
}

// --- Orders ----------------------------------------------------------------------------------

void ChooseOrder(Universe& u, SimObject& ship, bool isCapital) {
    Group* groupPtr = GroupOf(u, ship);
    if (!groupPtr) return;
    Group& group = *groupPtr;
    const int32_t orderCount = std::clamp(group.waypointCount, 0, assets::kMaxWaypoints);
    const int32_t k = ship.orderIndex;
    const bool inList = k >= 0 && k < orderCount;
    // Set before the radio order is looked at, so that an order with a kind of its own can replace
    // it.
    if (inList) ship.orderKind = group.waypointOrder[k];

    // A radio order leaves orderIndex where it is, so the list goes on from the same entry
    // afterwards.
    if (TakeRadioOrder(u, ship, group, isCapital)) return;

    if (inList) {
        const assets::Waypoint& point = group.waypoints[k];
        switch (group.waypointOrder[k]) {
            case kOrderAttackNearestFighters:
            case kOrderAttackNearestCapitals: {
                int32_t wanted = group.waypointOrder[k] == kOrderAttackNearestFighters ? kClassFighter : kClassCapital;
                int32_t found = NearestEnemyGroup(u, ship, group, wanted);
                if (found >= 0) {
                    ship.orderTarget = found;
                    // The later flight sees kind 1 for a nearest-group order as well, with the
                    // group found here as its target. The index stays, so the next choice looks
                    // for another such group and moves on when there is none.
                    ship.orderKind = 1;
                    ship.aiState = kPilotGoToGroup;
                    AimCapitalAtGroup(u, ship, isCapital);
                } else {
                    ++ship.orderIndex;
                }
                return;
            }
            case kOrderAttackGroup:
            case kOrderGoToGroup: {
                ship.orderTarget = point.targetGroup;
                bool present = point.targetGroup >= 0 && point.targetGroup < GroupCountOf(u) &&
                               !GroupEmpty(u.scenery->groups[point.targetGroup]);
                if (present) {
                    ship.aiState = kPilotGoToGroup;
                    ship.orderKind = 1;
                    AimCapitalAtGroup(u, ship, isCapital);
                } else {
                    // The named group is not there, so the entry is passed over. The state is not
                    // changed here; the following entry is read at the next choice.
                    ++ship.orderIndex;
                }
                return;
            }
            case kOrderGoHome:
            case kOrderGoHomeToo:
                // The first ship to reach this entry sends the whole group home, not just itself.
                for (int i = 0; i < ShipCountOf(group); ++i)
                    if (Exists(group.ships[i])) GoHome(u, *group.ships[i]);
                return;
            case kOrderWait:
                ship.aiState = kPilotWait;
                // A parameter of 5 gives a timer of 5000. The index moves on now, so the end of
                // the wait leads to the next entry.
                ship.aiTimer = Wrap32(int64_t{point.parameter} * 1000);
                ++ship.orderIndex;
                return;
            case kOrderSelfDestruct:
                ship.command = kCommandDestroyed;
                ++ship.orderIndex;
                return;
            case kOrderFlyToWaypoint:
                ship.destination = point.position;
                ship.aiState = kPilotGoToPoint;
                ++ship.orderIndex;
                return;
            case kOrderFlyToNavPoint:
                // Start and end are the same point, so the entry covers a single navigation point
                // rather than the rest of the route.
                ship.routeIndex = ship.routeEnd = point.parameter;
                ship.aiState = kPilotRoute;
                ++ship.orderIndex;
                return;
            case kOrderMessage:
                PlaySceneryMessage(u, point.parameter);
                ++ship.orderIndex;
                return;
            case kOrderRemove:
                // The ship is gone after this call, so nothing may touch it before the return.
                RemoveObject(&u, &ship);
                return;
            default: break;  // 7, 8 and unknown kinds end the list
        }
    }
    // Reached at the end of the list, for an index outside it, or for an entry that ends it.
    if (isCapital)
        WaitForever(ship);
    else
        GoHome(u, ship);
}

void GoHome(Universe& u, SimObject& ship) {
    Group* group = GroupOf(u, ship);
    // Capital ships are handled before the group test because the jump needs no group.
    if (ObjectClass(ship) == kClassCapital) {
        ship.aiState = kPilotJumping;
        ship.throttle = kMotionJumpOut;
        QueueMessage(&u, LocalText(kTextJumpStarts), "", -1);
        return;
    }
    if (!group) return;
    // The group's named home comes first and needs only a live capital ship at index 0. Failing
    // that, the first capital ship in the object list with a mount of kind 2 and the same side is
    // taken, which need not be the nearest.
    SimObject* home = nullptr;
    if (group->homeGroup >= 0 && group->homeGroup < GroupCountOf(u)) {
        SimObject* first = u.scenery->groups[group->homeGroup].ships[0];
        if (Exists(first) && ObjectClass(*first) == kClassCapital) home = first;
    }
    for (size_t i = 0; i < u.objects.size() && !home; ++i) {
        SimObject& o = u.objects[i];
        if (o.state != kSlotLive || ObjectClass(o) != kClassCapital || !HasMount(o, 2)) continue;
        Group* theirs = GroupOf(u, o);
        if (theirs && theirs->side == group->side) home = &o;
    }
    if (home) {
        ship.aiState = kPilotApproach;
        ship.orderKind = 6;
        SetTarget(&u, &ship, home);
        RadioReply(u, ship, kRadioGoHome);
        return;
    }
    if (GroupLeader(*group) == &ship) {
        // The player leading without a home keeps his state and throttle and gives no reply; any
        // other leader stops and waits.
        if (&ship == u.player) return;
        WaitForever(ship);
        ship.throttle = 0;
        RadioReply(u, ship, kRadioWait);
    } else {
        ship.aiState = kPilotFormation;
        RadioReply(u, ship, kRadioJoinFormation);
    }
}

void CheckRoutePoint(Universe& u, SimObject& ship) {
    Group* group = GroupOf(u, ship);
    if (!group) return;
    int32_t count = std::clamp(group->navPointCount, 0, assets::kMaxNavPoints);
    if (ship.routeIndex < 0 || ship.routeIndex >= count) return;
    const Vec3 point = group->navPoints[ship.routeIndex];
    if (!Near(&ship, point, kRouteReach)) return;
    // One call passes one point at most. After the last point the index equals the count, so the
    // test above ends later calls and a follow-route order finishes in TakeRadioOrder.
    RaiseEvent(u, kEventRoutePoint, ship.groupRef);
    ++ship.routeIndex;
}

// --- Radio -----------------------------------------------------------------------------------

void QueueRadio(Universe&, SimObject& ship, int32_t code, bool toAll) {
    if (ship.radioCount < 0) ship.radioCount = 0;
    if (ship.radioCount >= 4) return;  // the first four of a frame are kept
    ship.radioQueue[ship.radioCount] = RadioOrder{ship.groupRef, code, toAll ? 1 : 0};
    ++ship.radioCount;
}

void DispatchRadio(Universe& u) {
    for (int g = 0; g < GroupCountOf(u); ++g)
        for (SimObject* ship : u.scenery->groups[g].ships) {
            if (!Exists(ship)) continue;
            int32_t count = std::clamp(ship->radioCount, 0, 4);
            for (int k = 0; k < count; ++k)
                ExecuteRadioOrder(u, *ship, ship->radioQueue[k].code, ship->radioQueue[k].toAll != 0);
        }
    // Clears the queue of each object, not just of live group members, so an order from a ship
    // that was skipped above cannot surface in a later step.
    for (SimObject& o : u.objects) o.radioCount = 0;
}

bool ExecuteRadioOrder(Universe& u, SimObject& commander, int32_t code, bool toAll) {
    Group* groupPtr = GroupOf(u, commander);
    if (!groupPtr || groupPtr->shipCount < 2) return false;
    Group& group = *groupPtr;
    const int32_t count = ShipCountOf(group);
    SimObject* target = Exists(commander.target) ? commander.target : nullptr;

    if (toAll) {
        // An order target is a group index: the whole reference of ship 1 or later would name no group.
        int32_t named = target ? static_cast<int32_t>(target->groupRef & 0xFFFF) : commander.orderTarget;
        // The commander is among the receivers, and the code is handed out whether or not there is
        // a target.
        for (int i = 0; i < count; ++i) {
            SimObject* ship = group.ships[i];
            if (!Exists(ship)) continue;
            ship->orderCode = code;
            ship->aiState = kPilotChoose;
            ship->orderTarget = named;
            SetTarget(&u, ship, target);
        }
    }
    // The result is false here even if the loop above has already given the code to the group.
    if (!target) return false;

    // A reference equal to the bare group number has ship index 0, as 0x00000005 in group 5. When
    // the commander has that ship as his target, the codes listed go straight to it and no wingman
    // is looked for.
    const bool ownLeader = target->groupRef == (static_cast<uint32_t>(group.groupIndex) & 0xFFFF);
    if (ownLeader && (code == 2 || code == 3 || code == 4 || code == 5 || code == 7)) {
        target->orderCode = code;
        target->orderTarget = -1;
        target->aiState = kPilotChoose;
        return true;
    }

    if (GroupLeader(group) != &commander) {
        PlayGroupSound(&u, kSoundRefused, static_cast<int32_t>(commander.groupRef));
        return false;
    }

    // The wingmen after the cursor in turn: each one nearer to the target than all before it.
    // Not the commander: nearer than they are, he would keep the order from all after him.
    int32_t& wingmanCursor = GroupRunOf(u, group).wingmanCursor;
    const int32_t start = std::clamp(wingmanCursor, 0, count - 1);
    bool given = false;
    int32_t nearest = 0;
    for (int k = 1; k <= count; ++k) {
        int32_t i = (start + k) % count;
        SimObject* ship = group.ships[i];
        if (!Exists(ship) || ship == &commander) continue;
        int32_t d = foundation::DistSq15(ship->pos, target->pos);
        // Several wingmen can get the order: at squared distances 50, 80 and 30 the first takes
        // it, the second is passed over and the third takes it too. With four ships and start 1,
        // the ships are tried as 2, 3, 0, 1.
        if (given && d >= nearest) continue;
        HandOrder(u, *ship, *target, code);
        nearest = d;
        given = true;
        // The cursor moves only when the ship right after it took the order, so later orders start
        // with another wingman.
        if (k == 1) wingmanCursor = NextCursor(start, count);
    }
    if (given) return true;
    int32_t cursor = start;
    for (int k = 0; k < count; ++k) {
        cursor = NextCursor(cursor, count);
        SimObject* ship = group.ships[cursor];
        if (!Exists(ship) || ship == &commander) continue;
        wingmanCursor = cursor;
        HandOrder(u, *ship, *target, code);
        return true;
    }
    return false;
}

void RadioReply(Universe& u, const SimObject& ship, int32_t code) {
    // The range test must come before the table is read, as it guards the index.
    if (code < 1 || code > 9 || kReplies[code].sound == 0) return;
    const int32_t filter = static_cast<int32_t>(ship.groupRef);
    // Three sounds in a row make up the spoken reply: ship 2 answering code 2 plays 19, 13 and 26
    // and shows text 930 plus the language index. All four carry the ship's reference as their
    // filter.
    PlayGroupSound(&u, kSoundShipVoiceBase + ShipIndex(ship), filter);
    PlayGroupSound(&u, kSoundRoger, filter);
    PlayGroupSound(&u, kReplies[code].sound, filter);
    QueueMessage(&u, LocalText(kReplies[code].text), "", filter);
}

}  // namespace sim
