// Object designs the content build refuses: each names what is wrong instead of reading a
// member or an element the design does not have.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "assets/model.h"
#include "sim/motion.h"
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
        {"a plated part in a raw palette index",
         R"([{"type": "box", "textured": true, "colour": 230, "min": [0, 0, 0], "max": [4, 4, 4]}])", "", "[hue, level]"},
        {"an unlit colour past the darkest level", R"([{"type": "box", "colour": [4, 12, "unlit"], "min": [0, 0, 0], "max": [1, 1, 1]}])",
         "", "level 0 ... 11"},
        {"a colour with an unknown third word", R"([{"type": "box", "colour": [4, 0, "shiny"], "min": [0, 0, 0], "max": [1, 1, 1]}])",
         "", "[hue, level, \"unlit\"]"},
        {"a light of an unlit colour", R"([{"type": "light", "colour": [1, 0, "unlit"], "at": [0, 0, 0]}])", "",
         "a light's colour is [hue, level]"},
        {"a hull with a band colour too few",
         R"([{"type": "hull", "bands": [[4, 0]], "sections": [[0, 2, 2], [5, 3, 3], [9, 0, 0]]}])", "",
         "one colour for each gap"},
        {"a hull band of a bad colour",
         R"([{"type": "hull", "bands": [[4, 0], [30, 0]], "sections": [[0, 2, 2], [5, 3, 3], [9, 0, 0]]}])", "",
         "hue 0 ... 18"},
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
    // Plating has no colour of its own: a design-wide one painted every part alike.
    nlohmann::json hued = nlohmann::json::parse(R"({"files": ["x.ob3"], "bare": true, "plating": {"hue": 8},
        "parts": [{"type": "box", "textured": true, "min": [0, 0, 0], "max": [4, 4, 4]}]})");
    content::BuiltObject refused;
    std::string refusal;
    EXPECT_FALSE(content::BuildObject(hued, &refused, &refusal));
    EXPECT_NE(refusal.find("from each plated part"), std::string::npos) << refusal;
    // A polygon facing away from a point it is not given faces away from the origin.
    nlohmann::json polygon = nlohmann::json::parse(
        R"({"files": ["x.ob3"], "bare": true, "parts": [{"type": "polygon", "facing": "outward",
            "points": [[0, 0, 10], [10, 0, 10], [0, 10, 10]]}]})");
    content::BuiltObject built;
    std::string why;
    EXPECT_TRUE(content::BuildObject(polygon, &built, &why)) << why;
}

// Plated parts show their own colour under the plating: every texel of a plated facet's
// texture but its window lights is in the facet's hue, and the panels (the most common
// texel) are the facet's own colour code.
TEST(ContentKit, PlatedPartsKeepTheirOwnColour) {
    nlohmann::json design = nlohmann::json::parse(R"({"files": ["x.ob3"], "bare": true, "plating": {"lightHue": 18},
        "parts": [
          {"type": "hull", "sides": 6, "textured": true, "colour": [3, 1], "belly": [3, 2],
           "sections": [[-40, 20, 12], [40, 20, 12]]},
          {"type": "box", "textured": true, "colour": [9, 0], "top": [12, 1], "min": [-10, 12, -20], "max": [10, 20, 20]},
          {"type": "box", "textured": true, "colour": [3, 1], "min": [-4, -30, -4], "max": [4, -12, 4]}
        ]})");
    assets::Model3D model;
    std::string why;
    ASSERT_TRUE(content::BuildModel(design, &model, &why)) << why;
    std::set<int> colours;
    for (int i = 0; i < model.facetCount; ++i) {
        const assets::Facet& f = model.facets[size_t(i)];
        if (f.kind != 1) continue;
        SCOPED_TRACE("facet " + std::to_string(i) + " colour " + std::to_string(f.colour));
        colours.insert(f.colour);
        const assets::TextureSlot* slot = nullptr;
        for (const assets::TextureSlot& s : model.textureSlots)
            if (s.slotId != 0 && s.slotId == f.slotId) slot = &s;
        ASSERT_NE(slot, nullptr);
        ASSERT_EQ(slot->pixels.size(), size_t(slot->width) * size_t(slot->height));
        std::map<int, int> count;
        for (uint8_t t : slot->pixels) {
            ++count[t];
            if (t % 19 != f.colour % 19) {
                EXPECT_EQ(t % 19, 18) << "texel " << int(t);
            }
        }
        auto most = std::max_element(count.begin(), count.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
        EXPECT_EQ(most->first, f.colour);
    }
    EXPECT_EQ(colours, (std::set<int>{3 + 19, 3 + 38, 9, 12 + 19}));
}

// Aerials and panels that are not solid are drawn from a texture of their own (read back
// from the file as written) and leave the inside test to the solid parts.
TEST(ContentKit, PartsThatAreNotSolidAreDrawnButNeverHit) {
    nlohmann::json design = nlohmann::json::parse(R"({"files": ["x.spo"], "name": "x", "class": 5,
        "parts": [
          {"type": "box", "colour": [9, 1], "min": [-10, -10, -10], "max": [10, 10, 10]},
          {"type": "box", "solid": false, "colour": [4, 1], "min": [20, -10, -10], "max": [40, 10, 10]},
          {"type": "box", "solid": false, "pattern": "cells", "stripe": [9, 1], "colour": [12, 0],
           "min": [-40, -10, -10], "max": [-20, 10, 10]}
        ]})");
    content::BuiltObject built;
    std::string why;
    ASSERT_TRUE(content::BuildObject(design, &built, &why)) << why;
    assets::ObjectTypeHeader header;
    assets::Model3D model;
    ASSERT_EQ(assets::ReadObjectFile(built.bytes.data(), built.bytes.size(), &header, &model, &why),
              assets::ObjectFileStatus::Ok) << why;
    std::map<int, std::set<int>> texelsByColour;  // of the facets drawn from their own texels
    for (int i = 0; i < model.facetCount; ++i) {
        assets::Facet& f = model.facets[size_t(i)];
        const uint8_t* texels = assets::FacetTexture(&model, &f);
        if (f.colour == 9 + 19) {
            EXPECT_EQ(f.kind, 0);
            continue;
        }
        ASSERT_NE(texels, nullptr) << "facet " << i;
        texelsByColour[f.colour].insert(texels, texels + size_t(f.size1) * size_t(f.size2));
    }
    EXPECT_EQ(texelsByColour[4 + 19], (std::set<int>{4 + 19}));
    EXPECT_TRUE(texelsByColour[12].count(12) && texelsByColour[12].count(9 + 19)) << "cells and their frames";
    struct Probe {
        const char* what;
        int x;
        int inside;
    } probes[] = {{"the solid box", 0, 1}, {"the plain panel", 30, 0}, {"the panel of cells", -30, 0}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(sim::PointInsideMesh(&model, p.x, 1, 2, 1), p.inside);
    }
}

// A hull painted in bands is the plain hull facet for facet, in the same order: only the
// colours differ, ring by ring, the belly still takes the lower faces where it is given, and
// plating leaves an unlit band flat.
TEST(ContentKit, HullBandsRecolourRingsAndKeepTheFacets) {
    const std::string hull = R"("type": "hull", "sides": 4, "colour": [9, 1], "engine": {"glow": 3},
        "sections": [[-20, 6, 6], [0, 8, 8], [20, 0, 0]])";
    const std::string painted[] = {
        R"({"files": ["x.ob3"], "bare": true, "parts": [{)" + hull + R"(}]})",
        R"({"files": ["x.ob3"], "bare": true, "parts": [{)" + hull + R"(, "bands": [[18, 0, "unlit"], [4, 1]]}]})",
        R"({"files": ["x.ob3"], "bare": true, "parts": [{)" + hull +
            R"(, "bands": [[18, 0, "unlit"], [4, 1]], "belly": [6, 2], "textured": true}]})",
    };
    assets::Model3D models[3];
    for (int k = 0; k < 3; ++k) {
        std::string why;
        ASSERT_TRUE(content::BuildModel(nlohmann::json::parse(painted[k]), &models[k], &why)) << why;
    }
    const int unlitOrange = 256 + 10 + 18, blue = 4 + 19, darkGrey = 6 + 38, grey = 9 + 19;
    ASSERT_EQ(models[1].facetCount, models[0].facetCount);
    ASSERT_EQ(models[2].facetCount, models[0].facetCount);
    std::map<int, int> ringColours[2][2];  // by model, by ring: facets of each colour
    for (int i = 0; i < models[0].facetCount; ++i) {
        const assets::Facet& plain = models[0].facets[size_t(i)];
        for (int k = 1; k < 3; ++k) {
            const assets::Facet& f = models[k].facets[size_t(i)];
            SCOPED_TRACE("model " + std::to_string(k) + " facet " + std::to_string(i));
            // Plated quads are hit as flat ones are; an unlit band stays flat.
            const bool platedQuad = k == 2 && f.vertexCount == 4 && f.colour != unlitOrange && i < 8;
            ASSERT_EQ(f.kind, platedQuad ? 1 : plain.kind);
            ASSERT_EQ(f.vertexCount, plain.vertexCount);
            EXPECT_TRUE(std::equal(f.vertices, f.vertices + f.vertexCount, plain.vertices));
            if (i < 8) ++ringColours[k - 1][i / 4][f.colour];  // the two rings come first
            else EXPECT_EQ(f.colour, plain.colour) << "caps, exhaust and glow keep theirs";
        }
    }
    EXPECT_EQ(ringColours[0][0], (std::map<int, int>{{unlitOrange, 4}}));
    EXPECT_EQ(ringColours[0][1], (std::map<int, int>{{blue, 4}}));
    EXPECT_EQ(ringColours[1][0], (std::map<int, int>{{unlitOrange, 3}, {darkGrey, 1}}));
    EXPECT_EQ(ringColours[1][1], (std::map<int, int>{{blue, 3}, {darkGrey, 1}}));
    EXPECT_EQ(models[0].facets[8].colour, grey);
}

}  // namespace
