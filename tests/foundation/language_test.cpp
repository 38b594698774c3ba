/*
 * Checks how the language index is read from a stored setting, how a text holding several variants
 * is cut down to the one for that index, and how narrow text becomes UTF-8 and back. The index is
 * shared by the whole process: loading or setting it changes what the next pick returns. The tests
 * therefore set the index they depend on, and the fixture puts English back afterwards.
 */
#include "foundation/language.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/settings.h"
#include "test_folder.h"

namespace foundation {
namespace {

class Language : public ::testing::Test {
protected:
    void TearDown() override { SetLanguageIndex(kEnglish); }
};

TEST_F(Language, IndexFromTheSetting) {
    struct Case {
        const char* stored;  // nullptr: no value stored
        int expected;
    };
    const Case cases[] = {
        {nullptr, kEnglish}, {"-1", kEnglish}, {"0", kSpanish}, {"1", kEnglish},
        {"2", kEnglish},     {"-7", kEnglish}, {"x", kSpanish},  // non-numeric reads as 0
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps a value stored by one case out of the next.
        SettingsFolder folder;
        if (c.stored) {
            ASSERT_TRUE(WriteSetting("LANGUAGE", "LANGUAGE", c.stored));
        }
        EXPECT_EQ(LoadLanguageIndex(), c.expected) << (c.stored ? c.stored : "none");
        EXPECT_EQ(LanguageIndex(), c.expected);
    }
}

TEST_F(Language, PickLanguageText) {
    struct Case {
        const char* text;
        const char* spanish;
        const char* english;
    };
    const Case cases[] = {
        {"Hola", "Hola", "Hola"},                          // one variant, both languages
        {"Hola|Hello", "Hola", "Hello"},
        {"Hola\\Hello", "Hola", "Hello"},
        {"|Hola|Hello", "Hola", "Hello"},                  // a leading separator is lost
        {"\\|Hola||\\Hello|", "Hola", "Hello"},            // runs count as one
        {"Uno|Dos|Tres", "Uno", "Dos"},                    // more pieces than languages
        {"Solo|", "Solo", "Solo"},                         // fewer pieces: the last one
        {"||", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SetLanguageIndex(kSpanish);
        EXPECT_STREQ(PickLanguageText(c.text), c.spanish) << c.text;
        SetLanguageIndex(kEnglish);
        EXPECT_STREQ(PickLanguageText(c.text), c.english) << c.text;
    }
    EXPECT_STREQ(PickLanguageText(static_cast<const char*>(nullptr)), "");
}

TEST_F(Language, PickReadsAtMost2047Bytes) {
    std::string text(3000, 'a');
    text[1000] = '|';
    SetLanguageIndex(kEnglish);
    // The separator sits at 1000, so the English piece starts at 1001 and ends where the 2047
    // bytes do: 1046 characters of the 1999 present.
    EXPECT_EQ(std::string(PickLanguageText(text)).size(), 2047u - 1001u);
    SetLanguageIndex(kSpanish);
    EXPECT_EQ(std::string(PickLanguageText(text)), std::string(1000, 'a'));
    std::string longSpanish(3000, 'b');
    EXPECT_EQ(std::string(PickLanguageText(longSpanish)).size(), 2047u);
}

TEST_F(Language, ResultIsSharedBetweenCalls) {
    SetLanguageIndex(kSpanish);
    const char* first = PickLanguageText("uno|one");
    std::string copy = first;
    // This call overwrites the buffer that first still points at, so a caller that keeps a text
    // has to copy it before the next pick.
    PickLanguageText("dos|two");
    EXPECT_EQ(copy, "uno");
    EXPECT_STREQ(first, "dos");
}

TEST_F(Language, TextCrossesToTheSystemAsUtf8) {
    const std::string narrow = "Versi\xF3n \x80";
    // In Windows-1252 F3 is an accented o and 80 the euro sign; they grow to two and three bytes.
    EXPECT_EQ(ToWide(narrow), "Versi\xC3\xB3n \xE2\x82\xAC");
    EXPECT_EQ(ToNarrow(ToWide(narrow)), narrow);
}

}  // namespace
}  // namespace foundation
