// The system palette and the colour tables built with it. One 256-entry palette serves
// every surface: the system colours at 0-9, twelve brightness levels of nineteen hues from
// entry 10, the eight base hues at 238-245 and the HUD colours at 247 and 250-253. The
// shade table (light value to brightness base) and the remap table (colour code to
// palette index, folding levels past the tenth back onto it) are rebuilt with it.
#pragma once

#include <cstdint>

#include "platform/display.h"

namespace render {

constexpr int kHueCount = 19;
constexpr int kLevelCount = 12;
constexpr int kFirstShadedIndex = 10;      // entry of level 0, hue 0
constexpr int kTransparentIndex = 247;     // transparent texel of images and text
constexpr int kShadeTableSize = 639;       // lights -320 ... 318
constexpr int kShadeTableOffset = 320;     // entry of light 0
constexpr int kRemapSize = 512;

// The 19 hues at full brightness (level 0 before the light factor).
extern const platform::Rgb kHueTable[kHueCount];

struct PaletteState {
    platform::Rgb system[256] = {};  // the platform's fixed colours (entries 0-9, 246-255)
    platform::Rgb built[256] = {};   // as BuildPalette left it
    platform::Rgb shown[256] = {};   // built colours with the current tint, used by present
    uint32_t tint = 0;               // tint in `shown`: red low byte, then green, then blue
    int32_t tintUpdates = 0;         // how often `shown` was recomputed for a new tint
    bool ready = false;              // BuildPalette has run
};

// The one palette of the run.
extern PaletteState gPalette;

// Brightness base (10 + 19 * level) per light value; entry kShadeTableOffset + light.
// Set per drawn object to the table of that object's darkest allowed level: a pointer, so
// that switching to a table made beforehand costs no copy. Never null.
extern const int32_t* ShadeTable;
// Colour code (brightness base + code) to palette index; 0 ... 511.
extern int32_t Remap[kRemapSize];

// The shade table entry of a light value, clamped to -320 ... 318.
inline int32_t ShadeOf(int32_t light) {
    if (light < -320) light = -320;
    if (light > 318) light = 318;
    return ShadeTable[kShadeTableOffset + light];
}

// Fills `out` (kShadeTableSize entries): a brighter level per light step of `step`/256,
// never brighter than minLevel (limited to 10).
void FillShadeTable(int32_t* out, int32_t step, int32_t minLevel);
// Fills the table of the run with FillShadeTable and points ShadeTable at it. The renderer
// passes step 256.
void BuildShadeTable(int32_t step, int32_t minLevel);

// Fills Remap: identity below 219, then every level past the tenth folded onto level 10.
void BuildRemap();

// Builds the palette for `brightness` (1.0 in the game) and the light setting (the options'
// "LIGHT", default 15: higher is a flatter, brighter ramp), the shade table (minLevel 0) and
// Remap; the tint is reset to none.
void BuildPalette(double brightness, int32_t light);

// Applies a tint (red low byte, then green, then blue) to entries 10-245 of the shown
// palette: each channel moves towards 255 by t/255. Nothing is recomputed when the tint is
// the one already shown; 0 restores the built colours. Builds the palette first if needed.
void PaletteTint(uint8_t r, uint8_t g, uint8_t b);

// The palette as presented now (built colours with the tint).
const platform::Rgb* ShownPalette();

}  // namespace render
