// The frame of a 3D view: one picture of one view of the universe in a fixed order, the
// cockpit first, the objects nearest first with their effects, the sky last, then the dust,
// the sun's glare and the overlays. The coverage mask makes what is drawn earlier hide what
// comes later, so nothing is depth-sorted per pixel.
//
// A frame also moves things on: explosion phases, particle effects, moving parts, fire
// records, dust and the camera-space positions the draw lists are sorted by. AdvanceView
// does all of that without drawing, so a run without pictures (tools, tests) goes exactly as
// a drawn one and a film replays the same either way.
#pragma once

#include <cstdint>
#include <string>

#include "render/cockpit_layer.h"
#include "render/framebuffer.h"
#include "sim/universe.h"

namespace hud {

// What the frame hands to the cockpit table, the cockpit instruments and the head-up
// display. The defaults are the loaded cockpits (LoadCockpits), their instruments, and the
// head-up display with the message line and the centre message; tests replace them.
struct ViewOverlays {
    // The cockpit of an object type row, or none (no cockpit layer for that type).
    const render::CockpitModel* (*cockpitFor)(int32_t typeRow) = nullptr;
    // Paints the instruments into the begun panel surface for the followed ship.
    void (*drawCockpitInstruments)(sim::Universe& universe, render::FrameBuffer& surface,
                                   int32_t typeRow, sim::SimObject& ship, sim::View& view) = nullptr;
    // Target and message boxes, the head-up display and the panel indicators (step 8).
    void (*drawOverlays)(render::FrameBuffer& fb, sim::Universe& universe, sim::View& view,
                         int32_t viewIndex) = nullptr;
};

ViewOverlays DefaultViewOverlays();
extern ViewOverlays gViewOverlays;

// The sun's glare for a view looking along `forward` (Fixed15) with light direction
// lightDir: s = -(sum of (forward_i >> 8) * lightDir_i) >> 3; no tint below 1800, then
// sunColour x min(s - 1800, 200) / 256 per channel (red low byte, green, blue).
uint32_t SunTint(foundation::Vec3 forward, const int32_t lightDir[3], int32_t sunColour);

// One frame of view viewIndex into fb. A surface without pixels gets nothing drawn, but the
// frame still moves things on as AdvanceView does.
void DrawView(sim::Universe& universe, render::FrameBuffer& fb, int32_t viewIndex);

// Everything a frame of view viewIndex does to the universe, without drawing: explosion
// phases and particle effects (active view only), moving parts, fire records, dust,
// camera-space positions, the sun tint.
void AdvanceView(sim::Universe& universe, int32_t viewIndex);

// Makes AdvanceView of the active view the frame work of every painted frame that draws
// nothing (sim::SetFrameWork): tools and the game call it once, so that their headless runs
// and replays move on exactly as drawn frames do.
void InstallViewFrame();

// Loads what drawing views needs from the data files: the image table, the bitmap font and
// the cockpits. After InitFolders and the store; once per run.
void LoadViewData();

// Draws one frame of the view (DrawView, so it counts as that tick's frame: call it in place
// of AdvanceView) into a width x height surface and writes it as a PNG through the palette
// with the view's sun tint. False (with *why) when the surface or the file cannot be made.
bool RenderViewToPng(sim::Universe& universe, int32_t viewIndex, int width, int height,
                     const std::string& path, std::string* why = nullptr);

}  // namespace hud
