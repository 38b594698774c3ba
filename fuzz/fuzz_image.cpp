// The .IAB reader on arbitrary bytes; what it accepts must write back to the same image.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/iab_writer.h"
#include "assets/images.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int32_t kind : {int32_t{0}, int32_t{assets::kImageHudRendered}}) {
        assets::IabImage image;
        // Moves on to the other kind instead of returning, because bytes refused as one kind may
        // be accepted as the other.
        if (!assets::ReadIab(data, size, kind, &image)) continue;
        // The pixel buffer holds one byte more than the picture: 4 by 3 needs 13.
        if (image.width < 1 || image.height < 1 ||
            image.pixels.size() != size_t(image.width) * size_t(image.height) + 1) {
            __builtin_trap();
        }
        std::vector<uint8_t> bytes;
        // An image the reader accepted must also be writable.
        if (!assets::WriteIab(image, kind, &bytes)) __builtin_trap();
        assets::IabImage again;
        if (!assets::ReadIab(bytes.data(), bytes.size(), kind, &again) || !(again == image)) {
            __builtin_trap();
        }
    }
    return 0;
}
