// The pilot roster, "pilots.spt" in the player's folder (foundation::UserFolder): every pilot's name, his own options
// record, his score and his place in a campaign. The roster is read once at start-up and
// written whole after every change, through a new file renamed over the old one, so a
// crash while saving leaves the former roster intact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace assets {

constexpr int kPilotBytes = 392;
constexpr int kRosterSlots = 100;
constexpr int64_t kMaxRosterFileBytes = 4 + int64_t{kRosterSlots} * kPilotBytes;  // a full roster
constexpr int kMaxPilots = 99;
constexpr int kPilotOptionWords = 28;
constexpr const char* kRosterFileName = "pilots.spt";
constexpr const char* kDefaultCampaignFile = "MISSIONS.BST";

// One roster record; its 392 bytes are stored in this order.
struct Pilot {
    char name[128] = {};                      // NUL-terminated, at most 127 characters
    int32_t options[kPilotOptionWords] = {};  // the pilot's options record, in its field order
    int32_t points = 0;                       // never below 0
    int32_t victories = 0;
    int32_t reserved = -1;                    // -1 for a new pilot; nothing reads it
    char campaignFile[128] = {};              // file name of the pilot's campaign
    int32_t campaignPosition = 0;             // campaign entry the pilot is at
    int32_t campaignReached = 0;              // highest campaignPosition reached
    int32_t timesShotDown = 0;
};
static_assert(sizeof(Pilot) == kPilotBytes);

struct Roster {
    int32_t pilotCount = 0;  // 0 ... 99
    Pilot pilots[kRosterSlots] = {};
    bool keepFile = false;  // the file is damaged and no copy of it could be kept: never replace it
};

// What one mission adds to a pilot (the debriefing's sums).
struct MissionStatistics {
    int32_t points = 0;  // may be negative
    int32_t victories = 0;
    int32_t timesShotDown = 0;
};

// The roster of the running program.
Roster& GetRoster();

// Reads a roster file's bytes. False when they are damaged: a count outside 0 ... 99 gives
// an empty roster, a short file keeps the complete records present; *why says which.
bool ParseRoster(const uint8_t* data, size_t size, Roster* roster, std::string* why = nullptr);

// The file's bytes: the count and every record.
std::vector<uint8_t> RosterBytes(const Roster& roster);

// One record's 392 bytes and back; names are kept terminated.
void EncodePilot(const Pilot& pilot, uint8_t out[kPilotBytes]);
Pilot DecodePilot(const uint8_t bytes[kPilotBytes]);

// A new pilot: options of preset 1 with the stored settings read over them, campaign
// "MISSIONS.BST", reserved -1.
Pilot NewPilot(std::string_view name);

// Where the roster file is.
std::string RosterPath();

// Reads "pilots.spt" into the roster; a missing file gives an empty roster. A file that is
// damaged, or there but unreadable, is kept aside first ("pilots.spt.damaged", ...) so the
// next save cannot lose what it held; when no copy can be kept it is never replaced.
void LoadRoster();

// Writes the whole roster through a new file renamed over the old one; false (and the user
// told) when it cannot be written.
// `beforeRename` (tests) runs once the new file is complete; false abandons the save there,
// as a power cut would.
bool SaveRoster(bool (*beforeRename)() = nullptr);

// Copies the pilot into the table at index (0 ... pilotCount - 1) and saves.
bool StorePilot(int index, const Pilot& pilot);

// Appends a new pilot and saves; false when the roster holds 99 pilots.
bool AddPilot(std::string_view name);

// Removes the pilot at index, closing the gap, and saves; false for an index not in use.
bool DeletePilot(int index);

// Adds a mission's results; points never fall below 0.
void AddMissionStatistics(Pilot& pilot, const MissionStatistics& statistics);

// A won campaign mission: one entry further; campaignReached follows when it is passed.
void WinCampaignMission(Pilot& pilot);

// The pilot starts another campaign at its first entry.
void ChooseCampaign(Pilot& pilot, std::string_view fileName);

}  // namespace assets
