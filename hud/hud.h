// The head-up display drawn over the 3D frame while a view looks out of a fighter's
// cockpit: two radar discs (ahead and behind) with a mark per object, the boresight ring
// with pointers to a target or navigation point off to the side, the target box with its
// missile-lock diamond, health bar, name and distance, the navigation-point marker, the
// flight-path marker and the status figures. Also the two text overlays of the view: the
// message line (queued one-line messages shown one after another) and the centre message
// (pause notice, end-of-mission texts).
//
// The layout is made for a frame 320 pixels wide; every length is scaled by
// s = width * 256 / 320 (256 = 1.0), some also by the view's zoom. Positions are integers;
// only the two distance texts are computed in double precision.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/math.h"
#include "render/framebuffer.h"
#include "sim/events.h"
#include "sim/universe.h"
#include "sim/view.h"

namespace hud {

// The radar discs of a cockpit, in layout units (a frame 320 wide; y counted from the top).
struct RadarLayout {
    int32_t frontX = 0, frontY = 0;  // centre of the disc for the hemisphere ahead
    int32_t rearX = 0, rearY = 0;    // centre of the disc for the hemisphere behind
    int32_t frontRadius = 0, rearRadius = 0;
    int32_t dashboardTop = 0;  // the row where the dashboard begins (0: none); labels stay above
};

// Where the labels of a marker may go: the frame, the rows the dashboard takes at the
// bottom, and the radar discs (frame columns and rows, rows counted from the bottom).
struct LabelRoom {
    int64_t width = 0, height = 0;
    int64_t floor = 0;                 // rows below this are the dashboard's
    int64_t discX[2] = {}, discY[2] = {}, discR[2] = {};  // radius 0: no disc
};

// The room of a frame of `width` x `height` with a cockpit's layout.
LabelRoom LabelRoomFor(const RadarLayout& layout, int32_t width, int32_t height);

// The first column and the row of the top line of a label block `width` columns wide that
// reaches `below` rows under its top line's row and 8 rows above it, for a marker at
// (x, y): `gap` columns right of the marker, or left of it when the right has no room;
// then moved up or down (and kept inside the frame) so that it lies over the frame, above
// the dashboard and off the radar discs.
foundation::ScreenPoint PlaceLabel(const LabelRoom& room, int64_t x, int64_t y, int64_t gap,
                                   int64_t width, int64_t below);

// The label texts of the status block, in the interface language (Windows-1252).
struct HudLabels {
    std::string speed, power, lasers, shields, hull, missile;
    std::string target, targetSpeed, targetShield, targetHull;
    bool loaded = false;
};

// Short names of missile kinds 0 ... 5.
extern const char* const MissileTypeNames[6];

// Colours of the display: shapes in the renderer's numbering, texts as palette indices.
enum : int32_t {
    kHudTargetBox = 1,
    kHudHostile = 2,
    kHudLines = 3,
    kHudFriendly = 4,
    kHudMissile = 5,
    kHudOther = 9,
};
enum : uint8_t {
    kHudValueText = 11,
    kHudNameText = 12,
    kHudLabelText = 13,
    kHudTargetLabelText = 15,
};

// The labels loaded at start-up (LoadHudLabels); DrawHud loads them itself if nobody did.
extern HudLabels Labels;

// Loads the ten labels from the string table in the current language.
void LoadHudLabels();

// The layout scale of a frame: width * 256 / 320.
int32_t HudScale(int32_t width);

// An object's health, 0 ... 100: half from the hull, half from the shields, for fighters
// and capital ships whose maxima are both above 0; 0 for anything else.
int32_t HealthPercent(const sim::SimObject& object);

// The object's laser energy maximum: parameter 41, or 20000 when it is 0.
int32_t LaserEnergyMax(const sim::SimObject& object);

// The point at distance `radius` from the origin in the direction (dx, dy), both Fixed15;
// (radius, 0) for the zero direction.
foundation::ScreenPoint CirclePoint(int32_t radius, int32_t dx, int32_t dy);

// The orientation of the cockpit model for the view's head-look angles (the pose the
// cockpit layer turns the cockpit by): the reset orientation turned by the heading less a
// quarter turn, then by the pitch. Its third column is the boresight.
foundation::Mat3 CockpitPose(const sim::View& view);

// The whole display for the object the view follows, when that is a typed fighter;
// otherwise nothing. Sets the universe's hudMode to 3. The boresight is taken from
// `cockpitPose` (the cockpit layer's pose of this frame); the first form computes it with
// CockpitPose. fb must be begun with the view's zoom (its projection).
void DrawHud(sim::Universe& universe, render::FrameBuffer& fb, const RadarLayout& layout,
             const sim::View& view);
void DrawHud(sim::Universe& universe, render::FrameBuffer& fb, const RadarLayout& layout,
             const sim::View& view, const foundation::Mat3& cockpitPose);

// Queues a message line: a string id that includes the language offset (textId not 0), or
// a text that may carry both languages (textId 0). objectRef -1 is for everyone; otherwise
// only the active view's followed object's group (its low 16 bits) sees it, and its ship
// index (high 16 bits) + 1 fills a "%d" of a string id's text. Dropped when 15 messages
// wait. The simulation queues through sim::QueueMessage, which this is.
inline void PostHudMessage(sim::Universe& universe, int32_t textId, std::string_view text,
                           int32_t objectRef) {
    sim::QueueMessage(&universe, textId, text, objectRef);
}

// Shows the head message at column 10, row height - 20, for at least 2000 ms of frame time
// each, in the order queued; then moves on to the next.
void DrawMessageLine(sim::Universe& universe, render::FrameBuffer& fb);

// Draws the centre message of sim::ShowCentreMessage centred, while it is shown. Its timers
// age once per painted frame in sim::FrameUpkeep, drawn or not.
void DrawCentreMessage(sim::Universe& universe, render::FrameBuffer& fb);

// Shows string stringBase + the language index in the centre (the simulation's own).
inline void ShowCentreMessage(sim::Universe& universe, int32_t stringBase, int32_t hideAfter,
                              int32_t actionAfter) {
    sim::ShowCentreMessage(universe, stringBase, hideAfter, actionAfter);
}

}  // namespace hud
