/*
 * Checks that a file begins like a film before the film player gets it. CheckFilmFile loads the
 * file into memory and reads its first tag and scenery record, then throws the result away;
 * PlayStartFilm reports a refusal or passes the path on to PlayFilm. Paths arrive as UTF-8 and are
 * converted to Windows-1252 for the calls below.
 */
#include "frontend/start_film.h"

#include <cstdio>
#include <vector>

#include "assets/record_stream.h"
#include "assets/scenery.h"
#include "foundation/errors.h"
#include "frontend/film_screens.h"
#include "platform/files.h"
#include "platform/text.h"
#include "sim/film.h"

namespace frontend {
namespace {

// Larger than any film a mission records; a bigger file is not read whole to find out.
constexpr int64_t kLargestFilm = int64_t(256) << 20;

}  // namespace

// Only the opening scenery record is examined, not the records after it. why may be null.
bool CheckFilmFile(const std::string& path, std::string* why) {
    std::vector<uint8_t> bytes;
    std::string problem;
    const std::string local = platform::Utf8ToCp1252(path);
    if (!platform::ReadWholeFile(local, &bytes, kLargestFilm, &problem)) {
        // The reader names the file first; the caller does that.
        const std::string named = platform::NativePath(local) + ": ";
        if (problem.compare(0, named.size(), named) == 0) problem.erase(0, named.size());
        if (why) *why = problem.empty() ? "cannot be read" : problem;
        return false;
    }
    assets::RecordStream stream;
    assets::openReadFromBytes(stream, bytes.data(), bytes.size());
    // atEnd is tested after the read, so a file too short to hold the tag is refused too.
    bool ok = assets::read16(stream) == sim::kFilmTagScenery && !stream.atEnd;
    std::string sceneryWhy;
    if (ok) {
        assets::Scenery scenery;
        assets::sceneryInit(scenery);
        assets::SceneryReadOptions asStored;
        asStored.scaleMarkers = false;
        asStored.resolveSounds = false;
        ok = assets::sceneryRead(scenery, stream, &sceneryWhy, asStored);
        // Released whether or not the read succeeded, as a failed read may have filled part of it.
        assets::sceneryRelease(scenery);
    }
    assets::close(stream);
    if (!ok && why) {
        *why = "not a film (it does not start with a whole scenery record" +
               (sceneryWhy.empty() ? std::string(")") : ": " + sceneryWhy + ")");
    }
    return ok;
}

bool PlayStartFilm(GameSession& session, const std::string& path) {
    std::string why;
    if (!CheckFilmFile(path, &why)) {
        // Built as UTF-8: stderr gets it as it stands, the error box a Windows-1252 copy.
        std::string line = platform::ShownPath(platform::Utf8ToCp1252(path)) + ": " + why;
        std::fprintf(stderr, "orvex: %s\n", line.c_str());
        foundation::ShowError(platform::Utf8ToCp1252(line));
        return false;
    }
    PlayFilm(session, platform::Utf8ToCp1252(path));
    return true;
}

}  // namespace frontend
