// The options record: the settings that shape the picture, the sound and the simulation,
// loaded from the settings store, edited by the options screen, saved back, and applied by
// copying them into the engine's variables (foundation/engine.h). One record is global (the
// current settings); every pilot, screen and view keeps its own.
#pragma once

#include <cstdint>

namespace foundation {

// 28 signed 32-bit fields in this order (pilot records store them as they stand). The
// defaults are those of a fresh settings store; the setting each field comes from follows.
struct Options {
    int32_t constellations = 1;         // GALAXIES: draw constellations and galaxies
    int32_t renderMode = 2;             // RENDERMODE: 1 or 2
    int32_t detailRow = 0;              // QUALITY: row 0 ... 2 of the planet thresholds
    int32_t detailDistance1 = 1000000;  // CALIDAD1: object detail thresholds, world units
    int32_t detailDistance2 = 2000000;  // CALIDAD2
    int32_t detailDistance3 = 50000000; // CALIDAD3
    int32_t light = 15;                 // LIGHT: light level of the shading palette
    int32_t blitMode = 2;               // MODEBLT: 1 or 2, no effect
    int32_t displayMode = 0;            // MODE: no effect
    int32_t gouraud = 1;                // GOURAUD: smooth shading
    int32_t internalView = 1;           // INTERNALVIEW: cockpit view mode 0, 1 or 2
    int32_t engineGlow = 1;             // ENGINES
    int32_t debris = 1;                 // DEBRIS
    int32_t milkyWay = 1;               // VIALACTEA
    int32_t effects = 1;                // FX: loaded and saved, never applied
    int32_t fillSolid = 0;              // FILLSOLID
    int32_t engineNoise = 3;            // ENGINESND: below 4 a level, 4 or more silent
    int32_t level = 0;                  // LEVEL: loaded and saved, never applied
    int32_t sound = 1;                  // SOUND
    int32_t showLanguageList = 0;       // offers a language list when set; nothing sets it
    int32_t impact = 320;               // IMPACTO (420 once applied)
    int32_t zoomSetting = 256;          // ZOOM: no further use
    int32_t invulnerable = 0;           // TRAIN INV
    int32_t sunBlind = 1;               // SUNBLIND: sun glare
    int32_t unlimitedAmmo = 0;          // TRAIN UNL
    int32_t difficulty = 0;             // TRAIN DIF: 0 normal, 2 medium, 4 easy
    int32_t collisions = 1;             // TRAIN COL
    int32_t textureQuality = 1;         // TEXTURE-QUALITY
};
static_assert(sizeof(Options) == 28 * sizeof(int32_t));

// The impact value every applied record carries.
constexpr int32_t kAppliedImpact = 420;

// Rows of six planet-size thresholds Q0 ... Q5 selected by detailRow.
constexpr int kDetailRows = 3;
extern const int32_t kDetailTable[kDetailRows][6];

// Sets preset 0, then reads every field from the settings store (defaults as above), and
// ZOOMCAZA straight into the engine's zoomShift. Does not apply the loaded record.
void LoadOptions(Options& options);

// Reads TRAIN INV, COL and UNL again into the record.
void ReadTrainingOptions(Options& options);

// Writes the fields the options screen edits (GALAXIES, ENGINESND, GOURAUD, INTERNALVIEW,
// VIALACTEA, ENGINES, DEBRIS, FX, LEVEL, SOUND, TRAIN INV, COL, UNL, DIF, TEXTURE-QUALITY).
void SaveOptions(const Options& options);

// Sets preset 1 ... 4 (any other number is preset 0) and applies the record.
void PresetOptions(Options& options, int preset);

// Sets the record's impact to 420 and copies the record into the engine's variables; the
// engine's effects variable becomes 1 whatever the record holds. A detailRow outside 0 ... 2
// (a hand-edited setting) selects row 0.
void ApplyOptions(Options& options);

}  // namespace foundation
