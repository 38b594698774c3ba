// The rotating model views of the front end: the object view ("VIEWNAVE") that shows one
// object type's model over a star field, the trackball ("ROTATE") that turns a model by
// the stylus, the four-view browser ("CONSULTANAVE") with its trackball and ZOOM button,
// and the zoom screen that button opens over the current screen. Screens reach these
// windows only by their messages.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/options.h"
#include "platform/windows.h"
#include "render/camera.h"
#include "render/framebuffer.h"
#include "render/sky.h"
#include "sim/universe.h"

namespace assets {
struct Model3D;
}

namespace frontend {

struct GameSession;

// Messages of the views (the system's own numbers).
enum : uint32_t {
    kMsgViewState = 1025,      // VIEWNAVE: answers its ObjectView*
    kMsgViewRedraw = 1026,
    kMsgViewSetType = 1027,    // wParam: object type row; CONSULTANAVE passes it to all views
    kMsgViewOrient = 1028,     // wParam: roll; lParam: pitch (low 16 bits), yaw (high 16 bits)
    kMsgViewStartTurning = 1030,
    kMsgViewLinked = 1856,     // wParam: const sim::SimObject* whose orientation to copy
    kMsgTrackballState = 1857, // ROTATE: answers its Trackball*
};

// Ids of the browser's children and of the zoom screen's controls.
enum : int {
    kBrowserFirstView = 200,  // ... 203
    kBrowserZoomButton = 300,
    kZoomView = 1224,
    kZoomTrackball = 1038,
};

constexpr uint32_t kViewTimer = 100;
constexpr uint32_t kViewTurnPeriodMs = 200;
constexpr int32_t kViewTurnStep = 200;  // yaw added per timer step
constexpr int kTrackballSize = 60;
constexpr int kTrackballCentre = 30;
constexpr int kTrackballRadius = 22;

// The state of one VIEWNAVE window.
struct ObjectView {
    platform::WindowHandle window = platform::kNoWindow;
    render::FrameBuffer frame;
    foundation::Options options;  // preset 0
    sim::SimObject object;        // the shown type and its orientation
    render::View camera;
    render::StarField stars;
    int32_t row = -1;             // the shown row of the object type table, -1 none
    bool turning = false;
    int redraws = 0;              // pictures drawn, for tests
};

// The trackball's stylus point: u and v scaled so that the sphere's radius is 256, and the
// squared height above the picture's plane (positive on the sphere).
struct SpherePoint {
    int32_t u = 0, v = 0;
    int32_t d = 0;
    bool onSphere() const { return d > 0; }
};

// The state of one ROTATE window.
struct Trackball {
    platform::WindowHandle window = platform::kNoWindow;
    render::FrameBuffer frame;  // 60 x 60
    sim::SimObject object;      // only its orientation is used
    int lastX = 0, lastY = 0;   // the stylus at the last drag step
    bool dragging = false;
    bool startedOnSphere = false;
};

// The state of one CONSULTANAVE window.
struct ObjectBrowser {
    platform::WindowHandle window = platform::kNoWindow;
    platform::WindowHandle views[4] = {};
    platform::WindowHandle trackball = platform::kNoWindow;
    platform::WindowHandle zoomButton = platform::kNoWindow;
    platform::WindowHandle zoomScreen = platform::kNoWindow;  // open zoom screen, or none
};

// Where the browser puts its children for a client of width w and height h, as the layout
// formulas give them (a height may come out negative on a short browser; the windows are
// then made empty).
struct BrowserLayout {
    platform::Rect trackball, zoom, views[4];
};
BrowserLayout LayoutBrowser(int width, int height);

// The stylus point (px, py) of a trackball window on its sphere.
SpherePoint TrackballPoint(int px, int py);
// The sphere vector of a point: (u, v, square root of d through the square-root table).
foundation::Vec3 SphereVector(const SpherePoint& p);

// The trackball's drag, without a window: the stylus goes down, moves, comes up. A move
// turns ball.object and answers whether it was a drag step (then the point is remembered).
void TrackballPress(Trackball& ball, int px, int py);
bool TrackballMove(Trackball& ball, int px, int py);
void TrackballRelease(Trackball& ball);

// Registers VIEWNAVE, ROTATE and CONSULTANAVE with the controls and loads the trackball's
// sphere "esfptr.ob3" (a missing file is reported in its box; the trackball then draws
// only its background). Once at start-up; a second call changes nothing.
void RegisterObjectViewClasses();
// Frees the sphere (end of run, tests).
void ReleaseObjectViewClasses();

// The state of a VIEWNAVE window, or none.
ObjectView* ObjectViewOf(platform::WindowHandle window);
// The state of a ROTATE window, or none.
Trackball* TrackballOf(platform::WindowHandle window);
// The state of a CONSULTANAVE window, or none.
ObjectBrowser* ObjectBrowserOf(platform::WindowHandle window);

// Opens the zoom screen over the session's current screen, which stays current and is
// hidden until the zoom screen closes; the zoom view shows `row` turning. The zoom screen,
// or kNoWindow when it could not be made.
platform::WindowHandle OpenZoomScreen(GameSession& session, int32_t row);

// The session of the main window above `window`, or none.
GameSession* SessionAbove(platform::WindowHandle window);

}  // namespace frontend
