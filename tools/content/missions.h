// The game's missions: the sources under content/missions/ (the standard radio set, the
// quick-mission sceneries, the single missions, the campaign and its film sceneries) compiled
// into .SCN and .BST files. content/missions/README.md documents the source form: a mission
// lists only its own messages (the build puts the standard radio set before them and shifts
// every message number by the set's size) and only the parameters it changes (the rest come
// from the object type's own file).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "assets/scenery.h"

namespace content {

// The files made from content/missions/, by the name they take in the game folder.
struct MissionFiles {
    std::map<std::string, std::vector<uint8_t>> store;  // opened by name: "sim1.scn", "sim2.scn"
    std::map<std::string, std::vector<uint8_t>> loose;  // "missions/<name>.scn", "missions/MISSIONS.BST"
    std::map<std::string, std::vector<uint8_t>> filmSceneries;  // "<film>.scn": flown to record "flis/<film>.fli"
};

// Looks up the built object file of a row's file name (any letter case); nullptr when none.
using ObjectFileLookup = const std::vector<uint8_t>* (*)(const std::string& fileName, const void* context);

// Builds everything from `folder` (content/missions). Object types' default parameters come
// from their object files through `lookup`. False with *why on the first source that is
// malformed or inconsistent (a message or group number out of range, a campaign entry that
// no source makes).
bool BuildMissions(const std::string& folder, ObjectFileLookup lookup, const void* context, MissionFiles* out,
                   std::string* why);

// One mission source compiled against the standard radio set `radio` (its messages only):
// the set first, the source's messages after it, message numbers shifted, parameters filled.
// False with *why; *scenery is left empty then.
bool CompileMissionSource(const std::string& json, const assets::Scenery& radio, ObjectFileLookup lookup,
                          const void* context, assets::Scenery* scenery, std::string* why);

// Reads the standard radio set (content/missions/radio.json). False with *why.
bool LoadRadioSet(const std::string& json, assets::Scenery* radio, std::string* why);

}  // namespace content
