/*
 * Turns campaign files into Campaign values and back, and walks through their entries in play
 * order. Loading takes the whole file into memory, parses it into a local value and hands that
 * over only when every check has passed; the writer lays out the same fields in the same order.
 * Two things outlive a call: the file name that LoadCampaign remembers, and the alternative folder
 * that LoadCampaignFile sets in the data-file layer. The caller owns the position that
 * NextCampaignStep reads and advances.
 */
#include "assets/campaign.h"

#include <algorithm>
#include <cstring>

#include "foundation/data_files.h"
#include "platform/files.h"
#include "platform/text.h"

namespace assets {
namespace {

constexpr size_t kHeaderBytes = 2 + 4 + kCampaignTitleBytes;

std::string remembered;

// Stops one short of the field's end, so a 20-byte field without a zero gives 19 characters and
// the next field is not touched.
std::string FieldText(const uint8_t* field, size_t size) {
    size_t length = 0;
    while (length + 1 < size && field[length] != 0) ++length;  // the last byte ends it
    return std::string(reinterpret_cast<const char*>(field), length);
}

// Growing with zeros gives padding and terminator at once; copying at most size - 1 bytes keeps
// the last byte zero, as FieldText expects.
void PutField(std::vector<uint8_t>& out, std::string_view text, size_t size) {
    size_t start = out.size();
    out.resize(start + size, 0);
    std::memcpy(out.data() + start, text.data(), std::min(text.size(), size - 1));
}

// A read that stops early still gives true with the bytes that arrived, and ParseCampaign then
// finds the shortage. False means that the file did not open or that its size is negative or above
// the limit.
bool ReadWholeDataFile(std::string_view path, std::vector<uint8_t>* bytes) {
    platform::FileHandle file = foundation::OpenDataFile(path, foundation::kModeRead);
    if (file == platform::kInvalidFile) return false;
    int64_t length = platform::FileSize(file);
    bool ok = length >= 0 && length <= kMaxCampaignFileBytes;
    if (ok) {
        bytes->assign(static_cast<size_t>(length), 0);
        int64_t got = 0;
        while (got < length) {
            int64_t n = platform::ReadFile(file, bytes->data() + got, length - got);
            if (n <= 0) break;
            got += n;
        }
        bytes->resize(static_cast<size_t>(got));
    }
    foundation::CloseDataFile(file);
    return ok;
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
    if (part.size() > text.size()) return false;
    for (size_t i = 0; i + part.size() <= text.size(); ++i) {
        if (platform::EqualNoCase(text.substr(i, part.size()), part)) return true;
    }
    return false;
}

}  // namespace

bool ParseCampaign(const uint8_t* data, size_t size, Campaign* campaign, std::string* why) {
    auto fail = [&](const std::string& text) {
        if (why) *why = text;
        return false;
    };
    if (size < 2 || (data[0] | (data[1] << 8)) != kCampaignMagic) return fail("not a campaign file (wrong magic)");
    if (size < kHeaderBytes) return fail("the file ends inside the header");
    // The top byte is shifted as unsigned, so a count with its high bit set arrives as a negative
    // number and is refused below.
    int32_t count = static_cast<int32_t>(data[2] | (data[3] << 8) | (data[4] << 16) |
                                         (static_cast<uint32_t>(data[5]) << 24));
    if (count < 0) return fail("entry count " + std::to_string(count) + " is negative");
    size_t at = kHeaderBytes;
    // Tested in 64 bits and before the reserve, so a huge count fails here and allocates nothing.
    // The 2 covers the description length that follows the entries: 3 entries need 3 * 20 + 2 = 62
    // bytes after the header.
    if (static_cast<uint64_t>(count) * kCampaignEntryBytes + 2 > size - at) {
        return fail("the file ends inside the " + std::to_string(count) + " entries");
    }
    Campaign c;
    c.entryCount = count;
    c.title = FieldText(data + 6, kCampaignTitleBytes);
    c.entries.reserve(static_cast<size_t>(count) + 1);
    for (int32_t i = 0; i < count; ++i, at += kCampaignEntryBytes) c.entries.push_back(FieldText(data + at, kCampaignEntryBytes));
    int32_t length = data[at] | (data[at + 1] << 8);
    at += 2;
    if (length > kMaxCampaignDescription) {
        return fail("a description of " + std::to_string(length) + " bytes is longer than 1023");
    }
    // The entry check included the two length bytes, so at has not passed size and the subtraction
    // cannot wrap.
    if (static_cast<size_t>(length) + kCampaignFolderBytes > size - at) return fail("the file ends inside the description or folder");
    c.description.assign(reinterpret_cast<const char*>(data + at), static_cast<size_t>(length));
    at += static_cast<size_t>(length);
    c.folder = FieldText(data + at, kCampaignFolderBytes);
    *campaign = std::move(c);
    return true;
}

// The count comes from entries.size(), not from entryCount, so an edited list is written
// consistently even when entryCount was left behind.
std::vector<uint8_t> CampaignBytes(const Campaign& campaign) {
    std::vector<uint8_t> out;
    auto count = static_cast<uint32_t>(campaign.entries.size());
    out.push_back(kCampaignMagic & 0xFF);
    out.push_back((kCampaignMagic >> 8) & 0xFF);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(count >> shift));
    PutField(out, campaign.title, kCampaignTitleBytes);
    for (const std::string& entry : campaign.entries) PutField(out, entry, kCampaignEntryBytes);
    size_t length = std::min<size_t>(campaign.description.size(), kMaxCampaignDescription);
    out.push_back(static_cast<uint8_t>(length & 0xFF));
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.insert(out.end(), campaign.description.begin(), campaign.description.begin() + static_cast<long>(length));
    PutField(out, campaign.folder, kCampaignFolderBytes);
    return out;
}

std::optional<Campaign> LoadCampaignFile(std::string_view path, std::string* why) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeDataFile(path, &bytes)) {
        if (why) *why = "cannot open the file";
        return std::nullopt;
    }
    Campaign campaign;
    if (!ParseCampaign(bytes.data(), bytes.size(), &campaign, why)) return std::nullopt;
    // Set only after a successful parse, so a damaged file leaves the current folder in force.
    foundation::SetAltFolder(campaign.folder);
    campaign.path = std::string(path);
    return campaign;
}

std::optional<Campaign> LoadCampaign(std::string_view fileName) {
    std::optional<Campaign> campaign = LoadCampaignFile(foundation::MainFolder() + "missions\\" + std::string(fileName));
    if (campaign) {
        // Only a success of the first try is remembered; neither fallback changes the name.
        remembered = std::string(fileName);
        return campaign;
    }
    // The name that loaded last stays remembered when it is the one that serves now.
    if (!remembered.empty()) campaign = LoadCampaignFile(remembered);
    if (campaign) return campaign;
    return LoadCampaignFile(kDefaultCampaignFile);
}

const std::string& RememberedCampaignName() { return remembered; }

void ForgetRememberedCampaign() { remembered.clear(); }

void FreeCampaign(Campaign& campaign) { campaign = Campaign{}; }

std::vector<CampaignListItem> ListCampaigns() {
    std::vector<CampaignListItem> items;
    std::string main = foundation::MainFolder();
    for (const std::string& name : platform::ListFolder(main + "missions", "*.bst")) {
        std::string path = main + "missions\\" + name;
        std::vector<uint8_t> bytes;
        Campaign campaign;
        // Goes to the parser directly, because LoadCampaignFile would switch the alternative
        // folder for each file listed. Files that fail are left out without a message.
        if (!ReadWholeDataFile(path, &bytes) || !ParseCampaign(bytes.data(), bytes.size(), &campaign)) continue;
        items.push_back({name, path, campaign.title});
    }
    return items;
}

CampaignEntryKind ClassifyCampaignEntry(std::string_view name) {
    if (ContainsNoCase(name, ".FLI")) return CampaignEntryKind::Film;
    if (ContainsNoCase(name, ".SCN")) return CampaignEntryKind::Mission;
    return CampaignEntryKind::Other;
}

// An index outside the entries is no error: the result is then the folder with its separator
// alone.
std::string CampaignEntryPath(const Campaign& campaign, int index) {
    std::string path = campaign.folder;
    if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
    if (index >= 0 && index < static_cast<int>(campaign.entries.size())) path += campaign.entries[index];
    return path;
}

// With entries A.FLI, B.TXT and C.SCN and position 0, the first call gives film 0 and leaves
// position 1. The second passes over B.TXT, gives mission 2 and leaves position 2, and further
// calls repeat that mission until the caller raises the position to 3; then the step is Over with
// index 3.
CampaignStep NextCampaignStep(const Campaign& campaign, int32_t* position) {
    CampaignStep step;
    int32_t count = static_cast<int32_t>(campaign.entries.size());
    if (*position < 0) *position = 0;
    while (*position < count) {
        int32_t index = *position;
        CampaignEntryKind kind = ClassifyCampaignEntry(campaign.entries[index]);
        if (kind == CampaignEntryKind::Other) {
            ++*position;
            continue;
        }
        step.index = index;
        step.path = CampaignEntryPath(campaign, index);
        if (kind == CampaignEntryKind::Film) {
            step.kind = CampaignStep::Film;
            ++*position;
        } else {
            step.kind = CampaignStep::Mission;
        }
        return step;
    }
    step.kind = CampaignStep::Over;
    step.index = count;
    return step;
}

}  // namespace assets
