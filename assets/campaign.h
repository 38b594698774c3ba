// Campaigns: an ordered list of missions (.SCN) and films (.FLI) with a title, a
// description and the folder where its files are found, stored as a .BST file in the
// missions folder; and the rules by which a pilot moves through one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/roster.h"

namespace assets {

constexpr int64_t kMaxCampaignFileBytes = int64_t{1} << 24;  // far beyond any real campaign
constexpr int32_t kCampaignMagic = 23011;  // 0x59E3, the first two bytes of a .BST
constexpr int kCampaignTitleBytes = 128;
constexpr int kCampaignEntryBytes = 20;    // a name of at most 19 characters
constexpr int kCampaignFolderBytes = 128;
constexpr int kMaxCampaignDescription = 1023;

struct Campaign {
    std::vector<std::string> entries;  // file names in play order
    int32_t entryCount = 0;
    std::string title;        // may hold one alternative per language
    std::string path;         // where it was loaded from
    std::string description;  // empty when the file has none
    std::string folder;       // where the campaign's files are looked for
};

// Reads .BST bytes; false (and *why) for another magic, a negative entry count, a
// description of 1,024 bytes or more, or a file that ends early. `path` stays empty.
bool ParseCampaign(const uint8_t* data, size_t size, Campaign* campaign, std::string* why = nullptr);

// The .BST bytes of a campaign (titles, names and folder cut to their fields).
std::vector<uint8_t> CampaignBytes(const Campaign& campaign);

// Opens and reads a campaign file and makes its folder the alternative folder of the
// data-file layer; none when it cannot be opened or is not a campaign.
std::optional<Campaign> LoadCampaignFile(std::string_view path, std::string* why = nullptr);

// "<MainFolder>missions\<fileName>"; failing that the campaign last loaded by name; failing
// that the default "MISSIONS.BST". None when all three fail.
std::optional<Campaign> LoadCampaign(std::string_view fileName);

// The name LoadCampaign remembers for its second try (empty at start-up).
const std::string& RememberedCampaignName();
void ForgetRememberedCampaign();

// Releases the campaign's entries and texts.
void FreeCampaign(Campaign& campaign);

struct CampaignListItem {
    std::string fileName;  // as listed in the missions folder
    std::string path;
    std::string title;     // both languages; the screen picks one
};

// Every "missions\*.bst" of the main folder that reads as a campaign, in name order. Listing
// does not change the alternative folder.
std::vector<CampaignListItem> ListCampaigns();

enum class CampaignEntryKind { Film, Mission, Other };

// A name containing ".FLI" is a film, else one containing ".SCN" a mission (any case).
CampaignEntryKind ClassifyCampaignEntry(std::string_view name);

// The path of an entry: the campaign's folder, a backslash when it has none, the name.
std::string CampaignEntryPath(const Campaign& campaign, int index);

struct CampaignStep {
    enum Kind { Film, Mission, Over } kind = Over;
    int32_t index = 0;  // the entry taken
    std::string path;
};

// What the campaign does next from *position: entries of neither kind are passed over; a
// film is taken and *position moves past it (its end continues the campaign); a mission is
// taken and *position stays on it until it is won. Over at the end of the entries.
CampaignStep NextCampaignStep(const Campaign& campaign, int32_t* position);

}  // namespace assets
