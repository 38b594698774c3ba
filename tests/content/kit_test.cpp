// Object designs the content build refuses: each names what is wrong instead of reading a
// member or an element the design does not have.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "tools/content/kit.h"

namespace {

TEST(ContentKit, MalformedDesignsAreRefusedWithTheirReason) {
    const std::string box = R"({"type": "box", "min": [-2, -2, -2], "max": [2, 2, 2]})";
    struct Case {
        const char* what;
        std::string parts;  // the design's "parts"; "mounts" below when given
        std::string mounts;
        const char* why;
    } cases[] = {
        {"a hull without sections", R"([{"type": "hull", "sides": 8}])", "", "at least two sections"},
        {"a wing with a short root", R"([{"type": "wing", "root": [1, 2], "tip": [1, 2, 3, 4]}])", "",
         "\"root\" and \"tip\""},
        {"a wing with a tip that is no list", R"([{"type": "wing", "root": [1, 2, 3, 4], "tip": 7}])", "",
         "\"root\" and \"tip\""},
        {"a mount without a kind", "[" + box + "]", R"([{"at": [0, 0, 5]}])", "a mount's kind"},
        // Numbers beyond an int are held to its range, then refused by the field's own range.
        {"a hull of 1e300 sides", R"([{"type": "hull", "sides": 1e300, "sections": [[0, 1, 1], [5, 1, 1]]}])", "",
         "3 ... 16 sides"},
        {"a colour of hue 1e300", R"([{"type": "box", "colour": [1e300, 0], "min": [0, 0, 0], "max": [1, 1, 1]}])", "",
         "hue 0 ... 18"},
        {"an unlit colour past the darkest level", R"([{"type": "box", "colour": [4, 12, "unlit"], "min": [0, 0, 0], "max": [1, 1, 1]}])",
         "", "level 0 ... 11"},
        {"a colour with an unknown third word", R"([{"type": "box", "colour": [4, 0, "shiny"], "min": [0, 0, 0], "max": [1, 1, 1]}])",
         "", "[hue, level, \"unlit\"]"},
        {"a light of an unlit colour", R"([{"type": "light", "colour": [1, 0, "unlit"], "at": [0, 0, 0]}])", "",
         "a light's colour is [hue, level]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = R"({"files": ["x.ob3"], "bare": true, "parts": )" + c.parts;
        if (!c.mounts.empty()) text += R"(, "mounts": )" + c.mounts;
        text += "}";
        nlohmann::json design = nlohmann::json::parse(text);
        content::BuiltObject built;
        std::string why;
        EXPECT_FALSE(content::BuildObject(design, &built, &why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
    // A polygon facing away from a point it is not given faces away from the origin.
    nlohmann::json polygon = nlohmann::json::parse(
        R"({"files": ["x.ob3"], "bare": true, "parts": [{"type": "polygon", "facing": "outward",
            "points": [[0, 0, 10], [10, 0, 10], [0, 10, 10]]}]})");
    content::BuiltObject built;
    std::string why;
    EXPECT_TRUE(content::BuildObject(polygon, &built, &why)) << why;
}

}  // namespace
