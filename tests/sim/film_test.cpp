#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <set>

#include "film_support.h"
#include "foundation/data_files.h"
#include "foundation/settings.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/random.h"
#include "platform/settings_store.h"
#include "platform/windows.h"
#include "sim/film_digest.h"
#include "sim/input.h"
#include "tests/support/hash.h"

namespace sim::test {
namespace {

// --- Recording -------------------------------------------------------------------------------

TEST_F(FilmTest, AMissionRecordsItsStartTicksAndEnd) {
    std::vector<uint8_t> film = Fly(Mission(), "1 down 7\n2 up 7\n3 tap F8\n6 stop\n");
    ASSERT_GE(film.size(), 2u);
    EXPECT_EQ(film[0] | film[1] << 8, kFilmTagScenery);
    EXPECT_EQ(film[film.size() - 2] | film[film.size() - 1] << 8, kFilmTagEnd);

    ReplayResult replay;
    ASSERT_TRUE(ReplayFilm(film, &replay));
    std::vector<int32_t> tags = Tags(replay.read);
    // Scenery, options, the start's view; five frames with the chase camera's view record
    // between the second and third; the end tag.
    // The auto target presses R in the first tick: a view record and a target change.
    EXPECT_EQ(tags, (std::vector<int32_t>{0, 19, 3, 3, 4, 8, 8, 3, 8, 8, 8, 5}));
    EXPECT_EQ(replay.ticks, 5);
    EXPECT_EQ(replay.title, "Patrulla");
    EXPECT_EQ(replay.missionTime, lastRun.missionTime);
    EXPECT_EQ(FirstDifferingTick(film, replay.read, replay.reRecording, replay.written), -1);
}

// A replay without its world digest (the timedemo's, a render's) plays the same world.
TEST_F(FilmTest, AReplayWithoutItsDigestPlaysTheSameWorld) {
    std::vector<uint8_t> film = Fly(Mission(), "1 down 9\n2 down LEFT\n3 down SPACE\n30 stop\n");
    ReplayResult with, without;
    ASSERT_TRUE(ReplayFilm(film, &with));
    ASSERT_TRUE(ReplayFilm(film, &without, 0, {}, 0, false));
    EXPECT_FALSE(with.digest.empty());
    EXPECT_TRUE(without.digest.empty());
    EXPECT_EQ(without.ticks, with.ticks);
    EXPECT_EQ(without.missionTime, with.missionTime);
    EXPECT_EQ(without.reRecording, with.reRecording);
}

TEST_F(FilmTest, FrameRecordsHoldThePlayersInputs) {
    std::vector<uint8_t> film = Fly(Mission(), "1 down 9\n2 up 9\n2 down LEFT\n3 down SPACE\n4 stop\n");
    ReplayResult replay;
    ASSERT_TRUE(ReplayFilm(film, &replay));
    std::vector<std::vector<uint8_t>> blocks;
    for (const FilmRecordSpan& s : replay.read)
        if (s.tag == kFilmTagFrame) blocks.emplace_back(film.begin() + s.start + 4, film.begin() + s.end - 4);
    ASSERT_EQ(blocks.size(), 3u);
    for (const auto& b : blocks) ASSERT_EQ(b.size(), 5u);
    // roll, pitch, yaw, throttle, flags: throttle 192 from key 9, then the stick to the left
    // (roll and yaw together in flight model 0), then the laser.
    EXPECT_EQ(blocks[0], (std::vector<uint8_t>{0, 0, 0, 192, 0}));
    EXPECT_EQ(static_cast<int8_t>(blocks[1][0]), -(55 + 1) / 4 + 0);  // first frameTime 56: 56/4 = 14
    EXPECT_EQ(blocks[1][0], blocks[1][2]);
    EXPECT_EQ(blocks[2][4] & 1, 1);
}

TEST_F(FilmTest, TheRecorderClampsThrottleAndKeepsSixCommandBits) {
    Scenery* s = Mission();
    auto u = std::make_unique<Universe>();
    InitUniverse(u.get());
    StartUniverse(u.get(), s);
    SimObject* player = u->player;
    ASSERT_NE(player, nullptr);
    player->controller = kControlFilm;
    player->throttle = 300;
    player->fireLaser = 128;
    player->command = 64 + 3;
    std::vector<uint8_t> controls;
    EncodeFilmControls(*u, &controls);
    RecordFrame(*u, 70, controls);
    ASSERT_EQ(controls.size(), 5u);
    EXPECT_EQ(controls[3], 255);
    EXPECT_EQ(controls[4], 3 * 4 + 1);
    EXPECT_EQ(player->throttle, 255);  // stored back as written
    EXPECT_EQ(player->fireLaser, 1);
    DestroyUniverse(u.get());
}

TEST_F(FilmTest, ARestartedUniverseRecordsANewFilm) {
    Scenery* s = Mission();
    auto u = std::make_unique<Universe>();
    InitUniverse(u.get());
    StartUniverse(u.get(), s);
    for (int i = 0; i < 50; ++i) WorldStep(*u, 70);
    size_t longer = RecordedFilm(*u).size();
    StartUniverse(u.get(), s);
    std::vector<uint8_t> again = RecordedFilm(*u);
    EXPECT_LT(again.size(), longer);
    EXPECT_EQ(again[again.size() - 2], kFilmTagEnd);
    DestroyUniverse(u.get());
}

// The mission window, closed before its mission ends, leaves its film as camera.fli in the
// films folder: whole, with its end tag, replacing a longer film that was there.
TEST_F(FilmTest, AClosedMissionWindowSavesItsWholeFilm) {
    std::filesystem::path root = std::filesystem::temp_directory_path() / "orvex-film-save-XXXXXX";
    std::string folder = root.string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    std::filesystem::create_directories(std::filesystem::path(folder) / "flis");
    platform::SetConfigFolder(folder);
    ASSERT_TRUE(foundation::WriteSetting("PATH", "MAIN-PATH", folder + "/"));
    std::string camera = folder + "/flis/camera.fli";
    std::vector<uint8_t> longer(200000, 0xAB);
    ASSERT_TRUE(platform::WriteWholeFile(camera, longer.data(), longer.size()));
    foundation::InitFolders();  // a portable copy: its films are its own

    for (bool pausedOnce : {false, true}) {
        SCOPED_TRACE(pausedOnce ? "paused and resumed" : "flown straight");
        platform::WindowHandle window = OpenMissionWindow(platform::kNoWindow, Mission(), {});
        SimWindow* sw = SimWindowOf(window);
        ASSERT_NE(sw, nullptr);
        StartSimTimer(sw, 70);
        for (int tick = 0; tick < 40; ++tick) {
            if (pausedOnce && (tick == 10 || tick == 20)) RequestPause(sw->universe.get());
            platform::headless::AdvanceTime(70);
        }
        std::vector<uint8_t> recorded = RecordedFilm(*sw->universe);
        platform::DestroyWindow(window);
        platform::DeliverMessages();

        std::vector<uint8_t> saved;
        ASSERT_TRUE(platform::ReadWholeFile(camera, &saved));
        EXPECT_EQ(saved, recorded);
        ReplayResult replay;
        ASSERT_TRUE(ReplayFilm(saved, &replay));
        EXPECT_EQ(replay.recordsByTag[kFilmTagEnd], 1);
        EXPECT_EQ(replay.recordsByTag[kFilmTagPose], pausedOnce ? 1 : 0);
        EXPECT_EQ(FirstDifferingTick(saved, replay.read, replay.reRecording, replay.written), -1);
    }
    foundation::ResetDataFiles();
    platform::SetConfigFolder(folder + "/gone");
    std::filesystem::remove_all(folder);
}

// A run whose head-up display mode nobody changed, and every replay, leave the settings as
// they were; a mode the player changed is kept.
TEST_F(FilmTest, OnlyAChangedHudModeIsWritten) {
    std::string folder = (std::filesystem::temp_directory_path() / "orvex-film-hud-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    platform::SetConfigFolder(folder);
    const std::string file = folder + "/settings.ini";
    auto settings = [&] {
        std::vector<uint8_t> bytes;
        platform::ReadWholeFile(file, &bytes);
        return std::string(bytes.begin(), bytes.end());
    };
    struct Case {
        const char* what;
        const char* script;
        const char* kept;  // in the settings after the run, "" none
    } cases[] = {
        {"flown without H", "1 down 9\n6 stop\n", ""},
        {"H pressed", "2 tap H\n6 stop\n", "HUD=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file);
        platform::SetConfigFolder(folder);  // forgets what was read
        std::vector<uint8_t> film = Fly(Mission(), c.script);
        std::string after = settings();
        EXPECT_EQ(after.empty(), !*c.kept) << after;
        EXPECT_NE(after.find(c.kept), std::string::npos) << after;
        ReplayResult replay;
        ASSERT_TRUE(ReplayFilm(film, &replay));
        EXPECT_EQ(settings(), after);
    }
    const char* config = std::getenv("ORVEX_CONFIG_DIR");
    platform::SetConfigFolder(config ? config : folder + "/gone");
    std::filesystem::remove_all(folder);
}

// --- Playback --------------------------------------------------------------------------------

TEST_F(FilmTest, AFilmWithoutFramesEndsOnTheFirstTick) {
    FilmBuilder b;
    b.Scenery(*Mission()).Options().View(5);
    ReplayResult replay;
    ASSERT_TRUE(ReplayFilm(b.Film(), &replay));
    EXPECT_EQ(replay.ticks, 0);
    EXPECT_EQ(Tags(replay.read), (std::vector<int32_t>{0, 19, 3, 5}));
}

TEST_F(FilmTest, AFrameOfNoTimeIsFollowedInTheSameTick) {
    FilmBuilder b;
    b.Scenery(*Mission()).Options().View(5).Frame(0).Frame(70).Frame(70);
    ReplayResult replay;
    ASSERT_TRUE(ReplayFilm(b.Film(), &replay));
    EXPECT_EQ(replay.ticks, 2);  // the frame of 0 ms and the next share a tick
    EXPECT_EQ(replay.missionTime, 140);
    EXPECT_EQ(replay.recordsByTag[kFilmTagFrame], 3);
}

TEST_F(FilmTest, TheFilmsOptionsAreInForceWhenTheMissionStarts) {
    foundation::gEngine.invulnerable = 0;
    FilmBuilder b;
    b.Scenery(*Mission()).Options(/*invulnerable=*/1).View(5).Frame(70);
    static int32_t shields;
    SimHost host;
    host.repaintViews = [](SimWindow& w) {
        UpkeepOnly(w);
        shields = w.universe->player ? w.universe->player->params[19] : -1;
    };
    ReplayResult replay;
    ASSERT_TRUE(ReplayFilm(b.Film(), &replay, 0, host));
    EXPECT_EQ(shields, 32767 * 2);  // invulnerable, then doubled by the player strength
    EXPECT_EQ(foundation::gEngine.invulnerable, 1);
    EXPECT_EQ(FirstDifferingTick(b.Film(), replay.read, replay.reRecording, replay.written), -1);
}

TEST_F(FilmTest, AViewRecordUnderTheFreeCameraIsReadAndDropped) {
    FilmBuilder b;
    b.Scenery(*Mission()).Options().View(5).Frame(70).View(2).Frame(70);
    static int32_t modes[2];
    static int calls;
    calls = 0;
    SimHost host;
    host.repaintViews = [](SimWindow& w) {
        UpkeepOnly(w);
        modes[calls++ % 2] = w.universe->views[0].cameraMode;
        w.universe->freeCamera = 1;  // the user took the camera after the first frame
    };
    ReplayResult replay;
    ASSERT_TRUE(ReplayFilm(b.Film(), &replay, 0, host));
    EXPECT_EQ(replay.ticks, 2);  // aligned on the frame after the dropped record
    EXPECT_EQ(modes[1], 5);
}

// The pilot ejects and the camera goes over to the pod, which no film can name: the view
// records after it name none, and the replay's camera stays on the pod it made itself.
TEST_F(FilmTest, TheCameraStaysOnTheEscapePodInTheReplay) {
    static std::vector<int> followed;  // per painted frame: 0 nothing, 1 a group's ship, 2 another object
    SimHost host;
    host.repaintViews = [](SimWindow& w) {
        UpkeepOnly(w);
        const SimObject* f = w.universe->views[0].followed;
        followed.push_back(!f ? 0 : FilmRef32(*w.universe, f) != kFilmNoObject ? 1 : 2);
    };
    followed.clear();
    std::vector<uint8_t> film = Fly(Mission(), "1 down 9\n20 down SHIFT\n20 tap ESCAPE\n21 up SHIFT\n22 tap F8\n"
                                               "23 tap F7\n40 stop\n", 0, host);
    std::vector<int> flown = followed;
    ASSERT_FALSE(flown.empty());
    EXPECT_EQ(flown.back(), 2);
    followed.clear();
    ReplayResult replay;
    ASSERT_TRUE(ReplayFilm(film, &replay, 0, host));
    EXPECT_EQ(followed, flown);
    EXPECT_EQ(FirstDifferingTick(film, replay.read, replay.reRecording, replay.written), -1);
}

TEST_F(FilmTest, TargetChangesAndOrdersReplay) {
    Scenery* s = Mission();
    // Shift+H: go home, to all; R then picks the nearest enemy.
    std::vector<uint8_t> film = Fly(s, "1 down SHIFT\n1 down H\n2 up H\n2 up SHIFT\n3 tap R\n6 stop\n");
    ReplayResult replay;
    ASSERT_TRUE(ReplayFilm(film, &replay));
    EXPECT_GE(replay.recordsByTag[kFilmTagOrder], 1);
    EXPECT_GE(replay.recordsByTag[kFilmTagTargetChange], 1);
    EXPECT_EQ(FirstDifferingTick(film, replay.read, replay.reRecording, replay.written), -1);
}

TEST_F(FilmTest, PauseAndResumeWriteThePose) {
    std::vector<uint8_t> film = Fly(Mission(), "2 tap P\n5 tap P\n8 stop\n");
    ReplayResult replay;
    ASSERT_TRUE(ReplayFilm(film, &replay));
    EXPECT_EQ(replay.recordsByTag[kFilmTagPose], 1);
    EXPECT_EQ(replay.ticks, 4);  // three ticks paused step nothing and record no frame
    EXPECT_EQ(FirstDifferingTick(film, replay.read, replay.reRecording, replay.written), -1);
}

// A message sound's handle is the mixer slot the recording program had it in: a replay that
// loads it elsewhere still holds the same scenery; another message text does not.
TEST_F(FilmTest, SceneryRecordsCompareWithoutTheirSoundSlots) {
    struct Case {
        const char* name;
        int32_t handle;
        const char* text;
        int32_t differsAt;
    } cases[] = {
        {"same", 1234, "Contacto", -1},
        {"another slot", 77, "Contacto", -1},
        {"another text", 1234, "Retirada", 0},
    };
    auto film = [&](int32_t handle, const char* text) {
        Scenery* s = Mission();
        s->messageCount = 1;
        std::snprintf(s->messages[0].soundName, sizeof s->messages[0].soundName, "%s", "radio1.wav");
        std::snprintf(s->messages[0].text, sizeof s->messages[0].text, "%s", text);
        s->messages[0].soundHandle = handle;
        FilmBuilder b;
        b.Scenery(*s).Options().View(5).Frame(70);
        return b.Film();
    };
    const std::vector<uint8_t> recorded = film(1234, "Contacto");
    ReplayResult first;
    ASSERT_TRUE(ReplayFilm(recorded, &first));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> other = film(c.handle, c.text);
        ReplayResult second;
        ASSERT_TRUE(ReplayFilm(other, &second));
        EXPECT_EQ(FirstDifferingTick(recorded, first.read, other, second.read), c.differsAt);
        EXPECT_EQ(FirstDifferingTick(other, second.read, second.reRecording, second.written), -1)
            << "the replay loads the sound into a slot of its own";
    }
}

TEST_F(FilmTest, VerifyNamesTheFirstTickThatDiffers) {
    // A step that behaves differently on the second run: the replay is no longer the
    // mission that was flown.
    static int run;
    static bool done;
    run = 0;
    done = false;
    SimHost host;
    host.repaintViews = [](SimWindow& w) {
        UpkeepOnly(w);
        Universe& u = *w.universe;
        if (run == 1 && !done && u.missionTime > 300 && u.player) {
            SetTarget(&u, u.player, nullptr);
            done = true;
        }
    };
    std::vector<uint8_t> film = Fly(Mission(), "12 stop\n", 0, host);
    run = 1;
    ReplayResult replay;
    ASSERT_TRUE(ReplayFilm(film, &replay, 0, host));
    int32_t tick = FirstDifferingTick(film, replay.read, replay.reRecording, replay.written);
    // Frame times 55, 56, 58, 60, 62, 64: past 300 ms in the sixth; its target change is
    // filmed in the seventh.
    EXPECT_EQ(tick, 7);
}

// --- Subtitles --------------------------------------------------------------------------------

TEST_F(FilmTest, SubtitlesTypeTenCharactersASecond) {
    std::string first(60, 'a'), second = "Hola|Hello";
    FilmBuilder b;
    b.Scenery(*Mission()).Options().View(5);
    b.Record(kFilmTagSubtitles, Join({Le16(2), Le16(60), std::vector<uint8_t>(first.begin(), first.end()), Le32(0),
                                      Le16(10), std::vector<uint8_t>(second.begin(), second.end()), Le32(5)}));
    ReplayResult replay;
    ASSERT_TRUE(ReplayFilm(b.Film(), &replay));
    ASSERT_FALSE(replay.subtitles.empty());
    struct Case { int32_t t; size_t length; };
    for (Case c : {Case{0, 0}, Case{4999, 49}, Case{5000, 0}, Case{5150, 1}, Case{60000, 5}}) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(SubtitleText(replay.subtitles, c.t).size(), c.length);
    }
    EXPECT_EQ(SubtitleText(replay.subtitles, 60000), "Hello");  // the alternative picked when the record was read
}

// --- Damaged films ------------------------------------------------------------------------------

TEST_F(FilmTest, DamagedFilmsEndCleanly) {
    Scenery* s = Mission();
    FilmBuilder good;
    good.Scenery(*s).Options().View(5).Frame(70).Frame(70);
    struct Case {
        const char* what;
        std::vector<uint8_t> film;
        int32_t ticks;
        bool started = true;
    };
    FilmBuilder unknown, batch, shortFrame, negative, shortSubtitles, shortOptions;
    unknown.Scenery(*s).Options().View(5).Frame(70).Record(12, {1, 2, 3}).Frame(70);
    batch.Scenery(*s).Options().View(5).Frame(70).Record(kFilmTagOrientations, Join({Le16(9), Le32(0)})).Frame(70);
    shortFrame.Scenery(*s).Options().View(5).Frame(70).Bytes(Join({Le16(kFilmTagFrame), Le16(70), {1, 2}}));
    negative.Scenery(*s).Options().View(5).Frame(-5);
    shortSubtitles.Scenery(*s).Options().View(5).Record(kFilmTagSubtitles, Join({Le16(3), Le16(200), {'a'}}));
    // The scenery whole, then options that end after their first nine bytes.
    shortOptions.Scenery(*s).Bytes(Join({Le16(kFilmTagOptions), {0, 0, 0, 0, 0, 0, 0, 0, 0xBD}, Le16(7), Le16(0)}));
    std::vector<Case> cases = {
        {"unknown tag", unknown.Film(), 1},
        {"batch naming no object", batch.Film(), 1},
        {"blocks past the data", shortFrame.Unended(), 1},
        {"negative frame time", negative.Film(), 0},
        {"subtitles past the data", shortSubtitles.Film(), 0},
        {"no end tag", good.Unended(), 2},
        {"options past the data", shortOptions.Unended(), 0, false},
        {"not a film", std::vector<uint8_t>{0xFF, 0x7F, 1, 2, 3}, 0, false},
        {"nothing", {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplayResult replay;
        EXPECT_EQ(ReplayFilm(c.film, &replay), c.started);
        EXPECT_EQ(replay.ticks, c.ticks);
        EXPECT_TRUE(replay.subtitles.empty());
        // What a started replay recorded is a film of this system: it plays again.
        ReplayResult again;
        EXPECT_EQ(ReplayFilm(replay.reRecording, &again), c.started);
    }
    EXPECT_EQ(gFatalErrors, 0);
}

TEST_F(FilmTest, EveryTruncationOfARecordedFilmEndsCleanly) {
    std::vector<uint8_t> film = Fly(Mission(), "1 down 0\n2 tap SHIFT\n3 tap F7\n4 tap P\n5 tap P\n8 stop\n");
    ReplayResult whole;
    ASSERT_TRUE(ReplayFilm(film, &whole));
    for (size_t n = 0; n < film.size(); n += 7) {
        std::vector<uint8_t> part(film.begin(), film.begin() + static_cast<long>(n));
        ReplayResult replay;
        ReplayFilm(part, &replay);
        ASSERT_LE(replay.ticks, whole.ticks) << n;
    }
    EXPECT_EQ(gFatalErrors, 0);
}

// --- References --------------------------------------------------------------------------------

TEST_F(FilmTest, ObjectReferences) {
    Scenery* s = Mission();
    auto u = std::make_unique<Universe>();
    InitUniverse(u.get());
    StartUniverse(u.get(), s);
    SimObject* wingman = s->groups[0].ships[1];
    ASSERT_NE(wingman, nullptr);
    EXPECT_EQ(FilmRef32(*u, wingman), 0x00010000u);
    EXPECT_EQ(ResolveFilmRef32(*u, 0x00010000u), wingman);
    EXPECT_EQ(FilmRef16(*wingman), 0x0100);
    EXPECT_EQ(ResolveFilmRef16(*u, 0x0100), wingman);
    EXPECT_EQ(FilmRef32(*u, nullptr), kFilmNoObject);
    EXPECT_EQ(ResolveFilmRef32(*u, kFilmNoObject), nullptr);
    EXPECT_EQ(ResolveFilmRef32(*u, 0x07FF0000u), nullptr);   // ship index 2047: none
    EXPECT_EQ(ResolveFilmRef32(*u, 0x00000009u), nullptr);   // no such group
    // An escape pod belongs to no group: a film names it as none.
    SimObject* pod = CreateObject(u.get(), 0, 0, 0, kEscapePodType);
    ASSERT_NE(pod, nullptr);
    pod->groupRef = static_cast<uint32_t>(kNoGroup);
    EXPECT_EQ(FilmRef32(*u, pod), kFilmNoObject);
    EXPECT_EQ(ResolveFilmRef32(*u, static_cast<uint32_t>(kNoGroup) | static_cast<uint32_t>(ObjectIndex(*u, pod))), nullptr);
    DestroyUniverse(u.get());
}

// --- Determinism ------------------------------------------------------------------------------

std::vector<uint64_t> gStates;

// The world after each step, folded into one number.
void HashWorld(Universe& u) {
    test_support::Fnv1a f;
    auto mix = [&f](int64_t v) { f.Word64(static_cast<uint64_t>(v)); };
    for (const SimObject& o : u.objects) {
        mix(o.state);
        if (o.state == kSlotFree) continue;
        for (int32_t v : {o.pos.x, o.pos.y, o.pos.z, o.throttle, o.command, o.deathPhase, o.params[14], o.params[19],
                          o.params[20]})
            mix(v);
        for (int32_t e : o.orient.m) mix(e);
        mix(o.target ? ObjectIndex(u, o.target) : -1);
    }
    mix(platform::RandState());
    gStates.push_back(f.h);
}

// A painted frame hashes the world once it has stepped: a paused tick, or a frame of no
// time, leaves it as it was.
void HashSteppedWorld(SimWindow& w) {
    static int32_t hashedAt = -1;
    UpkeepOnly(w);
    Universe& u = *w.universe;
    if (gStates.empty()) hashedAt = -1;
    if (u.missionTime == hashedAt) return;
    hashedAt = u.missionTime;
    HashWorld(u);
}

TEST_F(FilmTest, ScriptedMissionsReplayTickByTick) {
    SimHost host;
    host.repaintViews = HashSteppedWorld;
    struct Case {
        const char* what;
        const char* script;
        bool alone = false;  // the player's ship and two buoys, no computer pilot
    };
    const Case cases[] = {
        {"flying and firing", "1 down 9\n1 down SPACE\n20 down LEFT\n45 up LEFT\n60 down UP\n90 up UP\n"
                              "100 up SPACE\n120 tap 1\n121 tap BACKSPACE\n150 stop\n"},
        {"radio orders", "5 down SHIFT\n5 tap H\n10 tap A\n15 tap J\n16 up SHIFT\n30 tap R\n40 tap T\n60 stop\n"},
        {"cameras", "3 tap F8\n10 tap F7\n20 tap F11\n25 tap F6\n30 tap DELETE\n35 tap F2\n36 down PAD+\n"
                    "40 up PAD+\n45 tap M\n50 tap F1\n60 stop\n"},
        // While paused the live ticks still run the computer pilots, which the film never
        // sees: paused, the world is the same only without them.
        {"pause and resume", "1 down 0\n10 tap P\n20 tap P\n25 tap P\n26 tap F8\n40 tap P\n60 stop\n", true},
        {"ejection", "1 down 9\n20 down SHIFT\n20 tap ESCAPE\n21 up SHIFT\n80 stop\n"},
        {"taking over the ship the view follows", "1 down 9\n3 tap HOME\n5 down SHIFT\n5 tap Z\n6 up SHIFT\n"
                                                  "10 down UP\n30 up UP\n35 tap R\n40 down SPACE\n60 up SPACE\n70 stop\n"},
        {"stylus and formation", "1 down SHIFT\n1 tap F\n2 up SHIFT\n3 pointer move 150 100\n5 pointer down 150 100\n"
                                 "9 pointer up 150 100\n40 stop\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gStates.clear();
        Scenery* mission = Mission();
        if (c.alone) {
            mission->groups[1].objectType = mission->groups[2].objectType = 38;
            mission->groups[2].shipCount = 0;
        }
        std::vector<uint8_t> film = Fly(mission, c.script, 0, host);
        std::vector<uint64_t> flown = gStates;
        gStates.clear();
        ReplayResult replay;
        ASSERT_TRUE(ReplayFilm(film, &replay, 0, host));
        EXPECT_EQ(FirstDifferingTick(film, replay.read, replay.reRecording, replay.written), -1);
        EXPECT_EQ(gStates, flown);
        EXPECT_GT(std::set<uint64_t>(flown.begin(), flown.end()).size(), flown.size() / 2);  // a world in motion
    }
}

// Writes the fuzz target's seed films when ORVEX_FILM_SEEDS names a folder.
TEST_F(FilmTest, SeedFilms) {
    const char* folder = std::getenv("ORVEX_FILM_SEEDS");
    if (!folder) GTEST_SKIP() << "ORVEX_FILM_SEEDS not set";
    std::string base = std::string(folder) + "/";
    Scenery* s = Mission();
    EXPECT_TRUE(WriteFilmFile(base + "mission.fli",
                              Fly(s, "1 down 9\n2 up 9\n2 down LEFT\n3 tap F8\n4 up LEFT\n4 tap SPACE\n"
                                     "5 down SHIFT\n5 tap H\n6 up SHIFT\n7 tap P\n9 tap P\n10 tap F6\n14 stop\n")));
    FilmBuilder b;
    std::string text = "Bienvenido|Welcome";
    b.Scenery(*s).Options().View(5).Frame(70);
    b.Record(kFilmTagSubtitles, Join({Le16(1), Le16(static_cast<int32_t>(text.size())),
                                      std::vector<uint8_t>(text.begin(), text.end()), Le32(0)}));
    std::vector<uint8_t> batch = Le16(0);
    for (int i = 0; i < 12; ++i) batch = Join({batch, Le32(i % 4 == 0 ? 32767 : 0)});
    b.Record(kFilmTagOrientations, Join({batch, Le16(kFilmBatchEnd)})).Frame(0).Frame(70);
    EXPECT_TRUE(WriteFilmFile(base + "prepared.fli", b.Film()));
}

}  // namespace
}  // namespace sim::test

namespace sim::test {
namespace {

// The film keeps the scenery as it was in memory, briefing markers already on the map's
// scale: the replay must not scale them again, or its re-recording differs from the film.
TEST_F(FilmTest, BriefingMarkersSurviveTheReplay) {
    Scenery* s = Mission();
    s->briefing.emplace();
    assets::BriefingMarker marker;
    marker.x = 40;
    marker.y = 50;
    s->briefing->markers.push_back(marker);
    std::vector<uint8_t> film = Fly(s, "30 stop\n");
    ReplayResult r;
    ASSERT_TRUE(ReplayFilm(film, &r));
    EXPECT_EQ(FirstDifferingTick(film, r.read, r.reRecording, r.written), -1);
}

}  // namespace
}  // namespace sim::test

namespace sim::test {
namespace {

// A film watched in its window with pause, single steps, 2x, 4x, flat out and a jump ahead
// steps the same world, tick for tick, as a plain replay.
TEST_F(FilmTest, WatchingWithPauseStepSpeedAndJumpLandsOnThePlainReplaysWorld) {
    const std::vector<uint8_t> film =
        Fly(Mission(), "1 down 9\n1 down SPACE\n20 down LEFT\n45 up LEFT\n100 up SPACE\n121 tap R\n"
                       "160 tap T\n400 stop\n");
    ReplayResult plain;
    ASSERT_TRUE(ReplayFilm(film, &plain));
    ASSERT_GT(plain.missionTime, 20000) << "long enough for a jump of 10 s";
    // A headless replay plays through whatever keys are down.
    platform::headless::PressKey(kWatchPauseKey);
    ReplayResult held;
    ASSERT_TRUE(ReplayFilm(film, &held));
    platform::headless::ReleaseKey(kWatchPauseKey);
    EXPECT_EQ(held.ticks, plain.ticks);
    const std::string folder = platform::CreateTemporaryFolder("orvex-watch-test");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/watched.fli";
    ASSERT_TRUE(platform::WriteWholeFile(path, film.data(), film.size()));
    platform::WindowHandle parent = platform::CreateWindow(
        "MAIN", platform::kNoWindow, {0, 0, 240, 320},
        [](platform::WindowHandle, uint32_t, intptr_t, intptr_t) -> intptr_t { return 0; }, nullptr);
    platform::WindowHandle w = OpenFilmWindow(parent, path, {});
    SimWindow* sw = SimWindowOf(w);
    ASSERT_NE(sw, nullptr);
    Universe& u = *sw->universe;
    u.filmLog.digestOn = true;
    auto tick = [&] { SimTimerCallback(sw); };
    auto press = [&](int32_t key) {
        platform::headless::PressKey(key);
        tick();
        platform::headless::ReleaseKey(key);
        tick();  // seen up, so the next press is a new one
    };

    for (int i = 0; i < 10; ++i) tick();
    press(kWatchPauseKey);
    EXPECT_EQ(sw->paused, 1);
    const int32_t pausedAt = u.missionTime;
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(u.missionTime, pausedAt) << "paused: nothing plays";
    press(kWatchStepKey);
    EXPECT_GT(u.missionTime, pausedAt) << "a step plays one frame";
    const int32_t stepped = u.missionTime;
    tick();
    EXPECT_EQ(u.missionTime, stepped) << "and stays paused";
    EXPECT_EQ(sw->paused, 1);

    press(kWatchFasterKey);
    press(kWatchFasterKey);
    EXPECT_EQ(sw->watch.speed, 4);
    press(kWatchPauseKey);
    EXPECT_EQ(sw->paused, 0);
    uint32_t clock = platform::TickCount();
    int32_t time = u.missionTime;
    for (int i = 0; i < 20; ++i) tick();
    EXPECT_NEAR(static_cast<double>(platform::TickCount() - clock), (u.missionTime - time) / 4.0, 1.0)
        << "four times real time";
    press(kWatchFasterKey);
    EXPECT_EQ(sw->watch.speed, 0);
    clock = platform::TickCount();
    for (int i = 0; i < 20; ++i) tick();
    EXPECT_EQ(platform::TickCount(), clock) << "as fast as possible: no sleep";
    press(kWatchFasterKey);
    EXPECT_EQ(sw->watch.speed, 1);

    time = u.missionTime;
    press(kWatchJumpKey);
    EXPECT_GE(u.missionTime, time + kWatchJumpMs) << "ten seconds in one tick";
    // To the end: then nothing more plays.
    for (int idle = 0, i = 0; idle < 5 && i < 100000; ++i) {
        const int32_t before = u.missionTime;
        tick();
        idle = u.missionTime == before ? idle + 1 : 0;
    }
    EXPECT_EQ(u.missionTime, plain.missionTime);
    const DigestDifference d = CompareDigests(plain.digest, u.filmLog.digest);
    EXPECT_FALSE(d.found) << DescribeDifference(d);
    EXPECT_EQ(u.filmLog.digest, plain.digest);

    platform::DestroyWindow(w);
    platform::DestroyWindow(parent);
    platform::DeleteFolder(folder);
}

}  // namespace
}  // namespace sim::test
