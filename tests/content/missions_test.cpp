// The game's missions as the build made them: every scenery of the game folder decompiles and
// compiles back to the same bytes and begins with the standard radio set; each single mission
// carries both languages and a briefing; the campaign's entries exist and its films replay;
// flown headless by computer pilots in every seat, each mission is won by its goals in its
// intended time and lost when the ship it protects is destroyed; the quick missions fight on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/master.h"
#include "foundation/data_files.h"
#include "foundation/engine.h"
#include "foundation/errors.h"
#include "foundation/options.h"
#include "foundation/settings.h"
#include "assets/campaign.h"
#include "assets/scenery.h"
#include "assets/scenery_json.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/settings_store.h"
#include "platform/text.h"
#include "sim/events.h"
#include "sim/film.h"
#include "sim/headless_run.h"
#include "hud/draw_view.h"
#include "render/framebuffer.h"
#include "render/palette.h"
#include "sim/object_files.h"
#include "sim/object_types.h"
#include "tests/content/game_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string kGame = ORVEX_GAME_DIR;
const std::string kSources = std::string(ORVEX_SOURCE_DIR) + "/content/missions";

// The standard radio set in its fixed order: message k plays as sound 11 + k.
const char* const kRadioSet[] = {
    "radio_standby.wav", "radio_missile.wav", "radio_ack.wav",       "radio_home.wav",
    "radio_wait.wav",    "radio_attack.wav",  "radio_ship1.wav",     "radio_ship2.wav",
    "radio_ship3.wav",   "radio_ship4.wav",   "radio_ship5.wav",     "radio_ship6.wav",
    "radio_over.wav",    "radio_copy.wav",    "radio_target_down.wav", "radio_formation.wav",
    "radio_ally_down.wav", "radio_continue.wav", "radio_point.wav",  "radio_refuse.wav"};
constexpr int kRadioCount = 20;

int gFatalErrors = 0;

using content_test::MakeTempFolder;

std::vector<std::string> MissionFiles() {
    std::vector<std::string> names = platform::ListFolder(kGame + "/missions", "*.scn");
    return names;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    platform::ReadWholeFile(path, &bytes);
    return bytes;
}

// The source's intended length of the mission in seconds.
int IntendedSeconds(const std::string& scnName) {
    std::string base = scnName.substr(0, scnName.rfind('.'));
    std::vector<uint8_t> bytes = ReadFile(kSources + "/" + base + ".json");
    nlohmann::json doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded() || !doc.contains("headless")) return 0;
    return doc["headless"].value("seconds", 0);
}

// The game folder as the game sees it, with message boxes kept quiet and fatal errors counted.
class GameMissions : public content_test::GameFolder {
protected:
    void SetUp() override {
        platform::headless::Reset();
        platform::headless::EchoMessageBoxes(false);
        foundation::gEngine = foundation::EngineVars{};
        GameFolder::SetUp();
        if (HasFatalFailure()) return;
        foundation::SetEndProgramHook([](int) { ++gFatalErrors; });
        gFatalErrors = 0;
    }
    void TearDown() override {
        foundation::SetEndProgramHook(nullptr);
        platform::headless::Reset();
        GameFolder::TearDown();
    }
    // A scenery as the game loads it (markers scaled, sounds resolved); null on failure.
    std::unique_ptr<assets::Scenery> Load(const std::vector<uint8_t>& bytes) {
        auto s = std::make_unique<assets::Scenery>();
        std::string why;
        if (assets::sceneryFromBytes(bytes.data(), bytes.size(), *s, &why) != assets::SceneryLoad::Loaded) {
            ADD_FAILURE() << why;
            return nullptr;
        }
        return s;
    }
};

// Every scenery the game reads: the single missions and the two quick missions (in the store).
std::vector<std::pair<std::string, std::vector<uint8_t>>> AllSceneries() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> all;
    for (const std::string& name : MissionFiles()) all.push_back({name, ReadFile(kGame + "/missions/" + name)});
    for (const char* quick : {"sim1.scn", "sim2.scn"}) {
        std::vector<uint8_t> bytes;
        foundation::ReadDataFile(quick, &bytes);
        all.push_back({quick, bytes});
    }
    return all;
}

TEST_F(GameMissions, EverySceneryRoundTripsAndBeginsWithTheRadioSet) {
    auto all = AllSceneries();
    ASSERT_GE(all.size(), 10u) << "eight missions and two quick missions";
    for (const auto& [name, bytes] : all) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(bytes.empty());
        auto s = std::make_unique<assets::Scenery>();
        std::string why;
        ASSERT_EQ(assets::sceneryFromBytes(bytes.data(), bytes.size(), *s, &why, {false, false}),
                  assets::SceneryLoad::Loaded)
            << why;
        std::string json = assets::SceneryToJson(*s);
        auto back = std::make_unique<assets::Scenery>();
        ASSERT_TRUE(assets::SceneryFromJson(json, back.get(), &why)) << why;
        EXPECT_EQ(assets::sceneryToBytes(*back), bytes);

        ASSERT_GE(s->messageCount, kRadioCount);
        for (int k = 0; k < kRadioCount; ++k) EXPECT_STREQ(s->messages[k].soundName, kRadioSet[k]) << "message " << k;
        // Messages shown by events and orders are the mission's own, after the set.
        for (int i = 0; i < s->eventCount; ++i)
            if (s->events[i].actionKind == 13) {
                EXPECT_GE(s->events[i].actionValue, kRadioCount);
                EXPECT_LT(s->events[i].actionValue, s->messageCount);
            }
        // Every group that fights carries its type's parameters.
        for (int g = 0; g < s->groupCount; ++g) {
            if (sim::ObjectTypeTable[s->groups[g].objectType].objectClass == sim::kClassFighter) {
                EXPECT_GT(s->groups[g].parameters[0], 0) << "group " << g << " has no top speed";
            }
        }
        assets::sceneryRelease(*s);
        assets::sceneryRelease(*back);
    }
}

TEST_F(GameMissions, QuickMissionsAreLaidOutForTheQuickMissionScreen) {
    for (const char* quick : {"sim1.scn", "sim2.scn"}) {
        SCOPED_TRACE(quick);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(foundation::ReadDataFile(quick, &bytes));
        auto s = Load(bytes);
        ASSERT_TRUE(s);
        EXPECT_FALSE(fs::exists(kGame + "/missions/" + quick)) << "it would be listed as a single mission";
        ASSERT_GE(s->groupCount, 4);
        EXPECT_EQ(s->playerSlotCount, 1);
        EXPECT_EQ(s->playerSlotGroup[0], 0);
        EXPECT_NE(s->groups[0].hasPlayer, 0);
        for (int g = 1; g <= 3; ++g) {
            EXPECT_NE(s->groups[g].side, s->groups[0].side);
            EXPECT_EQ(sim::ObjectTypeTable[s->groups[g].objectType].objectClass, sim::kClassFighter);
            EXPECT_NE(s->groups[g].activeAtStart, 0);
        }
        assets::sceneryRelease(*s);
    }
}

TEST_F(GameMissions, SingleMissionsCarryBothLanguagesAndABriefing) {
    std::vector<std::string> names = MissionFiles();
    ASSERT_GE(names.size(), 8u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        auto s = Load(ReadFile(kGame + "/missions/" + name));
        ASSERT_TRUE(s);
        EXPECT_NE(std::string(s->title).find('|'), std::string::npos);
        EXPECT_NE(s->description.find('|'), std::string::npos);
        ASSERT_TRUE(s->briefing.has_value());
        EXPECT_GE(s->briefing->markers.size(), 3u);
        EXPECT_GE(s->briefing->pages.size(), 2u);
        for (const assets::BriefingPage& p : s->briefing->pages) {
            EXPECT_NE(p.text.find('|'), std::string::npos);
            for (int h = 0; h < p.highlightCount; ++h) EXPECT_LT(p.highlights[h], int(s->briefing->markers.size()));
        }
        for (const assets::BriefingMarker& m : s->briefing->markers) {
            EXPECT_GE(m.x, 0);
            EXPECT_LT(m.x, 160);
            EXPECT_GE(m.y, 0);
            EXPECT_LT(m.y, 100);
            EXPECT_LT(m.number, int(s->briefing->pages.size()));
        }
        EXPECT_GT(IntendedSeconds(name), 0) << "the source gives no intended length";
        assets::sceneryRelease(*s);
    }
}

TEST_F(GameMissions, TheCampaignsEntriesExistAndItsFilmsReplay) {
    std::vector<uint8_t> bytes = ReadFile(kGame + "/missions/MISSIONS.BST");
    assets::Campaign c;
    std::string why;
    ASSERT_TRUE(assets::ParseCampaign(bytes.data(), bytes.size(), &c, &why)) << why;
    EXPECT_NE(c.title.find('|'), std::string::npos);
    int films = 0, missionsSeen = 0;
    for (int i = 0; i < c.entryCount; ++i) {
        std::string path = assets::CampaignEntryPath(c, i);
        for (char& ch : path)
            if (ch == '\\') ch = '/';
        SCOPED_TRACE(path);
        std::vector<uint8_t> entry = ReadFile(kGame + "/" + path);
        ASSERT_FALSE(entry.empty());
        if (assets::ClassifyCampaignEntry(c.entries[i]) == assets::CampaignEntryKind::Film) {
            ++films;
            EXPECT_EQ(fs::path(path).parent_path().filename(), "flis");
            sim::ReplayResult r;
            ASSERT_TRUE(sim::ReplayFilm(entry, &r));
            EXPECT_GT(r.ticks, 100);
            EXPECT_LT(sim::FirstDifferingTick(entry, r.read, r.reRecording, r.written), 0);
        } else {
            ++missionsSeen;
            EXPECT_EQ(assets::ClassifyCampaignEntry(c.entries[i]), assets::CampaignEntryKind::Mission);
        }
    }
    EXPECT_GE(films, 1);
    EXPECT_EQ(missionsSeen, int(MissionFiles().size())) << "every single mission is in the campaign once";
}

// The first frames of a mission as the player sees them from the cockpit.
struct FirstFrames {
    render::FrameBuffer* fb = nullptr;
    int painted = 0;
};
FirstFrames gFirst;
constexpr int kSkyFrame = 2;  // the frame looked at: the cameras have settled on the player

void PaintSkyFrame(sim::SimWindow& window) {
    if (!window.universe) return;
    if (gFirst.painted++ != kSkyFrame) {
        sim::FrameUpkeep(*window.universe);
        return;
    }
    sim::DrawnFrame(*window.universe, [](sim::Universe& u, void*) { hud::DrawView(u, *gFirst.fb, u.activeView); },
                    nullptr);
}

// The frame of the mission's first seconds, drawn in a 240 x 220 view as the game draws it.
std::vector<uint8_t> SkyFrame(assets::Scenery* scenery) {
    render::FrameBuffer fb;
    if (!render::FrameBufferCreate(fb, platform::kNoWindow, 240, 220)) return {};
    gFirst = FirstFrames{&fb, 0};
    sim::HeadlessRunOptions options;
    options.maxTicks = kSkyFrame + 2;
    options.host.repaintViews = PaintSkyFrame;
    sim::HeadlessRunResult r;
    platform::headless::Reset();
    std::vector<uint8_t> pixels;
    if (sim::RunMissionHeadless(scenery, options, &r) && gFirst.painted > kSkyFrame)
        for (int y = 0; y < fb.height; ++y) {
            const uint8_t* row = render::PixelAt(fb, 0, y);
            pixels.insert(pixels.end(), row, row + fb.width);
        }
    render::FrameBufferDestroy(fb);
    return pixels;
}

// Every mission opens on its own sky: its planets and moons show in the first frames over
// the dashboard (the frame differs where they are left out, the sun kept for the light),
// and every mission has a sun.
TEST_F(GameMissions, EveryMissionShowsItsPlanetInTheFirstFrames) {
    hud::LoadViewData();
    render::BuildPalette(1.0, 15);
    // The picture settings the game starts a mission with (the settings here are empty).
    foundation::Options options;
    foundation::LoadOptions(options);
    foundation::ApplyOptions(options);
    for (const auto& [name, bytes] : AllSceneries()) {
        SCOPED_TRACE(name);
        auto with = Load(bytes);
        ASSERT_TRUE(with);
        int bodies = 0, suns = 0;
        for (int g = 0; g < with->groupCount; ++g) {
            const int row = with->groups[g].objectType;
            if (row < 0 || row >= sim::kObjectTypeCount) continue;
            const std::string file = sim::ObjectTypeTable[row].fileName;
            if (file == "sol.spo") ++suns;
            else if (sim::ObjectTypeTable[row].objectClass == sim::kClassPlanet && file != "asteroid.spo") ++bodies;
        }
        EXPECT_EQ(suns, 1);
        ASSERT_GE(bodies, 1) << "no planet";
        std::vector<uint8_t> shown = SkyFrame(with.get());
        assets::sceneryRelease(*with);

        auto without = Load(bytes);
        ASSERT_TRUE(without);
        for (int g = 0; g < without->groupCount; ++g) {
            const int row = without->groups[g].objectType;
            if (row < 0 || row >= sim::kObjectTypeCount) continue;
            const std::string file = sim::ObjectTypeTable[row].fileName;
            if (sim::ObjectTypeTable[row].objectClass == sim::kClassPlanet && file != "sol.spo")
                without->groups[g].activeAtStart = 0;
        }
        std::vector<uint8_t> bare = SkyFrame(without.get());
        assets::sceneryRelease(*without);
        ASSERT_EQ(shown.size(), size_t{240 * 220});
        ASSERT_EQ(bare.size(), shown.size());
        // Where the planets are, above the dashboard (rows count from the bottom; the
        // cockpit's dashboard takes the lowest 84).
        int differing = 0, overDashboard = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            if (shown[i] == bare[i]) continue;
            ++differing;
            if (i / 240 >= 84) ++overDashboard;
        }
        EXPECT_GT(overDashboard, 400) << "the planets cover too little of the view";
        EXPECT_GE(overDashboard, differing * 9 / 10);
    }
}

// The ships a mission must not lose: those its Not destroyed goals name.
std::vector<int32_t> ProtectedRefs(const assets::Scenery& s) {
    std::vector<int32_t> refs;
    for (int i = 0; i < s.goalCount; ++i)
        if (s.goals[i].kind == 1) refs.push_back(s.goals[i].reference);
    return refs;
}

TEST_F(GameMissions, EveryMissionIsWonInItsTimeAndLostWithoutWhatItProtects) {
    for (const std::string& name : MissionFiles()) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = ReadFile(kGame + "/missions/" + name);
        const int seconds = IntendedSeconds(name);
        ASSERT_GT(seconds, 0);

        auto won = Load(bytes);
        ASSERT_TRUE(won);
        sim::HeadlessRunResult r;
        platform::headless::Reset();  // each run as a fresh program flies it, from tick 0
        ASSERT_TRUE(sim::RunMissionHeadless(won.get(), sim::HeadlessRunOptions{seconds * 1000, true}, &r));
        EXPECT_TRUE(r.ended) << "still undecided after " << seconds << " s";
        EXPECT_EQ(r.missionResult, sim::kResultWon) << "after " << r.missionTime << " ms";
        EXPECT_GT(r.enemyLosses, 0);
        assets::sceneryRelease(*won);

        auto lost = Load(bytes);
        ASSERT_TRUE(lost);
        std::vector<int32_t> protectedRefs = ProtectedRefs(*lost);
        ASSERT_FALSE(protectedRefs.empty()) << "nothing to protect";
        // The protected ships are destroyed as soon as they are in space.
        for (int32_t ref : protectedRefs) {
            ASSERT_LE(lost->eventCount + 2, assets::kMaxEvents);
            int32_t any = (ref & 0xFFFF) | int32_t(uint32_t(assets::kAnyShip) << 16);
            lost->events[lost->eventCount++] = {1, any, 0, 2, ref, 0};
            lost->events[lost->eventCount++] = {3, -1, 4000, 2, ref, 0};
        }
        platform::headless::Reset();
        ASSERT_TRUE(sim::RunMissionHeadless(lost.get(), sim::HeadlessRunOptions{seconds * 1000, true}, &r));
        EXPECT_TRUE(r.ended);
        EXPECT_EQ(r.missionResult, sim::kResultFailed) << "after " << r.missionTime << " ms";
        assets::sceneryRelease(*lost);
    }
    EXPECT_EQ(gFatalErrors, 0);
}

// As the quick-mission screen starts them: endless mode, a wave of 2 (four enemies over
// groups 1 and 2); the enemies engage, fall and come back.
TEST_F(GameMissions, QuickMissionsFightOnInEndlessMode) {
    for (const char* quick : {"sim1.scn", "sim2.scn"}) {
        SCOPED_TRACE(quick);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(foundation::ReadDataFile(quick, &bytes));
        auto s = Load(bytes);
        ASSERT_TRUE(s);
        s->gameMode = 1;
        s->groups[0].shipCount = 3;
        s->groups[1].shipCount = 4;
        s->groups[2].shipCount = 0;
        s->groups[3].shipCount = 0;
        sim::HeadlessRunResult r;
        ASSERT_TRUE(sim::RunMissionHeadless(s.get(), sim::HeadlessRunOptions{240000, true}, &r));
        EXPECT_GT(r.groups[1].destroyed, 4) << "the first wave fell and another came";
        EXPECT_EQ(r.missionResult, sim::kResultUndecided);
        assets::sceneryRelease(*s);
    }
    EXPECT_EQ(gFatalErrors, 0);
}

}  // namespace
