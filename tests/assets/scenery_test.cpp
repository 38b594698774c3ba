/*
 * Checks how sceneries are read, written, loaded from files and listed, using records laid down
 * byte by byte. Handmade builds the bytes of a small scenery in the layout of a chosen version,
 * and Read hands them to sceneryFromBytes, so a test changes one field and looks at the result
 * code and the filled record. The writer is tested by loading its own output again. Sounds named
 * by messages go through the program-wide mixer, so the cases of that test depend on the order in
 * which they run.
 */
#include "assets/scenery.h"

#include <gtest/gtest.h>

#include <memory>

#include "audio/mixer.h"
#include "platform/files.h"
#include "tests/assets/assets_support.h"

namespace assets {
namespace {

using missions_test::Bytes;
using missions_test::MissionsTest;
using missions_test::NewScenery;
using missions_test::SampleScenery;

// A hand-made scenery record of one group in the layout of a given version.
struct Handmade {
    // The defaults form a record that loads. A test overrides only the fields it is about, so a
    // refusal can be put down to that change.
    int32_t version = 261;
    int32_t groupCount = 1;
    int32_t shipCount = 3;
    int32_t waypointCount = 1;
    int32_t navPointCount = 2;
    int32_t eventCount = 1;
    int32_t messageCount = 1;
    std::string typeName = "fragata.spo";  // lower case: the table spells it FRAGATA.SPO
    int32_t typeLength = -1;               // the stored length; -1: the name's own
    int32_t typeIndex = -1;                // >= 0: the old index form instead of a name
    std::vector<uint8_t> script = {0, 0};  // the event's script expression
    std::string sound = "1;2:3";
    bool truncateTrailer = false;

    // Lays the fields down in stored order; nothing in the record gives offsets, so one field too
    // many or too few shifts everything after it. The version checks mirror the layouts:
    // parameters are 16 bits wide before 259, navigation points exist from 257, the messages from
    // 260 and the player word from 261.
    std::vector<uint8_t> Build() const {
        Bytes b;
        b.u16(0).u16(version).u16(1).i32(1234).zeros(60);
        b.u16(groupCount);
        // The stored count may be 21 or -1, but at most one group body follows. Tests of bad
        // counts therefore need no matching data, and the reader has to refuse the count itself.
        for (int g = 0; g < std::min(groupCount, 1); ++g) {
            b.u16(shipCount).u16(0x8000).u16(4).u16(2).u16(300).u16(0);
            b.i32(100).i32(-200).i32(300).i32(100).i32(-200).i32(400);
            if (typeIndex >= 0) {
                // A word of 0 or more here is the table index itself. The other branch writes -1
                // first, which tells the reader that a length and a name follow.
                b.u16(typeIndex);
            } else {
                b.u16(-1).u16(typeLength >= 0 ? typeLength : static_cast<int32_t>(typeName.size()));
                b.raw(typeName, typeName.size());
            }
            b.raw("Alfa", 20);
            b.u16(waypointCount);
            for (int w = 0; w < std::min(waypointCount, 10); ++w) b.u16(6).i32(1).i32(2).i32(3).u16(0xFFFF).i32(2);
            b.u16(1).u16(-1).u16(2).u16(4).raw("Hola", 4);
            for (int i = 0; i < kGroupParameters; ++i) {
                // 70000 does not fit in 16 bits, so a reader that took the wide parameters as
                // words could not return it. The narrow form starts at 7 instead.
                if (version < 259) b.u16(7 + i); else b.i32(70000 + i);
            }
            if (version >= 257) {
                b.u16(navPointCount);
                // All kMaxNavPoints slots are stored whatever the count says. With the default
                // count of 2 the first two hold x = 10 and x = 20, and the rest have x = 0.
                for (int n = 0; n < kMaxNavPoints; ++n) b.i32(n < 2 ? 10 * (n + 1) : 0).i32(0).i32(-5);
            }
            if (version >= 261) b.u16(1);
        }
        b.u16(1).u16(0).u16(0).u16(1);
        b.u16(eventCount);
        for (int e = 0; e < std::min(eventCount, 1); ++e) {
            b.u16(3).i32(0xFFFF0000).i32(5000).u16(13).i32(0).i32(0);
            b.data.insert(b.data.end(), script.begin(), script.end());
        }
        b.u16(0);
        b.raw("Titulo|Title", 256);
        b.u16(5).raw("Texto", 5);
        b.u16(0);
        if (version >= 260) {
            b.u16(messageCount);
            for (int m = 0; m < std::min(messageCount, 1); ++m) b.raw(sound, 32).raw("Radio", 128).i32(0);
        }
        // Six closing bytes: a 32-bit zero and the end tag 5. sceneryFromBytes loads a record with
        // or without them.
        if (!truncateTrailer) b.i32(0).u16(5);
        return b.data;
    }
};

// Leaves the load options at their defaults, under which briefing markers are scaled. A test that
// needs other options calls sceneryFromBytes itself.
SceneryLoad Read(const std::vector<uint8_t>& bytes, Scenery& s, std::string* why = nullptr) {
    return sceneryFromBytes(bytes.data(), bytes.size(), s, why);
}

// These values are also what a refused load must leave behind, so the test of damaged sceneries
// relies on 1000 as the sign of an empty record.
TEST_F(MissionsTest, NewSceneryIsZeroWithTheSettingWord) {
    auto s = NewScenery();
    EXPECT_EQ(s->setting, 1000);
    EXPECT_EQ(s->groupCount, 0);
    EXPECT_FALSE(s->briefing);
}

// The expected values are the ones Build writes, chosen so that a wrong width or sign shows:
// 0x8000 and 0xFFFF must come back negative, and parameter 49 is 70000 + 49, which needs more than
// 16 bits.
TEST_F(MissionsTest, CurrentVersionReadsEveryField) {
    auto s = NewScenery();
    ASSERT_EQ(Read(Handmade{}.Build(), *s), SceneryLoad::Loaded);
    EXPECT_EQ(s->version, 261);
    EXPECT_EQ(s->gameMode, 1);
    EXPECT_EQ(s->setting, 1234);
    const Group& g = s->groups[0];
    EXPECT_EQ(g.shipCount, 3);
    EXPECT_EQ(g.side, -32768);  // 0x8000 widens negative
    EXPECT_EQ(g.objectType, 1);  // lower-case name found in the upper-case table
    EXPECT_STREQ(g.name, "Alfa");
    EXPECT_EQ(g.waypoints[0].parameter, -1);
    EXPECT_EQ(g.homeGroup, -1);
    EXPECT_EQ(g.activeAtStart, 1);
    EXPECT_EQ(g.text, "Hola");
    EXPECT_EQ(g.parameters[49], 70049);
    EXPECT_EQ(g.navPointCount, 2);
    EXPECT_EQ(g.navPoints[1], (foundation::Vec3{20, 0, -5}));
    EXPECT_EQ(g.hasPlayer, 1);
    EXPECT_EQ(s->events[0].triggerRef, static_cast<int32_t>(0xFFFF0000));
    EXPECT_STREQ(s->title, "Titulo|Title");
    EXPECT_EQ(s->description, "Texto");
    EXPECT_EQ(s->messageCount, 1);
    EXPECT_EQ(s->messages[0].soundHandle, 1 * 65536 + 2 * 256 + 3);  // "1;2:3"
}

// The 50 stored words must still be read past although their values are dropped. If they were
// skipped, the title behind them would be read from the wrong place, which is why the title is
// checked last.
TEST_F(MissionsTest, Version256TakesParametersFromTheTypeAndHasNoNavPointsPlayerOrMessages) {
    Handmade h;
    h.version = 256;
    auto s = NewScenery();
    ASSERT_EQ(Read(h.Build(), *s), SceneryLoad::Loaded);
    const Group& g = s->groups[0];
    EXPECT_EQ(g.navPointCount, 0);
    EXPECT_EQ(g.navPoints[0], (foundation::Vec3{}));
    EXPECT_EQ(g.parameters[0], 2000);  // row 1's defaults, not the stored 7
    EXPECT_EQ(g.parameters[49], 2049);
    EXPECT_EQ(g.hasPlayer, 0);
    EXPECT_EQ(s->messageCount, 0);
    EXPECT_STREQ(s->title, "Titulo|Title");  // the rest still lines up
}

// From 258 the stored parameters count, still as words: the last is 7 + 49 = 56. Navigation points
// are already present, messages not yet.
TEST_F(MissionsTest, Version258ReadsSixteenBitParametersAndKeepsThem) {
    Handmade h;
    h.version = 258;
    auto s = NewScenery();
    ASSERT_EQ(Read(h.Build(), *s), SceneryLoad::Loaded);
    EXPECT_EQ(s->groups[0].parameters[0], 7);
    EXPECT_EQ(s->groups[0].parameters[49], 56);
    EXPECT_EQ(s->groups[0].navPointCount, 2);
    EXPECT_EQ(s->messageCount, 0);
}

// The test table has three rows, 0 to 2, and names match without regard to case. An unknown name
// gives 0, the same number as a real match on the first row, while an index outside the table
// gives 10.
TEST_F(MissionsTest, ObjectTypeForms) {
    struct Case {
        const char* what;
        std::string name;
        int32_t index;
        int32_t expected;
    } cases[] = {
        {"upper-case name", "MISIL1.SPO", -1, 2},
        {"mixed-case name", "n9.Spo", -1, 0},
        {"unknown name gives type 0", "nada.spo", -1, 0},
        {"old index form", "", 2, 2},
        {"index beyond the table gives 10", "", 3, 10},
    };
    for (const Case& c : cases) {
        Handmade h;
        h.typeName = c.name;
        h.typeIndex = c.index;
        auto s = NewScenery();
        ASSERT_EQ(Read(h.Build(), *s), SceneryLoad::Loaded) << c.what;
        EXPECT_EQ(s->groups[0].objectType, c.expected) << c.what;
    }
}

// An expression is a run of 16-bit tags closed by tag 0, some tags carrying data. Only a tag 10
// that opens the run supplies the value: 10, then 0x2A in four bytes, gives 42. In the pair case
// the words read 5, 0, 10, 7, 0: the first sequence is empty and the 10 belongs to the second, so
// the value stays 0.
TEST_F(MissionsTest, ScriptExpressions) {
    struct Case {
        const char* what;
        std::vector<uint8_t> script;
        bool valid;
        int32_t value;
    } cases[] = {
        {"empty", {0, 0}, true, 0},
        {"opening tag 10", {10, 0, 0x2A, 0, 0, 0, 0, 0}, true, 42},
        {"tag 10 not first", {1, 0, 9, 9, 9, 9, 10, 0, 7, 0, 0, 0, 0, 0}, true, 0},
        // A pair's second sequence is the rest of the one it stands in: one end tag for both.
        {"text, name, pair, plain tag", {4, 0, 2, 0, 'a', 'b', 8, 0, 1, 0, 'n', 5, 0, 10, 0, 1, 0, 0, 0, 0, 0, 3, 0, 0, 0}, true, 0},
        {"pair opening", {5, 0, 0, 0, 10, 0, 7, 0, 0, 0, 0, 0}, true, 0},
        {"pairs in pairs", {5, 0, 5, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0}, true, 0},
    };
    for (const Case& c : cases) {
        Handmade h;
        h.script = c.script;
        auto s = NewScenery();
        SceneryLoad result = Read(h.Build(), *s);
        // Compared as a truth value, so a failure names the case without stopping the others; the
        // scenery is looked at only if it should have loaded.
        EXPECT_EQ(result == SceneryLoad::Loaded, c.valid) << c.what;
        if (c.valid) {
            EXPECT_EQ(s->events[0].scriptValue, c.value) << c.what;
        }
    }
}

// Calls scriptValue directly on a stream, without a scenery around it. 52 bytes is the longest
// tag-8 name accepted, and the 53-byte one differs only in its length, so the limit is tested from
// both sides.
TEST_F(MissionsTest, ScriptNamesOver52BytesAndDeepNestingAreRefused) {
    Bytes name53;
    name53.u16(8).u16(53).zeros(53).u16(0);
    Bytes name52;
    name52.u16(8).u16(52).zeros(52).u16(0);
    Bytes deep;
    for (int i = 0; i < 200; ++i) deep.u16(5);
    // 200 nested pairs need 201 end tags, since a pair shares the end of its second sequence with
    // the one around it. 402 are written, so the stream cannot run dry and the refusal must come
    // from the depth.
    for (int i = 0; i < 201; ++i) deep.u16(0).u16(0);
    for (auto& [bytes, valid] : std::vector<std::pair<std::vector<uint8_t>, bool>>{
             {name53.data, false}, {name52.data, true}, {deep.data, false}}) {
        RecordStream stream;
        openReadFromBytes(stream, bytes.data(), bytes.size());
        int32_t value = -1;
        EXPECT_EQ(scriptValue(stream, &value), valid);
    }
}

// A .wav in the mixer's framing: 44 header bytes, the samples, 52 more.
void WriteWave(const std::string& path, size_t samples, uint8_t value) {
    // The file is zero outside the samples. Every sample has the same value, so the first byte of
    // a loaded sound tells which file it came from.
    std::vector<uint8_t> file(samples + audio::kWaveFramingBytes, 0);
    std::fill_n(file.begin() + audio::kWaveHeaderBytes, samples, value);
    ASSERT_TRUE(platform::WriteWholeFile(path, file.data(), file.size()));
}

// The sounds of a scenery's messages go into the mixer's sound table; those of the former
// scenery leave it before every load, the mixer's own sounds stay.
TEST_F(MissionsTest, MessageSounds) {
    WriteWave(temp / "motor.wav", 20, 140);
    WriteWave(temp / "voz.wav", 30, 150);
    WriteWave(temp / "otra.wav", 40, 160);
    audio::SoundMixer& mixer = audio::gSoundMixer;
    // Message sounds go to the global mixer, not to one owned by the test, so it has to be set up
    // before the first load. No device is opened; the sound table works without one.
    audio::MixerInit(mixer, platform::kNoWindow, 8, 16);
    // Takes place 0 as a sound of the mixer's own. It must still be there, unchanged, after every
    // load below.
    ASSERT_NE(audio::LoadSound(mixer, "motor.wav"), nullptr);
    struct Case {
        const char* sound;
        int32_t handle;
        int32_t tableLength;  // sounds in the table after the load
    } cases[] = {{"otra.wav", 1, 2}, {"", -1, 1},       {"3,15", 783, 1}, {"1;2:3", 66051, 1},
                 {"7", 7, 1},        {"voz.wav", 1, 2}, {"falta.wav", -1, 1}};
    // The order of the cases matters. otra.wav takes place 1 and the table grows to 2; the next
    // load, with no sound, brings it back to 1; voz.wav later gets the freed place 1 again. A list
    // of numbers is packed rather than loaded: "3,15" gives 3 * 256 + 15 = 783 and leaves the
    // table alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound);
        Handmade h;
        h.sound = c.sound;
        auto s = NewScenery();
        ASSERT_EQ(Read(h.Build(), *s), SceneryLoad::Loaded);
        EXPECT_EQ(s->messages[0].soundHandle, c.handle);
        EXPECT_EQ(mixer.sampleCount, c.tableLength);
        EXPECT_EQ(audio::SoundAt(mixer, 0)->data.front(), 140);
        EXPECT_EQ(audio::SoundAt(mixer, 0)->sceneryOwned, 0);
        // In these cases a handle of 1 occurs only for a file that was loaded, so it doubles as
        // the sign that place 1 must hold a sound marked as belonging to the scenery.
        if (c.handle == 1) {
            audio::SoundSample* sound = audio::SoundAt(mixer, 1);
            ASSERT_NE(sound, nullptr);
            EXPECT_EQ(sound->sceneryOwned, 1);
            EXPECT_EQ(sound->data.front(), c.sound[0] == 'v' ? 150 : 160);
        }
    }
    audio::MixerShutdown(mixer);
    // An empty item between two commas adds nothing, so the result equals that of "3,15".
    EXPECT_EQ(packSoundList("3,,15"), 783);
}

// Most cases lie one step past a limit, such as 21 groups where 20 are allowed. The refusal must
// give a reason and leave no field half read: the setting 1234 stands ahead of the counts, yet the
// record shows 1000 again.
TEST_F(MissionsTest, DamagedSceneriesAreRefusedAndLeaveTheRecordEmpty) {
    struct Case {
        const char* what;
        Handmade h;
    };
    std::vector<Case> cases;
    // Each case starts from a fresh, loadable Handmade, so changes do not add up from one case to
    // the next.
    auto add = [&](const char* what, auto change) {
        Handmade h;
        change(h);
        cases.push_back({what, h});
    };
    add("21 groups", [](Handmade& h) { h.groupCount = 21; });
    add("negative group count", [](Handmade& h) { h.groupCount = -1; });
    add("11 ships", [](Handmade& h) { h.shipCount = 11; });
    add("11 waypoints", [](Handmade& h) { h.waypointCount = 11; });
    add("9 navigation points", [](Handmade& h) { h.navPointCount = 9; });
    add("33 events", [](Handmade& h) { h.eventCount = 33; });
    add("65 messages", [](Handmade& h) { h.messageCount = 65; });
    add("type name of 128 bytes", [](Handmade& h) { h.typeName = std::string(128, 'a'); });
    add("version 262", [](Handmade& h) { h.version = 262; });
    add("tag-8 name of 53 bytes", [](Handmade& h) {
        Bytes b;
        b.u16(8).u16(53).zeros(53).u16(0);
        h.script = b.data;
    });
    for (const Case& c : cases) {
        auto s = NewScenery();
        std::string why;
        EXPECT_EQ(Read(c.h.Build(), *s, &why), SceneryLoad::Invalid) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_EQ(s->groupCount, 0) << c.what;
        EXPECT_EQ(s->title[0], '\0') << c.what;
        EXPECT_EQ(s->setting, 1000) << c.what;
    }
    // The longest type name that is accepted, one byte under the refused case. It is not in the
    // table, and that alone does not make a scenery invalid.
    Handmade ok127;
    ok127.typeName = std::string(127, 'a');
    auto s = NewScenery();
    EXPECT_EQ(Read(ok127.Build(), *s), SceneryLoad::Loaded);
}

// Cuts the record after every possible byte, so each field is interrupted at least once. The
// trailer has to be left out first: a cut inside those last six bytes would still load, and the
// loop would report it.
TEST_F(MissionsTest, EveryTruncationIsRefusedWithoutHarm) {
    Handmade h;
    h.truncateTrailer = true;
    std::vector<uint8_t> full = h.Build();
    for (size_t n = 0; n < full.size(); ++n) {
        std::vector<uint8_t> part(full.begin(), full.begin() + static_cast<long>(n));
        auto s = NewScenery();
        SceneryLoad result = Read(part, *s);
        EXPECT_TRUE(result == SceneryLoad::Invalid || result == SceneryLoad::Empty) << n;
    }
    auto s = NewScenery();
    EXPECT_EQ(Read(full, *s), SceneryLoad::Loaded);  // the trailer itself is the caller's
}

// Writing also changes the source record: it sets the version to 261 and clears the reserved
// bytes, which is why both are checked on the original. Loading with the default options scales
// marker coordinates by 5 / 12, so markers are the part that does not come back as it was.
TEST_F(MissionsTest, SaveThenLoadKeepsTheSceneryAndScalesMarkers) {
    auto original = SampleScenery();
    original->version = 3;
    std::vector<uint8_t> bytes = sceneryToBytes(*original);
    EXPECT_EQ(original->version, 261);
    EXPECT_EQ(original->reserved[3], 0);
    // The end tag is a 16-bit word stored low byte first, so its 5 is the last byte but one.
    ASSERT_EQ(bytes[bytes.size() - 2], 5);  // the end tag

    auto s = NewScenery();
    ASSERT_EQ(Read(bytes, *s), SceneryLoad::Loaded);
    EXPECT_EQ(s->version, 261);
    EXPECT_EQ(s->gameMode, 1);
    EXPECT_EQ(s->setting, -7);
    for (uint8_t b : s->reserved) EXPECT_EQ(b, 0);
    ASSERT_EQ(s->groupCount, 2);
    for (int i = 0; i < 2; ++i) {
        const Group& a = original->groups[i];
        const Group& b = s->groups[i];
        EXPECT_EQ(b.shipCount, a.shipCount);
        EXPECT_EQ(b.caution, a.caution);
        EXPECT_EQ(b.position, a.position);
        EXPECT_EQ(b.facingPoint, a.facingPoint);
        EXPECT_EQ(b.objectType, a.objectType);
        EXPECT_STREQ(b.name, a.name);
        EXPECT_EQ(b.waypointCount, 2);
        EXPECT_EQ(b.waypointOrder[1], 12);
        EXPECT_EQ(b.waypoints[0].targetGroup, -1);
        EXPECT_EQ(b.homeGroup, -1);
        EXPECT_EQ(b.activeAtStart, a.activeAtStart);
        EXPECT_EQ(b.reserve, 3);
        EXPECT_EQ(b.text, a.text);
        // Copied into vectors because a plain comparison of the two arrays would compare their
        // addresses.
        EXPECT_EQ(std::vector<int32_t>(b.parameters, b.parameters + 50), std::vector<int32_t>(a.parameters, a.parameters + 50));
        EXPECT_EQ(b.navPointCount, 1);
        EXPECT_EQ(b.navPoints[0], a.navPoints[0]);
        EXPECT_EQ(b.hasPlayer, a.hasPlayer);
    }
    EXPECT_EQ(s->playerSlotCount, 1);
    EXPECT_EQ(s->playerSlotValue[0], 1);
    const SceneryEvent& e = s->events[0];
    EXPECT_EQ(e.triggerKind, 6);
    EXPECT_EQ(e.triggerRef, static_cast<int32_t>(0xFFFF0001));
    EXPECT_EQ(e.actionValue, 3);
    EXPECT_EQ(e.scriptValue, 0);  // saved with an empty expression
    EXPECT_EQ(s->goalCount, 2);
    EXPECT_EQ(s->goals[1].reference, 0x00050002);
    EXPECT_STREQ(s->title, original->title);
    EXPECT_EQ(s->description, original->description);
    ASSERT_TRUE(s->briefing);
    ASSERT_EQ(s->briefing->markers.size(), 2u);
    EXPECT_EQ(s->briefing->markerCapacity, 12);
    EXPECT_EQ(s->briefing->markers[0].x, 20);   // 48 * 5 / 12
    EXPECT_EQ(s->briefing->markers[0].y, -41);  // toward zero
    EXPECT_EQ(s->briefing->markers[1].x, 100);
    EXPECT_EQ(s->briefing->markers[1].y, 19);
    EXPECT_STREQ(s->briefing->markers[0].label, "Base");
    ASSERT_EQ(s->briefing->pages.size(), 2u);
    EXPECT_EQ(s->briefing->pages[0].text, "Pagina uno");
    EXPECT_EQ(s->briefing->pages[0].highlightCount, 2);
    EXPECT_EQ(s->briefing->pages[1].text, "");
    EXPECT_EQ(s->messageCount, 2);
    // The packed form of the list "3,15": 3 * 256 + 15. The second message has no sound, which is
    // -1.
    EXPECT_EQ(s->messages[0].soundHandle, 783);
    EXPECT_EQ(s->messages[1].soundHandle, -1);
    EXPECT_STREQ(s->messages[0].text, "Hola|Hello");
}

TEST_F(MissionsTest, WritingIsReproducibleAndNeverPassesALimit) {
    auto s = SampleScenery();
    std::vector<uint8_t> first = sceneryToBytes(*s);
    auto again = NewScenery();
    // Read's default options would alter the marker coordinates on the way in, as the test before
    // this one shows, so both options are passed as false for the byte-for-byte comparison.
    ASSERT_EQ(sceneryFromBytes(first.data(), first.size(), *again, nullptr, {false, false}), SceneryLoad::Loaded);
    EXPECT_EQ(sceneryToBytes(*again), first);

    s->groupCount = 500;  // a damaged record in memory: the writer keeps to the limits
    s->eventCount = -4;
    // A count must be cut to the same number of entries that is then written, or the fields behind
    // it would not line up and the load below would fail. Here 500 groups become 20, -4 events
    // become 0 and 99 waypoints become 10.
    s->groups[0].waypointCount = 99;
    auto capped = NewScenery();
    std::vector<uint8_t> bytes = sceneryToBytes(*s);
    ASSERT_EQ(Read(bytes, *capped), SceneryLoad::Loaded);
    EXPECT_EQ(capped->groupCount, 20);
    EXPECT_EQ(capped->eventCount, 0);
    EXPECT_EQ(capped->groups[0].waypointCount, 10);
}

// Row 0 is a real object and also the result for an unknown name, so a group without an object
// must not fall back to it. Only the sign is checked, not the exact number.
TEST_F(MissionsTest, GroupsWithoutAnObjectStayWithoutOne) {
    auto s = SampleScenery();
    s->groups[1].objectType = -1;
    std::vector<uint8_t> bytes = sceneryToBytes(*s);
    auto back = NewScenery();
    ASSERT_EQ(Read(bytes, *back), SceneryLoad::Loaded);
    EXPECT_LT(back->groups[1].objectType, 0);
}

// The first word decides whether a file is a scenery at all. A file turned away at that point, an
// empty one and a missing one leave the caller's record as it was, unlike a damaged scenery, which
// empties it.
TEST_F(MissionsTest, AFileWhoseFirstTagIsNotZeroLeavesTheSceneryUnchanged) {
    std::string path = temp / "film.scn";
    Bytes b;
    b.u16(3).i32(0).i32(0);
    ASSERT_TRUE(platform::WriteWholeFile(path, b.data.data(), b.data.size()));
    auto s = SampleScenery();
    EXPECT_EQ(loadSceneryFile(path, *s), SceneryLoad::NotScenery);
    EXPECT_EQ(s->groupCount, 2);
    EXPECT_STREQ(s->title, "Patrulla|Patrol");

    ASSERT_TRUE(platform::WriteWholeFile(temp / "empty.scn", "", 0));
    EXPECT_EQ(loadSceneryFile(temp / "empty.scn", *s), SceneryLoad::Empty);
    EXPECT_EQ(loadSceneryFile(temp / "missing.scn", *s), SceneryLoad::CannotOpen);
    EXPECT_EQ(s->groupCount, 2);
}

// The new file has fewer groups and messages than the record held and no briefing. The entries
// past the new counts must be cleared too, or text of the former scenery would stay behind in
// them.
TEST_F(MissionsTest, LoadingAFileReplacesEverythingOfThePreviousScenery) {
    std::string path = temp / "m.scn";
    std::vector<uint8_t> bytes = Handmade{}.Build();
    ASSERT_TRUE(platform::WriteWholeFile(path, bytes.data(), bytes.size()));
    auto s = SampleScenery();
    ASSERT_EQ(loadSceneryFile(path, *s), SceneryLoad::Loaded);
    EXPECT_EQ(s->groupCount, 1);
    EXPECT_FALSE(s->briefing);
    EXPECT_EQ(s->groups[1].text, "");
    EXPECT_EQ(s->messages[1].text[0], '\0');
}

TEST_F(MissionsTest, MissionListShowsSceneriesAndFilesThatAreNotSceneries) {
    ASSERT_TRUE(platform::CreateFolders(temp / "Missions"));
    auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(platform::WriteWholeFile(temp / ("Missions/" + name), bytes.data(), bytes.size()));
    };
    write("a.scn", Handmade{}.Build());
    // Starts with a tag other than 0, so it is no scenery; it is still listed, with an empty title
    // and description. The damaged c.scn is left out with a warning, and d.bst because of its
    // extension.
    write("B.SCN", Bytes{}.u16(4).i32(0).data);
    Handmade damaged;
    damaged.groupCount = 30;
    write("c.scn", damaged.Build());
    write("d.bst", Handmade{}.Build());
    std::vector<MissionListItem> items = listMissions();
    ASSERT_EQ(items.size(), 2u);
    // B.SCN is expected ahead of a.scn, as in plain byte order, where 'B' is 66 and 'a' is 97. The
    // folder was created as "Missions" but is reported in lower case with a backslash.
    EXPECT_EQ(items[0].path, temp.path() + "/missions\\B.SCN");
    EXPECT_EQ(items[0].title, "");
    EXPECT_EQ(items[0].description, "");
    EXPECT_EQ(items[1].title, "Titulo|Title");
    EXPECT_EQ(items[1].description, "Texto");
    EXPECT_EQ(warnings().size(), 1u);  // the damaged one
}

}  // namespace
}  // namespace assets
