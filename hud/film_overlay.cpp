/*
 * Turns caption files into timed entries, breaks subtitles into lines and draws the text over a
 * finished view. DrawViewOverlay chooses by the universe's state: outside a film only the frame
 * rate can appear; in a film come subtitles or elapsed time, then what the film window adds.
 * OverlayFilmOf gathers that window's part as pointers into its panel. Vertical positions count
 * upwards from the bottom edge, so later lines have smaller y.
 */
#include "hud/film_overlay.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "assets/images.h"
#include "foundation/data_files.h"
#include "foundation/language.h"
#include "hud/panel.h"
#include "hud/text.h"
#include "sim/film.h"

namespace hud {
namespace {

constexpr uint8_t kClear = 247;  // a background that leaves the picture alone

// The number field: spaces, a sign, digits up to the first other character.
bool ReadNumber(std::string_view field, int32_t* value) {
    // Without a digit it returns false and leaves *value alone. What follows the digits is
    // ignored, so "12 s" reads as 12.
    size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
    if (i >= field.size() || field[i] < '0' || field[i] > '9') return false;
    int64_t n = 0;
    // Holding n at 2^32 on each step keeps a long run of digits from overflowing, yet stays above
    // the 32-bit range, so the final clamp gives the limit: 99999999999 reads as 2147483647.
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
        n = std::min<int64_t>(n * 10 + (field[i] - '0'), int64_t{1} << 32);
    if (negative) n = -n;
    *value = static_cast<int32_t>(std::clamp<int64_t>(n, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max()));
    return true;
}

void Draw(render::FrameBuffer& fb, const std::string& text, int32_t x, int32_t y, uint8_t fg, uint8_t bg) {
    DrawText(fb, text.c_str(), x, y, fg, bg, assets::FontImage);
}

// A text in lines of 33 characters: the first at y, each next one 15 rows lower.
void DrawCaptionLines(render::FrameBuffer& fb, const std::string& text, int32_t y, uint8_t fg) {
    // Stops once a line would lie wholly below the picture. A text of 70 characters from y 35
    // takes three lines, at 35, 20 and 5.
    for (size_t at = 0; at < text.size() && y > -15; at += kCaptionLine, y -= 15)
        Draw(fb, text.substr(at, kCaptionLine), 0, y, fg, 0);
}

}  // namespace

CaptionTable ParseCaptions(std::string_view bytes) {
    CaptionTable table;
    size_t end = bytes.find('\0');
    if (end != std::string_view::npos) bytes = bytes.substr(0, end);
    std::string line;
    for (char c : bytes) {
        if (c == '\r') continue;
        if (c != '\n') {
            line += c;
            continue;
        }
        // The first '#' divides the line, so "12#Go #2" starts at 12 with the text "Go #2".
        size_t hash = line.find('#');
        int32_t start = 0;
        if (hash != std::string::npos &&
            ReadNumber(std::string_view(line).substr(0, std::min(hash, kCaptionNumberMax)), &start))
            table.entries.push_back({start, line.substr(hash + 1, kCaptionTextMax)});
        // Cleared whether or not the line was taken, so a skipped line does not run into the next.
        line.clear();
    }
    return table;
}

std::string CaptionPathFor(std::string_view filmPath) {
    std::string path(filmPath);
    if (path.size() >= 4) path.resize(path.size() - 4);
    return path + ".txt";
}

bool LoadCaptions(std::string_view filmPath, CaptionTable* table) {
    std::vector<uint8_t> bytes;
    if (!foundation::ReadDataFileWithWarning(CaptionPathFor(filmPath), &bytes)) return false;
    *table = ParseCaptions(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return true;
}

const Caption* CaptionAt(const CaptionTable& table, int32_t missionTime) {
    const int32_t second = missionTime / 1000;
    const Caption* shown = nullptr;
    // The scan runs to the end because the entries keep file order, which need not be sorted by
    // time.
    for (const Caption& c : table.entries)
        if (c.startSeconds <= second) shown = &c;
    return shown;
}

std::vector<std::string> SubtitleLines(std::string_view text) {
    // The count is fixed before breaking: 80 characters without a space fill two lines, and the
    // third is empty.
    const size_t count = text.size() / kSubtitleLine + 1;
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t n = 0; n < count; ++n) {
        if (at >= text.size()) {
            lines.emplace_back();
            continue;
        }
        // stop ends this line and next begins the following one. They differ by one when a space
        // or line feed is swallowed between them.
        size_t stop = std::min(text.size(), at + kSubtitleLine);
        size_t feed = text.find('\n', at);
        size_t next = stop;
        if (feed != std::string_view::npos && feed < stop) {
            stop = feed;
            next = feed + 1;
        } else if (stop < text.size() && text[stop] == ' ') {
            next = stop + 1;
        } else if (stop < text.size() && text[stop - 1] != ' ') {
            // Inside a word: back to its last space, unless the word fills the whole line.
            size_t space = text.rfind(' ', stop - 1);
            // A space at or before the line's start would give an empty line or reach back into an
            // earlier one. With the line from 0, a space at 36 and a word across 40, the line is 0
            // ... 35 and the next starts at 37.
            if (space != std::string_view::npos && space > at) {
                stop = space;
                next = space + 1;
            }
        }
        lines.emplace_back(text.substr(at, stop - at));
        at = next;
    }
    return lines;
}

// The pointers are borrowed from the panel, so the result must not outlive it. Without a panel
// help captions stay off.
OverlayFilm OverlayFilmOf(const sim::SimWindow& window) {
    OverlayFilm film;
    film.paused = window.paused != 0;
    film.speed = window.watch.speed;
    if (const Panel* panel = PanelOf(window.panelWindow)) {
        film.helpCaptions = panel->helpMode != 0;
        film.panelCaption = &panel->captionText;
        film.captions = &panel->captions;
    }
    return film;
}

// Whole frames only: 16 ms gives 62, and more than 1000 ms gives 0.
int32_t FrameRate(int32_t frameTime) { return frameTime > 0 ? 1000 / frameTime : 0; }

void DrawViewOverlay(const sim::Universe& u, render::FrameBuffer& fb, const OverlayFilm* film) {
    if (!fb.pixels) return;
    char figure[48];
    if (!u.playingFilm) {
        if (u.showFrameRate) {
            std::snprintf(figure, sizeof figure, "%d", FrameRate(u.frameTime));
            Draw(fb, figure, 20, 20, 13, kClear);
        }
        return;
    }
    if (!u.subtitles.empty()) {
        std::vector<std::string> lines = SubtitleLines(sim::SubtitleText(u.subtitles, u.missionTime));
        // The block grows upwards from a fixed bottom line: three lines stand at 37, 28 and 19, a
        // single one at 19.
        int32_t y = static_cast<int32_t>(9 * lines.size());
        for (const std::string& line : lines) {
            Draw(fb, line, 20, y + 10, 13, kClear);
            y -= 9;
        }
    } else {
        std::snprintf(figure, sizeof figure, "%d ms", u.missionTime);
        Draw(fb, figure, 20, 5, 12, kClear);
    }
    if (!film) return;
    // Normal speed shows nothing, and a pause hides the speed.
    if (film->paused || film->speed != 1) {
        // How the film is being watched, at the top right.
        if (film->paused)
            std::snprintf(figure, sizeof figure, "PAUSE");
        else if (film->speed == 0)
            std::snprintf(figure, sizeof figure, "MAX");
        else
            std::snprintf(figure, sizeof figure, "%dX", film->speed);
        // Seven pixels a character place the text against the right edge: "PAUSE" is 35 wide and
        // starts at 599 on a 640 pixel surface.
        int32_t width = static_cast<int32_t>(std::string_view(figure).size()) * 7;
        Draw(fb, figure, fb.width - width - 6, fb.height - 12, 13, kClear);
    }
    if (!film->helpCaptions) return;
    // Both texts can show at once. The film's caption starts at 100, and even 127 characters take
    // four lines, down to 55, above the panel's text at 35.
    if (film->panelCaption && !film->panelCaption->empty()) DrawCaptionLines(fb, *film->panelCaption, 35, 15);
    if (film->captions)
        if (const Caption* c = CaptionAt(*film->captions, u.missionTime))
            DrawCaptionLines(fb, foundation::PickLanguageText(c->text), 100, 13);
}

}  // namespace hud
