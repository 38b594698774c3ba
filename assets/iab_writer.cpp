/*
 * Builds the bytes of an .IAB image in memory and hands them over only when the sizes and the
 * pixel count are acceptable.
 */
#include "assets/iab_writer.h"

namespace assets {

namespace {

void SetWhy(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

}  // namespace

bool WriteIab(const IabImage& image, int32_t kind, std::vector<uint8_t>* out, std::string* why) {
    if (image.width < 1 || image.width > 32767 || image.height < 1 || image.height > 32767) {
        SetWhy(why, "size " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                        " (each must be 1 ... 32767)");
        return false;
    }
    size_t count = size_t(image.width) * size_t(image.height);
    // More pixels than needed are accepted: ReadIab leaves one spare byte after the picture, and
    // only the first count bytes are written.
    if (image.pixels.size() < count) {
        SetWhy(why, std::to_string(image.pixels.size()) + " pixels for " +
                        std::to_string(image.width) + " x " + std::to_string(image.height));
        return false;
    }
    std::vector<uint8_t> bytes(4 + count);
    bytes[0] = uint8_t(image.width);
    bytes[1] = uint8_t(image.width >> 8);
    bytes[2] = uint8_t(image.height);
    bytes[3] = uint8_t(image.height >> 8);
    for (size_t i = 0; i < count; ++i) {
        uint8_t p = image.pixels[i];
        // Wraps modulo 256: pixel 5 is stored as 251, and the + 10 in ReadIab turns that back into
        // 5.
        bytes[4 + i] = kind == kImageHudRendered ? uint8_t(p - 10) : p;
    }
    *out = std::move(bytes);
    return true;
}

}  // namespace assets
