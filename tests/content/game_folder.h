// Fixtures of the content tests derive from GameFolder: the built game folder opened as the
// game opens it, with object types read from its object files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/game_folder.h"

namespace content_test {

// A new folder under the temporary folder, or "" when none could be made.
inline std::string MakeTempFolder(const char* tag) {
    std::string root = (std::filesystem::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
    return ::mkdtemp(root.data()) ? root : std::string();
}

class GameFolder : public ::testing::Test {
protected:
    void SetUp() override {
        game_.emplace();
        ASSERT_TRUE(game_->opened()) << "build the content target first";
    }
    void TearDown() override { game_.reset(); }
    std::optional<test_support::OpenGameFolder> game_;
};

}  // namespace content_test
