// The briefing map ("BRIEFVIEW"): a 160 x 100 star chart with a grid, the briefing's markers
// (icon and label) up to the current page, and a bracket animation closing in on the markers
// the page points at. Pages advance by themselves every five seconds; the parent hears each
// new page (kMsgBriefPage) and the end of the presentation (kMsgBriefStop).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/scenery.h"
#include "platform/windows.h"

namespace frontend {

// Messages of the map window (the system's own numbers).
enum : uint32_t {
    kMsgBriefStop = 1826,       // to the map: stop advancing; from it: the last page has been shown
    kMsgBriefPage = 1827,       // from the map: wParam the page now shown
    kMsgBriefStart = 1828,      // page 0, advancing, parent told
    kMsgBriefNext = 1829,       // answers 1 when it moved, 0 on the last page
    kMsgBriefPrevious = 1830,
    kMsgBriefFirst = 1831,
    kMsgBriefSet = 1833,        // lParam: const assets::Briefing* (kept by the caller), or 0
};

constexpr int kMapWidth = 160;
constexpr int kMapHeight = 100;
constexpr int kMapStars = 300;
constexpr int kAnimationSteps = 8;  // step 8 is the animation over
constexpr uint32_t kBriefTimerId = 100;
constexpr uint32_t kBriefTimerMs = 100;
constexpr uint32_t kBriefPageMs = 5000;
constexpr int kFirstMarkerIcon = 2000;
constexpr int kMaxMarkerIcons = 256;

// The half sizes of the bracket squares drawn at animation step `step` (none at 0 and 8).
std::vector<int> HighlightHalfSizes(int step);

// The data file holding marker icon `index` ("ico2004.iab" for icon 4).
std::string MarkerIconFile(int index);

// Registers "BRIEFVIEW"; once at start-up, again harmless.
void RegisterBriefViewClass();

// For tests: the page and animation step a map window is at, or -1 for another window.
int BriefViewPage(platform::WindowHandle window);
int BriefViewStep(platform::WindowHandle window);

}  // namespace frontend
