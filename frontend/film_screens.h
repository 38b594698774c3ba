// The film screens: a combat film played in the MASTER window over the main window, in
// place of a screen (the Videos command chooses it with the file-open dialog), and the help
// film, whose panel explains its buttons and whose caption file is shown over the view.
// When a film ends the main window hears 2050 or 2051 as after a mission.
#pragma once

#include <string>

#include "frontend/screens.h"

namespace frontend {

// The help film, in the main folder, with its caption file help.txt beside it.
constexpr const char* kHelpFilm = "help.fli";

// Closes the current screen and plays the film at `path` in a film window that becomes the
// session's simulation window and current screen, ticking every millisecond. A film that
// cannot be read ends at once. False when no film window could be made.
bool PlayFilm(GameSession& session, const std::string& path);

// PlayFilm, then the panel in help mode and the captions of the film's caption file (a
// missing one is reported and the film plays without captions).
void PlayHelpFilm(GameSession& session, const std::string& path);

// The Videos command: the file-open dialog over the films folder for a ".fli" film; the
// chosen one is played. Cancelling leaves the menu as it was.
void ChooseAndPlayFilm(GameSession& session);

}  // namespace frontend
