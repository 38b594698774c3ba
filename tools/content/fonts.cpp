/*
 * Renders a font file's characters to one-bit glyphs, with all rows packed into one shared byte
 * array and a record per glyph saying where its bits start and how to place them. BakeFont opens
 * FreeType, sets the cell height, then finds each Windows-1252 character by the Unicode value from
 * CodePoint. The face and library are released on success and failure alike, and *font is replaced
 * only at the end.
 */
#include "tools/content/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "platform/text.h"

namespace content {
namespace {

// The Unicode code point of one Windows-1252 byte (0 for the five the code page leaves out).
unsigned CodePoint(uint8_t c) {
    std::string utf8 = platform::Cp1252ToUtf8(std::string(1, static_cast<char>(c)));
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    // Decodes one UTF-8 sequence of up to three bytes; any other length leaves 0. Byte 80, the
    // euro sign, arrives as E2 82 AC and gives 20AC.
    unsigned cp = 0;
    if (utf8.size() == 1)
        cp = p[0];
    else if (utf8.size() == 2)
        cp = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    else if (utf8.size() == 3)
        cp = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    // Values 80 ... 9F are control codes, not printable characters, so they become 0 and BakeFont
    // skips them.
    return cp >= 0x80 && cp < 0xA0 ? 0 : cp;
}

int Round26(FT_Pos v) {
    // FreeType counts in 64ths of a pixel; adding 32 rounds to the nearest: 95 gives 1, 96 gives
    // 2.
    return static_cast<int>((v + 32) >> 6);
}

}  // namespace

const char* FontSourceFile(const ui::FontFace& face) {
    return face.bold ? "LiberationSans-Bold.ttf" : "LiberationSans-Regular.ttf";
}

bool BakeFont(const std::string& fontFile, const ui::FontFace& face, ui::Font* font,
              std::string* why) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        *why = "cannot start FreeType";
        return false;
    }
    FT_Face ft = nullptr;
    bool ok = FT_New_Face(library, fontFile.c_str(), 0, &ft) == 0;
    // The handheld's font height is the cell: ascender plus descender.
    FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_REAL_DIM, 0, face.height * 64, 0, 0};
    // The && keeps the size request away from a face that did not open.
    ok = ok && FT_Request_Size(ft, &request) == 0;
    if (!ok) {
        *why = "cannot read the font " + fontFile;
        if (ft) FT_Done_Face(ft);
        FT_Done_FreeType(library);
        return false;
    }
    ui::Font baked;
    baked.height = face.height;
    baked.ascent = std::clamp(Round26(ft->size->metrics.ascender), 0, face.height);
    for (int c = ui::kFirstFontChar; c < ui::kFirstFontChar + ui::kFontGlyphCount; ++c) {
        unsigned cp = CodePoint(static_cast<uint8_t>(c));
        // A skipped character keeps the default glyph record.
        if (cp == 0 || FT_Get_Char_Index(ft, cp) == 0) continue;
        if (FT_Load_Char(ft, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) {
            continue;
        }
        const FT_GlyphSlot slot = ft->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        ui::Glyph& g = baked.glyphs[c];
        // Set before the empty-bitmap test, so a space still moves the pen.
        g.advance = static_cast<uint16_t>(std::clamp(Round26(slot->advance.x), 0, 255));
        if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.width == 0 || bitmap.rows == 0) {
            continue;
        }
        g.width = static_cast<uint8_t>(std::min<unsigned>(bitmap.width, 255));
        g.rows = static_cast<uint8_t>(std::min<unsigned>(bitmap.rows, 255));
        g.x = static_cast<int8_t>(std::clamp(slot->bitmap_left, -128, 127));
        // FreeType measures upward from the baseline, the glyph record downward from the cell top:
        // ascent 12 and top 9 give 3.
        g.y = static_cast<int8_t>(std::clamp(baked.ascent - slot->bitmap_top, -128, 127));
        g.bits = static_cast<uint32_t>(baked.bits.size());
        size_t stride = (g.width + 7u) / 8u;
        for (unsigned row = 0; row < g.rows; ++row) {
            // A row's pitch may exceed the bytes used or be negative, so the offset is computed in
            // signed arithmetic.
            const unsigned char* line = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
            for (size_t b = 0; b < stride; ++b) {
                // Bits beyond the width are cleared, so equal glyphs give equal bytes.
                unsigned keep = 8 - std::min<unsigned>(8, g.width - unsigned(b) * 8);
                // At width 10 the second byte holds two pixels: `keep` is 6, and only the top two
                // bits survive.
                baked.bits.push_back(static_cast<uint8_t>(line[b] & (0xFF << keep)));
            }
        }
    }
    FT_Done_Face(ft);
    FT_Done_FreeType(library);
    *font = std::move(baked);
    return true;
}

}  // namespace content
