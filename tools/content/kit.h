// The part kit: object designs written in JSON (content/objects/*.json) are composed of
// parts — lofted hulls, wing slabs, boxes, rings, rocks, spheres, discs, engine glows —
// and turned into the object-type header and the Model3D of the game's object files.
// The README of content/ documents the source format and the conventions for sizes and
// parameters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/model.h"

namespace content {

// One built object file: its file names (rows that share a design share the file) and bytes.
struct BuiltObject {
    std::vector<std::string> files;
    std::vector<uint8_t> bytes;
    int objectClass = 0;  // 0 for a bare model (.ob3)
    int facets = 0;
    int facetsLowest = 0;  // facets drawn at the lowest detail level
};

// Builds the model of one design's "parts" and "mounts" (and "scale"). False with *why.
bool BuildModel(const nlohmann::json& design, assets::Model3D* model, std::string* why);

// Builds the header of a design ("name", "role", "class", "description", "stats").
bool BuildHeader(const nlohmann::json& design, assets::ObjectTypeHeader* header,
                 std::string* why);

// Builds a whole design into its file bytes (with the header unless "bare" is true).
bool BuildObject(const nlohmann::json& design, BuiltObject* out, std::string* why);

}  // namespace content
