/*
 * Follows a setting from text in the store, through reading with a default, into an Options record
 * and on to the global engine state. Loading fills the record, and applying copies it to gEngine
 * and also changes the record's own impact. Tests that use the store open a SettingsFolder first
 * to begin with an empty one. Nothing here resets gEngine between tests, so its values are checked
 * right after the call that sets them.
 */
#include "foundation/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/engine.h"
#include "foundation/options.h"
#include "platform/settings_store.h"
#include "test_folder.h"

namespace foundation {
namespace {

TEST(Settings, FreshStoreGivesDefaultsAndWritesNothing) {
    SettingsFolder folder;
    EXPECT_EQ(ReadSetting("PATH", "MAIN-PATH", "", kSettingPathBuffer), "");
    EXPECT_EQ(ReadSettingInt("MISC", "HUD", 3), 3);
    EXPECT_EQ(ReadSettingInt("SKILL", "SPEED", 256), 256);
    // Reading the defaults leaves the disk as it was.
    EXPECT_TRUE(platform::AllSettings().empty());
    EXPECT_TRUE(std::filesystem::is_empty(platform::ConfigFolder()));

    Options options;
    // A value that is not the default shows that loading overwrites the field even when nothing is
    // stored for it.
    options.light = -5;
    LoadOptions(options);
    EXPECT_EQ(options.light, 15);
    EXPECT_EQ(options.detailDistance3, 50000000);
    EXPECT_EQ(options.impact, 320);
    EXPECT_EQ(options.collisions, 1);
    EXPECT_EQ(options.zoomSetting, 256);
    EXPECT_EQ(gEngine.zoomShift, 2);
    // A fresh load is exactly the record's own defaults.
    Options defaults;
    // The byte comparison below covers the whole record, padding included. This field is copied
    // over first, so whatever the load put in it cannot make the comparison fail.
    defaults.showLanguageList = options.showLanguageList;
    EXPECT_EQ(std::memcmp(&options, &defaults, sizeof options), 0);
}

TEST(Settings, TwentyByteBufferHoldsNineCharacters) {
    SettingsFolder folder;
    struct Case {
        const char* stored;
        int32_t expected;
    };
    // A text that is too long gives the default 7 instead of a shortened number, while a stored
    // text without digits, even an empty one, counts as present and reads as 0.
    const Case cases[] = {
        {"50000000", 50000000},     // 8 characters
        {"123456789", 123456789},   // 9: the longest a 20-byte read accepts
        {"1234567890", 7},          // 10: not read, the default
        {"-12345678", -12345678},
        {"12abc", 12},              // conversion stops at the first non-digit
        {"abc", 0},                 // a non-numeric text reads as 0
        {"", 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteSetting("QUALITY", "CALIDAD3", c.stored));
        EXPECT_EQ(ReadSettingInt("QUALITY", "CALIDAD3", 7), c.expected) << c.stored;
    }
    ASSERT_TRUE(WriteSetting("QUALITY", "CALIDAD3", "1234567890"));
    EXPECT_EQ(ReadSetting("QUALITY", "CALIDAD3", "dflt"), "dflt");
    // The sizes fit two bytes per character with the terminator counted: 20 bytes hold 9
    // characters, 22 hold 10.
    EXPECT_EQ(ReadSetting("QUALITY", "CALIDAD3", "dflt", 22), "1234567890");
}

TEST(Settings, NumbersAreWrittenAsDecimalText) {
    SettingsFolder folder;
    ASSERT_TRUE(WriteSettingInt("TRAIN", "DIF", -4));
    std::string text;
    // The value is read below the settings layer, so the text itself is compared and not a number
    // converted back from it.
    ASSERT_TRUE(platform::ReadSettingValue("TRAIN", "DIF", &text));
    EXPECT_EQ(text, "-4");
}

TEST(Options, LoadedThenAppliedGivesImpact420) {
    SettingsFolder folder;
    ASSERT_TRUE(WriteSetting("QUALITY", "IMPACTO", "320"));
    ASSERT_TRUE(WriteSetting("QUALITY", "QUALITY", "2"));
    ASSERT_TRUE(WriteSetting("QUALITY", "FX", "0"));
    ASSERT_TRUE(WriteSetting("TRAIN", "DIF", "4"));
    Options options;
    LoadOptions(options);
    EXPECT_EQ(options.impact, 320);
    // Cleared first, so that the 1 expected below has to come from ApplyOptions and not from an
    // earlier test.
    gEngine.effects = 0;
    ApplyOptions(options);
    EXPECT_EQ(options.impact, 420);
    EXPECT_EQ(gEngine.impact, 420);
    EXPECT_EQ(gEngine.effects, 1);
    EXPECT_EQ(gEngine.difficulty, 4);
    const int32_t row2[6] = {10, 30, 40, 60, 80, 100};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(gEngine.planetThresholds[i], row2[i]);
}

TEST(Options, DetailRowOutsideTheTableSelectsRowZero) {
    // The values lie just below the three rows, just above them and far outside.
    for (int32_t row : {-1, 3, 1000000}) {
        Options options;
        options.detailRow = row;
        ApplyOptions(options);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(gEngine.planetThresholds[i], kDetailTable[0][i]);
    }
}

TEST(Options, PresetsSetTheirColumns) {
    struct Case {
        int preset;
        int32_t renderMode, constellations, gouraud, internalView, milkyWay, engineGlow;
    };
    // Presets 7 and -1 expect the same columns as preset 0.
    const Case cases[] = {
        {0, 2, 1, 1, 1, 1, 1}, {1, 1, 0, 0, 2, 0, 0}, {2, 2, 1, 1, 1, 0, 1},
        {3, 1, 1, 0, 2, 0, 0}, {4, 2, 1, 1, 2, 0, 0}, {7, 2, 1, 1, 1, 1, 1},
        {-1, 2, 1, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        Options o;
        // These five fields start with values the preset must change, so the checks below cannot
        // pass on what was already there.
        o.sound = 0;
        o.detailRow = 2;
        o.effects = 0;
        o.level = 3;
        o.fillSolid = 1;
        o.difficulty = 4;  // not a preset field: kept
        PresetOptions(o, c.preset);
        SCOPED_TRACE(c.preset);
        EXPECT_EQ(o.renderMode, c.renderMode);
        EXPECT_EQ(o.constellations, c.constellations);
        EXPECT_EQ(o.gouraud, c.gouraud);
        EXPECT_EQ(o.internalView, c.internalView);
        EXPECT_EQ(o.milkyWay, c.milkyWay);
        EXPECT_EQ(o.engineGlow, c.engineGlow);
        EXPECT_EQ(o.detailDistance1, 1024);
        EXPECT_EQ(o.detailDistance2, 4096);
        EXPECT_EQ(o.detailDistance3, 10240);
        EXPECT_EQ(o.engineNoise, 3);
        EXPECT_EQ(o.light, 32);
        EXPECT_EQ(o.sound, 1);
        EXPECT_EQ(o.textureQuality, 1);
        EXPECT_EQ(o.detailRow, 0);
        EXPECT_EQ(o.debris, 1);
        EXPECT_EQ(o.effects, 1);
        EXPECT_EQ(o.level, 0);
        EXPECT_EQ(o.fillSolid, 0);
        EXPECT_EQ(o.difficulty, 4);
        // Applied as well.
        EXPECT_EQ(o.impact, 420);
        EXPECT_EQ(gEngine.renderMode, c.renderMode);
        EXPECT_EQ(gEngine.milkyWay, c.milkyWay);
        EXPECT_EQ(gEngine.light, 32);
    }
}

TEST(Options, SaveWritesTheEditedFieldsOnly) {
    SettingsFolder folder;
    Options o;
    o.constellations = 0;
    o.engineNoise = 20;
    o.invulnerable = 1;
    o.difficulty = 2;
    o.textureQuality = 0;
    o.light = 99;          // not saved
    o.impact = 123;        // not saved
    SaveOptions(o);
    std::string text;
    // A missing value gives a marker text, which keeps it apart from a value stored as empty.
    auto stored = [&](const char* section, const char* name) {
        text.clear();
        return platform::ReadSettingValue(section, name, &text) ? text : std::string("<none>");
    };
    EXPECT_EQ(stored("QUALITY", "GALAXIES"), "0");
    EXPECT_EQ(stored("QUALITY", "ENGINESND"), "20");
    EXPECT_EQ(stored("TRAIN", "INV"), "1");
    EXPECT_EQ(stored("TRAIN", "DIF"), "2");
    EXPECT_EQ(stored("QUALITY", "TEXTURE-QUALITY"), "0");
    EXPECT_EQ(stored("QUALITY", "LIGHT"), "<none>");
    EXPECT_EQ(stored("QUALITY", "IMPACTO"), "<none>");

    // A second record is filled from the store alone; light comes back as the default 15 because
    // the 99 was never written.
    Options back;
    LoadOptions(back);
    EXPECT_EQ(back.constellations, 0);
    EXPECT_EQ(back.engineNoise, 20);
    EXPECT_EQ(back.light, 15);

    ASSERT_TRUE(WriteSetting("TRAIN", "COL", "0"));
    ASSERT_TRUE(WriteSetting("TRAIN", "UNL", "1"));
    // COL and UNL changed after the load, so this second read has to pick them up from the store.
    // INV still holds the 1 that SaveOptions wrote.
    ReadTrainingOptions(back);
    EXPECT_EQ(back.collisions, 0);
    EXPECT_EQ(back.unlimitedAmmo, 1);
    EXPECT_EQ(back.invulnerable, 1);
}

}  // namespace
}  // namespace foundation
