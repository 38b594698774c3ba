// The campaign (.BST) reader on arbitrary bytes; a campaign that reads writes back to bytes
// that read as the same campaign.
#include <cstddef>
#include <cstdint>

#include "assets/campaign.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    assets::Campaign c;
    if (!assets::ParseCampaign(data, size, &c)) return 0;
    if (c.description.size() > 1023 || c.title.size() > 127) __builtin_trap();
    std::vector<uint8_t> bytes = assets::CampaignBytes(c);
    assets::Campaign back;
    if (!assets::ParseCampaign(bytes.data(), bytes.size(), &back)) __builtin_trap();
    if (back.entries != c.entries || back.title != c.title || back.description != c.description ||
        back.folder != c.folder) {
        __builtin_trap();
    }
    for (int32_t position = 0; position < c.entryCount;) {
        assets::CampaignStep step = assets::NextCampaignStep(c, &position);
        if (step.kind == assets::CampaignStep::Over) break;
        ++position;  // as a won mission does
    }
    return 0;
}
