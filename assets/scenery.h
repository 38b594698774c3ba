// The scenery: the complete description of one mission (groups of ships with their
// positions, formations, orders and parameters, the player's slots, events, goals, title,
// description, briefing map and radio messages) and its .SCN form, one tag-0 record of the
// record stream. The same record opens every film. While a mission is flown the scenery
// keeps only its links to the running objects (a group's ships and index); what the flight
// changes is the simulation's own record.
//
// Contents: limits; object type names; records (Waypoint, Group, SceneryEvent, Goal,
// SceneryMessage, BriefingMarker, BriefingPage, Briefing, Scenery); reading and writing;
// files and the mission list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/math.h"
#include "assets/record_stream.h"

namespace sim {
struct SimObject;  // a slot of the running mission's object table
}

namespace assets {

// ---- Limits ------------------------------------------------------------------------------
// The largest scenery file, binary or source: its groups, events, goals and 64 messages,
// briefing and script stay far below this.
constexpr int64_t kMaxSceneryFileBytes = int64_t{16} << 20;
constexpr int kMaxGroups = 20;
constexpr int kMaxShips = 10;        // per group
constexpr int kMaxWaypoints = 10;    // per group
constexpr int kMaxPlayerSlots = 10;
constexpr int kMaxEvents = 32;
constexpr int kMaxGoals = 16;
constexpr int kMaxVariables = 16;  // the mission variables events set and goals read
constexpr int kMaxMessages = 64;
constexpr int kGroupParameters = 50;
constexpr int kMaxNavPoints = 8;
constexpr int kMaxPageHighlights = 16;
constexpr int kMaxTypeNameLength = 127;   // object type file name in a group record
constexpr int kMaxScriptNameLength = 52;  // tag-8 name of a script expression
constexpr int kMaxScriptNesting = 64;     // pairs inside pairs; deeper is a damaged file

constexpr int32_t kSceneryVersion = 261;   // every scenery written carries it
constexpr int32_t kNewScenerySetting = 1000;
constexpr int32_t kTypeIndexFallback = 10;  // an index beyond the table reads as this row
constexpr int32_t kAnyShip = 0xFFFF;        // ship half of an object reference

// ---- Object type names -------------------------------------------------------------------
// What the reader and writer need of the object type table: the number of rows and each
// row's object file name. The simulation registers the built-in table at start-up.
struct ObjectTypeNames {
    int rowCount = 0;
    const char* (*fileName)(int row) = nullptr;  // never null for 0 <= row < rowCount
    // Optional: the row's object class (1 fighter ... 6), for naming parameters; 0 unknown.
    int (*objectClass)(int row) = nullptr;
    // Optional: the 50 default parameters of the row's loaded object type (files older than
    // version 258 take them); false when the type cannot be loaded.
    bool (*defaultParameters)(int row, int32_t parameters[kGroupParameters]) = nullptr;
};

// Registers the table the scenery code consults (nullptr: none, every name misses).
void SetObjectTypeNames(const ObjectTypeNames* names);
const ObjectTypeNames* GetObjectTypeNames();

// The row whose file name equals `name` without regard to case, or -1.
int FindObjectTypeRow(std::string_view name);

// ---- Records -----------------------------------------------------------------------------
struct Waypoint {
    foundation::Vec3 position{};
    int32_t parameter = 0;    // wait in seconds, navigation point or message index (u16 on disk)
    int32_t targetGroup = 0;  // group an attack or escort order refers to
};

struct Group {
    int32_t shipCount = 0;  // 0 ... 10
    int32_t side = 0;       // equal sides are friends
    int32_t formation = 0;  // 1 ... 5 named patterns, others the default pattern
    int32_t caution = 0;    // of the computer pilots: the higher, the gentler they steer
    int32_t spacing = 0;    // formation spacing; below 1 means 200
    sim::SimObject* ships[kMaxShips] = {};  // run time: the group's ships in the object table
    int32_t leader = 0;
    foundation::Vec3 position{};
    foundation::Vec3 facingPoint{};  // the ships face it when created
    int32_t objectType = 0;          // object type row; negative: no object
    char name[20] = {};              // NUL-terminated
    int32_t groupIndex = 0;          // run time
    int32_t waypointCount = 0;       // 0 ... 10
    int32_t waypointOrder[kMaxWaypoints] = {};
    Waypoint waypoints[kMaxWaypoints] = {};
    int32_t parameters[kGroupParameters] = {};  // given to every ship of the group
    int32_t homeGroup = 0;       // home group index, -1 none
    int32_t activeAtStart = 0;   // non-zero: activated when the mission starts
    int32_t reserve = 0;         // reinforcement count
    std::string text;            // group text (textLength is its size)
    foundation::Vec3 navPoints[kMaxNavPoints] = {};
    int32_t navPointCount = 0;   // 0 ... 8
    int32_t hasPlayer = 0;       // a player slot lies in this group
};

struct SceneryEvent {
    int32_t triggerKind = 0;   // 0 ... 9
    int32_t triggerRef = 0;    // object reference: group low 16 bits, ship high 16 bits
    int32_t triggerValue = 0;
    int32_t actionKind = 0;    // 0 ... 14
    int32_t actionRef = 0;     // object reference
    int32_t actionValue = 0;   // variable, message index or value
    int32_t scriptValue = 0;   // value of a script expression opening with tag 10, else 0
};

struct Goal {
    int32_t kind = 0;
    int32_t reference = 0;  // object reference, or variable (low 16 bits) and value (high 16)
};

struct SceneryMessage {
    char soundName[32] = {};  // empty, a .wav name, or numbers separated by , ; :
    char text[128] = {};      // shown in the message line
    int32_t soundHandle = 0;  // after loading: packed digits, a mixer index, or -1
};

struct BriefingMarker {
    int32_t icon = 0;
    int32_t x = 0;       // map coordinates once loaded (5/12 of the stored value)
    int32_t y = 0;
    int32_t number = 0;  // first briefing page that shows it
    char label[256] = {};
};

struct BriefingPage {
    std::string text;  // textLength is its size
    int32_t highlightCount = 0;  // 0 ... 16
    int32_t highlights[kMaxPageHighlights] = {};  // marker indices
};

struct Briefing {
    int32_t markerCapacity = 0;  // room for markers before the array grows
    std::vector<BriefingMarker> markers;
    std::vector<BriefingPage> pages;
};

struct Scenery {
    int32_t version = 0;   // format version of the file it came from
    int32_t gameMode = 0;  // 1 endless mode
    int32_t setting = 0;   // stored and loaded unchanged; 1000 in a new scenery
    uint8_t reserved[60] = {};  // zero when saved
    int32_t groupCount = 0;
    Group groups[kMaxGroups] = {};
    int32_t playerSlotCount = 0;
    int32_t playerSlotGroup[kMaxPlayerSlots] = {};
    int32_t playerSlotShip[kMaxPlayerSlots] = {};
    int32_t playerSlotValue[kMaxPlayerSlots] = {};  // controller value of the slot's ship
    int32_t eventCount = 0;
    SceneryEvent events[kMaxEvents] = {};
    int32_t goalCount = 0;
    Goal goals[kMaxGoals] = {};
    std::string description;      // may be empty
    char title[256] = {};
    std::optional<Briefing> briefing;
    int32_t messageCount = 0;
    SceneryMessage messages[kMaxMessages] = {};
    int32_t playerSlot = 0;       // chosen in the briefing; not stored
};

// ---- Reading and writing -----------------------------------------------------------------
// Zeroes the record and sets the setting word to 1000.
void sceneryInit(Scenery& scenery);

// Frees the group texts, the description and the briefing.
void sceneryRelease(Scenery& scenery);

// Writes one complete tag-0 record (mark, tag, payload, trailer); the version becomes 261.
void sceneryWrite(Scenery& scenery, RecordStream& stream);

struct SceneryReadOptions {
    bool scaleMarkers = true;    // false keeps the stored marker coordinates (content tools)
    bool resolveSounds = true;   // false leaves every soundHandle as it was stored
};

// Reads the payload of a tag-0 record whose tag has been read; the caller reads the trailer.
// False when the record is invalid (a count beyond its limit, a name too long, a version
// above 261, a truncated record): the scenery is then left empty (released and
// re-initialised) and *why, when given, says what was wrong.
bool sceneryRead(Scenery& scenery, RecordStream& stream, std::string* why = nullptr,
                 const SceneryReadOptions& options = {});

// Walks a script expression and returns its value: that of a tag-10 item opening it, else 0.
// False (a damaged expression) when a tag-8 name is over 52 bytes, a length is negative,
// pairs nest too deep or the data ends.
bool scriptValue(RecordStream& stream, int32_t* value);

// The packed number of a sound list such as "3,15" (3 x 256 + 15).
int32_t packSoundList(std::string_view list);

// ---- Files and the mission list ----------------------------------------------------------
enum class SceneryLoad {
    Loaded,      // the file's scenery is in the record
    CannotOpen,  // the data-file layer could not open it (and told the user)
    Empty,       // the file holds no record
    NotScenery,  // the first record is not a scenery; the record is untouched
    Invalid,     // a damaged scenery; the record is left empty
};

// Opens the path, reads its first record into the scenery when it is a scenery record.
SceneryLoad loadSceneryFile(std::string_view path, Scenery& scenery, std::string* why = nullptr);

// A scenery named by a user (command line): a file at that path as it stands, else a name
// in the data folders (loadSceneryFile).
SceneryLoad loadSceneryPath(std::string_view path, Scenery& scenery, std::string* why = nullptr);

// A scenery as .SCN bytes: its record and the end tag.
std::vector<uint8_t> sceneryToBytes(Scenery& scenery);

// Reads a scenery from .SCN bytes with the same rules as loadSceneryFile.
SceneryLoad sceneryFromBytes(const uint8_t* data, size_t size, Scenery& scenery,
                             std::string* why = nullptr, const SceneryReadOptions& options = {});

struct MissionListItem {
    std::string path;         // "<MainFolder>missions\<file>"
    std::string title;        // empty when the file's first record is not a scenery
    std::string description;
};

// Every "missions\*.scn" of the main folder in name order, with its title and description.
// Files that cannot be opened, hold nothing or are damaged are left out.
std::vector<MissionListItem> listMissions();

}  // namespace assets
