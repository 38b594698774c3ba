// The universe of a running mission: the 200-slot object table, the mission record, the
// views, the frame clock, the key snapshots, the HUD message ring and the counters the
// mission logic keeps; with the creation, reset and removal of objects and the set-up and
// tear-down of the universe itself.
//
// Objects keep their slot for their whole life: groups, views and films refer to them by
// slot, and a freed slot is reused only when the creation cursor comes round to it again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assets/record_stream.h"
#include "platform/windows.h"
#include "foundation/math.h"
#include "sim/mission_record.h"
#include "sim/object_types.h"
#include "sim/view.h"

namespace render {
struct ParticleEffect;  // explosion debris and bolt sparks, made and freed by sim/effects
}

namespace audio {
struct Voice;
}

namespace sim {

struct PanelState;

constexpr int kMaxLiveObjects = 190;   // creation fails when the count would reach this
constexpr int kMaxViews = 4;
constexpr int kMessageRingSize = 16;
constexpr int kRandomSeed = 17714;
constexpr int32_t kNoGroup = static_cast<int32_t>(0xFFFF0000u);  // groupRef of a pod

enum : int32_t { kSlotFree = 0, kSlotLive = 1, kSlotBolt = 4 };

// Who drives an object.
enum : int32_t {
    kControlNone = 0,       // keeps its last inputs
    kControlKeyboard = 1,   // keyboard, buttons and the panel's stylus controls
    kControlStylus = 2,     // stylus or cursor on the 3D view
    kControlPilot = 3,      // computer pilot
    kControlPlayer = 4,     // the player's chosen input mode (1 or 2)
    kControlFilm = 5,       // inputs read from a film
    kControlOff = 6,        // no inputs at all
};

// One-tick command codes (a selection; the weapon, damage and order modules act on them).
enum : int32_t {
    kCommandDestroyed = 15,
    kCommandDestructionHandled = 16,
    kCommandLeave = 17,
};

// An order received by radio.
struct RadioOrder {
    uint32_t sender = 0;    // groupRef of the sender
    int32_t code = 0;       // order code
    int32_t toAll = 0;
};

struct Spark {
    int32_t timer = 0;
    foundation::Vec3 offset;
};

// One slot of the object table.
struct alignas(64) SimObject {
    // What the passes over the whole table read of every slot shares its first cache line.
    int32_t state = kSlotFree;
    uint32_t groupRef = 0;                      // group low 16 bits, ship high 16 bits
    foundation::Vec3 pos;
    foundation::Vec3 prevPos;                       // at the end of the previous tick
    foundation::Vec3 midPos, quarterPos;            // sweep points prevPos -> pos, with threeQuarterPos
    int32_t deathPhase = 0;                     // 0 alive, 1 exploding, 2 debris, 5 fading, 6 remove
    int32_t controller = kControlPilot;
    ObjectType* type = nullptr;                 // none for bolts
    const assets::Model3D* model = nullptr;     // the type's shape; none for bolts
    int32_t params[kParamCount] = {};
    SimObject* target = nullptr;
    SimObject* lastMissile = nullptr;
    int32_t incomingMissiles = 0;
    int32_t scaleShift = 0;                     // world = model << scaleShift
    float invScale = 1.0f;                      // 1 / 2^scaleShift
    int32_t turnAngles[3] = {};                 // roll, pitch, yaw turned so far (Angle)
    foundation::Mat3 orient;                        // row 0 forward (direction of motion)
    foundation::Vec3 heading;                       // row 0 of orient at the start of motion
    int32_t flightModel = 0;                    // 0 ... 2, the player's keyboard model
    int32_t rollInput = 0, pitchInput = 0, yawInput = 0;  // -127 ... 127
    int32_t throttle = 180;                     // 0 ... 255
    int32_t fireLaser = 0;
    int32_t selectAhead = 0;
    int32_t command = 0;                        // one-tick action; 15 destroyed, 16 handled
    foundation::Vec3 threeQuarterPos;
    int32_t lifeLeft = 0;                       // bolt, missile: ms of flight left
    SimObject* shooter = nullptr;
    int32_t lockProgress = 0;                   // ms of lock on target
    int32_t lockCone = 0;                       // "Eficacia captura" of the bay's missile
    int32_t lockTime = 0;                       // "Tiempo captura" of the bay's missile
    int32_t typeId = -1;                        // ObjectTypeTable row; -1 for bolts
    foundation::Mat3 orientReversed;                // rows 2, 1, 0 of orient: world to model
    foundation::Mat3 orientTransposed;              // its transpose: model to world
    // Computer pilot and order fields.
    int32_t aiState = 0;
    int32_t resumeState = 0;
    int32_t orderKind = 0;
    int32_t orderTarget = 0;                    // group index, -1 none
    int32_t aiTimer = 0;
    int32_t orderIndex = 0;
    foundation::Vec3 destination;
    uint32_t radioTarget = 0;
    int32_t orderCode = 0;
    int32_t routeIndex = 0;
    int32_t routeEnd = 0;
    RadioOrder radioQueue[4];
    int32_t radioCount = 0;
    // Destruction and weapons.
    int32_t deathTimer = 0;                     // ms
    uint32_t turretTarget[16] = {};             // groupRef aimed at, 0xFFFFFFFF none
    int32_t turretCursor = 0;
    int32_t turretTimer[16] = {};               // ms
    int32_t gunCursor = 0;
    int32_t boltColour = 0;
    int32_t missileBay = 0;                     // 0 ... 2
    foundation::Vec3 savedPos;
    int32_t missileAlarmDelay = 0;              // ms
    render::ParticleEffect* effect = nullptr;   // owned; freed on removal
    int32_t mountCursor = 0;
    int32_t lastAttacker = -1;                  // groupRef of the last shooter, -1 none
    float jumpProgress = 0.0f;                  // 0 ... 1500
    int32_t jumpState = 0;                      // -1 out, 0 none, 1 in
    foundation::Vec3 jumpFrom, jumpTo;
    int32_t sparkCount = 0;                     // 0 ... 5
    Spark sparks[5];                            // kept by the renderer
    render::ParticleEffect* smoke[5] = {};      // owned; freed on removal
    foundation::Vec3 smokePoints[5];
    int32_t wasHit = 0;
    int32_t hullHit = 0;
    int32_t targetChanged = 0;                  // set by SetTarget, cleared when filmed
    int32_t wave = 0;                           // the group's waves left when created
    int32_t hitClass = 0;                       // missile: class of the victim it hit (4000 flash for 2)
    int32_t sparkSize = 0;                      // bolt: size of its hit spark (256 fighter, 1024 capital)
    int32_t flashSize = 0;                      // explosion flash, grown and shrunk by the phases
};

// Owns the memory stream of the film being recorded. A copied universe records on a copy
// of the film so far: the bytes written, in a buffer of the same capacity (what lies past
// them is never read, so a recorder copied onto keeps its own there).
struct FilmRecorder {
    std::unique_ptr<assets::RecordStream> stream;
    FilmRecorder() = default;
    FilmRecorder(const FilmRecorder& other) { *this = other; }
    FilmRecorder& operator=(const FilmRecorder& other);
    FilmRecorder(FilmRecorder&&) = default;
    FilmRecorder& operator=(FilmRecorder&&) = default;
    assets::RecordStream* get() const { return stream.get(); }
    // False: the film is dropped when the universe closes, so a headless run never replaces
    // the player's last film ("camera.fli").
    bool savesCameraFilm = true;
};

// One entry of a film's subtitle table.
struct Subtitle {
    int32_t startSeconds = 0;
    std::string text;    // as stored: may carry both languages
    std::string shown;   // the current language's alternative
};

// Where one record lies in a film's bytes (the trailer included), and the tick it belongs
// to: the number of frame records before it.
struct FilmRecordSpan {
    int32_t tag = 0;
    int32_t start = 0;
    int32_t end = 0;
    int32_t tick = 0;
};

// Record logs of a headless replay (sim/film.h): the records read from the film and those
// written by the recorder, with the tick each belongs to. Off outside ReplayFilm.
struct FilmLog {
    bool on = false;
    std::vector<FilmRecordSpan> read;
    std::vector<FilmRecordSpan> written;
    int32_t readFrames = 0;
    int32_t writtenFrames = 0;
    int64_t byTag[20] = {};                     // records read, by tag below kFilmTagLimit
    int32_t filmedFlightModels[kMaxObjects] = {};  // each slot's flight model as last filmed
    uint32_t drivenRef = 2147483647u;           // the ship the frames drive (FilmDrivenShip)
    bool digestOn = false;                      // a world digest per frame record written
    std::vector<uint8_t> digest;                // sim/film_digest.h
};

// One entry of the HUD message ring: a string id (language index included) or a text.
struct HudMessage {
    int32_t textId = 0;        // 0 when `text` is used
    std::string text;          // Windows-1252
    int32_t filter = -1;       // -1 everyone, else the group in the low 16 bits
};

struct Universe {
    platform::WindowHandle window = platform::kNoWindow;
    Scenery* scenery = nullptr;                 // the mission; not owned
    MissionRun mission;                         // what flying the mission changes
    int32_t objectCount = 0;                    // slots whose state is not 0
    int32_t prevScaledTime = 0, scaledTime = 0;
    uint32_t lastTickCount = 0;
    int32_t timeScale = 16;                     // 16 = real time
    int32_t frameTime = 0;                      // ms per tick: average of the last 8 samples
    int32_t sampleIndex = 0;                    // 0 ... 7
    int32_t frameSamples[8] = {};
    int32_t activeView = 0;
    FilmRecorder recorder;                      // the film being recorded (films module)
    FilmLog filmLog;
    std::vector<Subtitle> subtitles;            // the table a film's tag-9 record set
    int32_t zoomSetting = 256;                  // the films' option, which nothing else uses
    int32_t frameNumber = 0;
    // Star field, dust and trails: made by CreateSky and freed with the last universe
    // record holding it, so a universe dropped or started again never leaves it behind.
    std::shared_ptr<void> sky;
    int32_t viewCount = 1;
    View views[kMaxViews];
    std::vector<SimObject> objects;             // the 200 slots
    int32_t motionScale = 256;                  // 256 = normal speed
    int32_t collisionTime = 0, controlTime = 0, stepTime = 0;  // ms, diagnostics
    int32_t skyTime = 0, objectTime = 0, overlayTime = 0;     // ms drawing views, diagnostics
    audio::Voice* engineVoice = nullptr;     // the mixer's engine voice, none when silent
    uint8_t keySnapshots[2][256] = {};
    int32_t currentSnapshot = 0;
    int32_t lightDir[3] = {0, 0, 128};
    int32_t hudMode = 3;                        // 0 ... 3
    int32_t hudModeAtStart = -1;                // as the settings gave it; -1 before a start
    SimObject* player = nullptr;
    int32_t missionTime = 0;                    // ms of simulated time
    std::string bigMessage;                     // the centred message
    int32_t bigMessageShown = 0;
    int32_t bigMessageHideTimer = 0;            // ms until the centre message hides; <= 0 never
    int32_t bigMessageActionTimer = 0;          // ms until the mission ends; <= 0 never
    int32_t playingFilm = 0;
    int32_t freeCamera = 0;                     // the user moved the camera during playback
    HudMessage messageQueue[kMessageRingSize];
    int32_t messageRead = 0, messageWrite = 0;
    int32_t messageTimer = -1;                  // ms the head message stays, -1 idle
    std::string hudMessageText;                 // the head message as shown, Windows-1252
    int32_t sunColour = 0;                      // 0xFFFFFF when a sun lights the scene
    int32_t slotCursor = 0;                     // next slot to look at when creating
    uint32_t startTick = 0;                     // system tick count at the mission's start
    // Input fields (player input and key commands).
    int32_t stickX = 0, stickY = 0, stickRateX = 0, stickRateY = 0;
    int32_t autoTarget = 1;
    int32_t targetMemory[4] = {-1, -1, -1, -1};
    int32_t radarRange = 1024;
    int32_t showFrameRate = 0;
    int32_t cameraChanged = 0;
    int32_t cursorClipped = 0;
    int32_t autoCentre = 0;                     // "MOUSE" "AUTOCENTRADO": relative stylus
    // The player's input mode: 1 keyboard and panel, 2 stylus on the view. Controller value
    // 4 stands for it.
    int32_t inputMode = 1;
    int32_t autoTargetPhase = 0;                // auto target presses R every other tick
    uint32_t f1DownTime = 0;                    // system time F1 went down, 0 while up
    PanelState* panel = nullptr;                // the instrument panel's controls; none without one
    // Weapons.
    int32_t missileSerial = 1;                  // groupRef of the next missile, 1 ... 255
    int32_t lastMissileWarning = -1000000;      // missionTime of the last "missile" warning
    // Mission run-time (events and goals).
    int32_t missionVars[16] = {};
    int32_t eventDepth = 0;                     // events raised inside one another
    int32_t avoiding = 0;                       // a pilot's obstacle avoidance is never nested
    // The group types the mission set-up loaded; released by the next start and on destroy.
    std::vector<int32_t> missionTypes;
};

// --- Universe ------------------------------------------------------------------------------

// Zeroes the record (keeping `window`) and builds the object table, view 0, the snapshots
// and the services; once, when the simulation window is created.
void InitUniverse(Universe* universe);
// Prepares a mission from `scenery` (not owned; must outlive the mission). Seeds the random
// generator with 17714. A missing scenery is a fatal internal error.
void StartUniverse(Universe* universe, Scenery* scenery);
// Frees every live slot and empties the draw lists; the recorder is rewound.
void ClearUniverse(Universe* universe);
// The run-time record of a group of the mission: by its place in the scenery's table (by its
// groupIndex for a group held elsewhere).
GroupRun& GroupRunOf(Universe& universe, const Group& group);
// Tears the universe down when its window closes: settings written back, types released,
// the film saved as "camera.fli".
void DestroyUniverse(Universe* universe);

// --- Objects -------------------------------------------------------------------------------

// A new object at (x, y, z) of row `typeId` (-1: an untyped slot, a laser bolt, left in
// state 0 for the caller). None when 189 objects already live; nothing changes then.
SimObject* CreateObject(Universe* universe, int32_t x, int32_t y, int32_t z, int32_t typeId);
// Zeroes the slot and sets the defaults of a new object.
void ResetObject(SimObject* object);
// Gives a live object row `typeId`: loads the type and copies its parameters. A row that
// cannot load leaves the object live without a type.
void SetObjectType(SimObject* object, int32_t typeId);
// Frees the slot: out of its group, its type released, out of every draw list.
void RemoveObject(Universe* universe, SimObject* object);
// The slot index 0 ... 199 of an object of this universe.
int32_t ObjectIndex(const Universe& universe, const SimObject* object);
// Sets the object's target; a change by any controller but the computer pilot is filmed.
void SetTarget(Universe* universe, SimObject* object, SimObject* target);
// Re-arms a live object for a new wave without changing its type, parameters or place.
void ResetObjectState(SimObject* object);
// Recomputes orientReversed and orientTransposed after a change of orient.
void RebuildDerived(SimObject* object);
// Clamps the three control inputs to -127 ... 127.
void ClampInputs(SimObject* object);
// The object's class: its type's, or 0 for an untyped object.
inline int32_t ObjectClass(const SimObject& object) { return object.type ? object.type->objectClass : 0; }

// --- Messages and sounds -------------------------------------------------------------------

// Appends a HUD message (string id with the language index, or a text when textId is 0)
// for everyone (filter -1) or for the followers of one group; dropped when the ring is full.
void QueueMessage(Universe* universe, int32_t textId, std::string_view text, int32_t filter);
// Queues a voice message for everyone or for the followers of one group.
void PlayGroupSound(Universe* universe, int32_t soundIndex, int32_t filter);

}  // namespace sim
