// Fonts for the controls and the panel: glyph sheets baked at build time (orvex-tool font)
// from scalable fonts, so drawing text needs no font library and gives the same pixels on
// every machine. A sheet holds the 224 characters 32 ... 255 of Windows-1252 as one-bit
// glyphs placed on a cell `height` rows tall with its baseline `ascent` rows down.
//
// The file (little-endian): "OVXFONT1"; u16 height, u16 ascent, u16 first character (32),
// u16 glyph count (224); per glyph 12 bytes: u8 width, u8 rows, i8 x offset from the pen,
// i8 y offset from the cell's top, u16 advance, u16 0, u32 offset of its bits; then u32 size
// of the bits and the bits, each glyph row by row, ceil(width / 8) bytes a row, bit 7 first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ui {

struct Glyph {
    uint8_t width = 0, rows = 0;
    int8_t x = 0, y = 0;   // offset of the bits from the pen and the cell's top
    uint16_t advance = 0;  // pixels the pen moves on
    uint32_t bits = 0;     // offset into Font::bits
};

struct Font {
    int height = 0;          // the cell: rows of one line of text
    int ascent = 0;          // rows from the cell's top to the baseline
    Glyph glyphs[256] = {};  // by Windows-1252 byte; 0 ... 31 stay empty
    std::vector<uint8_t> bits;
    bool Loaded() const { return height > 0; }
    // Whether bit (column, row) of a glyph is set; false outside it.
    bool Pixel(const Glyph& g, int column, int row) const;
};

// The fonts the system draws with, by the handheld's names; each is a file in the game
// folder's "fonts" folder.
enum class FontId { Control, Tahoma10, Arial22Bold };
constexpr int kFontCount = 3;

struct FontFace {
    FontId id;
    const char* file;  // inside the fonts folder
    const char* face;  // the handheld's typeface
    int height;        // the cell height asked for, as the handheld's font height
    bool bold;
};
inline constexpr FontFace kFontFaces[kFontCount] = {
    {FontId::Control, "control.fnt", "Tahoma", 13, false},
    {FontId::Tahoma10, "tahoma10.fnt", "Tahoma", 10, false},
    {FontId::Arial22Bold, "arial22b.fnt", "Arial", 22, true},
};

constexpr int kFirstFontChar = 32;
constexpr int kFontGlyphCount = 224;
// The largest sheet: the header, the glyph table and every glyph at 255 x 255 pixels.
constexpr int64_t kMaxFontFileBytes = 16 + 12 * kFontGlyphCount + 4 + int64_t{kFontGlyphCount} * 255 * 32;

// Reads a sheet; false (and `font` untouched) when the bytes are not a whole, valid sheet.
bool ParseFont(const uint8_t* data, size_t size, Font* font);
std::vector<uint8_t> SerializeFont(const Font& font);

// The stock fonts, loaded from `folder` (a data-file name prefix such as "fonts\", found as
// the data files are). Returns how many loaded; a font that is missing stays empty, and
// text drawn in it is blank.
int LoadStockFonts(std::string_view folder = "fonts\\");
const Font& StockFont(FontId id);
void ReleaseStockFonts();

// Width in pixels of a line of Windows-1252 text in `font`.
int TextWidth(const Font& font, std::string_view text);

}  // namespace ui
