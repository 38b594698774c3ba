// The run's private folders (CreateTemporaryFolder) removed, with the files in them, when a
// signal stops the program: SIGINT, SIGTERM, SIGHUP or an abort. A handler may touch only
// what was laid out before it runs, so each folder's path is kept in a fixed slot; the
// handlers are installed only where the signal still has its default action, so a library
// that answers SIGINT itself (the desktop window's quit) keeps doing so.
#pragma once

#include <string_view>

namespace platform {

// Removes `folder` (a native path) and the files in it if a stop signal comes. False when
// every slot is taken or the path is too long; the folder is then only removed normally.
bool RemoveOnStopSignal(std::string_view folder);
// The folder has been removed, or is kept on purpose: a stop no longer touches it.
void ForgetOnStopSignal(std::string_view folder);

}  // namespace platform
