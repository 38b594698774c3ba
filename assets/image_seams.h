// Where the image module meets the data-file layer and the error layer: one function
// pointer per need, connected here in one place and replaceable by tests. The defaults are
// the foundation's ReadDataFileWithWarning and ShowError.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace assets::seams {

// Reads a whole data file by its game name ("e1.iab"). A missing file is reported the way
// OpenDataFileWithWarning reports it (a box) and gives false.
using ReadImageFileFn = bool (*)(std::string_view name, std::vector<uint8_t>* bytes);
// A damaged image: shown, and the program goes on without it.
using ShowImageErrorFn = void (*)(const std::string& message);

extern ReadImageFileFn ReadImageFile;
extern ShowImageErrorFn ShowImageError;

// Puts both defaults back.
void ResetImageSeams();

}  // namespace assets::seams
