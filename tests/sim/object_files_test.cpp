/*
 * Writes one fighter type's file with the asset writer into a temporary folder, then loads it as
 * row 0 through the real object-file loader and compares the result with what went in. The folder
 * becomes the data path through a setting, so the config folder and that setting must be in place
 * before the data files are reset and the folders initialised.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/data_files.h"
#include "foundation/settings.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "platform/text.h"
#include "assets/model.h"
#include "sim/object_files.h"
#include "sim/object_types.h"

namespace sim {
namespace {

// A type's file written by our own writer, read back through the data-file layer.
TEST(ObjectFiles, ATypeLoadsItsClassNamesScaleAndMounts) {
    // mkdtemp replaces the six X characters in place, so root holds the real folder name only
    // after the call.
    std::string root = (std::filesystem::temp_directory_path() / "orvex-objfiles-XXXXXX").string();
    ASSERT_NE(::mkdtemp(root.data()), nullptr);
    platform::SetConfigFolder(root + "/config");
    ASSERT_TRUE(foundation::WriteSetting("PATH", "MAIN-PATH", platform::Utf8ToCp1252(root)));
    foundation::ResetDataFiles();
    foundation::InitFolders();

    assets::ObjectTypeHeader header;
    header.name = "Caza|Fighter";
    header.objectClass = kClassFighter;
    header.description = "Rapido|Fast";
    // Each parameter holds 100 plus its index, so a shifted read shows up: index 10 must come back
    // as 110.
    for (int i = 0; i < assets::kObjectParameters; ++i) header.params[i] = 100 + i;
    assets::Model3D model;
    assets::Model3DInit(&model);
    model.scaleShift = 3;  // scale exponent
    model.mountCount = 2;  // two mount points
    // Each row is a mount's kind followed by x, y and z, so {4, -5, 6, 7} loads as kind 4 at (-5,
    // 6, 7).
    int32_t mounts[2][4] = {{0, 1, 2, 3}, {4, -5, 6, 7}};
    for (int m = 0; m < 2; ++m)
        for (int k = 0; k < 4; ++k) model.mountPoints[m][k] = mounts[m][k];
    std::vector<uint8_t> bytes;
    std::string why;
    ASSERT_TRUE(assets::WriteObjectFile(header, &model, &bytes, &why)) << why;
    assets::Model3DFree(&model);
    const ObjectTypeRow& row = ObjectTypeTable[0];
    ASSERT_TRUE(platform::WriteWholeFile(root + "/" + row.fileName, bytes.data(), bytes.size()));

    // Row 0 must not be loaded already, or LoadObjectType would hand back that type instead of
    // reading the new file.
    ReleaseAllObjectTypes();
    SetObjectFileLoader(LoadTypeFromObjectFile, ReleaseTypeModel);
    ObjectType* type = LoadObjectType(0);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->objectClass, kClassFighter);
    EXPECT_EQ(type->displayName, "Fighter");  // English unless the settings say otherwise
    EXPECT_STREQ(ObjectTypeTable[0].displayName, "Fighter");
    EXPECT_EQ(type->description, "Fast");
    EXPECT_EQ(type->params[10], 110);
    EXPECT_EQ(type->params[40], 0);  // a fighter's run-time fields start cleared
    ASSERT_NE(type->model, nullptr);
    EXPECT_EQ(type->scaleShift, 3);
    ASSERT_EQ(type->mounts.size(), 2u);
    EXPECT_EQ(type->mounts[1].kind, 4);
    EXPECT_EQ(type->mounts[1].pos, (foundation::Vec3{-5, 6, 7}));
    ReleaseObjectType(0);
    EXPECT_EQ(LoadedObjectType(0), nullptr);

    ReleaseAllObjectTypes();
    foundation::ResetDataFiles();
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace sim
