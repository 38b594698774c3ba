// The glyph-sheet reader on arbitrary bytes; what it accepts must draw and write back the same.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/draw.h"
#include "ui/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ui::Font font;
    if (!ui::ParseFont(data, size, &font)) return 0;
    ui::Bitmap8 bitmap;
    // The bitmap is smaller than the text rectangle used below, which starts at -5, -5 and runs
    // past the right and bottom edges, so drawing has to clip on all four sides.
    ui::ResizeBitmap(&bitmap, 64, 32);
    ui::Canvas canvas = ui::CanvasFor(&bitmap);
    canvas.font = &font;
    std::vector<char> all;
    // The counter is an int because a char could not reach the limit of 256.
    for (int c = 32; c < 256; ++c) all.push_back(static_cast<char>(c));
    ui::DrawText(canvas, std::string_view(all.data(), all.size()), ui::Rect{-5, -5, 70, 40},
                 ui::kTextWordBreak | ui::kTextCenter);
    std::vector<uint8_t> bytes = ui::SerializeFont(font);
    ui::Font again;
    if (!ui::ParseFont(bytes.data(), bytes.size(), &again) || again.height != font.height ||
        again.bits != font.bits) {
        __builtin_trap();
    }
    return 0;
}
