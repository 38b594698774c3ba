// What the simulation reads of each model, pinned: a change of colours, plating, lights or
// dressing must leave it alone, or battles flown before and after no longer agree. That is
// the collision faces (their corners, normal and centre, in any order), the mounts, the
// scale, the facet count (a capital ship's smoke rises from a facet picked by its index and
// count) and, for capital ships, the corners of every facet by index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "assets/model.h"
#include "foundation/data_files.h"
#include "foundation/settings.h"
#include "platform/settings_store.h"
#include "platform/text.h"
#include "sim/object_files.h"
#include "sim/object_types.h"

namespace {

// FNV-1a over 32-bit words.
struct Digest {
    uint64_t h = 1469598103934665603ull;
    void Word(int64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= uint64_t(v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    void Vec(const foundation::Vec3& v) { Word(v.x), Word(v.y), Word(v.z); }
};

std::vector<int64_t> Corners(const assets::Facet& f) {
    std::vector<int64_t> out{f.vertexCount};
    for (int k = 0; k < std::min<int>(f.vertexCount, assets::kMaxFacetVertices); ++k)
        out.insert(out.end(), {f.vertices[k].x, f.vertices[k].y, f.vertices[k].z});
    return out;
}

std::string ShapeDigest(const assets::Model3D& m, int objectClass, int scaleShift) {
    Digest d;
    const int count = std::clamp<int>(m.facetCount, 0, int(m.facets.size()));
    d.Word(count), d.Word(scaleShift), d.Word(m.appliedShift), d.Word(m.volumeCount);
    for (int i = 0; i < std::clamp(m.volumeCount, 0, 20); ++i)
        for (int k = 0; k < 6; ++k) d.Word(m.volumes[i][k]);
    d.Word(m.mountCount);
    for (int i = 0; i < std::clamp(m.mountCount, 0, 19); ++i)
        for (int k = 0; k < 4; ++k) d.Word(m.mountPoints[i][k]);
    // The inside test reads flat and plated facets alike, in no particular order.
    std::vector<std::vector<int64_t>> solid;
    for (int i = 0; i < count; ++i) {
        const assets::Facet& f = m.facets[size_t(i)];
        if (f.kind != 0 && f.kind != 1) continue;
        std::vector<int64_t> s = Corners(f);
        s.insert(s.end(), {f.normal.x, f.normal.y, f.normal.z, f.centre.x, f.centre.y, f.centre.z});
        solid.push_back(std::move(s));
    }
    std::sort(solid.begin(), solid.end());
    d.Word(int64_t(solid.size()));
    for (const auto& s : solid)
        for (int64_t v : s) d.Word(v);
    if (objectClass == sim::kClassCapital)
        for (int i = 0; i < count; ++i)
            for (int64_t v : Corners(m.facets[size_t(i)])) d.Word(v);
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, d.h);
    return text;
}

class Shapes : public ::testing::Test {
protected:
    void SetUp() override {
        char root[] = "/tmp/orvex-shapes-config-XXXXXX";
        ASSERT_NE(::mkdtemp(root), nullptr);
        config_ = root;
        platform::SetConfigFolder(config_);
        ASSERT_TRUE(foundation::WriteSetting("PATH", "MAIN-PATH", platform::Utf8ToCp1252(ORVEX_GAME_DIR)));
        foundation::ResetDataFiles();
        foundation::InitFolders();
        ASSERT_EQ(foundation::OpenPackedStore(foundation::MainFolder() + "orvex.sto"), 1)
            << "build the content target first";
        sim::ReleaseAllObjectTypes();
        sim::SetObjectFileLoader(sim::LoadTypeFromObjectFile, sim::ReleaseTypeModel);
    }
    void TearDown() override {
        sim::ReleaseAllObjectTypes();
        foundation::ResetDataFiles();
        platform::SetConfigFolder(config_ + "/gone");
        std::filesystem::remove_all(config_);
    }
    std::string config_;
};

TEST_F(Shapes, EveryModelKeepsWhatTheSimulationReadsOfIt) {
    // A deliberate change of a shape changes its line here, and the battles with it.
    const std::map<std::string, std::string> kPinned = {
        {"n9.spo", "b5e128389ea02d71"},
        {"misil1.spo", "272973174a2af92e"},
        {"misil2.spo", "71a12efd15203929"},
        {"misil3.spo", "fbdccad0adfec0e0"},
        {"misil5.spo", "16d25e588501667d"},
        {"misil4.spo", "49aea9ab5cbccb2f"},
        {"n10.spo", "7a717f74be073982"},
        {"n7.spo", "9d3add701c5b9f1b"},
        {"ataque1.spo", "e6a035bda647d4a8"},
        {"NAVE14.SPO", "bb4521230a547e90"},
        {"NAV1.SPO", "e67dd5e9aa4dde90"},
        {"NAV3.SPO", "cc7150646381fbc0"},
        {"n12.spo", "802f70991f20adaa"},
        {"caza3.spo", "88e956e5199e9543"},
        {"ala1.spo", "da13f51eb11142e5"},
        {"fragata.spo", "0fa7b8fffe068f12"},
        {"cruce.spo", "d40951cf0cd28c9b"},
        {"Carrier.spo", "1982903a83051155"},
        {"Trans3.spo", "9272f961484529fc"},
        {"PORTACON.SPO", "9d6f40e3dc258487"},
        {"lanzader.spo", "16cd6c53663d7ac8"},
        {"B2.SPO", "a030947ef4d5a2e3"},
        {"CRUCERO.SPO", "3aaa390030124e27"},
        {"base5.spo", "34654109776e82b1"},
        {"transp4.spo", "fb8e819ffc777385"},
        {"lanza.spo", "a19b4a2168c5141a"},
        {"cont.SPO", "da62f7fd455b1e28"},
        {"fact6.spo", "121f4e5719aa1302"},
        {"est5.spo", "b3b061b77ad2d19b"},
        {"Tierra.spo", "3fbdc6ae3cab6d2b"},
        {"Jupiter.spo", "0285b519570637e9"},
        {"sol.spo", "0285b519570637e9"},
        {"asteroid.spo", "7d917a35d83d9d86"},
        {"escape.spo", "bba6076d32296055"},
        {"boya.spo", "55cee7120fcb1050"},
        {"min.spo", "4e36863b0b98e0d1"},
        {"ast2.spo", "b64cbccc950e4205"},
        {"ast3.spo", "f703ba4eddebe329"},
        {"Carr2.spo", "4897663eef3ae524"},
        {"cruce21.spo", "16ff382fc8d41ae0"},
        {"planeta1.spo", "3fbdc6ae3cab6d2b"},
        {"traslit4.spo", "0b58c0ebb605fa6f"},
        {"Assault.spo", "fbbbb00ede53ca3d"},
        {"io.spo", "b2db2924a36dd16d"},
        {"luna1.spo", "b2db2924a36dd16d"},
        {"nave6.spo", "2ebbd2f41d864ce8"},
        {"corbeta.spo", "48d13f20aa61f646"},
        {"platform.spo", "75331af14ca8983f"},
        {"devast.spo", "98b06207fd04e039"},
        {"fact4.spo", "e3e912471bb3c3d9"},
        {"trans6.spo", "40c4a9a03a6d3e2f"},
        {"est9.spo", "cdfba908ab141a9f"},
        {"base10.spo", "b019adce3050ff62"},
        {"bomba.spo", "ff475eeac8877ac5"},
    };
    std::set<std::string> seen;
    for (int i = 0; i < sim::kObjectTypeCount; ++i) {
        const std::string file = sim::ObjectTypeTable[i].fileName;
        if (file[0] == '*' || !seen.insert(file).second) continue;
        sim::ObjectType* t = sim::LoadObjectType(i);
        ASSERT_NE(t, nullptr) << file;
        ASSERT_NE(t->model, nullptr) << file;
        const std::string got = ShapeDigest(*t->model, t->objectClass, t->scaleShift);
        auto it = kPinned.find(file);
        if (it == kPinned.end())
            ADD_FAILURE() << file << " has no pinned shape: {\"" << file << "\", \"" << got << "\"},";
        else
            EXPECT_EQ(got, it->second) << file << ": what the simulation reads of it has changed";
        sim::ReleaseObjectType(i);
    }
    EXPECT_EQ(seen.size(), kPinned.size()) << "a pinned file is no longer in the type table";
}

}  // namespace
