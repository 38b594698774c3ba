// The camera: a view onto the universe with its position, basis and zoom, the projection
// it sets up for a frame (the focal length and its two ratios), and how an object's position and
// orientation are expressed relative to it before its facets are set up.
//
// Camera space: x = right . d, y = up . d, z = forward . d for a world offset d; z is the
// depth, positive in front of the eye. Screen: column = centreX + x * focal / z, row =
// centreY + y * focal / z (rows grow upwards, as the frame buffer's do).
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "assets/model.h"
#include "render/framebuffer.h"

namespace render {

// What drawing needs of a camera.
struct View {
    int32_t zoom = 320;            // 1/256 units
    foundation::Vec3 cameraPos;    // world position of the eye
    int32_t angleSum[3] = {};      // sums of the angles passed to ViewRotate
    foundation::Vec3 forward, up, right;  // Fixed15 basis in world coordinates
    foundation::Mat3 worldToCamera;  // rows right, up, forward
    foundation::Mat3 cameraToWorld;  // its transpose
    uint32_t sunTint = 0;          // sun-glare tint: red low byte, then green, then blue
};

// The focal length for a buffer width and a zoom: 80 % of the width at zoom 256.
int32_t FocalFor(int32_t width, int32_t zoom);

// Sets the surface's focal length and its ratios for a frame at `zoom`.
void SetProjection(FrameBuffer& fb, int32_t zoom);

// Basis forward (1, 0, 0), up (0, 1, 0), right (0, 0, -1); zoom 320; position and sums
// zero; matrices derived.
void ViewInit(View& view);

// The initial basis and zero angle sums again, then the matrices.
void ViewReset(View& view);

// Adds a, b, c to the angle sums and turns the basis: b pitches forward towards up, c
// turns forward towards right, a rolls up towards right; then derives the matrices.
void ViewRotate(View& view, foundation::Angle a, foundation::Angle b, foundation::Angle c);

// Rebuilds worldToCamera (rows right, up, forward) and cameraToWorld from the basis.
void ViewDeriveMatrices(View& view);

// What placing an object needs of it; the simulation fills it from its object record.
struct PlacedObject {
    foundation::Vec3 position;  // world position
    int32_t typeClass = 0;      // 1 fighter ... 6 ground installation; 1 and 4 are zoomed
    int32_t scaleExponent = 0;  // world size = model size * 2^scaleExponent
};

// Where an object is drawn. Craft (classes 1 and 4) are brought nearer by the engine's
// zoomShift.
struct Placement {
    foundation::Vec3 t;          // camera-space position at the scale its model is drawn at
    int32_t coordShift = 4;      // the model's vertices are taken at 2^coordShift scale
    foundation::Vec3 fullScale;  // camera-space position at full scale (draw order, HUD)
};
Placement PlaceObject(const View& view, const PlacedObject& object);

// The object-to-camera rotation for an object whose rows (row 0 forward) give its axes in
// world coordinates.
foundation::Mat3 ObjectToCamera(const View& view, const foundation::Mat3& objectRows);

}  // namespace render
