/*
 * Sets up, starts, clears and tears down a universe, and manages the fixed table of slots its
 * objects live in. InitUniverse comes first because it sizes the table; StartUniverse then empties
 * it and builds the mission, and can be called again for another one; DestroyUniverse gives the
 * table back. CreateObject and RemoveObject keep slot states, the object count, draw lists and
 * type references in step. The message functions at the end filter by the group of the ship the
 * active view follows.
 */
#include "sim/universe.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "assets/object_params.h"
#include "foundation/engine.h"
#include "foundation/errors.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/random.h"
#include "sim/effects.h"
#include "sim/events.h"
#include "sim/film.h"
#include "sim/groups.h"
#include "sim/sound.h"

namespace sim {

namespace body = assets::body;
namespace fighter = assets::fighter;

using foundation::Vec3;
using foundation::Wrap32;

namespace {

constexpr foundation::Mat3 kResetOrient{{32767, 0, 0, 0, 32767, 0, 0, 0, -32767}};

// The product is formed in 64 bits because overflow of a signed 32-bit product is undefined;
// Wrap32 then brings it back to 32 bits.
int32_t Scaled(int32_t value, int32_t factor) { return Wrap32(int64_t{value} * factor); }

// The slot, group and ship numbers come from the scenery, so each is checked before it is used as
// an index. The result is also null while the ship has not been created, so call this after the
// groups are activated.
SimObject* PlayerSlotShip(Scenery& scenery, int slot) {
    if (slot < 0 || slot >= scenery.playerSlotCount || slot >= kMaxPlayerSlots) return nullptr;
    int g = scenery.playerSlotGroup[slot];
    int s = scenery.playerSlotShip[slot];
    if (g < 0 || g >= scenery.groupCount || g >= kMaxGroups || s < 0 || s >= kMaxShipsPerGroup)
        return nullptr;
    return scenery.groups[g].ships[s];
}

void SetUpMissionObjects(Universe* u) {
    Scenery& scenery = *u->scenery;
    for (int32_t& v : u->missionVars) v = 0;
    int groupCount = std::min(std::max(scenery.groupCount, 0), kMaxGroups);
    for (int p = 0; p < std::min(scenery.playerSlotCount, kMaxPlayerSlots); ++p) {
        int g = scenery.playerSlotGroup[p];
        if (g < 0 || g >= groupCount) continue;
        // Setting activeAtStart here gets the player's group activated in the loop further down,
        // even if the scenery left it inactive.
        scenery.groups[g].hasPlayer = 1;
        scenery.groups[g].activeAtStart = 1;
    }
    u->mission = MissionRun{};
    ResetMissionState(*u);

    for (int g = 0; g < groupCount; ++g) {
        Group& group = scenery.groups[g];
        GroupRun& run = u->mission.groups[g];
        // One reference is taken per group, not per type: three groups of one type add three
        // entries, and ReleaseMissionTypes gives back three.
        if (LoadObjectType(group.objectType)) u->missionTypes.push_back(group.objectType);
        run.wavesLeft = group.reserve;
        group.groupIndex = g;
        for (int s = 0; s < kMaxShipsPerGroup; ++s) {
            group.ships[s] = nullptr;
            run.shipKiller[s] = -1;
        }
    }
    // A second loop, so that the ship pointers and killers of all groups are cleared before the
    // first group is activated.
    for (int g = 0; g < groupCount; ++g)
        if (scenery.groups[g].activeAtStart) ActivateGroup(scenery.groups[g], *u);

    u->player = nullptr;
    View& view0 = u->views[0];
    if (scenery.playerSlotCount > 0) {
        int slot = scenery.playerSlot;
        // A player slot outside the scenery's range falls back to the first one.
        if (slot < 0 || slot >= std::min(scenery.playerSlotCount, kMaxPlayerSlots)) slot = 0;
        if (SimObject* ship = PlayerSlotShip(scenery, slot)) {
            ship->controller = scenery.playerSlotValue[slot];
            view0.followed = ship;
            u->player = ship;
            u->mission.playerSide = scenery.groups[scenery.playerSlotGroup[slot]].side;
            if (ObjectClass(*ship) == kClassFighter) {
                if (foundation::gEngine.invulnerable)
                    ship->params[fighter::kShieldsNow] = ship->params[fighter::kHullNow] = 32767;
                if (foundation::gEngine.unlimitedAmmo)
                    for (int bay = 0; bay < 3; ++bay) ship->params[fighter::kBay1Now + bay] = 32767;
            }
        }
    } else if (groupCount > 0) {
        // Without player slots the view follows the first ship of the first group, which is null
        // if that group is not active yet.
        view0.followed = scenery.groups[0].ships[0];
    }
    view0.cameraMode = 5;

    // The player's ships are strengthened by the difficulty setting.
    int32_t factor = foundation::gEngine.difficulty + 2;
    for (int p = 0; p < std::min(scenery.playerSlotCount, kMaxPlayerSlots); ++p) {
        SimObject* ship = PlayerSlotShip(scenery, p);
        if (!ship) continue;
        for (int index : {fighter::kShieldsNow, fighter::kHullNow, fighter::kHull, fighter::kShields})
            ship->params[index] = Scaled(ship->params[index], factor);
    }
}

// The group types of the previous mission, if the universe is started again.
void ReleaseMissionTypes(Universe* u) {
    for (int32_t typeId : u->missionTypes) ReleaseObjectType(typeId);
    u->missionTypes.clear();
}

// Takes the live star nearest to the active camera as the light source. It must run after the
// mission's objects exist, or no star is found and sunColour is 0.
void SetLight(Universe* u) {
    const Vec3 camera = u->views[u->activeView].cameraPos;
    const SimObject* sun = nullptr;
    int32_t nearest = 0;
    for (const SimObject& o : u->objects) {
        if (o.state != kSlotLive || ObjectClass(o) != kClassPlanet || o.params[body::kStar] == 0) continue;
        int32_t d = foundation::DistSq15(o.pos, camera);
        if (!sun || d < nearest) {
            sun = &o;
            nearest = d;
        }
    }
    u->sunColour = sun ? 0xFFFFFF : 0;
    // Used when there is no star or it sits exactly at the origin; it keeps length above zero and
    // gives the direction (0, 0, -127).
    double ref[3] = {0, 0, 128};
    if (sun && !(sun->pos == Vec3{})) ref[0] = sun->pos.x, ref[1] = sun->pos.y, ref[2] = sun->pos.z;
    double length = std::sqrt(ref[0] * ref[0] + ref[1] * ref[1] + ref[2] * ref[2]);
    for (int i = 0; i < 3; ++i) {
        // The direction runs from the star towards the origin, not towards the camera. A star at
        // (300, 0, 400) has length 500 and gives -76.2 and -101.6, cut to -76 and -101.
        double c = -(127 * ref[i] / length);
        u->lightDir[i] = static_cast<int32_t>(std::max(-127.0, std::min(127.0, c)));
    }
}

}  // namespace

// Gives the copy its own stream, since the pointer has a single owner. A stream the target already
// holds is reused, which saves an allocation when universes are copied repeatedly.
FilmRecorder& FilmRecorder::operator=(const FilmRecorder& other) {
    if (this == &other) return *this;
    savesCameraFilm = other.savesCameraFilm;
    if (!other.stream) {
        stream.reset();
        return *this;
    }
    if (!stream) stream = std::make_unique<assets::RecordStream>();
    assets::RecordStream& to = *stream;
    const assets::RecordStream& from = *other.stream;
    // A film is mostly unwritten capacity: copying the whole buffer would cost the copy of
    // a universe more than its object table does.
    static_assert(sizeof(assets::RecordStream) == 8 * sizeof(int32_t) + sizeof(std::vector<uint8_t>),
                  "every field of the stream is copied below");
    to.markOffset = from.markOffset;
    to.mode = from.mode;
    to.file = from.file;
    to.atEnd = from.atEnd;
    to.capacity = from.capacity;
    to.position = from.position;
    to.size = from.size;
    to.readOnly = from.readOnly;
    if (to.buffer.size() != from.buffer.size()) to.buffer.resize(from.buffer.size());
    // Limits the copy to the written bytes, with a negative size taken as 0. Bytes past this point
    // in the target keep their old contents, so nothing may read beyond size.
    size_t used = std::min(static_cast<size_t>(std::max(from.size, 0)), from.buffer.size());
    std::copy_n(from.buffer.begin(), used, to.buffer.begin());
    return *this;
}

void InitUniverse(Universe* u) {
    // The window handle is the one field carried over the reset below.
    platform::WindowHandle window = u->window;
    *u = Universe{};
    u->window = window;
    foundation::BuildMathTables();
    // CreateObject refuses to work unless the table has exactly this size. Raw pointers to slots,
    // such as player and target, rely on the vector not being resized while they are in use.
    u->objects.assign(kMaxObjects, SimObject{});
    CreateSky(*u);
    CreateRecorder(*u);
    ViewInit(&u->views[0]);
    u->timeScale = 16;
    u->motionScale = 256;
    for (int32_t& s : u->frameSamples) s = 55;
    u->sampleIndex = 0;
    u->activeView = 0;
    u->messageRead = u->messageWrite = 0;
    u->messageTimer = -1;
    u->startTick = platform::TickCount();
    u->autoTarget = 1;
    u->radarRange = 1024;
    for (int32_t& m : u->targetMemory) m = -1;
    u->autoCentre = foundation::ReadSettingInt("MOUSE", "AUTOCENTRADO", 0);
}

void StartUniverse(Universe* u, Scenery* scenery) {
    // A fixed seed at each start makes a mission draw the same random sequence again.
    platform::Srand(kRandomSeed);
    if (!scenery) {
        foundation::FatalError(foundation::kStringInternalError, "Universe", __LINE__);
        return;
    }
    u->scenery = scenery;
    // Also rewinds the recorder, so it has to come before RecordStart writes the film's first
    // records.
    ClearUniverse(u);
    ReleaseMissionTypes(u);
    RecordStart(*u);
    SetUpMissionObjects(u);
    for (HudMessage& m : u->messageQueue) m = HudMessage{};
    u->messageRead = u->messageWrite = 0;
    u->messageTimer = -1;
    u->hudMessageText.clear();
    u->bigMessageShown = 0;
    u->bigMessageActionTimer = u->bigMessageHideTimer = 0;
    // Creating the mission's ships moved the cursor; later searches start at slot 0 again and pass
    // over the slots in use.
    u->slotCursor = 0;
    u->missileSerial = 1;
    u->lastMissileWarning = -1000000;
    // The clamped value is kept twice so that DestroyUniverse can tell whether the mode was
    // changed during play.
    u->hudMode = u->hudModeAtStart = std::min(std::max(foundation::ReadSettingInt("MISC", "HUD", 3), 0), 3);
    u->prevScaledTime = u->scaledTime = 0;
    u->frameTime = 0;
    for (int32_t& s : u->frameSamples) s = 55;
    u->sampleIndex = 0;
    // Covers all slots, including ships just created, so inputs or a throttle set during
    // activation do not survive the start.
    for (SimObject& o : u->objects) {
        o.rollInput = o.pitchInput = o.yawInput = 0;
        o.fireLaser = o.selectAhead = o.command = 0;
        o.throttle = 180;
    }
    SetLight(u);
    RecordView(*u);
    u->startTick = platform::TickCount();
}

GroupRun& GroupRunOf(Universe& u, const Group& group) {
    // std::less orders pointers from unrelated arrays consistently, which the plain operator does
    // not promise. A group inside the scenery's array is found by its address; another one, such
    // as a copy, by its groupIndex.
    const std::less<const Group*> before;
    if (u.scenery) {
        const Group* first = u.scenery->groups;
        if (!before(&group, first) && before(&group, first + kMaxGroups)) return u.mission.groups[&group - first];
    }
    return u.mission.groups[std::clamp(group.groupIndex, 0, kMaxGroups - 1)];
}

void ClearUniverse(Universe* u) {
    for (SimObject& o : u->objects) {
        if (o.state != kSlotFree) {
            // Effects and the type reference must go before the slot is overwritten, which would
            // lose the pointers to them.
            ReleaseEffects(o, true);
            if (o.type) ReleaseObjectType(o.typeId);
        }
        o = SimObject{};
    }
    u->slotCursor = 0;
    u->objectCount = 0;
    RewindRecorder(*u);
    for (View& v : u->views) v.drawCount = 0;
}

void DestroyUniverse(Universe* u) {
    // Only a mode the player changed is kept: a replay or a tool's run never writes settings.
    if (u->hudModeAtStart >= 0 && u->hudMode != u->hudModeAtStart) foundation::WriteSettingInt("MISC", "HUD", u->hudMode);
    // The groups' run-time arrays stay readable for the debriefing.
    if (u->scenery) u->scenery->groupCount = 0;
    // The objects return their type references here, before the mission's own are released and
    // before the table is emptied.
    ClearUniverse(u);
    ReleaseMissionTypes(u);
    SaveFilm(*u);
    ReleaseSky(*u);
    u->objects.clear();
    u->objects.shrink_to_fit();
    u->player = nullptr;
}

SimObject* CreateObject(Universe* u, int32_t x, int32_t y, int32_t z, int32_t typeId) {
    // The count stays below the limit: with a limit of 100, the call that would make the hundredth
    // object returns null.
    if (u->objects.size() != kMaxObjects || u->objectCount + 1 >= kMaxLiveObjects) return nullptr;
    SimObject* object = nullptr;
    for (int looks = 0; looks < kMaxObjects && !object; ++looks) {
        int slot = u->slotCursor;
        // The cursor moves on even when the slot is taken, so a slot that has just been freed is
        // normally not reused at once. The search looks at each slot at most once.
        u->slotCursor = (u->slotCursor + 1) % kMaxObjects;
        if (u->objects[slot].state == kSlotFree) object = &u->objects[slot];
    }
    if (!object) return nullptr;  // only if a caller left created slots in state 0
    ++u->objectCount;
    ResetObject(object);
    object->pos = {x, y, z};
    // With a negative typeId no state is set, so the slot still reads as free and the caller must
    // set it before the next creation.
    if (typeId >= 0)
        SetObjectType(object, typeId);
    else
        object->typeId = -1;
    // The lists are filled last because the insertion needs the object's class and position.
    int32_t slot = ObjectIndex(*u, object);
    for (int v = 0; v < u->viewCount && v < kMaxViews; ++v)
        DrawListInsert(&u->views[v], slot,
                       CameraSpacePosition(u->views[v], object->pos, ObjectClass(*object)));
    return object;
}

void ResetObject(SimObject* o) {
    *o = SimObject{};
    o->throttle = 180;
    o->controller = kControlPilot;
    o->orient = kResetOrient;
    o->heading = {o->orient.m[0], o->orient.m[1], o->orient.m[2]};
    // Needs orient to be set already, because both derived matrices are computed from it.
    RebuildDerived(o);
    o->lastAttacker = -1;
    for (uint32_t& t : o->turretTarget) t = 0xFFFFFFFFu;
}

void SetObjectType(SimObject* o, int32_t typeId) {
    // A re-typed object gives back its reference to the old row.
    if (o->type) ReleaseObjectType(o->typeId);
    o->type = nullptr;
    o->model = nullptr;
    o->typeId = typeId;
    o->state = kSlotLive;
    o->type = LoadObjectType(typeId);
    // If the type cannot be loaded, the object stays live with its typeId but has neither type nor
    // model.
    if (!o->type) return;
    if (!o->type->hasModel) {
        foundation::FatalError(foundation::kStringInternalError, "Universe", __LINE__);
        return;
    }
    o->model = o->type->model;
    o->scaleShift = o->type->scaleShift;
    // A shift of 3 gives 0.125.
    o->invScale = std::ldexp(1.0f, -o->scaleShift);
    // The object gets its own copy, so damage or spent ammunition does not alter the shared type.
    for (int i = 0; i < kParamCount; ++i) o->params[i] = o->type->params[i];
    int bay = o->missileBay >= 0 && o->missileBay <= 2 ? o->missileBay : 0;
    int32_t kind = o->params[fighter::kBay1Kind + bay];
    if (kind >= 0 && kind < 6) {
        int32_t missileType = MissileKindTable[kind].typeId;
        // The missile type is loaded just to read its lock values, and the reference is returned
        // straight away.
        if (ObjectType* missile = LoadObjectType(missileType)) {
            o->lockCone = missile->params[assets::missile::kLockCone];
            o->lockTime = missile->params[assets::missile::kLockTime];
            ReleaseObjectType(missileType);
        }
    }
}

void RemoveObject(Universe* u, SimObject* o) {
    int32_t slot = ObjectIndex(*u, o);
    if (slot < 0) return;
    if (o->state == kSlotLive) {
        int32_t objectClass = ObjectClass(*o);
        if (objectClass != kClassMissile && objectClass != kClassOther && u->scenery) {
            // The low 16 bits hold the group and the high 16 the ship: 0x00020005 is ship 2 of
            // group 5. The entry is cleared only if it still points to this object, so a successor
            // in the same place is kept.
            int g = o->groupRef & 0xFFFF, s = o->groupRef >> 16;
            if (g < u->scenery->groupCount && g < kMaxGroups && s < kMaxShipsPerGroup &&
                u->scenery->groups[g].ships[s] == o)
                u->scenery->groups[g].ships[s] = nullptr;
        }
    }
    if (o->type) ReleaseObjectType(o->typeId);
    o->type = nullptr;
    bool listed = true;
    // DrawListRemove stands on the left of && so that it runs for each view even after one has
    // reported the slot missing.
    for (int v = 0; v < u->viewCount && v < kMaxViews; ++v)
        listed = DrawListRemove(&u->views[v], slot) && listed;
    o->state = kSlotFree;
    o->model = nullptr;
    ReleaseEffects(*o, true);
    // A slot missing from the draw lists was never counted (or is removed twice).
    if (!listed) {
        foundation::FatalError(foundation::kStringInternalError, "Universe", __LINE__);
        return;
    }
    if (u->objectCount > 0) --u->objectCount;
}

int32_t ObjectIndex(const Universe& u, const SimObject* o) {
    if (!o || u.objects.empty() || o < u.objects.data() || o >= u.objects.data() + u.objects.size())
        return -1;
    return static_cast<int32_t>(o - u.objects.data());
}

void SetTarget(Universe*, SimObject* o, SimObject* target) {
    // Setting the same target again returns here, so targetChanged marks real changes only.
    if (!o || o->target == target) return;
    o->target = target;
    if (o->controller != kControlPilot) o->targetChanged = 1;
}

// Clears the running state but leaves type, parameters, position, orientation, controller and
// target as they are.
void ResetObjectState(SimObject* o) {
    o->throttle = 180;
    o->rollInput = o->pitchInput = o->yawInput = 0;
    o->fireLaser = o->selectAhead = o->command = 0;
    o->missileBay = 0;
    o->lifeLeft = 0;
    o->shooter = nullptr;
    o->lockProgress = 0;
    o->incomingMissiles = 0;
    o->aiState = 0;
    o->routeIndex = 0;
    o->deathPhase = o->deathTimer = 0;
    o->jumpState = 0;
    o->jumpProgress = 0.0f;
    o->missileAlarmDelay = 0;
    for (int32_t& t : o->turretTimer) t = 0;
    for (uint32_t& t : o->turretTarget) t = 0xFFFFFFFFu;
    o->lastAttacker = -1;
    // Passing false frees the explosion or spark effect and keeps the smoke emitters.
    if (o->effect) ReleaseEffects(*o, false);
    // All the remembered positions collapse onto the current one, so no movement from an earlier
    // place is left over.
    o->savedPos = o->prevPos = o->midPos = o->quarterPos = o->threeQuarterPos = o->pos;
}

// Call this after each change to orient. The rows are taken in reverse order, so row 0 of
// orientReversed is row 2 of orient.
void RebuildDerived(SimObject* o) {
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            o->orientReversed.m[3 * row + col] = o->orient.m[3 * (2 - row) + col];
    o->orientTransposed = foundation::MatTranspose(o->orientReversed);
}

void ClampInputs(SimObject* o) {
    auto clamp = [](int32_t v) { return v < -127 ? -127 : (v > 127 ? 127 : v); };
    o->rollInput = clamp(o->rollInput);
    o->pitchInput = clamp(o->pitchInput);
    o->yawInput = clamp(o->yawInput);
}

namespace {

// The object the active view follows passes the filter: everyone, or the filter's group.
bool FollowerPasses(const Universe& u, int32_t filter, bool* followsNothing) {
    const SimObject* followed = u.views[u.activeView].followed;
    *followsNothing = followed == nullptr;
    if (filter == -1) return true;
    // Only the group half of the reference is compared, so any ship of that group passes.
    return followed && (followed->groupRef & 0xFFFF) == (static_cast<uint32_t>(filter) & 0xFFFF);
}

}  // namespace

void QueueMessage(Universe* u, int32_t textId, std::string_view text, int32_t filter) {
    bool followsNothing = false;
    // The filter is tested when the message is queued, against the ship followed at that moment.
    // With filter -1 a message is accepted even if nothing is followed, whereas PlayGroupSound
    // stays silent then.
    if (!FollowerPasses(*u, filter, &followsNothing)) return;
    int32_t next = (u->messageWrite + 1) % kMessageRingSize;
    // One entry is left unused, because equal read and write positions mean an empty ring: a ring
    // of 8 holds 7 messages. When it is full, the new message is dropped and the waiting ones
    // stay.
    if (next == u->messageRead) return;
    HudMessage& entry = u->messageQueue[u->messageWrite];
    entry.textId = textId;
    entry.text = std::string(text);
    entry.filter = filter;
    u->messageWrite = next;
}

void PlayGroupSound(Universe* u, int32_t soundIndex, int32_t filter) {
    bool followsNothing = false;
    bool passes = FollowerPasses(*u, filter, &followsNothing);
    if (followsNothing || !passes) return;
    QueueVoice(*u, soundIndex);
}

}  // namespace sim
