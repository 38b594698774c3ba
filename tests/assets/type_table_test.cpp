/*
 * Checks the text parser of the object type table: rows of a file name and an optional class.
 * ParseTypeTable fills names and classes side by side, or refuses the text with a reason and
 * leaves both lists empty.
 */
#include "assets/type_table.h"

#include <gtest/gtest.h>

namespace {

// A missing class reads as 0, and names keep their spelling. One bad row refuses the whole text:
// in the "X.SPO 7" case the good first row is not kept either.
TEST(TypeTable, ReadsNamesAndClassesAndRefusesWhatIsNotATable) {
    struct Case {
        const char* text;
        bool reads;
        std::vector<std::string> names;
        std::vector<int> classes;
        const char* why = "";
    } cases[] = {
        {"N9.SPO 1\n# a comment\n\nFRAGATA.SPO 2\r\nmisil1.spo\n", true, {"N9.SPO", "FRAGATA.SPO", "misil1.spo"}, {1, 2, 0}},
        {"  TIERRA.SPO   3  ", true, {"TIERRA.SPO"}, {3}},
        {"N9.SPO fighter\n", false, {}, {}, "line 1: the class \"fighter\""},
        {"N9.SPO 1\nX.SPO 7\n", false, {}, {}, "line 2: the class \"7\""},
        {"N9.SPO -1\n", false, {}, {}, "line 1"},
        {"N9.SPO 1 extra\n", false, {}, {}, "line 1: more than a file name and a class"},
        {"# only a comment\n\n", false, {}, {}, "no object file named"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        assets::TypeTableFile table;
        std::string why;
        EXPECT_EQ(assets::ParseTypeTable(c.text, &table, &why), c.reads);
        EXPECT_EQ(table.names, c.names);
        EXPECT_EQ(table.classes, c.classes);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

TEST(TypeTable, RowsBeyondTheCapAreRefused) {
    std::string text;
    // Counting up to and including the cap makes 4097 rows, one more than allowed.
    for (int i = 0; i <= assets::kMaxTypeTableRows; ++i) text += "T" + std::to_string(i) + ".SPO\n";
    assets::TypeTableFile table;
    std::string why;
    EXPECT_FALSE(assets::ParseTypeTable(text, &table, &why));
    EXPECT_TRUE(table.names.empty());
    EXPECT_NE(why.find("more than 4096 rows"), std::string::npos) << why;
}

}  // namespace
