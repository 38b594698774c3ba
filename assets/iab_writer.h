// Writes .IAB files, for the tools that make the game's images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/images.h"

namespace assets {

// The file of an image: 16-bit width and height, then width * height pixels. `kind` 14
// takes 10 off every pixel first, so that reading it as kind 14 gives the image back.
// Refuses (false, *why) sizes outside 1 ... 32767 and fewer pixels than the sizes need.
bool WriteIab(const IabImage& image, int32_t kind, std::vector<uint8_t>* out,
              std::string* why = nullptr);

}  // namespace assets
