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
#include "tests/content/game_folder.h"
#include "tests/support/hash.h"

namespace {

// The words of a shape, folded into FNV-1a.
struct Digest {
    test_support::Fnv1a hash;
    void Word(int64_t v) { hash.Word64(static_cast<uint64_t>(v)); }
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
    std::snprintf(text, sizeof text, "%016" PRIx64, d.hash.h);
    return text;
}

class Shapes : public content_test::GameFolder {};

TEST_F(Shapes, EveryModelKeepsWhatTheSimulationReadsOfIt) {
    // A deliberate change of a shape changes its line here, and the battles with it.
    const std::map<std::string, std::string> kPinned = {
        {"n9.spo", "f727cacb3416a973"},
        {"misil1.spo", "d670db3f5fee8788"},
        {"misil2.spo", "879888e290202677"},
        {"misil3.spo", "43427da5a97fb78e"},
        {"misil5.spo", "e736e1997251a043"},
        {"misil4.spo", "70b39629176749d1"},
        {"n10.spo", "5a965e3fee404040"},
        {"n7.spo", "bc3b69151e4914fd"},
        {"ataque1.spo", "1618f02d51444ed6"},
        {"NAVE14.SPO", "69e5118a5961fdea"},
        {"NAV1.SPO", "b20119d710914c96"},
        {"NAV3.SPO", "f1d752aa57bdbdd2"},
        {"n12.spo", "b6f54cd9d4d0872c"},
        {"caza3.spo", "1f8c08324d1ccead"},
        {"ala1.spo", "7cb03ee5260e73ab"},
        {"fragata.spo", "f5d0cbbd97c6af8c"},
        {"cruce.spo", "35a6dd0ebd2d5625"},
        {"Carrier.spo", "db97938ddf03b08f"},
        {"Trans3.spo", "1ff6f36c56a0de9e"},
        {"PORTACON.SPO", "ec1f1e32e6dfc2e5"},
        {"lanzader.spo", "b413b5b29343e8e2"},
        {"B2.SPO", "d17866c90217d48d"},
        {"CRUCERO.SPO", "662787a2323a0589"},
        {"base5.spo", "44fd215445a4d247"},
        {"transp4.spo", "0577e5fa98560b9f"},
        {"lanza.spo", "24f08058abc68498"},
        {"cont.SPO", "f84e14d912c82c76"},
        {"fact6.spo", "0d8a7e07e90c7504"},
        {"est5.spo", "29344896ef8854dd"},
        {"Tierra.spo", "8612e14d92a7654d"},
        {"Jupiter.spo", "c34af2e2784c9a8f"},
        {"sol.spo", "c34af2e2784c9a8f"},
        {"asteroid.spo", "360b12ad6fa745fc"},
        {"escape.spo", "1cd505c4d6e533db"},
        {"boya.spo", "2c3c545f34729b5e"},
        {"min.spo", "19a66e0375f86493"},
        {"ast2.spo", "2d21701d8ad2b08f"},
        {"ast3.spo", "4c76828812c05353"},
        {"Carr2.spo", "55c9c60ed3d41e6e"},
        {"cruce21.spo", "ab42be2e48f1583e"},
        {"planeta1.spo", "8612e14d92a7654d"},
        {"traslit4.spo", "aaea75131d512861"},
        {"Assault.spo", "cbaeba871b9fd52b"},
        {"io.spo", "12f57ed72be5010b"},
        {"luna1.spo", "12f57ed72be5010b"},
        {"nave6.spo", "944272e0dbf0d896"},
        {"corbeta.spo", "906e8916db4ec318"},
        {"platform.spo", "3ff68f2b319794b9"},
        {"devast.spo", "0bab5a3d4e01daef"},
        {"fact4.spo", "e54ac0d8597c538b"},
        {"trans6.spo", "f9a1bf128894b3b1"},
        {"est9.spo", "ae9fe06ed8eae0e1"},
        {"base10.spo", "b53085a0b59a3104"},
        {"bomba.spo", "be0930eca0d077c3"},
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
