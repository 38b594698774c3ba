// A view onto the universe: the renderer's camera (position, basis, zoom) with the fields
// the simulation keeps for its camera modes, its depth-ordered draw list and per-slot
// state. The universe keeps the draw lists in step with the object table: every created
// object is inserted, every removed one taken out, and each world step re-sorts them
// farthest first.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/math.h"
#include "render/camera.h"
#include "render/effects.h"

namespace sim {

struct SimObject;
struct Universe;

constexpr int kMaxObjects = 200;  // object slots of a universe

// One slot as the last frame's work (sim/frame) found it at its turn, before moving it on.
struct ShownObject {
    bool placed = false;          // the slot was in the draw list that frame
    int32_t deathPhase = 0;
    int32_t flashSize = 0;
    int32_t lifeLeft = 0;
    int32_t partLag = 0;          // Angle the model's parts were behind where the frame left them
    int32_t fireTimer[5] = {};    // the fire records' timers before they ran down
    int32_t effect = -1;          // index into FrameShown::effects: its effect before it moved on
};

// What the last frame of a view showed: its picture is drawn after its work.
struct FrameShown {
    bool valid = false;
    // Camera-space positions before the frame placed anything: the cockpit is drawn first.
    foundation::Vec3 priorSpacePos[kMaxObjects];
    ShownObject objects[kMaxObjects];
    std::vector<render::ParticleEffect> effects;
    // Angle each model's parts turned in the whole frame.
    std::vector<std::pair<const assets::Model3D*, int32_t>> modelTurns;
};

// The renderer's camera (position, basis, zoom, tint) with the simulation's camera fields
// and per-slot state around it.
struct View : render::View {
    int32_t cameraMode = 0;
    int32_t followedSlot = -1;          // object slot the camera belongs to or follows, -1 none
    int32_t drawOrder[kMaxObjects] = {};  // slots by decreasing distance
    int32_t drawCount = 0;              // entries in drawOrder
    foundation::Vec3 cameraSpacePos[kMaxObjects];  // per slot, last frame's camera-space position
    foundation::Vec3 headingHistory[4];  // last forward vectors of the followed object
    int32_t historyCount = 0;
    foundation::Vec3 orbit;             // Fixed15: camera direction relative to the followed object
    foundation::Vec3 smoothedOrbit;     // orbit as followed smoothly
    int32_t snapCamera = 1;             // always 1
    int32_t inCockpit = 0;              // 1 while the cockpit is shown (modes 5 and 6)
    SimObject* followed = nullptr;      // the object the camera belongs to or follows
    SimObject* lookTarget = nullptr;    // second object: kept in sight in modes 4 and 6
    int32_t lookAngles[3] = {};         // head-look pitch and heading (Angle), third unused
    int32_t chaseDistance = 128;        // 64 ... 1000
    foundation::Vec3 mountCamPos;       // model coordinates
    foundation::Vec3 mountCamLook;
    FrameShown shown;                   // kept by AdvanceFrame (sim/frame)
};

// The initial camera (render::ViewInit: forward +x, up +y, right -z, zoom 320, empty draw
// list) and the simulation's camera fields at their defaults.
void ViewInit(View* view);
// The camera-space position of a world point for an object of class `objectClass`
// (fighters and missiles are placed nearer by the "ZOOMCAZA" shift, as they are drawn).
foundation::Vec3 CameraSpacePosition(const View& view, foundation::Vec3 pos, int32_t objectClass);

// Inserts a slot into the draw list at its depth (farthest first) and stores its position.
void DrawListInsert(View* view, int32_t slot, foundation::Vec3 cameraSpace);
// Takes a slot out of the draw list; false when it was not in it.
bool DrawListRemove(View* view, int32_t slot);
// Sorts the first `count` entries by decreasing |z| of cameraSpacePos; nothing for more than 200.
void DrawListSort(View* view, int32_t count);

}  // namespace sim
