/*
 * Compiles a folder of JSON mission sources into binary sceneries plus one campaign file, all held
 * in memory. BuildMissions reads the radio set first, because each source is compiled against it,
 * then three folders through CompileFolder, and last the campaign, whose entries are checked
 * against the sceneries just built. CompileMissionSource handles one source: it fills in the group
 * parameters while the source is still JSON, parses the scenery, puts the radio messages in front,
 * shifts message numbers and then checks the references. Failures return false with a text in
 * *why, to which the callers add the file or group concerned. BuildMissions fills *out only once
 * every step has succeeded.
 */
#include "tools/content/missions.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include <nlohmann/json.hpp>

#include "assets/campaign.h"
#include "assets/scenery_json.h"
#include "foundation/store_writer.h"
#include "platform/files.h"
#include "platform/text.h"
#include "assets/model.h"
#include "sim/object_types.h"
#include "tools/content/build.h"

namespace content {
namespace {

using nlohmann::json;

// The waypoint order and the event action whose operand is a message number. CompileMissionSource
// shifts these two by the size of the radio set and CheckScenery tests their range, so another
// kind that carries a message number has to be added in both places.
constexpr int kOrderShowMessage = 12;
constexpr int kActionShowMessage = 13;


// Cuts at the last dot, so "a.b.json" gives "a.b"; a name with no dot comes back whole. A dot in a
// folder part would count too, so callers pass bare file names.
std::string BaseName(const std::string& file) {
    size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

// The cast to uint8_t keeps bytes above 127 from reaching toupper as negative numbers, for which
// its behaviour is undefined.
std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(uint8_t(c)));
    return s;
}

// A text field of the campaign source: a string, or {"es", "en"} stored as "es|en".
bool TextField(const json& doc, const char* key, std::string* out, std::string* why) {
    // A missing field is not an error: *out keeps what the caller had in it.
    if (!doc.contains(key)) return true;
    const json& v = doc[key];
    if (v.is_string()) {
        *out = platform::Utf8ToCp1252(v.get<std::string>());
        return true;
    }
    // Requiring exactly two keys refuses a third language or a stray field instead of dropping it
    // silently.
    if (v.is_object() && v.size() == 2 && v.contains("es") && v.contains("en") && v["es"].is_string() &&
        v["en"].is_string()) {
        *out = platform::Utf8ToCp1252(v["es"].get<std::string>() + "|" + v["en"].get<std::string>());
        return true;
    }
    *why = std::string("\"") + key + "\" must be a text or {\"es\", \"en\"}";
    return false;
}

// The object type row a group source names: a file name, a row number or null (-1).
bool GroupRow(const json& group, int* row, std::string* why) {
    *row = 0;
    // A group without the field gets row 0; only an explicit null gives -1.
    if (!group.contains("objectType")) return true;
    const json& t = group["objectType"];
    if (t.is_null()) {
        *row = -1;
    } else if (t.is_number_integer()) {
        *row = t.get<int>();
    } else if (t.is_string()) {
        *row = assets::FindObjectTypeRow(platform::Utf8ToCp1252(t.get<std::string>()));
        if (*row < 0) {
            *why = "no object type is named " + t.get<std::string>();
            return false;
        }
    } else {
        *why = "objectType must be a file name, a row or null";
        return false;
    }
    return true;
}

// The 50 parameters a group's ships start with: the type's own, from its object file, with
// the source's changes (keyed as scn decompile prints them, or "#index") laid over them.
bool GroupParameters(json& group, ObjectFileLookup lookup, const void* context, std::string* why) {
    int row = 0;
    if (!GroupRow(group, &row, why)) return false;
    int32_t params[assets::kGroupParameters] = {};
    int objectClass = 0;
    // A row outside the table, null's -1 included, has no object file: the parameters stay zero
    // and the class stays 0, and the keys below are matched against that class.
    if (row >= 0 && row < sim::kObjectTypeCount) {
        const char* file = sim::ObjectTypeTable[row].fileName;
        // A type whose file name is empty or starts with '*' has no file to read. Its parameters
        // start at zero, but its class still comes from the table.
        if (file[0] != '*' && file[0] != '\0') {
            const std::vector<uint8_t>* bytes = lookup(file, context);
            assets::ObjectTypeHeader header;
            if (!bytes || assets::ReadObjectFile(bytes->data(), bytes->size(), &header, nullptr) !=
                              assets::ObjectFileStatus::Ok) {
                *why = std::string("the object file ") + file + " is missing or damaged";
                return false;
            }
            std::copy(header.params, header.params + assets::kGroupParameters, params);
        }
        objectClass = sim::ObjectTypeTable[row].objectClass;
    }
    if (group.contains("parameters")) {
        const json& given = group["parameters"];
        if (!given.is_object()) {
            *why = "parameters must be an object of changes (the rest come from the object type)";
            return false;
        }
        // Each key is resolved to an index by trying both spellings at every position, so "#7"
        // sets params[7] whatever the class calls it. If a source gives both the name and the "#"
        // form of one parameter, the one visited later wins; json keeps its keys sorted, so the
        // order in the source file plays no part.
        for (const auto& [key, value] : given.items()) {
            int index = -1;
            for (int i = 0; i < assets::kGroupParameters && index < 0; ++i)
                if (assets::ParameterKey(objectClass, i) == key || "#" + std::to_string(i) == key) index = i;
            if (index < 0) {
                *why = "parameter \"" + key + "\" is not one of the object class " + std::to_string(objectClass);
                return false;
            }
            if (!value.is_number_integer()) {
                *why = "parameter \"" + key + "\" must be a whole number";
                return false;
            }
            params[index] = value.get<int32_t>();
        }
    }
    // The object of changes gives way to the full array that SceneryFromJson will read. `given`
    // referred to the old value, so this has to wait until the changes have been applied.
    group["parameters"] = json::array();
    for (int32_t p : params) group["parameters"].push_back(p);
    return true;
}

// A reference packs the group into the low 16 bits and the ship into the high 16: 0x00020003 is
// ship 2 of group 3. The value -1 names nothing and must be let through first, since unpacked it
// would read as group 65535, ship 65535. The ship has to be below kMaxShips or equal to kAnyShip.
bool CheckGroupRef(int32_t ref, int groupCount, const std::string& where, std::string* why) {
    if (ref == -1) return true;
    int g = ref & 0xFFFF;
    int s = (ref >> 16) & 0xFFFF;
    if (g < groupCount && (s < assets::kMaxShips || s == assets::kAnyShip)) return true;
    *why = where + " names group " + std::to_string(g) + " ship " + std::to_string(s) + ", which does not exist";
    return false;
}

// The references the run trusts: groups, message numbers, variables and player slots.
bool CheckScenery(const assets::Scenery& s, int radioCount, std::string* why) {
    for (int i = 0; i < s.eventCount; ++i) {
        const assets::SceneryEvent& e = s.events[i];
        std::string where = "event " + std::to_string(i);
        bool refTrigger = e.triggerKind != 3;  // a timeout names nothing
        if (refTrigger && !CheckGroupRef(e.triggerRef, s.groupCount, where + " trigger", why)) return false;
        // A trigger of kind 5 involves two groups: the one in triggerRef, checked above, and a
        // second in the low 16 bits of triggerValue.
        if (e.triggerKind == 5 && (e.triggerValue & 0xFFFF) >= s.groupCount) {
            *why = where + " touches a group that does not exist";
            return false;
        }
        // Action kinds use different operands: 1 to 4 and 10 upward carry a packed group reference
        // in actionRef, 5 to 9 a variable number in actionValue, and kActionShowMessage a message
        // number in actionValue. Kind 0 is not checked.
        if (e.actionKind != 0 && e.actionKind < 5 && !CheckGroupRef(e.actionRef, s.groupCount, where + " action", why))
            return false;
        if (e.actionKind >= 10 && e.actionKind != kActionShowMessage &&
            !CheckGroupRef(e.actionRef, s.groupCount, where + " action", why))
            return false;
        if (e.actionKind >= 5 && e.actionKind <= 9 && (e.actionValue < 0 || e.actionValue > 15)) {
            *why = where + " changes variable " + std::to_string(e.actionValue) + " (0 ... 15)";
            return false;
        }
        // Message numbers are already shifted here, so a mission's own messages run from
        // radioCount to messageCount - 1. With 10 radio messages and 14 in all, 10 to 13 pass. The
        // error text subtracts radioCount again to show the number as the source has it: 15 is
        // reported as message 5 of 4.
        if (e.actionKind == kActionShowMessage && (e.actionValue < radioCount || e.actionValue >= s.messageCount)) {
            *why = where + " shows message " + std::to_string(e.actionValue - radioCount) + " of " +
                   std::to_string(s.messageCount - radioCount);
            return false;
        }
    }
    for (int g = 0; g < s.groupCount; ++g) {
        const assets::Group& group = s.groups[g];
        for (int w = 0; w < group.waypointCount; ++w) {
            std::string where = "group " + std::to_string(g) + " order " + std::to_string(w);
            int order = group.waypointOrder[w];
            // Here targetGroup is a plain group index, not a packed reference, and -1 is refused:
            // these two orders need a target.
            if ((order == 1 || order == 2) && (group.waypoints[w].targetGroup < 0 ||
                                               group.waypoints[w].targetGroup >= s.groupCount)) {
                *why = where + " names a group that does not exist";
                return false;
            }
            if (order == kOrderShowMessage &&
                (group.waypoints[w].parameter < radioCount || group.waypoints[w].parameter >= s.messageCount)) {
                *why = where + " shows a message that does not exist";
                return false;
            }
            if (order == 11 && group.waypoints[w].parameter >= group.navPointCount) {
                *why = where + " follows a navigation point that does not exist";
                return false;
            }
        }
        if (group.homeGroup >= s.groupCount) {
            *why = "group " + std::to_string(g) + " has a home group that does not exist";
            return false;
        }
    }
    for (int i = 0; i < s.goalCount; ++i) {
        const assets::Goal& goal = s.goals[i];
        // Goals of kinds 4 and 5 hold a variable number in the low 16 bits of the reference. A
        // reference of -1 fails here, reading as 65535, while for the other kinds CheckGroupRef
        // accepts it.
        if (goal.kind == 4 || goal.kind == 5) {
            if ((goal.reference & 0xFFFF) > 15) {
                *why = "goal " + std::to_string(i) + " reads a variable beyond 15";
                return false;
            }
        } else if (!CheckGroupRef(goal.reference, s.groupCount, "goal " + std::to_string(i), why)) {
            return false;
        }
    }
    for (int i = 0; i < s.playerSlotCount; ++i) {
        int g = s.playerSlotGroup[i];
        // The range of g is tested first because the later terms index s.groups with it. A group
        // whose shipCount is 0 still counts as having ship 0, through the max with 1.
        if (g < 0 || g >= s.groupCount || !s.groups[g].hasPlayer || s.playerSlotShip[i] < 0 ||
            s.playerSlotShip[i] >= std::max(1, s.groups[g].shipCount)) {
            *why = "player slot " + std::to_string(i) + " is not a ship of a group marked hasPlayer";
            return false;
        }
    }
    return true;
}

// Ignores letter case, so campaign entries need not match the case of the source file names. The
// pointer refers into `files` and lasts only as long as that entry does.
const std::vector<uint8_t>* FindIn(const std::map<std::string, std::vector<uint8_t>>& files, const std::string& name) {
    for (const auto& [n, bytes] : files)
        if (Upper(n) == Upper(name)) return &bytes;
    return nullptr;
}

// Compiles every source of one folder into *out as "<prefix><base>.scn".
bool CompileFolder(const std::string& folder, const std::vector<std::string>& skip, const std::string& prefix,
                   const assets::Scenery& radio, ObjectFileLookup lookup, const void* context,
                   std::map<std::string, std::vector<uint8_t>>* out, std::string* why) {
    for (const std::string& name : platform::ListFolder(folder, "*.json")) {
        // The comparison is exact, letter case included.
        if (std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
        std::string text;
        if (!ReadSourceText(JoinPath(folder, name), &text, why)) return false;
        auto s = std::make_unique<assets::Scenery>();
        if (!CompileMissionSource(text, radio, lookup, context, s.get(), why)) {
            *why = JoinPath(folder, name) + ": " + *why;
            return false;
        }
        (*out)[prefix + BaseName(name) + ".scn"] = assets::sceneryToBytes(*s);
        // Only the bytes are kept, so the scenery is released once sceneryToBytes has read it. The
        // failure path above has nothing to release, as CompileMissionSource leaves its result
        // empty then.
        assets::sceneryRelease(*s);
    }
    return true;
}

// Needs built.loose and built.filmSceneries already filled, because an entry that matches no built
// scenery is an error. It only reads `built`; the caller stores the resulting bytes.
bool BuildCampaign(const std::string& folder, const MissionFiles& built, std::vector<uint8_t>* bytes,
                   std::string* fileName, std::string* why) {
    std::string text;
    if (!ReadSourceText(JoinPath(folder, "campaign.json"), &text, why)) return false;
    // The last two arguments turn exceptions off and allow comments in the source. A syntax error
    // therefore shows up as a discarded value, which has to be tested before anything else is
    // asked of doc.
    json doc = json::parse(text, nullptr, false, true);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("file") || !doc["file"].is_string() ||
        !doc.contains("entries") || !doc["entries"].is_array()) {
        *why = "campaign.json: not JSON with \"file\" and \"entries\"";
        return false;
    }
    assets::Campaign c;
    if (!TextField(doc, "title", &c.title, why) || !TextField(doc, "description", &c.description, why) ||
        !TextField(doc, "folder", &c.folder, why)) {
        *why = "campaign.json: " + *why;
        return false;
    }
    // Sizes are measured after the conversion, so a text in two languages counts both halves and
    // the bar: 10 and 12 characters make 23 bytes. The title and folder must stay below their
    // field sizes, while the description may reach its limit exactly.
    if (c.title.size() >= size_t(assets::kCampaignTitleBytes) ||
        c.description.size() > size_t(assets::kMaxCampaignDescription) ||
        c.folder.size() >= size_t(assets::kCampaignFolderBytes)) {
        *why = "campaign.json: the title, description or folder is too long";
        return false;
    }
    std::vector<std::string> films;
    if (doc.contains("films")) {
        for (const json& f : doc["films"]) {
            if (!f.is_object() || !f.contains("name") || !f["name"].is_string()) {
                *why = "campaign.json: a film needs a \"name\"";
                return false;
            }
            // Stored in upper case and otherwise whole. Entries are compared with their extension
            // cut off, so a film has to be listed without one.
            films.push_back(Upper(f["name"].get<std::string>()));
        }
    }
    for (const json& e : doc["entries"]) {
        if (!e.is_string()) {
            *why = "campaign.json: entries are file names";
            return false;
        }
        std::string name = platform::Utf8ToCp1252(e.get<std::string>());
        // The length is that of the converted name, where an accented letter such as é takes one
        // byte instead of the two it has in UTF-8.
        if (name.empty() || name.size() >= size_t(assets::kCampaignEntryBytes)) {
            *why = "campaign.json: entry \"" + e.get<std::string>() + "\" must have 1 to 19 characters";
            return false;
        }
        // Missions are found in the campaign's folder; films, in the films folder beside it.
        std::string last = name.substr(name.find_last_of("\\/") == std::string::npos ? 0 : name.find_last_of("\\/") + 1);
        // Lookups use only the part after the last slash or backslash, so "a\b.scn" and "a/b.scn"
        // both search for "b.scn". The campaign itself stores the entry with its folder part and
        // letter case as written.
        switch (assets::ClassifyCampaignEntry(name)) {
            case assets::CampaignEntryKind::Mission:
                if (!FindIn(built.loose, "missions/" + last)) {
                    *why = "campaign.json: no source makes the mission " + name;
                    return false;
                }
                break;
            case assets::CampaignEntryKind::Film:
                // A film must be both listed under "films" and backed by a scenery of the same
                // base name: an entry ending in "intro.fli" needs the film "intro" and a built
                // "intro.scn", in any letter case.
                if (std::find(films.begin(), films.end(), Upper(BaseName(last))) == films.end() ||
                    !FindIn(built.filmSceneries, BaseName(last) + ".scn")) {
                    *why = "campaign.json: no film scenery records " + name;
                    return false;
                }
                break;
            default:
                *why = "campaign.json: " + name + " is neither a mission nor a film";
                return false;
        }
        c.entries.push_back(name);
    }
    c.entryCount = int32_t(c.entries.size());
    *fileName = doc["file"].get<std::string>();
    // It lands in the missions folder and nowhere else: a plain file name only.
    std::string nameWhy;
    if (!foundation::ValidStoreName(platform::Utf8ToCp1252(*fileName), &nameWhy) || *fileName == "." ||
        *fileName == "..") {
        *why = "campaign.json: \"file\" must be a plain file name (" + *fileName + ")";
        return false;
    }
    *bytes = assets::CampaignBytes(c);
    return true;
}

}  // namespace

bool LoadRadioSet(const std::string& text, assets::Scenery* radio, std::string* why) {
    json doc = json::parse(text, nullptr, false, true);
    // Allowing a single field keeps groups, events and goals out of the radio set, although it
    // goes through the same parser as a full mission.
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("messages") || doc.size() != 1) {
        *why = "radio.json must hold one field, \"messages\"";
        return false;
    }
    assets::sceneryInit(*radio);
    if (!assets::SceneryFromJson(doc.dump(), radio, why)) return false;
    if (radio->messageCount == 0) {
        *why = "radio.json lists no messages";
        return false;
    }
    return true;
}

bool CompileMissionSource(const std::string& text, const assets::Scenery& radio, ObjectFileLookup lookup,
                          const void* context, assets::Scenery* s, std::string* why) {
    // Done before parsing so that the returns ahead of SceneryFromJson leave *s empty too.
    assets::sceneryInit(*s);
    json doc = json::parse(text, nullptr, false, true);
    if (doc.is_discarded() || !doc.is_object()) {
        *why = "not a JSON object";
        return false;
    }
    doc.erase("headless");  // the intended length of the mission, read by the tests only
    // g also counts elements that are not objects, so the number in an error is the position in
    // the source's array. Such elements are passed on unchanged to SceneryFromJson.
    if (doc.contains("groups") && doc["groups"].is_array()) {
        int g = 0;
        for (json& group : doc["groups"]) {
            if (group.is_object() && !GroupParameters(group, lookup, context, why)) {
                *why = "group " + std::to_string(g) + ": " + *why;
                return false;
            }
            ++g;
        }
    }
    if (!assets::SceneryFromJson(doc.dump(), s, why)) return false;

    const int n = radio.messageCount;
    // Tested before the move below, which writes up to index messageCount + n - 1. Releasing and
    // initialising again hands the caller an empty scenery.
    if (s->messageCount + n > assets::kMaxMessages) {
        *why = "more than " + std::to_string(assets::kMaxMessages - n) + " messages besides the radio set";
        assets::sceneryRelease(*s);
        assets::sceneryInit(*s);
        return false;
    }
    // Moves from the last message down because the two ranges can overlap. With n = 2 and three
    // messages the copies go 2 to 4, 1 to 3, 0 to 2; going upward, message 0 would overwrite
    // message 2 before it had been moved.
    for (int i = s->messageCount - 1; i >= 0; --i) s->messages[i + n] = s->messages[i];
    for (int i = 0; i < n; ++i) s->messages[i] = radio.messages[i];
    s->messageCount += n;
    // Sources number their own messages from 0, so with 10 radio messages a source's message 0
    // becomes 10. Orders and events must both be shifted before CheckScenery, which expects the
    // final numbers.
    for (int i = 0; i < s->eventCount; ++i)
        if (s->events[i].actionKind == kActionShowMessage) s->events[i].actionValue += n;
    for (int g = 0; g < s->groupCount; ++g)
        for (int w = 0; w < s->groups[g].waypointCount; ++w)
            if (s->groups[g].waypointOrder[w] == kOrderShowMessage) s->groups[g].waypoints[w].parameter += n;
    // Passing n as the lower limit lets orders and events show only the mission's own messages: a
    // source number of -1 would have become n - 1, a radio message, and is refused.
    if (!CheckScenery(*s, n, why)) {
        assets::sceneryRelease(*s);
        assets::sceneryInit(*s);
        return false;
    }
    return true;
}

bool BuildMissions(const std::string& folder, ObjectFileLookup lookup, const void* context, MissionFiles* out,
                   std::string* why) {
    // Comes before any source is compiled, as GroupRow finds object types by name.
    sim::RegisterObjectTypeNames();
    std::string text;
    if (!ReadSourceText(JoinPath(folder, "radio.json"), &text, why)) return false;
    auto radio = std::make_unique<assets::Scenery>();
    if (!LoadRadioSet(text, radio.get(), why)) {
        *why = "radio.json: " + *why;
        return false;
    }
    MissionFiles files;
    // radio.json and campaign.json lie among the single missions but are not missions, hence the
    // skip list. The "missions/" prefix must match the one BuildCampaign puts before an entry when
    // it looks for it.
    if (!CompileFolder(folder, {"radio.json", "campaign.json"}, "missions/", *radio, lookup, context, &files.loose,
                       why) ||
        !CompileFolder(JoinPath(folder, "quick"), {}, "", *radio, lookup, context, &files.store, why) ||
        !CompileFolder(JoinPath(folder, "films"), {}, "", *radio, lookup, context, &files.filmSceneries, why))
        return false;
    // An empty films folder is accepted here; a campaign that lists a film then fails in
    // BuildCampaign.
    if (files.loose.empty() || files.store.empty()) {
        *why = "no mission sources in " + folder;
        return false;
    }
    std::vector<uint8_t> campaign;
    std::string campaignName;
    if (!BuildCampaign(folder, files, &campaign, &campaignName, why)) return false;
    files.loose["missions/" + campaignName] = std::move(campaign);
    *out = std::move(files);
    return true;
}

}  // namespace content
