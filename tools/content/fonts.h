// The glyph sheets of the controls' and the panel's fonts, baked from scalable fonts with
// FreeType: one-bit glyphs hinted for the pixel grid, the same bytes from the same font files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/font.h"

namespace content {

// Debian's metric stand-ins for the handheld's typefaces (fonts-liberation).
constexpr const char* kFontSourceFolder = "/usr/share/fonts/truetype/liberation";

// The scalable font file a face is baked from, inside the source folder.
const char* FontSourceFile(const ui::FontFace& face);

// Bakes one face at its cell height; false with *why when the font file cannot be read.
bool BakeFont(const std::string& fontFile, const ui::FontFace& face, ui::Font* font,
              std::string* why);

}  // namespace content
