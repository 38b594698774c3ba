/*
 * Shows ship models in child windows: a view that draws one object against the stars, a small ball
 * dragged to turn it, a browser of four views with a ball and a zoom button, and a full zoom
 * screen. Each window allocates its state on its create message, keeps it in the window's user
 * data and deletes it on destroy. A drag turns the ball's own object, whose address goes to the
 * parent; the browser or zoom screen passes it to its view, which copies the orientation and
 * redraws. The window classes must be registered before windows are created from them, and the
 * ball's sphere model is shared by them all.
 */
#include "frontend/object_views.h"

#include <algorithm>
#include <cmath>

#include "assets/model.h"
#include "foundation/engine.h"
#include "platform/log.h"
#include "platform/text.h"
#include "render/draw_object.h"
#include "frontend/screens.h"
#include "sim/motion.h"
#include "sim/object_types.h"
#include "ui/controls.h"

namespace frontend {

namespace {

// The trackball's sphere, read once and shared by every ROTATE window.
std::unique_ptr<assets::Model3D> gSphere;

constexpr foundation::Vec3 kViewPosition{0, 0, 320};
constexpr foundation::Vec3 kViewLight{90, 0, 90};
constexpr foundation::Vec3 kDragLight{147, -147, 147};
constexpr int32_t kFrameZoom = 256;
constexpr uint8_t kTrackballBackground = 19;
// Angle units for one radian: 32768 / 6.28, so a full turn is 32768 units, a half turn 16384 and a
// quarter turn 8192.
constexpr double kUnitsPerRadian = 5217.834394904458;

// Angles in the order in which sim::RotateObject takes them.
struct Turn {
    int32_t roll, pitch, yaw;
};
constexpr Turn kFirstTurn{1792, -3600, 14400};
// One starting orientation for each browser view. The first is also what a new view and the zoom
// screen begin with.
constexpr Turn kBrowserTurns[4] = {kFirstTurn, {16384, 24576, 16384}, {0, 0, 8192}, {0, 0, 16384}};

// Closes the zoom screen once the button's message has returned.
constexpr uint32_t kMsgCloseZoom = platform::kMsgUser + 0x7E0;

constexpr uint32_t kVisible = ui::WS_VISIBLE;
// The ball is a sibling of the view, not its child, so its drags reach the view through ZoomProc.
constexpr ui::ControlRow kZoomScreen[] = {
    {"STATIC", "", kVisible, 5, 5, 220, 15, -1},
    {"VIEWNAVE", "", kVisible, 5, 20, 220, 200, kZoomView},
    {"IABBUTTON", "OK.IAB", kVisible, 5, 220, 160, 50, ui::IDOK},
    {"ROTATE", "", kVisible, 170, 220, 50, 50, kZoomTrackball},
    {},
};

// Guards the casts of user data below: the state behind a window may be read as a given type only
// when its class matches.
bool IsClass(platform::WindowHandle window, const char* name) {
    return ui::IsControl(window) && platform::EqualNoCase(platform::WindowClass(window), name);
}

// The first row with this file name wins, case ignored; -1 when there is none.
int32_t TypeRowOfFile(std::string_view file) {
    for (int row = 0; row < sim::kObjectTypeCount; ++row)
        if (platform::EqualNoCase(sim::ObjectTypeTable[row].fileName, file)) return row;
    return -1;
}

// Pitch goes in the low word and yaw in the high one, as kMsgViewOrient unpacks them, so each must
// fit in 16 bits. The largest used here is 24576. Roll travels apart, in wParam.
intptr_t PackTurn(int32_t pitch, int32_t yaw) { return ui::MakeLong(pitch, yaw); }

// The object's orientation as a freshly reset object has it, its angle sums cleared.
void ResetOrientation(sim::SimObject& o) {
    // A scratch object is reset and only its orientation copied, so that the type, model and
    // position of `o` survive.
    sim::SimObject fresh;
    sim::ResetObject(&fresh);
    o.orient = fresh.orient;
    o.heading = fresh.heading;
    o.orientReversed = fresh.orientReversed;
    o.orientTransposed = fresh.orientTransposed;
    o.turnAngles[0] = o.turnAngles[1] = o.turnAngles[2] = 0;
}

// --- VIEWNAVE ------------------------------------------------------------------------------

void Redraw(ObjectView& v) {
    // A window without area has no frame; it is drawn once a size message has built one.
    if (!v.frame.pixels || v.frame.width < 1 || v.frame.height < 1) return;
    foundation::ApplyOptions(v.options);
    if (!render::FrameBufferBegin(v.frame, kFrameZoom)) return;
    render::FrameParams params;
    params.light = kViewLight;
    // The model first and the sky into what it leaves uncovered.
    v.frame.coverOn = 1;
    // The model is drawn from the angle sums, not from the orientation matrix. That is why the
    // turning timer only has to change turnAngles[2].
    if (v.object.model)
        render::DrawObjectAngles(v.frame, params, const_cast<assets::Model3D&>(*v.object.model), v.object.pos,
                                 v.object.turnAngles[0], v.object.turnAngles[1], v.object.turnAngles[2]);
    render::DrawSky(v.stars, v.frame, v.camera, 0, params);
    v.frame.coverOn = 0;
    render::FrameBufferEnd(v.frame);
    ++v.redraws;
    // Drawing only fills the frame; the paint message that follows presents it.
    platform::InvalidateWindow(v.window);
}

void MakeViewFrame(ObjectView& v) {
    render::FrameBufferDestroy(v.frame);
    platform::Rect r = platform::WindowRect(v.window);
    if (r.width > 0 && r.height > 0) render::FrameBufferCreate(v.frame, v.window, 0, 0);
}

// A row without a file of its own ("*N") is shown with the model of the row it stands for.
int32_t StandInRow(int32_t row) {
    // "*12" gives row 12. At most three digits are read, so "*1234" gives 123. Without digits,
    // with a number past the table, or when the target is itself a "*" row, the row stays as it
    // was; following just one step rules out endless loops.
    const char* file = sim::ObjectTypeTable[row].fileName;
    if (file[0] != '*') return row;
    int32_t standIn = 0;
    int digits = 0;
    for (const char* c = file + 1; *c >= '0' && *c <= '9' && digits < 3; ++c, ++digits) standIn = standIn * 10 + (*c - '0');
    if (digits == 0 || standIn >= sim::kObjectTypeCount || sim::ObjectTypeTable[standIn].fileName[0] == '*') return row;
    return standIn;
}

// Replaces the shown type. Any row outside the table, such as the -1 sent on destroy, just leaves
// the view empty.
void SetViewType(ObjectView& v, int32_t row) {
    // The old type is released while its typeId is still known; the fields are then cleared so
    // that nothing points at it if no new type follows.
    if (v.object.type) sim::ReleaseObjectType(v.object.typeId);
    v.object.type = nullptr;
    v.object.model = nullptr;
    v.object.typeId = -1;
    v.row = -1;
    if (row >= 0 && row < sim::kObjectTypeCount) {
        sim::SetObjectType(&v.object, StandInRow(row));
        v.row = row;
    }
}

// Sets an absolute orientation: the reset first drops whatever turns the object had gathered.
void OrientView(ObjectView& v, int32_t roll, int32_t pitch, int32_t yaw) {
    ResetOrientation(v.object);
    sim::RotateObject(&v.object, roll, pitch, yaw);
}

void StopTurning(ObjectView& v) {
    if (v.turning) platform::KillTimer(v.window, kViewTimer);
    v.turning = false;
}

// A linked view or trackball: its angle sums turned through, then its matrices taken whole.
void CopyOrientation(ObjectView& v, const sim::SimObject& other) {
    // Turning through the sums gives this view the same turnAngles, which drawing reads. The
    // matrices are then overwritten, because one turn through the totals does not in general equal
    // the many small turns of a drag.
    ResetOrientation(v.object);
    sim::RotateObject(&v.object, other.turnAngles[0], other.turnAngles[1], other.turnAngles[2]);
    v.object.orient = other.orient;
    v.object.heading = other.heading;
    v.object.orientReversed = other.orientReversed;
    v.object.orientTransposed = other.orientTransposed;
}

// The screen the zoom screen hid comes back when the zoom view goes.
void ShowHiddenScreen(platform::WindowHandle window) {
    // Runs whenever any view is destroyed, so it does nothing while the session's current screen
    // is visible or already gone. Only a screen hidden by OpenZoomScreen gets past these tests.
    GameSession* session = SessionAbove(window);
    if (!session || !platform::IsWindow(session->currentScreen)) return;
    if (platform::IsWindowVisible(session->currentScreen)) return;
    platform::ShowWindow(session->currentScreen, true);
    platform::SetFocus(session->currentScreen);
    platform::InvalidateWindow(session->currentScreen);
}

intptr_t ViewProc(platform::WindowHandle window, uint32_t message, intptr_t wParam, intptr_t lParam) {
    auto* v = static_cast<ObjectView*>(ui::UserData(window));
    if (message == platform::kMsgCreate) {
        v = new ObjectView;
        v->window = window;
        ui::SetUserData(window, v);
        sim::ResetObject(&v->object);
        v->object.pos = kViewPosition;
        foundation::PresetOptions(v->options, 0);
        const ui::CreateParams* params = ui::CreationParams(window);
        const std::string text = params ? params->text : std::string();
        // Without a "#file" text the view shows row 0. With one, the file's row is used, and an
        // unknown file gives -1: an empty view and a warning in the log.
        int32_t row = 0;
        if (!text.empty() && text[0] == '#') {
            row = TypeRowOfFile(std::string_view(text).substr(1));
            if (row < 0) platform::LogWarning("object view: no object type has the file %s", text.c_str() + 1);
        }
        // Type, stars, camera, frame and orientation must all be set before the first Redraw,
        // which uses every one of them.
        SetViewType(*v, row);
        render::BuildStarfield(v->stars);
        render::ViewInit(v->camera);
        MakeViewFrame(*v);
        OrientView(*v, kFirstTurn.roll, kFirstTurn.pitch, kFirstTurn.yaw);
        Redraw(*v);
        return 0;
    }
    if (!v) return 0;
    switch (message) {
        case platform::kMsgSize:
            MakeViewFrame(*v);
            Redraw(*v);
            return 0;
        case kMsgViewState:
            // The window keeps ownership; the pointer is good only until the window is destroyed.
            return reinterpret_cast<intptr_t>(v);
        case kMsgViewRedraw:
            Redraw(*v);
            return 0;
        case kMsgViewSetType:
            SetViewType(*v, static_cast<int32_t>(wParam));
            Redraw(*v);
            return 0;
        case kMsgViewOrient:
            OrientView(*v, static_cast<int32_t>(wParam), ui::LowWord(lParam), ui::HighWord(lParam));
            Redraw(*v);
            return 0;
        case kMsgViewStartTurning:
            // The flag follows the timer's success, so StopTurning kills only a timer that was
            // really started.
            v->turning = platform::SetTimer(window, kViewTimer, kViewTurnPeriodMs);
            return 0;
        case kMsgViewLinked:
            // Once the user turns the object by hand, the automatic turning ends for good unless
            // it is started again; otherwise the next tick would add to the user's angle.
            StopTurning(*v);
            // The object belongs to the sender and is copied before this message returns. With a
            // null wParam the view only stops and redraws.
            if (wParam) CopyOrientation(*v, *reinterpret_cast<const sim::SimObject*>(wParam));
            Redraw(*v);
            return 0;
        case platform::kMsgTimer:
            if (static_cast<uint32_t>(wParam) != kViewTimer) return 0;
            // The sum is made unsigned so that a view left turning for long wraps round instead of
            // overflowing a signed integer.
            v->object.turnAngles[2] = static_cast<int32_t>(
                static_cast<uint32_t>(v->object.turnAngles[2]) + static_cast<uint32_t>(kViewTurnStep));
            Redraw(*v);
            return 0;
        case platform::kMsgPaint:
            if (v->frame.pixels) render::FrameBufferPresent(v->frame, 0);
            return 0;
        case platform::kMsgDestroy:
            // The timer, the type and the frame are given up while the state still exists. The
            // user data is cleared after the delete, so later messages end at the null test above.
            StopTurning(*v);
            SetViewType(*v, -1);
            render::FrameBufferDestroy(v->frame);
            delete v;
            ui::SetUserData(window, nullptr);
            ShowHiddenScreen(window);
            return 0;
        default:
            return 0;
    }
}

// --- ROTATE --------------------------------------------------------------------------------

// The sphere at the distance that makes its radius of 128 model units cover 22 pixels.
void DrawSphere(Trackball& ball, foundation::Vec3 light) {
    if (!ball.frame.pixels) return;
    if (!render::FrameBufferBegin(ball.frame, kFrameZoom)) return;
    // Without a sphere model the frame is still begun, ended and shown, just with no ball in it.
    if (gSphere) {
        render::View camera;
        render::ViewInit(camera);
        render::FrameParams params;
        params.light = light;
        // A sphere of radius 128 at distance t covers focal * 128 / t pixels, here solved for t.
        // With a focal length of 220 and a radius of 22, t is 1280. The lower bound of 1 keeps the
        // distance from reaching zero.
        const foundation::Vec3 t{0, 0, std::max(1, ball.frame.focal * 128 / kTrackballRadius)};
        render::DrawObject(ball.frame, params, *gSphere, render::ObjectToCamera(camera, ball.object.orient), t,
                           nullptr, nullptr);
    }
    render::FrameBufferEnd(ball.frame);
    platform::InvalidateWindow(ball.window);
}

// The ball's first picture: its own background, the full rendering mode.
void MakeTrackballFrame(Trackball& ball) {
    render::FrameBufferDestroy(ball.frame);
    // The frame has a fixed size whatever the window's own, so it is created without a window and
    // tied to it afterwards.
    if (!render::FrameBufferCreate(ball.frame, platform::kNoWindow, kTrackballSize, kTrackballSize)) return;
    ball.frame.window = ball.window;
    ball.frame.kind = render::kSurfaceWindow;
    std::fill(ball.frame.bits.begin(), ball.frame.bits.end(), kTrackballBackground);
    // The rendering mode is global to the engine, so it is changed for this one picture and put
    // back for everything else that draws.
    const int32_t mode = foundation::gEngine.renderMode;
    foundation::gEngine.renderMode = 2;
    DrawSphere(ball, kViewLight);
    foundation::gEngine.renderMode = mode;
}

intptr_t TrackballProc(platform::WindowHandle window, uint32_t message, intptr_t wParam, intptr_t lParam) {
    auto* ball = static_cast<Trackball*>(ui::UserData(window));
    if (message == platform::kMsgCreate) {
        ball = new Trackball;
        ball->window = window;
        ui::SetUserData(window, ball);
        sim::ResetObject(&ball->object);
        MakeTrackballFrame(*ball);
        return 0;
    }
    if (!ball) return 0;
    switch (message) {
        case platform::kMsgSize:
            MakeTrackballFrame(*ball);
            return 0;
        case kMsgTrackballState:
            return reinterpret_cast<intptr_t>(ball);
        case platform::kMsgPointerDown:
            TrackballPress(*ball, platform::PointX(lParam), platform::PointY(lParam));
            // With the capture the moves keep coming after the pointer leaves this small window,
            // which a drag around the ball needs.
            platform::SetCapture(window);
            return 0;
        case platform::kMsgPointerMove:
            if (TrackballMove(*ball, platform::PointX(lParam), platform::PointY(lParam))) {
                DrawSphere(*ball, kDragLight);
                // Sent, not posted: the parent has passed the object on and the view has copied it
                // before the call returns.
                platform::SendMessage(platform::WindowParent(window), kMsgViewLinked,
                                      reinterpret_cast<intptr_t>(&ball->object));
            }
            return 0;
        case platform::kMsgPointerUp:
            TrackballRelease(*ball);
            if (platform::Capture() == window) platform::ReleaseCapture();
            return 0;
        case platform::kMsgPaint:
            if (ball->frame.pixels) render::FrameBufferPresent(ball->frame, 0);
            return 0;
        case platform::kMsgDestroy:
            render::FrameBufferDestroy(ball->frame);
            delete ball;
            ui::SetUserData(window, nullptr);
            return 0;
        default:
            (void)wParam;
            return 0;
    }
}

// --- CONSULTANAVE --------------------------------------------------------------------------

// A child shows only inside the browser: its rectangle cut to the client, empty when the
// formulas put it outside.
platform::Rect Usable(platform::Rect r, platform::Rect client) {
    // Only the size is cut, never the position. In a client 100 high, a view at y 120 with height
    // -20 has its bottom at 100, which gives -20 again and so height 0.
    const int right = std::min(r.x + r.width, client.width), bottom = std::min(r.y + r.height, client.height);
    r.width = std::max(right - r.x, 0);
    r.height = std::max(bottom - r.y, 0);
    return r;
}

void LayOut(ObjectBrowser& b) {
    platform::Rect client = platform::WindowRect(b.window);
    BrowserLayout layout = LayoutBrowser(client.width, client.height);
    platform::MoveWindow(b.trackball, Usable(layout.trackball, client));
    platform::MoveWindow(b.zoomButton, Usable(layout.zoom, client));
    for (int i = 0; i < 4; ++i) platform::MoveWindow(b.views[i], Usable(layout.views[i], client));
}

intptr_t BrowserProc(platform::WindowHandle window, uint32_t message, intptr_t wParam, intptr_t lParam) {
    auto* b = static_cast<ObjectBrowser*>(ui::UserData(window));
    if (message == platform::kMsgCreate) {
        b = new ObjectBrowser;
        b->window = window;
        ui::SetUserData(window, b);
        platform::Rect client = platform::WindowRect(window);
        BrowserLayout layout = LayoutBrowser(client.width, client.height);
        // The children are created in place. With no text, each view starts on row 0 until the
        // browser is sent kMsgViewSetType.
        for (int i = 0; i < 4; ++i)
            b->views[i] = ui::CreateControl("VIEWNAVE", "", ui::WS_CHILD | kVisible, 0, Usable(layout.views[i], client), window,
                                            kBrowserFirstView + i);
        b->trackball = ui::CreateControl("ROTATE", "", ui::WS_CHILD | kVisible, 0, Usable(layout.trackball, client), window, -1);
        b->zoomButton = ui::CreateControl("BUTTON", "ZOOM", ui::WS_CHILD | kVisible | ui::BS_PUSHBUTTON, 0,
                                          Usable(layout.zoom, client), window, kBrowserZoomButton);
        // Replaces the common first orientation that each view gave itself on creation.
        for (int i = 0; i < 4; ++i)
            platform::SendMessage(b->views[i], kMsgViewOrient, kBrowserTurns[i].roll,
                                  PackTurn(kBrowserTurns[i].pitch, kBrowserTurns[i].yaw));
        // Only the first view turns by itself and follows the ball; the other three keep their
        // fixed sides.
        platform::SendMessage(b->views[0], kMsgViewStartTurning);
        return 0;
    }
    if (!b) return 0;
    switch (message) {
        case platform::kMsgSize:
            LayOut(*b);
            return 0;
        case kMsgViewSetType:
            for (platform::WindowHandle view : b->views) platform::SendMessage(view, kMsgViewSetType, wParam, lParam);
            return 0;
        case kMsgViewLinked:
            platform::SendMessage(b->views[0], kMsgViewLinked, wParam, lParam);
            return 0;
        case ui::WM_COMMAND:
            if (ui::CommandId(wParam) == kBrowserZoomButton && ui::CommandCode(wParam) == ui::BN_CLICKED) {
                // While a zoom screen is open, further clicks do nothing, so a browser has at most
                // one.
                if (platform::IsWindow(b->zoomScreen)) return 0;
                GameSession* session = SessionAbove(window);
                const ObjectView* first = ObjectViewOf(b->views[0]);
                if (session) b->zoomScreen = OpenZoomScreen(*session, first ? first->row : 0);
            }
            return 0;
        case platform::kMsgPaint:
            ui::PaintChildren(window);
            return 0;
        case platform::kMsgDestroy: {
            // A zoom screen left open would outlive what it was opened over.
            const platform::WindowHandle zoom = b->zoomScreen;
            // The handle was copied out because the state goes first: whatever messages the
            // destruction below causes, the browser no longer answers them from freed memory.
            delete b;
            ui::SetUserData(window, nullptr);
            if (platform::IsWindow(zoom) && platform::WindowClass(zoom) == "DWND") platform::DestroyWindow(zoom);
            return 0;
        }
        default:
            return 0;
    }
}

// --- The zoom screen -----------------------------------------------------------------------

intptr_t ZoomProc(GameSession& session, platform::WindowHandle screen, uint32_t message, intptr_t wParam,
                  intptr_t lParam) {
    switch (message) {
        case ui::WM_INITDIALOG: {
            platform::WindowHandle view = ui::DialogItem(screen, kZoomView);
            // Here lParam is the object type row that OpenZoomScreen gave to ShowScreen.
            platform::SendMessage(view, kMsgViewSetType, lParam);
            platform::SendMessage(view, kMsgViewOrient, kFirstTurn.roll, PackTurn(kFirstTurn.pitch, kFirstTurn.yaw));
            platform::SendMessage(view, kMsgViewStartTurning);
            return 0;
        }
        case kMsgViewLinked:
            ui::SendDialogItemMessage(screen, kZoomView, kMsgViewLinked, wParam, lParam);
            return 0;
        case ui::WM_COMMAND:
            if (ui::CommandId(wParam) == ui::IDOK || ui::CommandId(wParam) == ui::IDCANCEL)
                platform::PostMessage(screen, kMsgCloseZoom);
            return 0;
        case kMsgCloseZoom:
            // Takes the view down with the screen, and the view's destroy message brings the
            // hidden screen back.
            platform::DestroyWindow(screen);
            (void)session;
            return 0;
        default:
            return 0;
    }
}

}  // namespace

// A strip 120 high holds the ball, the button and the first view. Below it the second view fills
// the left half and the other two share the right. For 400 by 360, middle is 240, so those two are
// 200 by 120 at y 120 and y 240. An odd width gives its extra pixel to the right. Small clients
// yield negative sizes, which Usable cuts to zero.
BrowserLayout LayoutBrowser(int w, int h) {
    BrowserLayout l;
    const int middle = (120 + h) / 2;
    l.trackball = {0, 0, kTrackballSize, kTrackballSize};
    l.zoom = {0, 60, 60, 25};
    l.views[0] = {60, 0, w - 60, 120};
    l.views[1] = {0, 120, w / 2, h - 120};
    l.views[2] = {w / 2, 120, w - w / 2, middle - 120};
    l.views[3] = {w / 2, middle, w - w / 2, h - middle};
    return l;
}

// Maps a pixel to the ball in fixed point, 256 standing for one radius. With a radius of 22, a
// point 11 pixels right of the centre has u 128, v 0 and d 256 - 64 = 192. On the rim d is 0, and
// outside it is negative.
SpherePoint TrackballPoint(int px, int py) {
    SpherePoint p;
    const int64_t u = int64_t{px - kTrackballCentre} * 256 / kTrackballRadius;
    const int64_t v = int64_t{py - kTrackballCentre} * 256 / kTrackballRadius;
    const int64_t d = 256 - v * v / 256 - u * u / 256;
    p.u = static_cast<int32_t>(u);
    p.v = static_cast<int32_t>(v);
    p.d = static_cast<int32_t>(std::max<int64_t>(d, INT32_MIN));
    return p;
}

foundation::Vec3 SphereVector(const SpherePoint& p) {
    // d * 128 is half the square of the height above the ball's centre plane, on the scale of u
    // and v. The clamp keeps the index inside the table: a point outside the ball reads entry 0.
    const int64_t index = std::clamp<int64_t>(int64_t{p.d} * 128, 0, foundation::kSqrtTableSize - 1);
    return {p.u, p.v, foundation::SqrtTable[index]};
}

void TrackballPress(Trackball& ball, int px, int py) {
    ball.lastX = px;
    ball.lastY = py;
    ball.dragging = true;
    // Decided once at the press and kept for the whole drag: starting on the ball tilts the
    // object, starting beside it rolls it.
    ball.startedOnSphere = TrackballPoint(px, py).onSphere();
}

// True only when the object was turned, which tells the caller to redraw and inform the parent.
bool TrackballMove(Trackball& ball, int px, int py) {
    if (!ball.dragging) return false;
    const SpherePoint last = TrackballPoint(ball.lastX, ball.lastY);
    const SpherePoint now = TrackballPoint(px, py);
    if (ball.startedOnSphere) {
        // The last point is left alone here, so when the pointer comes back onto the ball the turn
        // covers the whole way from where it left.
        if (!now.onSphere()) return false;
        const foundation::Vec3 a = SphereVector(last), b = SphereVector(now);
        // Vertical movement turns the third angle and horizontal movement the second. From the
        // centre to 11 pixels right, x goes from 0 to 128 and the second angle turns by -256; the
        // same distance down turns the third by 256.
        sim::RotateObject(&ball.object, 0, 0, 2 * (b.y - a.y));
        sim::RotateObject(&ball.object, 0, 2 * (a.x - b.x), 0);
    } else {
        // The turn about the view axis is the change of the stylus's polar angle.
        const double turn = std::atan2(static_cast<double>(last.v), static_cast<double>(last.u)) -
                            std::atan2(static_cast<double>(now.v), static_cast<double>(now.u));
        // A move from right of the centre to straight below it takes the polar angle from 0 to a
        // quarter circle, so the roll is about -8196 units.
        sim::RotateObject(&ball.object, static_cast<int32_t>(turn * kUnitsPerRadian), 0, 0);
    }
    // Each move is measured from the previous one, so the small turns add up in the ball's object.
    ball.lastX = px;
    ball.lastY = py;
    return true;
}

// The ball keeps its orientation, and the next press goes on from there.
void TrackballRelease(Trackball& ball) { ball.dragging = false; }

void RegisterObjectViewClasses() {
    // A repeated call keeps the sphere already loaded. If loading fails, gSphere stays empty and
    // the classes are registered all the same.
    if (!gSphere) {
        auto sphere = std::make_unique<assets::Model3D>();
        assets::Model3DInit(sphere.get());
        if (assets::Model3DLoad(sphere.get(), "esfptr.ob3")) gSphere = std::move(sphere);
    }
    ui::RegisterWindowClass("ROTATE", TrackballProc);
    ui::RegisterWindowClass("CONSULTANAVE", BrowserProc);
    ui::RegisterWindowClass("VIEWNAVE", ViewProc);
}

void ReleaseObjectViewClasses() {
    // Model3DFree gives up what the model holds, the reset then the model itself. Registering
    // again can load it anew.
    if (gSphere) assets::Model3DFree(gSphere.get());
    gSphere.reset();
}

// Null for a window of another class, and also when the window has no state.
ObjectView* ObjectViewOf(platform::WindowHandle window) {
    return IsClass(window, "VIEWNAVE") ? static_cast<ObjectView*>(ui::UserData(window)) : nullptr;
}

Trackball* TrackballOf(platform::WindowHandle window) {
    return IsClass(window, "ROTATE") ? static_cast<Trackball*>(ui::UserData(window)) : nullptr;
}

ObjectBrowser* ObjectBrowserOf(platform::WindowHandle window) {
    return IsClass(window, "CONSULTANAVE") ? static_cast<ObjectBrowser*>(ui::UserData(window)) : nullptr;
}

platform::WindowHandle OpenZoomScreen(GameSession& session, int32_t row) {
    const platform::WindowHandle remembered = session.currentScreen;
    session.currentScreen = platform::kNoWindow;  // ShowScreen would close it
    platform::WindowHandle zoom = ShowScreen(session, kZoomScreen, ZoomProc, row);
    // The screen below stays the session's current one although it is hidden, which is how
    // ShowHiddenScreen finds it again.
    session.currentScreen = remembered;
    // Hidden only after the zoom screen has opened; if that fails, the user still has the old
    // screen in front of him.
    if (zoom != platform::kNoWindow && platform::IsWindow(remembered)) platform::ShowWindow(remembered, false);
    return zoom;
}

// Climbs from the window itself through its parents to the nearest MWINDOW, whose window data is
// the session. Null when there is none above.
GameSession* SessionAbove(platform::WindowHandle window) {
    for (platform::WindowHandle w = window; w != platform::kNoWindow; w = platform::WindowParent(w))
        if (platform::WindowClass(w) == "MWINDOW") return static_cast<GameSession*>(platform::WindowData(w));
    return nullptr;
}

}  // namespace frontend
