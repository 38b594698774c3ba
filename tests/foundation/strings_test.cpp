/*
 * Compares the string table compiled into the program with its tab-separated source, which is read
 * from the source tree and parsed again at run time, so a table left behind by an edit fails here.
 * Lookups are checked by id, by language index and for ids that have no text. The parser itself is
 * then fed small sources, bad and good.
 */
#include "foundation/strings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "foundation/gen/string_table_source.h"
#include "foundation/language.h"

namespace foundation {
namespace {

std::string ReadSource() {
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/foundation/strings.tsv", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(StringTable, EveryRowIsCompiledInBothLanguages) {
    std::vector<strings_source::Row> rows;
    std::string error;
    ASSERT_TRUE(strings_source::ParseStringTable(ReadSource(), &rows, nullptr, &error)) << error;
    ASSERT_GT(rows.size(), 100u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        // A single row has one text, at its own id; otherwise Spanish sits at the id and English
        // at the next one.
        if (row.single) {
            EXPECT_EQ(ToWide(StringText(row.id)), row.english);
            continue;
        }
        EXPECT_EQ(ToWide(StringText(row.id)), row.spanish);
        EXPECT_EQ(ToWide(StringText(row.id + 1)), row.english);
        EXPECT_STRNE(StringText(row.id), "");
        EXPECT_STRNE(StringText(row.id + 1), "");
    }
    // The loop above finds rows the table lacks; the count finds texts that no row accounts for.
    size_t texts = 0;
    for (const auto& row : rows) texts += row.single ? 1 : 2;
    EXPECT_EQ(AllStrings().size(), texts);
}

TEST(StringTable, TextsAreWindows1252) {
    EXPECT_STREQ(StringText(35), "Orvex (Versi\xF3n 2.0)");
    EXPECT_STREQ(StringText(1050), "\xD3rbita de la tierra");
    EXPECT_STREQ(StringText(1125), "\xA1\xA1\xA1HAS DESTRUIDO UNA NAVE AMIGA!!!");
    EXPECT_STREQ(StringText(790), "Archivo <%s%s> no encontrado");
    EXPECT_STREQ(StringText(791), "File <%s%s> not found");
    EXPECT_STREQ(StringText(4113), "Launch missile");
}

TEST(StringTable, UnknownIdsAreEmpty) {
    for (int id : {-1, 0, 1060, 4140, 65535}) EXPECT_STREQ(StringText(id), "") << id;
}

TEST(StringTable, LanguageTextAddsTheIndex) {
    SetLanguageIndex(kSpanish);
    EXPECT_STREQ(LanguageText(1105), "Simulador 3D");
    SetLanguageIndex(kEnglish);
    EXPECT_STREQ(LanguageText(1105), "3D Simulator");
}

TEST(StringTable, SourceCheckRefusesBadRows) {
    struct Case {
        const char* source;
        const char* error;  // part of the message
    };
    // A row with two texts takes two ids, so 10 also claims 11, and 9 runs into 10. An = in the
    // Spanish column makes a row single.
    const Case cases[] = {
        {"10\tUno\tOne\n10\tDos\tTwo\n", "strings.tsv:2: id 10 already taken on line 1"},
        {"10\tUno\tOne\n11\t=\tEleven\n", "id 11 already taken"},  // the English of 10
        {"10\t=\tTen\n9\tNueve\tNine\n", "id 10 already taken"},
        {"10\t\tOne\n", "no Spanish text"},
        {"10\tUno\t\n", "no English text"},
        {"10\tUno\n", "separated by tabs"},
        {"x\tUno\tOne\n", "bad id"},
        {"70000\tUno\tOne\n", "out of range"},
        {"10\tUno \xE2\x86\x92\tOne\n", "outside Windows-1252"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(strings_source::ParseStringTable(c.source, nullptr, nullptr, &error)) << c.source;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    std::vector<strings_source::Text> texts;
    std::string error;
    // A comment, a blank line, a CRLF ending and ids out of order are accepted; the texts come out
    // sorted as 10, 11, 12, the last without its carriage return.
    ASSERT_TRUE(strings_source::ParseStringTable("# c\n\n12\t=\tTwelve\r\n10\tDiez\tTen\n", nullptr,
                                                 &texts, &error));
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].id, 10);
    EXPECT_EQ(texts[2].text, "Twelve");
}

}  // namespace
}  // namespace foundation
