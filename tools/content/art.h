// The game's images, drawn by code: every file of the image table, the bitmap font, the
// planet maps and hull textures of the object files, the cockpit panel surfaces and the
// instrument panel bitmap. Pixel values follow the game's colour codes (hue + 19 × level,
// level 0 brightest; 247 transparent) unless a format says otherwise.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/content/canvas.h"

namespace content {

// A number of a source as an int (a fraction cut off), held to int's range: a float beyond
// it cannot be converted. What is no number throws as the JSON library's own conversion.
int AsInt(const nlohmann::json& value);
// The same of a member, `fallback` when the object has none.
int IntMember(const nlohmann::json& object, const char* key, int fallback);
// A member as a 32-bit seed (its low 32 bits), `fallback` when the object has none.
uint32_t SeedMember(const nlohmann::json& object, const char* key, uint32_t fallback);

// A colour code: hue 0 ... 18 darkened by level 0 ... 10.
constexpr uint8_t Code(int hue, int level) { return uint8_t(hue + 19 * level); }
constexpr uint8_t kTransparent = 247;

// A planet's surface map, width × width/2, from its "map" source ({"style", "seed", ...});
// *average gets the colour code a far planet is drawn in. False with *why.
bool PlanetMap(const nlohmann::json& map, int width, std::vector<uint8_t>* pixels,
               int* average, std::string* why);

// The texels behind a cockpit's instruments ({"layout": 0 or 1}): size and pixels.
bool PanelTexture(const nlohmann::json& source, int* width, int* height,
                  std::vector<uint8_t>* pixels, std::string* why);

// The 32 × 32 hull plating of plated parts in colour code `colour` (hue + 19 × level):
// panels of that colour with darker seams, and window lights when the design's "plating"
// ({"lights", "lightHue", "seed"}) asks for them. False with *why for a bad source.
bool PlatingTexture(const nlohmann::json& source, int colour, std::vector<uint8_t>* pixels,
                    std::string* why);

// The texture of a facet of a part that is drawn but not solid, in the facet's colour code
// `colour`: the part's "pattern" is "plain" (the colour alone), "cells" (solar cells framed
// in the "stripe" colour) or "stripes" (diagonal bands of the colour and "stripe"). False
// with *why.
bool DecorTexture(const nlohmann::json& part, int colour, int* width, int* height,
                  std::vector<uint8_t>* pixels, std::string* why);

// Every image file of the image table and "char.iab", as file bytes by name. False with
// *why when an image cannot be made.
bool BuildImages(const GlyphFont& font, std::map<std::string, std::vector<uint8_t>>* files,
                 std::string* why);

// The instrument panel bitmap "panel.bmp": 240 × 100, 8 bits, 256 colours.
std::vector<uint8_t> BuildPanelBitmap(const GlyphFont& font);

}  // namespace content
