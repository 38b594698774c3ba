// The text overlay of a view, drawn after the scene: during a mission the frame-rate
// counter (on its key), during a film its subtitles typed out, or its elapsed time, and for
// the help film the captions of its caption file and the panel's explanation of the button
// last touched. Also the caption file itself: "<seconds>#<text>" a line, beside the film
// with ".txt" for its last four characters; a caption may carry both languages as
// "Spanish|English" and shows the interface language's part.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/framebuffer.h"
#include "sim/master.h"
#include "sim/universe.h"

namespace hud {

constexpr size_t kCaptionTextMax = 127;   // characters of a caption's text
constexpr size_t kCaptionNumberMax = 47;  // characters of a caption's number field
constexpr size_t kSubtitleLine = 40;      // characters of a subtitle line
constexpr size_t kCaptionLine = 33;       // characters of a caption line

struct Caption {
    int32_t startSeconds = 0;
    std::string text;  // as in the file: may carry both languages
};

// The captions of the help film, in file order.
struct CaptionTable {
    std::vector<Caption> entries;
};

// Reads a caption file's bytes. The text ends at the first zero byte; carriage returns are
// dropped anywhere; a last line without its line feed is not taken. A line is the number
// (decimal digits, after optional spaces and a sign; stopped at the first other character;
// the field cut at 47 characters, the value held to the 32-bit range), '#', and the text to
// the line's end (cut at 127 characters; a further '#' is part of it). A line without '#'
// or whose number field has no digit is skipped.
CaptionTable ParseCaptions(std::string_view bytes);

// "help.fli" -> "help.txt": the path with its last four characters replaced (a path of
// fewer than four gets ".txt" appended).
std::string CaptionPathFor(std::string_view filmPath);

// Loads the caption file of the film at `filmPath` into `table`, replacing what it held.
// False, with the missing-file box shown and `table` untouched, when it cannot be read.
bool LoadCaptions(std::string_view filmPath, CaptionTable* table);

// The caption shown at mission time `missionTime` ms: of the entries starting at or before
// that whole second the last in the table; none before the first one starts.
const Caption* CaptionAt(const CaptionTable& table, int32_t missionTime);

// A subtitle broken into its lines: (length / 40) + 1 of them, each up to 40 characters,
// ended early by a line feed, and shortened back to its last space when it would end inside
// a word (the space then starts nothing). A word of more than 40 characters is cut at 40.
// Lines past the end of the text are empty.
std::vector<std::string> SubtitleLines(std::string_view text);

// The frame-rate counter's figure: 1000 / frameTime (0 for a frame time of 0 or less).
int32_t FrameRate(int32_t frameTime);

// The film window's side of the overlay: its help captions and how it is being watched.
struct OverlayFilm {
    bool helpCaptions = false;            // the help film: captions switched on
    const std::string* panelCaption = nullptr;  // the panel's explanation (help mode)
    const CaptionTable* captions = nullptr;
    bool paused = false;
    int32_t speed = 1;                    // 1, 2, 4, or 0 for as fast as possible
};

// The overlay's share of a film window: its watch, and the help captions of its panel.
OverlayFilm OverlayFilmOf(const sim::SimWindow& window);

// Draws the overlay for `universe` into `fb` (the view frame calls it after the scene).
// `film` may be null: a film then shows its subtitles or elapsed time alone.
void DrawViewOverlay(const sim::Universe& universe, render::FrameBuffer& fb, const OverlayFilm* film);

}  // namespace hud
