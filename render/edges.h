// The scan-edge walkers: polygon outlines are walked row by row into the frame buffer's
// edge table (a left and a right column per row) and, for shaded polygons, the light
// value at each end into the attribute table. The span fillers consume the tables.
#pragma once

#include <cstdint>

#include "render/framebuffer.h"

namespace render {

// Marks the touched rows and the vertex-row list empty; yMin := height, yMax := -1.
void EdgesClear(FrameBuffer& fb);

// Moves the pen without walking an edge.
void EdgeMoveTo(FrameBuffer& fb, int32_t x, int32_t y);

// Walks the edge from the pen to (x, y) into the edge table; the pen moves to (x, y). The
// same rows get the same columns whichever way the edge is walked.
void EdgeTo(FrameBuffer& fb, int32_t x, int32_t y);

// As EdgeTo, carrying a light value from lightFrom (at the pen) to lightTo along the edge
// into the attribute table. Lights outside -319 ... 319 take the other end's value (0 when
// both are outside).
void EdgeToShaded(FrameBuffer& fb, int32_t x, int32_t y, int32_t lightFrom, int32_t lightTo);

}  // namespace render
