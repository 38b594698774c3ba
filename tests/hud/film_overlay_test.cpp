// The view's text overlay and the help film's caption file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/language.h"
#include "hud/film_overlay.h"
#include "tests/hud/hud_support.h"

namespace {

using hud::Caption;

// Follows a caption from file bytes to pixels. The parser turns the bytes into a table of start
// seconds and texts, a lookup picks the entry for a time in milliseconds, and the overlay draws it
// in the chosen language. The tests without a fixture compare returned values only. Those on the
// fixture set the universe's fields first, draw into a new frame and read the characters back from
// it. The film record holds pointers to its captions and panel text, so both must outlive the
// drawing.
struct ParseCase {
    const char* name;
    std::string bytes;
    std::vector<std::pair<int32_t, std::string>> expected;
};

TEST(ParseCaptions, ReadsTheLinesItCanAndSaysNothingOfTheRest) {
    const std::string longText(200, 'x');
    // The kept 47 zeros parse as 0, so a result of 9 would show that the last digit had got in.
    const std::string longNumber = std::string(47, '0') + "9";  // the 48th character is cut
    // Carriage returns go before the fields are read, so "1\r2" gives 12. The literal with the
    // zero byte is in two pieces because "\07" would be read as one octal escape.
    const ParseCase cases[] = {
        {"plain", "0#one\n12#two\n", {{0, "one"}, {12, "two"}}},
        {"carriage returns anywhere", "1\r2#a\rb\r\n", {{12, "ab"}}},
        {"a last line without its feed is not taken", "3#kept\n4#lost", {{3, "kept"}}},
        {"the text ends at a zero byte", std::string("5#a\n6#b\n\0" "7#c\n", 12), {{5, "a"}, {6, "b"}}},
        {"the number stops at a non-digit", "8s later#x\n", {{8, "x"}}},
        {"a line without # is skipped", "no caption here\n9#y\n", {{9, "y"}}},
        {"a number field without a digit is skipped", "#z\nabc#w\n", {}},
        {"a second # belongs to the text", "2#a#b\n", {{2, "a#b"}}},
        {"both languages stay in the text", "4#Hola|Hello\n", {{4, "Hola|Hello"}}},
        {"a long text is cut at 127", "1#" + longText + "\n", {{1, std::string(127, 'x')}}},
        {"a long number field is cut at 47", longNumber + "#n\n", {{0, "n"}}},
        {"a huge number is held to 32 bits", "99999999999999#h\n", {{2147483647, "h"}}},
        {"empty input", "", {}},
    };
    for (const ParseCase& c : cases) {
        hud::CaptionTable t = hud::ParseCaptions(c.bytes);
        std::vector<std::pair<int32_t, std::string>> got;
        // Pairs let one comparison check the order and number of entries as well as their
        // contents.
        for (const Caption& e : t.entries) got.emplace_back(e.startSeconds, e.text);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(CaptionAt, NothingBeforeTheFirstThenTheLastStarted) {
    // Starts are in seconds but lookups in milliseconds: 12 begins at 12000, and 11999 still finds
    // nothing. An entry has no end time, so the last one stays up.
    const hud::CaptionTable t = hud::ParseCaptions("12#first\n20#second\n");
    const struct {
        int32_t ms;
        const char* shown;  // null: none
    } cases[] = {{0, nullptr}, {11999, nullptr}, {12000, "first"}, {19999, "first"}, {20000, "second"},
                 {900000, "second"}};
    for (const auto& c : cases) {
        const Caption* shown = hud::CaptionAt(t, c.ms);
        if (!c.shown) {
            EXPECT_EQ(shown, nullptr) << c.ms;
        } else {
            // Stops the test here on null, before the next line reads through the pointer.
            ASSERT_NE(shown, nullptr) << c.ms;
            EXPECT_EQ(shown->text, c.shown) << c.ms;
        }
    }
}

TEST(CaptionPathFor, ReplacesTheLastFourCharacters) {
    EXPECT_EQ(hud::CaptionPathFor("/g/help.fli"), "/g/help.txt");
    EXPECT_EQ(hud::CaptionPathFor("ab.fli"), "ab.txt");
    // With fewer than four characters there is nothing to replace, so the ending is added to the
    // whole name.
    EXPECT_EQ(hud::CaptionPathFor("ab"), "ab.txt");
}

TEST(SubtitleLines, BreakAtFortyCharactersAtSpacesOrLineFeeds) {
    const std::string forty(40, 'a');
    // The fortieth character falls inside "ordered", so the break goes back to the space before it
    // and the first line has 33 characters.
    const std::string words = "pilots return to the carrier when ordered home now";  // 50
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty", "", {""}},
        {"exactly forty: two lines, the second empty", forty, {forty, ""}},
        {"broken back to the last space", words, {"pilots return to the carrier when", "ordered home now"}},
        {"a space at the break starts nothing", forty + " tail", {forty, "tail"}},
        {"a word longer than a line is cut", std::string(45, 'b'), {std::string(40, 'b'), "bbbbb"}},
        {"a line feed ends a line", "one\ntwo", {"one"}},
    };
    for (const auto& c : cases) EXPECT_EQ(hud::SubtitleLines(c.text), c.lines) << c.name;
}

class OverlayTest : public hud_test::HudTest {};

TEST_F(OverlayTest, FrameRateShowsOnItsKeyOnly) {
    // 1000 / 70 is 14.28, cut to 14; a frame time of zero gives 0 instead of a division by zero.
    EXPECT_EQ(hud::FrameRate(70), 14);
    EXPECT_EQ(hud::FrameRate(0), 0);
    universe->frameTime = 70;
    for (int shown : {0, 1}) {
        universe->showFrameRate = shown;
        auto fb = Frame(240, 220);
        hud::DrawViewOverlay(*universe, *fb, nullptr);
        EXPECT_EQ(hud_test::ReadText(*fb, 20, 20, 3, 13), shown ? "14 " : "   ") << shown;
    }
}

TEST_F(OverlayTest, AFilmShowsItsTimeAndTheHelpFilmItsCaptionsInTheLanguage) {
    universe->playingFilm = 1;
    // 12500 ms is past the start at 12 seconds, so the second caption is due, while the time
    // itself is shown in milliseconds.
    universe->missionTime = 12500;
    const hud::CaptionTable captions = hud::ParseCaptions("3#UNO|ONE\n12#DOS|TWO\n");
    const std::string panelText = "FIRE LASERS";
    hud::OverlayFilm film;
    film.helpCaptions = true;
    film.captions = &captions;
    film.panelCaption = &panelText;
    // The language index is shared by the whole program, so it is put back after the loop to keep
    // later tests unaffected.
    const int saved = foundation::LanguageIndex();
    for (int language : {0, 1}) {
        foundation::SetLanguageIndex(language);
        auto fb = Frame(240, 220);
        hud::DrawViewOverlay(*universe, *fb, &film);
        EXPECT_EQ(hud_test::ReadText(*fb, 20, 5, 8, 12), "12500 MS");
        // Index 0 takes the text before the bar and index 1 the text after it; the panel caption
        // is the same in both.
        EXPECT_EQ(hud_test::ReadText(*fb, 0, 100, 3, 13), language == 0 ? "DOS" : "TWO");
        EXPECT_EQ(hud_test::ReadText(*fb, 0, 35, 11, 15), panelText);
    }
    foundation::SetLanguageIndex(saved);
    // Without the help flag the captions stay off.
    film.helpCaptions = false;
    // A new frame, so that blanks here can't be confused with text from an earlier drawing.
    auto fb = Frame(240, 220);
    hud::DrawViewOverlay(*universe, *fb, &film);
    EXPECT_EQ(hud_test::ReadText(*fb, 0, 100, 3, 13), "   ");
}

TEST_F(OverlayTest, CaptionsRunInLinesOfThirtyThreeCharacters) {
    universe->playingFilm = 1;
    universe->missionTime = 0;
    // 35 characters, two more than a line holds, so "BC" must move to the second line.
    const std::string text = std::string(33, 'A') + "BC";
    const hud::CaptionTable captions = hud::ParseCaptions("0#" + text + "\n");
    hud::OverlayFilm film;
    film.helpCaptions = true;
    film.captions = &captions;
    auto fb = Frame(240, 220);
    hud::DrawViewOverlay(*universe, *fb, &film);
    // Reads 34 cells for 33 letters: the blank at the end shows that the line stopped there. The
    // rest is found 15 rows away, at 85.
    EXPECT_EQ(hud_test::ReadText(*fb, 0, 100, 34, 13), std::string(33, 'A') + " ");
    EXPECT_EQ(hud_test::ReadText(*fb, 0, 85, 3, 13), "BC ");
}

}  // namespace
