/*
 * Keeps the list of pilots in memory and in one file in the player's folder. LoadRoster fills the
 * shared gRoster; the calls that store, add or delete a pilot change it and at once write the
 * whole file again through SaveRoster. The file is a 32-bit count followed by fixed-size pilot
 * records. When loading meets a file it cannot read or parse in full, it tries to keep a copy, and
 * if that fails `keepFile` blocks later saves.
 */
#include "assets/roster.h"

#include <algorithm>
#include <cstring>

#include "foundation/data_files.h"
#include "foundation/errors.h"
#include "foundation/options.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/text.h"

namespace assets {
namespace {

// The one roster that loading, saving and editing share; there is no locking here.
Roster gRoster;

// Writes the bytes low first whatever the machine's own order, so the file format does not depend
// on it; Get32 is the inverse.
void Put32(uint8_t* at, int32_t value) {
    auto v = static_cast<uint32_t>(value);
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
    at[2] = static_cast<uint8_t>(v >> 16);
    at[3] = static_cast<uint8_t>(v >> 24);
}

int32_t Get32(const uint8_t* at) {
    return static_cast<int32_t>(at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24));
}

// Clears the field first, so no old text stays behind the new, and keeps the last byte zero: 200
// characters into a 128-byte field leave 127. `text` must not point into the field itself.
void CopyText(char* field, size_t size, std::string_view text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

bool ReadDataFile(std::string_view name, std::vector<uint8_t>* bytes) {
    platform::FileHandle file = foundation::OpenDataFile(name, foundation::kModeRead);
    if (file == platform::kInvalidFile) return false;
    bytes->clear();
    uint8_t chunk[4096];
    for (;;) {
        int64_t n = platform::ReadFile(file, chunk, sizeof chunk);
        if (n <= 0) break;
        bytes->insert(bytes->end(), chunk, chunk + n);
        // Tested after each chunk, so a huge file is not read whole, yet enough arrives for
        // LoadRoster to see that it is too large.
        if (bytes->size() > 4 + static_cast<size_t>(kRosterSlots) * kPilotBytes) break;  // enough
    }
    foundation::CloseDataFile(file);
    return true;
}

// A new pilot starts from preset 1 with the stored settings read over it.
void NewPilotOptions(int32_t options[kPilotOptionWords]) {
    foundation::Options o;
    foundation::PresetOptions(o, 1);
    foundation::LoadOptions(o);
    // The options are stored as plain 32-bit words, so a field added to Options must stop the
    // build here until the record layout is settled.
    static_assert(sizeof(foundation::Options) == kPilotOptionWords * sizeof(int32_t));
    std::memcpy(options, &o, sizeof o);
}

}  // namespace

// Changes made through this reference stay in memory until SaveRoster runs.
Roster& GetRoster() { return gRoster; }

// The player's folder: never the data of an installed game.
std::string RosterPath() { return foundation::UserFolder() + kRosterFileName; }

// The offsets are the file format. The option words start at 128 and the points at 240, which
// leaves room for exactly 28 words; the last field ends at 392. Text fields are copied whole,
// including what follows their terminator.
void EncodePilot(const Pilot& pilot, uint8_t out[kPilotBytes]) {
    std::memcpy(out, pilot.name, 128);
    for (int i = 0; i < kPilotOptionWords; ++i) Put32(out + 128 + 4 * i, pilot.options[i]);
    Put32(out + 240, pilot.points);
    Put32(out + 244, pilot.victories);
    Put32(out + 248, pilot.reserved);
    std::memcpy(out + 252, pilot.campaignFile, 128);
    Put32(out + 380, pilot.campaignPosition);
    Put32(out + 384, pilot.campaignReached);
    Put32(out + 388, pilot.timesShotDown);
}

Pilot DecodePilot(const uint8_t bytes[kPilotBytes]) {
    Pilot p;
    std::memcpy(p.name, bytes, 128);
    // The file may hold 128 bytes without a terminator, so one is forced here and for the campaign
    // file.
    p.name[127] = '\0';
    for (int i = 0; i < kPilotOptionWords; ++i) p.options[i] = Get32(bytes + 128 + 4 * i);
    p.points = Get32(bytes + 240);
    p.victories = Get32(bytes + 244);
    p.reserved = Get32(bytes + 248);
    std::memcpy(p.campaignFile, bytes + 252, 128);
    p.campaignFile[127] = '\0';
    p.campaignPosition = Get32(bytes + 380);
    p.campaignReached = Get32(bytes + 384);
    p.timesShotDown = Get32(bytes + 388);
    return p;
}

// Returns false for a damaged file but keeps the complete pilots before the damage: a file that
// counts 3 and ends inside the third gives pilotCount 2. Bytes after the counted pilots are
// ignored. `why` may be null.
bool ParseRoster(const uint8_t* data, size_t size, Roster* roster, std::string* why) {
    *roster = Roster{};
    if (size < 4) {
        if (why) *why = size == 0 ? "the file is empty" : "the file ends inside the pilot count";
        return false;
    }
    int32_t count = Get32(data);
    if (count < 0 || count > kMaxPilots) {
        if (why) *why = "pilot count " + std::to_string(count) + " is outside 0 ... 99";
        return false;
    }
    // The size check above keeps size - 4 from wrapping.
    size_t complete = (size - 4) / kPilotBytes;
    int32_t kept = static_cast<int32_t>(std::min<size_t>(complete, static_cast<size_t>(count)));
    for (int32_t i = 0; i < kept; ++i) roster->pilots[i] = DecodePilot(data + 4 + static_cast<size_t>(i) * kPilotBytes);
    roster->pilotCount = kept;
    if (kept < count) {
        if (why) *why = "the file ends after " + std::to_string(kept) + " of " + std::to_string(count) + " pilots";
        return false;
    }
    return true;
}

std::vector<uint8_t> RosterBytes(const Roster& roster) {
    // Clamping keeps the written count equal to the records that follow and within what
    // ParseRoster accepts.
    int32_t count = std::clamp(roster.pilotCount, 0, kMaxPilots);
    std::vector<uint8_t> bytes(4 + static_cast<size_t>(count) * kPilotBytes);
    Put32(bytes.data(), count);
    for (int32_t i = 0; i < count; ++i) EncodePilot(roster.pilots[i], bytes.data() + 4 + static_cast<size_t>(i) * kPilotBytes);
    return bytes;
}

// Only builds the pilot; AddPilot puts it into the roster. Fields not set here keep the defaults
// of Pilot.
Pilot NewPilot(std::string_view name) {
    Pilot p;
    NewPilotOptions(p.options);
    p.points = 0;
    p.victories = 0;
    p.reserved = -1;
    CopyText(p.name, sizeof p.name, name);
    CopyText(p.campaignFile, sizeof p.campaignFile, kDefaultCampaignFile);
    return p;
}

// Starts from an empty roster, so each early return leaves no pilots from an earlier load.
void LoadRoster() {
    gRoster = Roster{};
    platform::RemoveStaleTemporaries(RosterPath());
    std::vector<uint8_t> bytes;
    if (foundation::UserFolder().empty()) return;
    if (!ReadDataFile(RosterPath(), &bytes)) {
        if (!platform::FileExists(RosterPath())) return;  // no roster yet
        // There but not readable: what it holds must outlive the next save.
        std::string keptAs;
        bool kept = platform::KeepDamagedCopy(RosterPath(), nullptr, &keptAs);
        // If the old file could not be set aside, this flag makes SaveRoster refuse to write over
        // it.
        gRoster.keepFile = !kept;
        platform::LogWarning("%s: the pilot roster cannot be read; %s", kRosterFileName,
                             kept ? ("it is kept as " + keptAs).c_str() : "it is never replaced");
        return;
    }
    std::string why;
    const size_t largest = 4 + static_cast<size_t>(kMaxPilots) * kPilotBytes;
    bool tooLarge = bytes.size() > largest;  // only the beginning of it was read
    // Only the part a full roster could fill is parsed. A file that is too large may parse well,
    // so its pilots are used, but it is still treated as damaged below.
    bool parsed = ParseRoster(bytes.data(), std::min(bytes.size(), largest), &gRoster, &why);
    if (tooLarge) why = "larger than a roster of " + std::to_string(kMaxPilots) + " pilots";
    if (!parsed || tooLarge) {
        std::string keptAs;
        // The bytes are passed on only when they are the whole file; of a file that is too large,
        // only the beginning was read.
        bool kept = platform::KeepDamagedCopy(RosterPath(), tooLarge ? nullptr : &bytes, &keptAs);
        gRoster.keepFile = !kept;
        platform::LogWarning("%s: damaged pilot roster (%s); %s", kRosterFileName, why.c_str(),
                             kept ? ("a copy is kept as " + keptAs).c_str()
                                  : "no copy could be kept, so it is never replaced");
    }
}

bool SaveRoster(bool (*beforeRename)()) {
    std::vector<uint8_t> bytes = RosterBytes(gRoster);
    std::string path = foundation::UserFilePath(kRosterFileName);
    // `keepFile` is tested first, so a protected file is not touched. Every failure, an empty path
    // included, ends in the same message to the player.
    if (!gRoster.keepFile && !path.empty() && platform::ReplaceFileAtomically(path, bytes.data(), bytes.size(), beforeRename))
        return true;
    std::string text = "Cannot save the pilots to " + platform::Utf8ToCp1252(platform::ShownPath(RosterPath()));
    foundation::ShowError(text);
    return false;
}

// A bad index returns false without a message. After a failed save the change stays in gRoster, so
// a later save can still write it.
bool StorePilot(int index, const Pilot& pilot) {
    if (index < 0 || index >= gRoster.pilotCount) return false;
    gRoster.pilots[index] = pilot;
    // EncodePilot copies the raw 128 bytes, so the terminators are put in before saving.
    gRoster.pilots[index].name[127] = '\0';
    gRoster.pilots[index].campaignFile[127] = '\0';
    return SaveRoster();
}

// The new pilot goes to the end, at the old pilotCount. Names are not compared, so two pilots may
// share one.
bool AddPilot(std::string_view name) {
    if (gRoster.pilotCount >= kMaxPilots || gRoster.pilotCount < 0) return false;
    gRoster.pilots[gRoster.pilotCount++] = NewPilot(name);
    return SaveRoster();
}

// Closes the gap by moving later pilots down: deleting 1 of four moves 2 to 1 and 3 to 2, then
// clears slot 3. An index held for a later pilot is one too high afterwards.
bool DeletePilot(int index) {
    if (index < 0 || index >= gRoster.pilotCount) return false;
    for (int i = index; i + 1 < gRoster.pilotCount; ++i) gRoster.pilots[i] = gRoster.pilots[i + 1];
    --gRoster.pilotCount;
    gRoster.pilots[gRoster.pilotCount] = Pilot{};
    return SaveRoster();
}

void AddMissionStatistics(Pilot& pilot, const MissionStatistics& statistics) {
    // Added in 64 bits so the sum cannot overflow before it is clamped: 100 points and a result of
    // -250 give 0.
    int64_t points = static_cast<int64_t>(pilot.points) + statistics.points;
    pilot.points = static_cast<int32_t>(std::clamp<int64_t>(points, 0, INT32_MAX));
    // These counters are added as unsigned, where overflow wraps instead of being undefined.
    pilot.victories = static_cast<int32_t>(static_cast<uint32_t>(pilot.victories) + static_cast<uint32_t>(statistics.victories));
    pilot.timesShotDown =
        static_cast<int32_t>(static_cast<uint32_t>(pilot.timesShotDown) + static_cast<uint32_t>(statistics.timesShotDown));
}

void WinCampaignMission(Pilot& pilot) {
    if (pilot.campaignPosition < INT32_MAX) ++pilot.campaignPosition;
    // Replaying an earlier mission does not lower the furthest point: position 2 with 5 reached
    // becomes position 3, still with 5 reached.
    pilot.campaignReached = std::max(pilot.campaignReached, pilot.campaignPosition);
}

// Changes only the pilot passed in; StorePilot puts it into the roster and on disk. A file name
// too long for the field is cut.
void ChooseCampaign(Pilot& pilot, std::string_view fileName) {
    CopyText(pilot.campaignFile, sizeof pilot.campaignFile, fileName);
    pilot.campaignPosition = 0;
}

}  // namespace assets
