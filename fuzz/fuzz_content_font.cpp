// The content build's glyph source (content/font.txt) on arbitrary text: it parses or is
// refused with a reason, and a parsed font has a character and 8 rows of 7 for every glyph.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/content/canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    content::GlyphFont font;
    std::string why;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!content::ParseGlyphFont(text, &font, &why)) {
        if (why.empty()) __builtin_trap();
        return 0;
    }
    if (font.order.size() != font.glyphs.size()) __builtin_trap();
    for (const auto& glyph : font.glyphs) {
        if (glyph.size() != 8) __builtin_trap();
        for (const std::string& row : glyph)
            if (row.size() != 7) __builtin_trap();
    }
    return 0;
}
