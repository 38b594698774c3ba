// Where the object reader meets the data-file layer and the error and language layer.
// Each need is one function pointer, so the whole connection is made here in one place and
// tests can replace any of them. The defaults are the data-file layer, ShowError,
// FatalError and PickLanguageText of the foundation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace assets::model_seams {

// Reads a whole data file by its game name ("NAV1.SPO"); false when it cannot be opened.
using ReadDataFileFn = bool (*)(std::string_view name, std::vector<uint8_t>* bytes);
// A recoverable problem (a missing or damaged file): shown, and the game goes on.
using ShowErrorFn = void (*)(const std::string& message);
// An unrecoverable one: shown with its source name and line, then the game ends; when the
// function returns (tests, tools) the caller fails the load instead.
using FatalErrorFn = void (*)(const std::string& message, const char* source, int line);
// The variant of a language-variant text for the current language.
using PickLanguageTextFn = std::string (*)(std::string_view text);

extern ReadDataFileFn ReadDataFile;
extern ShowErrorFn ShowError;
extern FatalErrorFn FatalError;
extern PickLanguageTextFn PickLanguageText;

// Puts the four defaults back.
void ResetObjectSeams();

}  // namespace assets::model_seams
