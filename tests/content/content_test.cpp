// The game folder the build made: every object type loads with a model, its class and the
// mounts its class needs; every image of the image table and the font load with pixels; the
// cockpits, the trackball sphere and the panel bitmap are there; the content command gives
// the same bytes on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/data_files.h"
#include "frontend/database_screen.h"
#include "foundation/settings.h"
#include "assets/images.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "platform/text.h"
#include "assets/model.h"
#include "sim/object_files.h"
#include "sim/object_types.h"
#include "tests/content/game_folder.h"

namespace {

std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

using content_test::GameFolder;
using content_test::MakeTempFolder;

int CountMounts(const sim::ObjectType& t, int kind) {
    return int(std::count_if(t.mounts.begin(), t.mounts.end(), [&](const sim::MountPoint& m) { return m.kind == kind; }));
}

// The class a row must load with: its own, or for a hidden row (7) that of the first row
// sharing its file.
int ExpectedClass(int row) {
    static int classes[sim::kObjectTypeCount];
    static bool filled = false;
    if (!filled) {
        sim::ReleaseAllObjectTypes();  // the built-in table
        for (int i = 0; i < sim::kObjectTypeCount; ++i) classes[i] = sim::ObjectTypeTable[i].objectClass;
        filled = true;
    }
    if (classes[row] != sim::kClassHidden) return classes[row];
    for (int i = 0; i < sim::kObjectTypeCount; ++i)
        if (Upper(sim::ObjectTypeTable[i].fileName) == Upper(sim::ObjectTypeTable[row].fileName) &&
            classes[i] != sim::kClassHidden)
            return classes[i];
    return -1;
}

TEST_F(GameFolder, EveryRowWithAFileLoadsWithItsClassAndMounts) {
    // Carriers and stations that fighters land on.
    const std::set<int> landing = {17, 23, 29, 30, 43, 44, 63, 67, 69};
    int loaded = 0;
    for (int i = 0; i < sim::kObjectTypeCount; ++i) {
        const int expected = ExpectedClass(i);
        std::string file = sim::ObjectTypeTable[i].fileName;
        if (file[0] == '*') continue;
        SCOPED_TRACE("row " + std::to_string(i) + " " + file);
        sim::ObjectType* t = sim::LoadObjectType(i);
        ASSERT_NE(t, nullptr);
        ++loaded;
        EXPECT_EQ(t->objectClass, expected);
        ASSERT_NE(t->model, nullptr);
        EXPECT_GT(t->model->facetCount, 0);
        EXPECT_FALSE(t->displayName.empty());
        EXPECT_FALSE(t->description.empty());
        switch (t->objectClass) {
            case sim::kClassFighter:
                EXPECT_EQ(CountMounts(*t, assets::kMountEye), 1);
                EXPECT_GE(CountMounts(*t, assets::kMountGun), 1);
                EXPECT_EQ(CountMounts(*t, assets::kMountMissile), 1);
                EXPECT_GT(t->params[0], 0);   // top speed
                EXPECT_GT(t->params[6], 0);   // hull
                EXPECT_GT(t->params[10], 0);  // shields
                EXPECT_EQ(t->params[19], t->params[10]);
                EXPECT_EQ(t->params[20], t->params[6]);
                for (int bay = 0; bay < 3; ++bay) {
                    EXPECT_GE(t->params[29 + bay], 0);
                    EXPECT_LE(t->params[29 + bay], 5);
                }
                break;
            case sim::kClassCapital:
                if (landing.count(i)) {
                    EXPECT_GE(CountMounts(*t, assets::kMountApproach), 1);
                    EXPECT_GE(CountMounts(*t, assets::kMountHangar), 1);
                }
                EXPECT_GT(t->params[1], 0);  // hull
                EXPECT_LE(t->params[4], CountMounts(*t, assets::kMountGun));  // a muzzle per turret
                break;
            case sim::kClassPlanet:
                EXPECT_EQ(t->params[9] != 0, i == 33 || i == 34 || i == 35) << "only the suns are stars";
                break;
            case sim::kClassMissile:
                EXPECT_GT(t->params[6], 0);   // speed
                EXPECT_GT(t->params[9], 0);   // lock time
                EXPECT_GT(t->params[5], 0);   // flight time
                break;
            default: break;
        }
        sim::ReleaseObjectType(i);
    }
    EXPECT_EQ(loaded, 59);  // the rows without a "*" name
}

// Names and descriptions carry both languages; descriptions run two to four sentences.
TEST_F(GameFolder, HeadersHoldBothLanguages) {
    std::set<std::string> seen;
    for (int i = 0; i < sim::kObjectTypeCount; ++i) {
        std::string file = sim::ObjectTypeTable[i].fileName;
        if (file[0] == '*' || !seen.insert(Upper(file)).second) continue;
        SCOPED_TRACE(file);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(foundation::ReadDataFile(file, &bytes));
        assets::ObjectTypeHeader h;
        ASSERT_EQ(assets::ReadObjectFile(bytes.data(), bytes.size(), &h, nullptr), assets::ObjectFileStatus::Ok);
        for (const std::string& text : {h.name, h.description}) {
            size_t bar = text.find('|');
            ASSERT_NE(bar, std::string::npos) << text;
            for (const std::string& side : {text.substr(0, bar), text.substr(bar + 1)}) {
                EXPECT_FALSE(side.empty());
                if (&text == &h.description) {
                    int sentences = int(std::count(side.begin(), side.end(), '.'));
                    EXPECT_GE(sentences, 2) << side;
                    EXPECT_LE(sentences, 4) << side;
                }
            }
        }
    }
}

// The rows without an object file of their own have their database texts in both languages.
TEST_F(GameFolder, RowsWithoutAFileHaveDatabaseTexts) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(foundation::ReadDataFile("database.txt", &bytes));
    const auto texts = frontend::ParseDatabaseTexts(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    for (int i = 0; i < sim::kObjectTypeCount; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        auto it = texts.find(i);
        EXPECT_EQ(it != texts.end(), sim::ObjectTypeTable[i].fileName[0] == '*');
        if (it == texts.end()) continue;
        for (const std::string& text : {it->second.name, it->second.description}) {
            size_t bar = text.find('|');
            ASSERT_NE(bar, std::string::npos) << text;
            EXPECT_GT(bar, 0u) << text;
            EXPECT_LT(bar + 1, text.size()) << text;
        }
    }
}

// The hit test of a bolt against a fighter (a box of ±420 in eighths of a world unit about
// its centre, checked at the bolt's previous, quarter and middle points each step): a bolt
// fired straight at a fighter from 500 units, at 70 ms steps, hits it before it runs out.
TEST_F(GameFolder, ABoltFiredAtAFighterFrom500UnitsHitsIt) {
    for (int i = 0; i < sim::kObjectTypeCount; ++i) {
        if (ExpectedClass(i) != sim::kClassFighter || sim::ObjectTypeTable[i].fileName[0] == '*') continue;
        sim::ObjectType* t = sim::LoadObjectType(i);
        ASSERT_NE(t, nullptr);
        SCOPED_TRACE(sim::ObjectTypeTable[i].fileName);
        EXPECT_GE(t->scaleShift, 1) << "scale 0 leaves only the mesh test, within 16 units";
        for (int lateral : {0, 20, 40}) {
            int pos = -500, life = t->params[12], dt = 70;
            bool hit = false;
            auto inside = [&](int z) {
                auto local = [&](int v) { return ((v * 8) >> t->scaleShift) << t->scaleShift; };
                return std::abs(local(z)) < 420 && std::abs(local(lateral)) < 420;
            };
            for (bool first = true; life >= 1 && !hit; first = false) {
                int prev = pos;
                if (!first) {
                    pos += dt * 2;
                    life -= dt;
                }
                int step = pos - prev;
                hit = inside(prev) || inside(prev + step / 2) || inside(prev + step / 4) || inside(pos);
            }
            EXPECT_TRUE(hit) << "lateral offset " << lateral;
        }
        sim::ReleaseObjectType(i);
    }
}

// Seen from its own cockpit (the eye as the cockpit layer places it, 15 % out from the
// model's centre), no facet the craft shows there may lie close beside or above the eye:
// such a facet fills the view as a slab. The hull below the eye is the view's floor.
TEST_F(GameFolder, NoFighterHullCrowdsItsOwnCockpitView) {
    constexpr double kNear = 8.0;  // model units
    constexpr int kHiddenInCockpit = 251, kEngine = 250;
    for (int i = 0; i < sim::kObjectTypeCount; ++i) {
        if (ExpectedClass(i) != sim::kClassFighter || sim::ObjectTypeTable[i].fileName[0] == '*') continue;
        sim::ObjectType* t = sim::LoadObjectType(i);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->model, nullptr);
        SCOPED_TRACE(sim::ObjectTypeTable[i].fileName);
        const assets::Model3D& m = *t->model;
        double eye[3] = {};
        for (int k = 0; k < std::min(m.mountCount, 19); ++k)
            if (m.mountPoints[k][0] == assets::kMountEye)
                for (int a = 0; a < 3; ++a) eye[a] = m.mountPoints[k][a + 1] * 1.15;
        for (int f = 0; f < m.facetCount; ++f) {
            const assets::Facet& facet = m.facets[f];
            if (facet.kind != 0 && facet.kind != 1) continue;
            if (facet.slotId == kHiddenInCockpit || facet.slotId == kEngine || facet.vertexCount < 3) continue;
            auto v = [&](int k, int a) {
                const foundation::Vec3& p = facet.vertices[k];
                return double(a == 0 ? p.x : a == 1 ? p.y : p.z) / (1 << assets::kLoadShift);
            };
            auto sub = [](const double* a, const double* b, double* out) { for (int k = 0; k < 3; ++k) out[k] = a[k] - b[k]; };
            auto cross = [](const double* a, const double* b, double* out) {
                out[0] = a[1] * b[2] - a[2] * b[1];
                out[1] = a[2] * b[0] - a[0] * b[2];
                out[2] = a[0] * b[1] - a[1] * b[0];
            };
            auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
            double p0[3] = {v(0, 0), v(0, 1), v(0, 2)}, n[3] = {};
            for (int k = 1; k + 1 < facet.vertexCount; ++k) {  // the polygon's area normal
                double a[3], b[3], c[3], e1[3], e2[3];
                for (int x = 0; x < 3; ++x) a[x] = v(k, x), b[x] = v(k + 1, x);
                sub(a, p0, e1);
                sub(b, p0, e2);
                cross(e1, e2, c);
                for (int x = 0; x < 3; ++x) n[x] += c[x];
            }
            double len = std::sqrt(dot(n, n));
            if (len < 1e-6) continue;
            for (double& x : n) x /= len;
            double toEye[3];
            sub(eye, p0, toEye);
            const double outward[3] = {double(facet.normal.x), double(facet.normal.y), double(facet.normal.z)};
            if (dot(outward, toEye) <= 0) continue;  // the eye sees its back, which is never drawn
            double distance = std::abs(dot(n, toEye));
            if (distance >= kNear) continue;
            if (dot(n, toEye) < 0) for (double& x : n) x = -x;
            double foot[3];
            for (int x = 0; x < 3; ++x) foot[x] = eye[x] - n[x] * distance;
            if (foot[1] < eye[1] - 2) continue;  // beneath the eye
            bool inside = true;
            for (int k = 0; k < facet.vertexCount && inside; ++k) {
                double a[3], b[3], e[3], w[3], c[3];
                for (int x = 0; x < 3; ++x) a[x] = v(k, x), b[x] = v((k + 1) % facet.vertexCount, x);
                sub(b, a, e);
                sub(foot, a, w);
                cross(e, w, c);
                inside = dot(c, n) >= 0;
            }
            EXPECT_FALSE(inside) << "facet " << f << " lies " << distance << " units beside the eye";
        }
        sim::ReleaseObjectType(i);
    }
}

TEST_F(GameFolder, EveryImageOfTheTableAndTheFontLoad) {
    EXPECT_EQ(assets::loadImageTable(), assets::kImageTableRows);
    for (int row = 0; row < assets::kImageTableRows; ++row) {
        const assets::ImageEntry& e = assets::ImageTable[row];
        SCOPED_TRACE(e.fileName);
        EXPECT_GT(e.width, 0);
        EXPECT_GT(e.height, 0);
        EXPECT_GE(e.pixels.size(), size_t(e.width) * e.height);
    }
    // Sprites are 64 × 64 (drawn with a size shift of 6); the sky map is 512 wide.
    for (int row : {16, 20, 21, 22, 24, 39, 45, 60}) {
        EXPECT_EQ(assets::ImageTable[row].width, 64) << row;
        EXPECT_EQ(assets::ImageTable[row].height, 64) << row;
    }
    EXPECT_EQ(assets::ImageTable[25].width, 512);
    EXPECT_EQ(assets::ImageTable[25].height, 256);

    ASSERT_TRUE(assets::loadFont());
    const assets::IabImage& font = assets::FontImage;
    ASSERT_EQ(font.width, 256);
    ASSERT_GE(font.height, 16);
    for (int g = 0; g < 41; ++g) {
        int set = 0;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 7; ++c) {
                uint8_t v = font.pixels[size_t((g / 32) * 8 + r) * font.width + (g % 32) * 7 + c];
                if (v != 247) ++set;
            }
        EXPECT_GE(set, 4) << "glyph " << g;
        EXPECT_LE(set, 30) << "glyph " << g;
    }
    // "-" (38) is one bar across the middle: row 4 of the cell counted from the bottom.
    for (int r = 0; r < 8; ++r) {
        uint8_t v = font.pixels[size_t(8 + r) * font.width + (38 % 32) * 7 + 2];
        EXPECT_EQ(v != 247, r == 4) << r;
    }
}

TEST_F(GameFolder, TheStatusTemplateHoldsTheRegions) {
    ASSERT_EQ(assets::loadImageTable(), assets::kImageTableRows);
    const assets::ImageEntry& t = assets::ImageTable[0];
    ASSERT_EQ(t.width, 128);
    ASSERT_EQ(t.height, 128);
    std::set<int> codes;
    for (int i = 0; i < 128 * 128; ++i) {
        EXPECT_LE(t.pixels[i], 18);
        codes.insert(t.pixels[i]);
    }
    for (int region : {0, 1, 2, 3, 4, 5, 7, 16}) EXPECT_TRUE(codes.count(region)) << region;
    // The corner where the bay-1 glyph is drawn stays clear.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(t.pixels[y * 128 + x], 0);
}

TEST_F(GameFolder, CockpitsHaveAnEyeAndAPanelLargeEnoughForTheirLayout) {
    for (const char* name : {"cabina.ob3", "c1.ob3"}) {
        SCOPED_TRACE(name);
        assets::Model3D m;
        ASSERT_TRUE(assets::Model3DLoad(&m, name));
        EXPECT_GE(m.mountCount, 1);
        EXPECT_EQ(m.mountPoints[0][0], assets::kMountEye);
        const assets::Facet* panel = nullptr;
        for (int i = 0; i < m.facetCount; ++i)
            if (m.facets[i].slotId == 255) panel = &m.facets[i];
        ASSERT_NE(panel, nullptr);
        // The radar screen ends at column 464 and the monitor's 64 rows start at row 175.
        EXPECT_GE(panel->size1, 465);
        EXPECT_GE(panel->size2, 175 + 64);
        EXPECT_LE(panel->size2, 319);
        EXPECT_EQ(panel->size1 % 4, 0);
        EXPECT_EQ(panel->ownPixels.size(), size_t(panel->size1) * panel->size2);
        assets::Model3DFree(&m);
    }
    assets::Model3D sphere;
    ASSERT_TRUE(assets::Model3DLoad(&sphere, "esfptr.ob3"));
    EXPECT_GT(sphere.facetCount, 20);
    assets::Model3DFree(&sphere);
}

TEST_F(GameFolder, ThePanelBitmapHasEveryGaugeLit) {
    std::vector<uint8_t> b;
    ASSERT_TRUE(foundation::ReadDataFile("panel.bmp", &b));
    ASSERT_GE(b.size(), 14u + 1064u + 240u * 100u);
    auto u32 = [&](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24; };
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(u32(18), 240u);
    EXPECT_EQ(u32(22), 100u);
    EXPECT_EQ(b[28], 8);
    EXPECT_EQ(u32(46), 256u);
    uint32_t offset = u32(10);
    ASSERT_EQ(offset, 14u + 1064u);
    // Panel coordinates, top-left origin; the file's rows run bottom-up.
    auto pixel = [&](int x, int y) { return b[offset + size_t(99 - y) * 240 + x]; };
    struct Box { int x, y, w, h; } gauges[] = {{28, 20, 30, 8}, {28, 28, 30, 8}, {145, 53, 7, 30}, {87, 51, 7, 30},
                                               {87, 15, 7, 32}, {146, 15, 7, 32}, {162, 10, 9, 80}};
    for (const Box& g : gauges) {
        int lit = 0;
        for (int y = g.y; y < g.y + g.h; ++y)
            for (int x = g.x; x < g.x + g.w; ++x) lit += pixel(x, y) != 0;
        EXPECT_GT(lit, g.w * g.h / 2) << g.x << "," << g.y;
    }
}

// Two runs of the content command give the same bytes, and the same files as the build's store.
TEST(Content, TheSameSourcesGiveTheSameBytes) {
    std::string a = MakeTempFolder("orvex-content-a"), b = MakeTempFolder("orvex-content-b");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    std::string tool = ORVEX_GAME_DIR "/orvex-tool content ";
    std::string sources = " --sources " ORVEX_SOURCE_DIR "/content";
    ASSERT_EQ(std::system((tool + a + sources + " --loose " + a + "/files").c_str()), 0);
    ASSERT_EQ(std::system((tool + b + sources).c_str()), 0);
    std::vector<uint8_t> sa, sb;
    ASSERT_TRUE(platform::ReadWholeFile(a + "/orvex.sto", &sa));
    ASSERT_TRUE(platform::ReadWholeFile(b + "/orvex.sto", &sb));
    EXPECT_GT(sa.size(), 100000u);
    EXPECT_TRUE(sa == sb);

    foundation::ResetDataFiles();
    ASSERT_EQ(foundation::OpenPackedStore(ORVEX_GAME_DIR "/orvex.sto"), 1);
    std::vector<std::string> files = platform::ListFolder(a + "/files", "*");
    EXPECT_GE(files.size(), 119u);  // objects, cockpits, 60 images, the font, the panel
    for (const std::string& name : files) {
        std::vector<uint8_t> fresh, packed;
        ASSERT_TRUE(platform::ReadWholeFile(a + "/files/" + name, &fresh));
        std::string copy = a + "/packed";
        platform::FileHandle out = platform::OpenFile(copy, platform::FileMode::WriteTruncate);
        ASSERT_NE(out, platform::kInvalidFile);
        EXPECT_EQ(foundation::UnpackEntry(name, out), 1) << name;
        platform::CloseFile(out);
        ASSERT_TRUE(platform::ReadWholeFile(copy, &packed));
        EXPECT_TRUE(fresh == packed) << name;
    }
    foundation::ResetDataFiles();
    std::filesystem::remove_all(a);
    std::filesystem::remove_all(b);
}

}  // namespace
