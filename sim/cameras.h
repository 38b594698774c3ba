// Camera modes: once per tick, after the world step, every view's camera is placed by its
// mode: a cockpit view that looks about and turns smoothly, a padlock view that keeps a
// second object in sight, chase cameras, a fly-by camera, a camera riding the followed
// ship's last missile and cameras fixed to its hull. The keys that pick a mode are the input
// module's; the renderer reads only the basis, the position and inCockpit.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "sim/universe.h"

namespace sim {

// Camera modes (View::cameraMode).
enum : int32_t {
    kCameraFlyBy = 1,
    kCameraChaseWorld = 2,
    kCameraChaseShip = 3,
    kCameraChaseTarget = 4,
    kCameraCockpit = 5,
    kCameraPadlock = 6,
    kCameraMissile = 7,
    kCameraMount = 8,
};

constexpr int32_t kLookPitchMin = -1280;       // looking down stops at about 14 degrees
constexpr int32_t kLookPitchMax = 32768;
constexpr int32_t kFlyByRange = 16384;

// A camera point of a model without camera mounts: its position and the point it looks at,
// in model coordinates.
struct CameraPoint {
    foundation::Vec3 pos;
    foundation::Vec3 look;
};
extern const CameraPoint kBuiltInCameraPoints[6];

// Pitch and heading (Angle units) of direction v.
void DirectionAngles(foundation::Vec3 v, int32_t* pitch, int32_t* heading);
// smoothedOrbit closes on orbit by dt/256 of the remaining turn; an exactly opposite one is
// nudged first so the turn cannot stall.
void SmoothOrbit(const Universe& universe, View& view);
// The followed object's eye point in world axes (its first kind-0 mount, scaled by 1/8).
foundation::Vec3 EyeOffset(const SimObject& followed);
// lookAngles pitch clamped to -1280 ... 32768.
void ClampLookPitch(View& view);
// F11: the next camera mount of the followed object (or the next built-in point); mode 8.
void NextMountCamera(Universe& universe, View& view);
// mountCamPos and mountCamLook again from the followed object's mountCursor, as the last
// NextMountCamera left them (a film's view record carries the cursor).
void MountCameraFromCursor(View& view);
// The camera of one view by its mode.
void UpdateViewCamera(Universe& universe, View& view);
// Every view's camera, then its basis re-orthonormalised.
void UpdateCameras(Universe& universe);
// The box test: point within range + margin (1024 for a capital ship, else 32) on each axis.
bool NearBox(const SimObject* object, foundation::Vec3 point, int32_t range);

}  // namespace sim
