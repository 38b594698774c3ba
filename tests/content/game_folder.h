// The game folder the build made, opened as the game opens it: a settings folder of the
// test's own naming it the main folder, its packed store, and object types read from its
// object files. Fixtures of the content tests derive from GameFolder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "assets/images.h"
#include "foundation/data_files.h"
#include "foundation/settings.h"
#include "platform/settings_store.h"
#include "platform/text.h"
#include "sim/object_files.h"
#include "sim/object_types.h"

namespace content_test {

// A new folder under the temporary folder, or "" when none could be made.
inline std::string MakeTempFolder(const char* tag) {
    std::string root = (std::filesystem::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
    return ::mkdtemp(root.data()) ? root : std::string();
}

class GameFolder : public ::testing::Test {
protected:
    void SetUp() override {
        config_ = MakeTempFolder("orvex-content-config");
        ASSERT_FALSE(config_.empty());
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
        assets::ReleaseImageTable();
        foundation::ResetDataFiles();
        platform::SetConfigFolder(config_ + "/gone");
        std::filesystem::remove_all(config_);
    }
    std::string config_;
};

}  // namespace content_test
