/*
 * Turns glyph sheets from bytes into Font objects and back, and keeps one shared table of the
 * stock fonts. LoadStockFonts reads each font's file and passes the bytes through ParseFont, which
 * accepts a sheet only after checking its sizes and offsets. StockFont then hands out references
 * into that table, so after a reload or ReleaseStockFonts the same reference shows the new or
 * emptied font.
 */
#include "ui/font.h"

#include <cstring>
#include <string>

#include "foundation/data_files.h"

namespace ui {
namespace {

constexpr char kMagic[8] = {'O', 'V', 'X', 'F', 'O', 'N', 'T', '1'};
constexpr size_t kHeaderSize = 16;
constexpr size_t kGlyphSize = 12;

uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
void Put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Rows are padded to whole bytes: a glyph 9 wide and 5 high takes 2 bytes a row, 10 in all.
size_t GlyphBytes(const Glyph& g) {
    return size_t{g.rows} * ((g.width + 7u) / 8u);
}

Font gStock[kFontCount];

}  // namespace

bool Font::Pixel(const Glyph& g, int column, int row) const {
    if (column < 0 || row < 0 || column >= g.width || row >= g.rows) return false;
    size_t stride = (g.width + 7u) / 8u;
    // For width 12, column 10 of row 2 lies in byte 2 * 2 + 1 = 5 of the glyph, under mask 0x80 >>
    // 2 = 0x20.
    size_t at = g.bits + static_cast<size_t>(row) * stride + static_cast<size_t>(column / 8);
    return at < bits.size() && (bits[at] & (0x80 >> (column % 8))) != 0;
}

bool ParseFont(const uint8_t* data, size_t size, Font* font) {
    if (!data || size < kHeaderSize || std::memcmp(data, kMagic, 8) != 0) return false;
    int height = U16(data + 8), ascent = U16(data + 10);
    int first = U16(data + 12), count = U16(data + 14);
    // The sum bound keeps first + i inside the 256 entries of Font::glyphs.
    if (height <= 0 || height > 255 || ascent > height || first < kFirstFontChar ||
        first + count > 256) {
        return false;
    }
    size_t table = kHeaderSize + size_t(count) * kGlyphSize;
    if (size < table + 4) return false;
    uint32_t bitsSize = U32(data + table);
    // The test above ensures size is at least table + 4, so this unsigned subtraction cannot wrap.
    if (size - table - 4 < bitsSize) return false;
    Font parsed;
    parsed.height = height;
    parsed.ascent = ascent;
    for (int i = 0; i < count; ++i) {
        const uint8_t* p = data + kHeaderSize + size_t(i) * kGlyphSize;
        Glyph g;
        g.width = p[0];
        g.rows = p[1];
        g.x = static_cast<int8_t>(p[2]);
        g.y = static_cast<int8_t>(p[3]);
        g.advance = U16(p + 4);
        g.bits = U32(p + 8);
        // Testing the offset first keeps bitsSize - g.bits from wrapping; adding offset and length
        // instead could overflow.
        if (g.bits > bitsSize || GlyphBytes(g) > bitsSize - g.bits) return false;
        parsed.glyphs[first + i] = g;
    }
    parsed.bits.assign(data + table + 4, data + table + 4 + bitsSize);
    *font = std::move(parsed);
    return true;
}

std::vector<uint8_t> SerializeFont(const Font& font) {
    std::vector<uint8_t> out(kMagic, kMagic + 8);
    Put16(out, static_cast<unsigned>(font.height));
    Put16(out, static_cast<unsigned>(font.ascent));
    Put16(out, kFirstFontChar);
    Put16(out, kFontGlyphCount);
    for (int c = kFirstFontChar; c < kFirstFontChar + kFontGlyphCount; ++c) {
        const Glyph& g = font.glyphs[c];
        out.push_back(g.width);
        out.push_back(g.rows);
        out.push_back(static_cast<uint8_t>(g.x));
        out.push_back(static_cast<uint8_t>(g.y));
        Put16(out, g.advance);
        Put16(out, 0);
        // Offsets go out unchanged, so the bits must follow as one block in their present order.
        Put32(out, g.bits);
    }
    Put32(out, static_cast<uint32_t>(font.bits.size()));
    out.insert(out.end(), font.bits.begin(), font.bits.end());
    return out;
}

int LoadStockFonts(std::string_view folder) {
    int loaded = 0;
    for (const FontFace& face : kFontFaces) {
        Font& font = gStock[static_cast<int>(face.id)];
        // Emptied first because a failed ParseFont leaves its target alone, and the old font would
        // otherwise remain.
        font = Font{};
        std::vector<uint8_t> bytes;
        if (foundation::ReadDataFile(std::string(folder) + face.file, &bytes, kMaxFontFileBytes) &&
            ParseFont(bytes.data(), bytes.size(), &font)) {
            ++loaded;
        }
    }
    return loaded;
}

const Font& StockFont(FontId id) {
    int i = static_cast<int>(id);
    // An id out of range gets the first font.
    return gStock[i >= 0 && i < kFontCount ? i : 0];
}

void ReleaseStockFonts() {
    for (Font& font : gStock) font = Font{};
}

int TextWidth(const Font& font, std::string_view text) {
    int width = 0;
    // Where char is signed, 0xE1 would be a negative index without the cast.
    for (char c : text) width += font.glyphs[static_cast<uint8_t>(c)].advance;
    return width;
}

}  // namespace ui
