// Windows, numbered messages, timers, the clock, keys and the pointer: the services the
// system's windows are built on. One thread runs everything; a backend (headless for tests
// and tools, SDL for play) supplies the clock, the screen and the input, and this module
// delivers them as messages to window procedures, in arrival order.
//
// Message numbers follow the handheld's own, so code written against them reads the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using WindowHandle = uint32_t;  // 0 is no window
constexpr WindowHandle kNoWindow = 0;

enum : uint32_t {
    kMsgCreate = 0x0001,
    kMsgDestroy = 0x0002,
    kMsgSize = 0x0005,
    kMsgActivate = 0x0006,
    kMsgPaint = 0x000F,
    kMsgClose = 0x0010,
    kMsgKeyDown = 0x0100,          // wParam: virtual-key code
    kMsgKeyUp = 0x0101,
    kMsgChar = 0x0102,             // wParam: Windows-1252 character
    kMsgCommand = 0x0111,
    kMsgTimer = 0x0113,            // wParam: timer id
    kMsgPointerMove = 0x0200,      // lParam: PackPoint(x, y) in window coordinates
    kMsgPointerDown = 0x0201,
    kMsgPointerUp = 0x0202,
    kMsgPointerDoubleClick = 0x0203,
    kMsgSecondaryDown = 0x0204,
    kMsgSecondaryUp = 0x0205,
    kMsgSecondaryDoubleClick = 0x0206,
    kMsgHotKey = 0x0312,           // wParam: hot-key id, lParam: virtual-key code
    kMsgUser = 0x0400,             // the system's own messages start here
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Contains(int px, int py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

// A window procedure: the window, the message and its two parameters; the window's own
// record is reached through WindowData.
using WindowProc = intptr_t (*)(WindowHandle window, uint32_t message, intptr_t wParam,
                                intptr_t lParam);

inline intptr_t PackPoint(int x, int y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) |
                                 static_cast<uint32_t>(x & 0xFFFF));
}
inline int PointX(intptr_t packed) { return static_cast<int16_t>(packed & 0xFFFF); }
inline int PointY(intptr_t packed) { return static_cast<int16_t>((packed >> 16) & 0xFFFF); }

// --- Windows -----------------------------------------------------------------------------

// Creates a window; `rect` is relative to the parent (or the screen). kMsgCreate is sent
// before it returns. kNoWindow when the procedure is missing.
WindowHandle CreateWindow(std::string_view className, WindowHandle parent, Rect rect,
                          WindowProc proc, void* data);
// Sends kMsgDestroy to the window and its children (children first) and forgets them.
void DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);
void* WindowData(WindowHandle window);
void SetWindowData(WindowHandle window, void* data);
WindowHandle WindowParent(WindowHandle window);
// The direct children of a window, in the order they were made.
std::vector<WindowHandle> ChildWindows(WindowHandle window);
std::string WindowClass(WindowHandle window);
Rect WindowRect(WindowHandle window);        // relative to its parent
Rect WindowScreenRect(WindowHandle window);  // on the screen
void MoveWindow(WindowHandle window, Rect rect);
void ShowWindow(WindowHandle window, bool visible);
bool IsWindowVisible(WindowHandle window);
// Asks for a kMsgPaint at the next delivery; repeated requests merge into one.
void InvalidateWindow(WindowHandle window);
void SetFocus(WindowHandle window);
WindowHandle Focus();

// --- Messages ----------------------------------------------------------------------------

// Queues a message; false for a window that does not exist.
bool PostMessage(WindowHandle window, uint32_t message, intptr_t wParam = 0, intptr_t lParam = 0);
// Calls the window's procedure at once and returns its answer (0 for no window).
intptr_t SendMessage(WindowHandle window, uint32_t message, intptr_t wParam = 0,
                     intptr_t lParam = 0);
// Ends the message loop after the messages already queued.
void PostQuit(int exitCode);
bool QuitPosted();
int QuitCode();
// Delivers the queued messages and then the pending paints, in arrival order; messages
// posted meanwhile are delivered too. Returns how many were delivered.
int DeliverMessages();
// One turn of a message loop nested in a procedure (a modal dialog's): the backend's input,
// then the queued messages, due timers and paints, waiting up to `waitMs` when nothing is
// due. On the headless backend the virtual clock moves on by `waitMs` instead, so timers a
// test starts drive the scripted input.
void PumpMessages(uint32_t waitMs);

// --- Timers ------------------------------------------------------------------------------

// Starts (or restarts) a periodic timer; each expiry delivers kMsgTimer with the id.
bool SetTimer(WindowHandle window, uint32_t id, uint32_t periodMs);
bool KillTimer(WindowHandle window, uint32_t id);
// Fires every timer due at the current time, earliest expiry first (ties in the order the
// timers were started). A timer late by several periods fires once, as on the handheld.
int FireDueTimers();
// Milliseconds until the next timer expires (0 when one is due), or -1 when none runs.
int64_t MillisecondsToNextTimer();

// --- Clock -------------------------------------------------------------------------------

// Milliseconds since start, 32-bit and wrapping.
uint32_t TickCount();
// Blocks for `ms` milliseconds. No message is delivered meanwhile.
void Sleep(uint32_t ms);

// --- Keys and pointer --------------------------------------------------------------------

// The 256-entry key-state table by virtual-key code: 128 while down, 0 while up.
const uint8_t* KeyStates();
// A key event from the backend: writes the table and posts kMsgKeyDown/kMsgKeyUp to the
// focus window. Codes 193 ... 198 are the six application buttons.
void DeliverKey(int virtualKey, bool down);
// Routes a key to `window` as kMsgHotKey (wParam id, lParam the key) whenever it goes down,
// instead of to the focus window: the six application buttons are hot keys of the main window.
bool RegisterHotKey(WindowHandle window, int id, int virtualKey);
// Writes the key table alone (128 down, 0 up): how a hot key's receiver routes its key into
// the table the simulation reads. A hot key going up clears its entry by itself.
void SetKeyState(int virtualKey, bool down);
void UnregisterHotKey(WindowHandle window, int id);
// A character typed, posted as kMsgChar to the focus window.
void DeliverChar(char character);

enum class PointerEvent { Down, Move, Up, DoubleClick, SecondaryDown, SecondaryUp,
                          SecondaryDoubleClick };
// A pointer event at screen coordinates: goes to the capturing window, or else to the
// deepest visible window under the point, in that window's coordinates.
void DeliverPointer(PointerEvent event, int screenX, int screenY);
void SetCapture(WindowHandle window);
void ReleaseCapture();
WindowHandle Capture();
// The pointer's last position on the screen.
void CursorPosition(int* x, int* y);
void SetCursorPosition(int x, int y);
// Confines the pointer to a screen rectangle; width 0 frees it. Stylus steering uses it.
void ConfineCursor(Rect rect);
Rect CursorConfinement();

// --- Shell -------------------------------------------------------------------------------

// Makes the main window cover the whole screen (the window's fullscreen mode on the desktop).
void SetFullScreen(WindowHandle window, bool on);
bool IsFullScreen();

// Forgets every window, timer, message and key state (tests and tool runs start clean).
void ResetWindows();

}  // namespace platform
