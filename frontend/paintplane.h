// The simulation's view window ("PAINTPLANE"): the 3D view above the instrument panel. It
// owns the frame buffer its frames are drawn into; a painted frame does the frame's work on
// the world, draws the active view and shows it with the sun's tint. While the stylus
// touches the view it shows the panel's view keypad and hands the touch to it.
#pragma once

#include "platform/windows.h"
#include "render/framebuffer.h"
#include "sim/master.h"

namespace frontend {

// The record of a PAINTPLANE window (its window data).
struct ViewPane {
    platform::WindowHandle window = platform::kNoWindow;
    render::FrameBuffer surface;           // made at the first non-empty size, kept after
    sim::Universe* universe = nullptr;     // shown, not owned
    int32_t viewIndex = 0;
    bool touching = false;                 // the stylus is on the view: the keypad shows
    platform::WindowHandle keyReference = platform::kNoWindow;  // the sheet while F1 is down
};

// The record of a PAINTPLANE window, or none.
ViewPane* ViewPaneOf(platform::WindowHandle window);
// The size message: the frame buffer is made once, at the first non-empty client size.
void SizeViewPane(ViewPane& pane);
// The stylus going down (or up) on the view at (x, y) of the view.
void ViewPaneTouch(ViewPane& pane, bool down, int x, int y);

// The host a mission or film window is opened with in the game: its view window, the
// instrument panel, its painted frames and the key reference.
sim::SimHost MissionHost();

}  // namespace frontend
