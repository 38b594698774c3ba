// The content build: reads the sources under content/ and makes every data file of the game
// (object files, cockpits, images, the font, the panel bitmap, with the sounds made before),
// then packs what the game opens by name into the store "orvex.sto". Same sources, same bytes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace content {

struct BuildOptions {
    std::string sources;  // the content/ folder
    std::string sounds;   // folder of ready .wav files to pack, or "" for none
};

struct BuildReport {
    std::vector<std::string> lines;  // one line per object file: name, class, facets
};

// Makes every file; *files gets them by name (sorted, so the store's order is fixed).
// False with *why on the first source that cannot be built.
bool BuildContent(const BuildOptions& options, std::map<std::string, std::vector<uint8_t>>* files,
                  BuildReport* report, std::string* why);

// folder + "/" + name (no doubled separator).
std::string JoinPath(const std::string& folder, const std::string& name);

// A whole source file as text; false with *why ("cannot read PATH").
bool ReadSourceText(const std::string& path, std::string* text, std::string* why);

// The store of `files`, in name order. False with *why.
bool PackContent(const std::map<std::string, std::vector<uint8_t>>& files,
                 std::vector<uint8_t>* store, std::string* why);

}  // namespace content
