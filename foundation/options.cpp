/*
 * Moves settings between three places: the settings store, an Options record and the engine's
 * variables in gEngine. ApplyOptions is the step that copies a record into the engine, and
 * PresetOptions ends with it. LoadOptions starts from preset 0, so it leaves the preset's values
 * in the engine and, zoomShift aside, the stored ones only in the record; they take effect once
 * ApplyOptions is called. SaveOptions writes back part of the record and leaves the engine alone.
 */
#include "foundation/options.h"

#include "foundation/engine.h"
#include "foundation/settings.h"
#include "platform/log.h"

namespace foundation {

const int32_t kDetailTable[kDetailRows][6] = {
    {1, 40, 60, 80, 110, 150},
    {5, 35, 50, 70, 90, 120},
    {10, 30, 40, 60, 80, 100},
};

namespace {

constexpr const char* kQuality = "QUALITY";
constexpr const char* kTrain = "TRAIN";

int32_t Quality(const char* name, int32_t defaultValue) {
    return ReadSettingInt(kQuality, name, defaultValue);
}

}  // namespace

void LoadOptions(Options& o) {
    // Has to come first, and applies preset 0 to the engine at once. The reads below then
    // overwrite the record, so the detail distances 1024, 4096 and 10240 set here give way to the
    // stored values or to defaults such as 1000000.
    PresetOptions(o, 0);
    o.blitMode = Quality("MODEBLT", 2);
    o.displayMode = Quality("MODE", 0);
    o.constellations = Quality("GALAXIES", 1);
    o.renderMode = Quality("RENDERMODE", 2);
    o.detailDistance1 = Quality("CALIDAD1", 1000000);
    o.detailDistance2 = Quality("CALIDAD2", 2000000);
    o.detailDistance3 = Quality("CALIDAD3", 50000000);
    o.engineNoise = Quality("ENGINESND", 3);
    o.light = Quality("LIGHT", 15);
    o.gouraud = Quality("GOURAUD", 1);
    o.internalView = Quality("INTERNALVIEW", 1);
    o.detailRow = Quality("QUALITY", 0);
    o.milkyWay = Quality("VIALACTEA", 1);
    o.engineGlow = Quality("ENGINES", 1);
    o.debris = Quality("DEBRIS", 1);
    o.effects = Quality("FX", 1);
    o.level = Quality("LEVEL", 0);
    o.fillSolid = Quality("FILLSOLID", 0);
    o.sound = Quality("SOUND", 1);
    o.sunBlind = Quality("SUNBLIND", 1);
    o.invulnerable = ReadSettingInt(kTrain, "INV", 0);
    o.collisions = ReadSettingInt(kTrain, "COL", 1);
    o.unlimitedAmmo = ReadSettingInt(kTrain, "UNL", 0);
    o.difficulty = ReadSettingInt(kTrain, "DIF", 0);
    o.zoomSetting = Quality("ZOOM", 256);
    // Holds only until the next ApplyOptions, which replaces it with kAppliedImpact.
    o.impact = Quality("IMPACTO", 320);
    o.textureQuality = Quality("TEXTURE-QUALITY", 1);
    // Bypasses the record: zoomShift has no field in Options, so neither SaveOptions nor
    // ApplyOptions touches it.
    gEngine.zoomShift = Quality("ZOOMCAZA", 2);
}

void ReadTrainingOptions(Options& o) {
    o.invulnerable = ReadSettingInt(kTrain, "INV", 0);
    o.collisions = ReadSettingInt(kTrain, "COL", 1);
    o.unlimitedAmmo = ReadSettingInt(kTrain, "UNL", 0);
}

// Settings not in this list, such as RENDERMODE, CALIDAD1 or LIGHT, keep the value the store
// already has, even if the record differs. The results of the writes are ignored.
void SaveOptions(const Options& o) {
    WriteSettingInt(kQuality, "GALAXIES", o.constellations);
    WriteSettingInt(kQuality, "ENGINESND", o.engineNoise);
    WriteSettingInt(kQuality, "GOURAUD", o.gouraud);
    WriteSettingInt(kQuality, "INTERNALVIEW", o.internalView);
    WriteSettingInt(kQuality, "VIALACTEA", o.milkyWay);
    WriteSettingInt(kQuality, "ENGINES", o.engineGlow);
    WriteSettingInt(kQuality, "DEBRIS", o.debris);
    WriteSettingInt(kQuality, "FX", o.effects);
    WriteSettingInt(kQuality, "LEVEL", o.level);
    WriteSettingInt(kQuality, "SOUND", o.sound);
    WriteSettingInt(kTrain, "INV", o.invulnerable);
    WriteSettingInt(kTrain, "COL", o.collisions);
    WriteSettingInt(kTrain, "UNL", o.unlimitedAmmo);
    WriteSettingInt(kTrain, "DIF", o.difficulty);
    WriteSettingInt(kQuality, "TEXTURE-QUALITY", o.textureQuality);
}

void PresetOptions(Options& o, int preset) {
    struct Column {
        int32_t renderMode, constellations, gouraud, internalView, milkyWay, engineGlow;
    };
    static constexpr Column kColumns[5] = {
        {2, 1, 1, 1, 1, 1},  // preset 0 (and any unknown number)
        {1, 0, 0, 2, 0, 0},
        {2, 1, 1, 1, 0, 1},
        {1, 1, 0, 2, 0, 0},
        {2, 1, 1, 2, 0, 0},
    };
    // Preset 3 picks the fourth row; 5 or -1 falls back to row 0, which keeps the index inside the
    // table.
    const Column& c = kColumns[preset >= 1 && preset <= 4 ? preset : 0];
    o.sound = 1;
    o.textureQuality = 1;
    o.renderMode = c.renderMode;
    o.detailDistance1 = 1024;
    o.detailDistance2 = 4096;
    o.detailDistance3 = 10240;
    o.engineNoise = 3;
    o.constellations = c.constellations;
    o.gouraud = c.gouraud;
    o.internalView = c.internalView;
    o.milkyWay = c.milkyWay;
    o.engineGlow = c.engineGlow;
    o.light = 32;
    o.detailRow = 0;
    o.debris = 1;
    o.effects = 1;
    o.level = 0;
    o.fillSolid = 0;
    // Fields the preset does not set, such as collisions and difficulty, reach the engine with
    // whatever the record held before.
    ApplyOptions(o);
}

void ApplyOptions(Options& o) {
    o.impact = kAppliedImpact;
    int row = o.detailRow;
    if (row < 0 || row >= kDetailRows) {
        platform::LogWarning("setting QUALITY=%d is not a detail row (0 to 2); using row 0",
                             static_cast<int>(row));
        // Only the local row is corrected: a detailRow of 7 stays in the record, so each later
        // call warns again, while the engine gets 1, 40, 60, 80, 110, 150.
        row = 0;
    }
    EngineVars& e = gEngine;
    e.renderMode = o.renderMode;
    e.detailDistance1 = o.detailDistance1;
    e.detailDistance2 = o.detailDistance2;
    e.detailDistance3 = o.detailDistance3;
    e.engineGlow = o.engineGlow;
    e.milkyWay = o.milkyWay;
    for (int i = 0; i < 6; ++i) e.planetThresholds[i] = kDetailTable[row][i];
    e.engineNoise = o.engineNoise;
    e.sound = o.sound;
    e.constellations = o.constellations;
    e.impact = o.impact;
    e.textureQuality = o.textureQuality;
    e.debris = o.debris;
    e.collisions = o.collisions;
    e.unlimitedAmmo = o.unlimitedAmmo;
    e.sunBlind = o.sunBlind;
    e.invulnerable = o.invulnerable;
    e.light = o.light;
    e.difficulty = o.difficulty;
    e.fillSolid = o.fillSolid;
    e.gouraud = o.gouraud;
    e.internalView = o.internalView;
    e.effects = 1;
}

}  // namespace foundation
