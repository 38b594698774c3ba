// The game folder the build made, opened as the game opens it: a settings folder of the
// test's own naming it the main folder, and its packed store; with ObjectFiles::kRead the
// object types are read from its object files too. Everything is let go when the record goes,
// the settings folder last.
#pragma once

#include <string>

#include "assets/images.h"
#include "foundation/data_files.h"
#include "foundation/settings.h"
#include "platform/text.h"
#include "sim/object_files.h"
#include "sim/object_types.h"
#include "tests/foundation/test_folder.h"

namespace test_support {

enum class ObjectFiles { kRead, kLeave };

class OpenGameFolder {
public:
    explicit OpenGameFolder(ObjectFiles objects = ObjectFiles::kRead) : objects_(objects) {
        foundation::WriteSetting("PATH", "MAIN-PATH", platform::Utf8ToCp1252(ORVEX_GAME_DIR));
        foundation::ResetDataFiles();
        foundation::InitFolders();
        opened_ = foundation::OpenPackedStore(foundation::MainFolder() + "orvex.sto") == 1;
        if (objects_ == ObjectFiles::kRead) {
            sim::ReleaseAllObjectTypes();
            sim::SetObjectFileLoader(sim::LoadTypeFromObjectFile, sim::ReleaseTypeModel);
        }
    }
    ~OpenGameFolder() {
        if (objects_ == ObjectFiles::kRead) sim::ReleaseAllObjectTypes();
        assets::ReleaseImageTable();
        foundation::ResetDataFiles();
    }
    OpenGameFolder(const OpenGameFolder&) = delete;
    OpenGameFolder& operator=(const OpenGameFolder&) = delete;

    // False when the store is missing: the content target has not been built.
    bool opened() const { return opened_; }

private:
    SettingsFolder settings_;  // made before the settings are written, gone after the rest
    ObjectFiles objects_;
    bool opened_ = false;
};

}  // namespace test_support
