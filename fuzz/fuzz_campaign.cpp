// The campaign (.BST) reader on arbitrary bytes; a campaign that reads writes back to bytes
// that read as the same campaign.
#include <cstddef>
#include <cstdint>

#include "missions/campaign.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    missions::Campaign c;
    if (!missions::ParseCampaign(data, size, &c)) return 0;
    if (c.description.size() > 1023 || c.title.size() > 127) __builtin_trap();
    std::vector<uint8_t> bytes = missions::CampaignBytes(c);
    missions::Campaign back;
    if (!missions::ParseCampaign(bytes.data(), bytes.size(), &back)) __builtin_trap();
    if (back.entries != c.entries || back.title != c.title || back.description != c.description ||
        back.folder != c.folder) {
        __builtin_trap();
    }
    for (int32_t position = 0; position < c.entryCount;) {
        missions::CampaignStep step = missions::NextCampaignStep(c, &position);
        if (step.kind == missions::CampaignStep::Over) break;
        ++position;  // as a won mission does
    }
    return 0;
}
