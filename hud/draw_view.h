// The frame of a 3D view: one picture of one view of the universe in a fixed order, the
// cockpit first, the objects nearest first with their effects, the sky last, then the dust,
// the sun's glare and the overlays. The coverage mask makes what is drawn earlier hide what
// comes later, so nothing is depth-sorted per pixel.
//
// Drawing moves nothing of the world on: the frame's work is the simulation's
// (sim::AdvanceFrame, part of every painted frame's FrameUpkeep). A drawn frame is that work,
// then DrawView, then the centre message's aging (sim::AgeCentreMessage); the picture shows
// each object as the frame's work found it at its turn (the view's record of the frame).
// Only the head-up display's own state moves as it is shown: the message line runs through
// its queue in drawn frames alone, as it always has.
#pragma once

#include <cstdint>
#include <string>

#include "render/framebuffer.h"
#include "sim/universe.h"

namespace hud {

// One frame of view viewIndex into fb, as the universe stands after the view's frame work. A
// surface without pixels gets nothing drawn.
void DrawView(sim::Universe& universe, render::FrameBuffer& fb, int32_t viewIndex);

// Loads what drawing views needs from the data files: the image table, the bitmap font and
// the cockpits. After InitFolders and the store; once per run.
void LoadViewData();

// Draws the view (DrawView, after its frame work) into a width x height surface and writes it
// as a PNG through the palette with the view's sun tint. False (with *why) when the surface
// or the file cannot be made.
bool RenderViewToPng(sim::Universe& universe, int32_t viewIndex, int width, int height,
                     const std::string& path, std::string* why = nullptr);

}  // namespace hud
