// The film screens: a combat film played in the MASTER window over the main window, in
// place of a screen. When it ends the main window hears 2050 or 2051 as after a mission.
#pragma once

#include <string>

#include "frontend/screens.h"

namespace frontend {

// Closes the current screen and plays the film at `path` in a film window that becomes the
// session's simulation window and current screen, ticking every millisecond. A film that
// cannot be read ends at once.
void PlayFilm(GameSession& session, const std::string& path);

}  // namespace frontend
