// A film named on the command line ("orvex FILE.fli"): checked before it is played, so a
// missing or damaged file is said once, on the terminal and in a box, and the menu follows.
#pragma once

#include <string>

#include "frontend/screens.h"

namespace frontend {

// True when the file at `path` (UTF-8) is a film the game can play: a readable regular file
// that starts with a whole scenery record. False with *why saying what is wrong.
bool CheckFilmFile(const std::string& path, std::string* why);

// Plays the film at `path` (UTF-8) in the session's window; one line on stderr and an error
// box when it cannot be played (the menu stays). False when it could not.
bool PlayStartFilm(GameSession& session, const std::string& path);

}  // namespace frontend
