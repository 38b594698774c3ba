/*
 * Builds the one 256-colour palette and the two tables that lead into it: a light value goes
 * through ShadeTable to a brightness base, and base plus colour code goes through Remap to an
 * entry. BuildPalette fills `system`, derives `built` from it and copies that to `shown`;
 * PaletteTint later recomputes `shown` from `built`. PaletteTint and ShownPalette build the
 * palette themselves if it is not ready, with brightness 1.0 and the engine's light setting.
 */
#include "render/palette.h"

#include <algorithm>

#include "foundation/engine.h"

namespace render {

const platform::Rgb kHueTable[kHueCount] = {
    {0, 0, 0},       {255, 255, 255}, {230, 27, 10},   {125, 173, 95},  {60, 74, 239},
    {223, 220, 98},  {100, 100, 100}, {214, 105, 239}, {91, 78, 95},    {128, 128, 128},
    {135, 189, 176}, {156, 207, 143}, {56, 96, 127},   {110, 160, 150}, {207, 128, 80},
    {239, 235, 45},  {80, 100, 75},   {224, 159, 112}, {243, 133, 16},
};

PaletteState gPalette;
namespace {
int32_t gBuiltShadeTable[kShadeTableSize];  // what BuildShadeTable fills
}  // namespace
const int32_t* ShadeTable = gBuiltShadeTable;
int32_t Remap[kRemapSize];

namespace {

// The display's fixed colours: the twenty static entries a palettized desktop reserves,
// ten at each end; the middle entries start black.
void FillSystemColours(platform::Rgb* out) {
    static const platform::Rgb low[10] = {
        {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},   {0, 0, 128},
        {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    };
    static const platform::Rgb high[10] = {
        {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
        {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255},
    };
    for (int i = 0; i < 256; ++i) out[i] = {};
    for (int i = 0; i < 10; ++i) {
        out[i] = low[i];
        out[246 + i] = high[i];
    }
}

uint8_t Scaled(int channel, double factor) {
    double v = channel * factor;
    // Clamped before the cast, since converting a double far outside a byte's range is undefined;
    // fractions are dropped.
    if (v >= 255) return 255;
    if (v <= 0) return 0;
    return static_cast<uint8_t>(v);
}

platform::Rgb ScaledRgb(int r, int g, int b, double factor) {
    return {Scaled(r, factor), Scaled(g, factor), Scaled(b, factor)};
}

// The result cannot pass 255, as a channel of 255 gives 255 - t + t. Channel 100 with t 51 gives
// 100 * 204 / 255 + 51 = 131.
uint8_t Tinted(uint8_t channel, int t) {
    return static_cast<uint8_t>(channel * (255 - t) / 255 + t);
}

}  // namespace

void FillShadeTable(int32_t* out, int32_t step, int32_t minLevel) {
    if (minLevel > 10) minLevel = 10;
    for (int i = 0; i < kShadeTableSize; ++i) {
        int64_t v = int64_t{step} * 480 - int64_t{i} * step;
        // With step 256 and light 0 (i = 320), v >> 8 is 160, product 1760 and level 6, so the
        // base is 6 * 19 + 10 = 124.
        int64_t product = (v >> 8) * 11;
        int64_t level = product < 2560 ? (product >> 8) : 10;
        out[i] = static_cast<int32_t>(std::max<int64_t>(level, minLevel) * 19 + 10);
    }
}

void BuildShadeTable(int32_t step, int32_t minLevel) {
    FillShadeTable(gBuiltShadeTable, step, minLevel);
    ShadeTable = gBuiltShadeTable;
}

void BuildRemap() {
    // Base 200 plus code 30 is 230, which folds to 200 + 220 % 19 = 211; no result exceeds 218.
    for (int i = 0; i < kRemapSize; ++i) Remap[i] = i < 219 ? i : 200 + (i - 10) % 19;
}

void BuildPalette(double brightness, int32_t light) {
    PaletteState& p = gPalette;
    FillSystemColours(p.system);
    std::copy(p.system, p.system + 256, p.built);
    BuildShadeTable(256, 0);
    BuildRemap();

    double f = light / 128.0 - 1.0;
    for (int k = 0; k < kLevelCount; ++k) {
        // Level 0 is the full hue, and light 15 takes level 10 down to about 0.2. Level 11 has a
        // fixed factor and is out of Remap's reach.
        double factor = k < 11 ? (k / 11.0 * f + 1.0) * brightness : 0.862;
        for (int h = 0; h < kHueCount; ++h) {
            const platform::Rgb& hue = kHueTable[h];
            p.built[kFirstShadedIndex + kHueCount * k + h] = ScaledRgb(hue.r, hue.g, hue.b, factor);
        }
    }
    for (int h = 0; h < 8; ++h) p.built[238 + h] = kHueTable[h];
    p.built[247] = ScaledRgb(208, 255, 255, brightness);
    for (int j = 0; j < 4; ++j) p.built[250 + j] = ScaledRgb(149 + 21 * j, 255, 255, brightness);
    p.built[1] = {0, 0, 0};

    std::copy(p.built, p.built + 256, p.shown);
    p.tint = 0;
    p.ready = true;
}

void PaletteTint(uint8_t r, uint8_t g, uint8_t b) {
    PaletteState& p = gPalette;
    if (!p.ready) BuildPalette(1.0, foundation::gEngine.light);
    uint32_t tint = r | (uint32_t{g} << 8) | (uint32_t{b} << 16);
    if (tint == p.tint) return;
    // Starts from `built`, not `shown`, so successive tints do not add up.
    for (int i = 10; i <= 245; ++i) {
        const platform::Rgb& c = p.built[i];
        p.shown[i] = {Tinted(c.r, r), Tinted(c.g, g), Tinted(c.b, b)};
    }
    p.tint = tint;
    ++p.tintUpdates;
}

const platform::Rgb* ShownPalette() {
    if (!gPalette.ready) BuildPalette(1.0, foundation::gEngine.light);
    return gPalette.shown;
}

}  // namespace render
