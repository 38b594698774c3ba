// The frame of a view as the simulation runs it: what a painted frame does to the world,
// whether or not it is drawn, so that a run without pictures and a film replay go exactly as
// drawn play. Explosion phases and particle effects advance (active view only), moving parts
// turn, fire records renew and run down, the dust follows the camera, camera-space positions
// are taken for the draw list, and the sun's tint is found.
//
// The picture is drawn after the frame's work, but shows each object as the work found it at
// its turn in the draw list (nearest first): the frame keeps that in the view's record of it
// (View::shown), which the drawing reads.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "sim/view.h"

namespace sim {

struct Universe;

// The followed craft is not drawn from its own cockpit (modes 5 and 6) until it explodes
// (deathPhase is the object's as the frame found it).
bool FollowedHidden(const View& view, const SimObject& object, int32_t deathPhase);

// The sun's glare for a view looking along `forward` (Fixed15) with light direction
// lightDir: s = -(sum of (forward_i >> 8) * lightDir_i) >> 3; no tint below 1800, then
// sunColour x min(s - 1800, 200) / 256 per channel (red low byte, green, blue).
uint32_t SunTint(foundation::Vec3 forward, const int32_t lightDir[3], int32_t sunColour);

// Everything a frame of view viewIndex does to the universe (see above), recorded in the
// view's `shown`. Nothing for a view index out of range.
void AdvanceFrame(Universe& universe, int32_t viewIndex);

// The Angle a model's parts turned in the recorded frame; 0 for one not turned.
int32_t FrameModelTurn(const FrameShown& shown, const assets::Model3D* model);

}  // namespace sim
