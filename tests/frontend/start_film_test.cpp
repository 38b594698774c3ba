#include "frontend/start_film.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/foundation/test_folder.h"

namespace {

// A film named on the command line is checked whole before it is played: what is wrong is
// said in words, and nothing that is not a film gets as far as the film window.
TEST(StartFilm, OnlyAFilmThatStartsWithAWholeSceneryIsPlayed) {
    TestFolder folder;
    std::vector<uint8_t> film;
    ASSERT_TRUE(platform::ReadWholeFile(std::string(ORVEX_GAME_DIR) + "/flis/fleet.fli", &film));
    ASSERT_GT(film.size(), 64u);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool make, plays;
        const char* says;
    };
    const Case cases[] = {
        {"whole.fli", film, true, true, ""},
        {"missing.fli", {}, false, false, "no such file"},
        {"empty.fli", {}, true, false, "not a film"},
        {"cut.fli", std::vector<uint8_t>(film.begin(), film.begin() + 40), true, false, "not a film"},
        {"frames.fli", {8, 0, 1, 2, 3, 4}, true, false, "not a film"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        if (c.make) {
            ASSERT_TRUE(platform::WriteWholeFile(path, c.bytes.data(), c.bytes.size()));
        }
        std::string why;
        EXPECT_EQ(frontend::CheckFilmFile(path, &why), c.plays);
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
    std::filesystem::create_directory(folder / "folder.fli");
    std::string why;
    EXPECT_FALSE(frontend::CheckFilmFile(folder / "folder.fli", &why));
    EXPECT_FALSE(why.empty());
}

}  // namespace
