/*
 * Keeps a tree of windows, a message queue, timers, and keyboard and pointer state in one
 * in-memory object, and carries input to window procedures. Keys, characters and pointer events
 * are queued as messages; DeliverMessages later runs the procedures and then the pending paints,
 * while SendMessage calls a procedure at once. Timers go by a 64-bit clock built from the
 * backend's tick count. Procedures may change windows, timers and the queue while they run, so the
 * loops that call them work from handles and copies. Nothing here takes a lock, so calls must not
 * overlap between threads.
 */
#include "platform/windows.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "platform/backend.h"

namespace platform {
namespace {

struct Window {
    std::string className;
    WindowHandle parent = kNoWindow;
    Rect rect;
    WindowProc proc = nullptr;
    void* data = nullptr;
    bool visible = true;
    // True while the handle waits in the paint list, which keeps it there at most once however
    // often it is invalidated.
    bool paintPending = false;
};

struct Message {
    WindowHandle window;
    uint32_t message;
    intptr_t wParam;
    intptr_t lParam;
};

struct Timer {
    WindowHandle window;
    uint32_t id;
    uint32_t period;
    uint64_t due;  // on the unwrapped clock
    // Settles ties between timers due at the same tick: the one created first fires first.
    // Restarting a timer keeps its place.
    uint64_t order;
};

// Everything a run of windows keeps; one instance, reset by ResetWindows.
struct WindowSystem {
    std::map<WindowHandle, Window> windows;  // handle order is creation order: later is on top
    // Counts up and does not go back when a window is destroyed, so a message still queued for a
    // dead window does not reach a newer one.
    WindowHandle nextHandle = 1;
    std::deque<Message> queue;
    std::vector<WindowHandle> paints;
    std::vector<Timer> timers;
    uint64_t timerOrder = 0;
    uint32_t lastTick = 0;
    uint64_t clock = 0;  // the tick count without its 32-bit wrap
    bool clockStarted = false;
    bool quit = false;
    int quitCode = 0;
    uint8_t keys[256] = {};
    WindowHandle focus = kNoWindow;
    WindowHandle capture = kNoWindow;
    int cursorX = 0, cursorY = 0;
    Rect confinement;
    bool fullScreen = false;
    struct HotKey {
        WindowHandle window;
        int id;
        int key;
    };
    std::vector<HotKey> hotKeys;
};

WindowSystem& Sys() {
    static WindowSystem sys;
    return sys;
}

// Null for an unknown handle. The pointer survives the creation and removal of other windows,
// since std::map does not move its elements, but not the destruction of this one.
Window* Find(WindowHandle handle) {
    auto& windows = Sys().windows;
    auto it = windows.find(handle);
    return it == windows.end() ? nullptr : &it->second;
}

// The clock as a 64-bit count, so timers survive the 32-bit wrap of the tick count.
uint64_t Now() {
    WindowSystem& sys = Sys();
    uint32_t tick = ActiveBackend().tickCount();
    if (!sys.clockStarted) {
        sys.clockStarted = true;
        sys.lastTick = tick;
        sys.clock = tick;
    }
    // Unsigned 32-bit subtraction gives the right step across a wrap: from 0xFFFFFFF0 to
    // 0x00000010 is 32. The clock must be read at least once in every 2^32 ticks, or a whole turn
    // goes unnoticed.
    sys.clock += static_cast<uint32_t>(tick - sys.lastTick);
    sys.lastTick = tick;
    return sys.clock;
}

// Tries the newest sibling first and descends into the first visible one that holds the point, so
// a child is hit only where its parent covers the point too, and the deepest match wins.
WindowHandle HitTest(WindowHandle parent, int x, int y) {
    auto& windows = Sys().windows;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const Window& w = it->second;
        if (w.parent != parent || !w.visible) continue;
        if (!WindowScreenRect(it->first).Contains(x, y)) continue;
        WindowHandle child = HitTest(it->first, x, y);
        return child != kNoWindow ? child : it->first;
    }
    return kNoWindow;
}

}  // namespace

WindowHandle CreateWindow(std::string_view className, WindowHandle parent, Rect rect,
                          WindowProc proc, void* data) {
    if (!proc || (parent != kNoWindow && !Find(parent))) return kNoWindow;
    WindowSystem& sys = Sys();
    WindowHandle handle = sys.nextHandle++;
    sys.windows[handle] = Window{std::string(className), parent, rect, proc, data};
    // The record is stored first, so the procedure can already use its handle during kMsgCreate,
    // before the caller has received it.
    SendMessage(handle, kMsgCreate);
    return handle;
}

void DestroyWindow(WindowHandle window) {
    Window* w = Find(window);
    if (!w) return;
    // The handles are collected first because each nested call erases from the map being walked.
    std::vector<WindowHandle> children;
    for (const auto& [handle, child] : Sys().windows) {
        if (child.parent == window) children.push_back(handle);
    }
    for (WindowHandle child : children) DestroyWindow(child);
    SendMessage(window, kMsgDestroy);
    WindowSystem& sys = Sys();
    // Clearing comes after kMsgDestroy, so a timer, hot key or focus the procedure sets while
    // handling it goes too. Queued messages stay and lapse on delivery, when the handle is no
    // longer found.
    std::erase_if(sys.timers, [&](const Timer& t) { return t.window == window; });
    std::erase(sys.paints, window);
    std::erase_if(sys.hotKeys, [&](const auto& h) { return h.window == window; });
    if (sys.focus == window) sys.focus = kNoWindow;
    if (sys.capture == window) sys.capture = kNoWindow;
    sys.windows.erase(window);
}

bool IsWindow(WindowHandle window) { return Find(window) != nullptr; }

void* WindowData(WindowHandle window) {
    Window* w = Find(window);
    return w ? w->data : nullptr;
}

void SetWindowData(WindowHandle window, void* data) {
    if (Window* w = Find(window)) w->data = data;
}

WindowHandle WindowParent(WindowHandle window) {
    Window* w = Find(window);
    return w ? w->parent : kNoWindow;
}

std::vector<WindowHandle> ChildWindows(WindowHandle window) {
    std::vector<WindowHandle> children;
    for (const auto& [handle, child] : Sys().windows)
        if (child.parent == window && window != kNoWindow) children.push_back(handle);
    return children;
}

std::string WindowClass(WindowHandle window) {
    Window* w = Find(window);
    return w ? w->className : std::string();
}

Rect WindowRect(WindowHandle window) {
    Window* w = Find(window);
    return w ? w->rect : Rect{};
}

// A window's rectangle is relative to its parent, so the origins of all ancestors are added: a
// child at (10, 20) in a parent at (100, 50) gives (110, 70). The size is unchanged.
Rect WindowScreenRect(WindowHandle window) {
    Rect r = WindowRect(window);
    for (WindowHandle p = WindowParent(window); p != kNoWindow; p = WindowParent(p)) {
        Rect pr = WindowRect(p);
        r.x += pr.x;
        r.y += pr.y;
    }
    return r;
}

void MoveWindow(WindowHandle window, Rect rect) {
    Window* w = Find(window);
    if (!w) return;
    w->rect = rect;
    SendMessage(window, kMsgSize, 0, PackPoint(rect.width, rect.height));
}

void ShowWindow(WindowHandle window, bool visible) {
    if (Window* w = Find(window)) w->visible = visible;
}

bool IsWindowVisible(WindowHandle window) {
    for (WindowHandle w = window; w != kNoWindow; w = WindowParent(w)) {
        Window* rec = Find(w);
        if (!rec || !rec->visible) return false;
    }
    return true;
}

void InvalidateWindow(WindowHandle window) {
    Window* w = Find(window);
    if (!w || w->paintPending) return;
    w->paintPending = true;
    Sys().paints.push_back(window);
}

void SetFocus(WindowHandle window) { Sys().focus = Find(window) ? window : kNoWindow; }
WindowHandle Focus() { return Sys().focus; }

bool PostMessage(WindowHandle window, uint32_t message, intptr_t wParam, intptr_t lParam) {
    if (!Find(window)) return false;
    Sys().queue.push_back({window, message, wParam, lParam});
    return true;
}

// Runs the procedure before returning, ahead of anything queued. A window that no longer exists
// answers 0, which is how messages posted to it before its destruction fall away.
intptr_t SendMessage(WindowHandle window, uint32_t message, intptr_t wParam, intptr_t lParam) {
    Window* w = Find(window);
    return w ? w->proc(window, message, wParam, lParam) : 0;
}

void PostQuit(int exitCode) {
    Sys().quit = true;
    Sys().quitCode = exitCode;
}
bool QuitPosted() { return Sys().quit; }
int QuitCode() { return Sys().quitCode; }

int DeliverMessages() {
    WindowSystem& sys = Sys();
    int delivered = 0;
    // A window that keeps posting to itself must not starve everything else forever.
    constexpr int kLimit = 1 << 20;
    while (!sys.queue.empty() && delivered < kLimit) {
        Message m = sys.queue.front();
        // The message leaves the queue before its procedure runs, so a procedure that itself calls
        // DeliverMessages does not receive it again.
        sys.queue.pop_front();
        SendMessage(m.window, m.message, m.wParam, m.lParam);
        ++delivered;
    }
    std::vector<WindowHandle> paints;
    // The swap leaves an empty list behind, so a window that invalidates itself while painting is
    // painted by a later call and cannot keep this loop going. Its flag is cleared before the
    // paint for the same reason: otherwise the new request would be ignored.
    paints.swap(sys.paints);
    for (WindowHandle window : paints) {
        if (Window* w = Find(window)) {
            w->paintPending = false;
            SendMessage(window, kMsgPaint);
            ++delivered;
        }
    }
    return delivered;
}

void PumpMessages(uint32_t waitMs) {
    if (ActiveBackend().pumpMessages) {
        ActiveBackend().pumpMessages(waitMs);
        return;
    }
    // Without a pump in the backend nothing waits here. The second delivery hands out what the
    // timer procedures have just posted or invalidated.
    DeliverMessages();
    FireDueTimers();
    DeliverMessages();
}

bool SetTimer(WindowHandle window, uint32_t id, uint32_t periodMs) {
    if (!Find(window)) return false;
    WindowSystem& sys = Sys();
    // A period of 0 would leave the timer due again at the very tick it fired, so the shortest is
    // 1.
    uint32_t period = std::max<uint32_t>(periodMs, 1);
    uint64_t due = Now() + period;
    for (Timer& t : sys.timers) {
        if (t.window == window && t.id == id) {
            t.period = period;
            t.due = due;
            return true;
        }
    }
    sys.timers.push_back({window, id, period, due, sys.timerOrder++});
    return true;
}

bool KillTimer(WindowHandle window, uint32_t id) {
    return std::erase_if(Sys().timers,
                         [&](const Timer& t) { return t.window == window && t.id == id; }) > 0;
}

int FireDueTimers() {
    WindowSystem& sys = Sys();
    uint64_t now = Now();
    std::vector<Timer> due;
    for (const Timer& t : sys.timers) {
        if (t.due <= now) due.push_back(t);
    }
    std::sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    int fired = 0;
    for (const Timer& d : due) {
        // A callback may have stopped or restarted this timer, or destroyed its window.
        auto it = std::find_if(sys.timers.begin(), sys.timers.end(), [&](const Timer& t) {
            return t.window == d.window && t.id == d.id;
        });
        if (it == sys.timers.end() || it->due > now) continue;
        // The next due time is set before the call, since the procedure may change the timer list
        // and make the iterator invalid. Adding the period keeps the rhythm: due at 100 with
        // period 10 and fired at 105, the next is 110. Fired at 125, 110 has passed too, so it
        // becomes 135 and the missed ticks are not made up.
        it->due += it->period;
        if (it->due <= now) it->due = now + it->period;
        SendMessage(d.window, kMsgTimer, d.id);
        ++fired;
    }
    return fired;
}

int64_t MillisecondsToNextTimer() {
    WindowSystem& sys = Sys();
    // -1 means there is no timer to wait for, as distinct from 0, which means one is already due.
    if (sys.timers.empty()) return -1;
    uint64_t now = Now();
    uint64_t next = UINT64_MAX;
    for (const Timer& t : sys.timers) next = std::min(next, t.due);
    return next <= now ? 0 : static_cast<int64_t>(next - now);
}

uint32_t TickCount() { return ActiveBackend().tickCount(); }
void Sleep(uint32_t ms) { ActiveBackend().sleep(ms); }

const uint8_t* KeyStates() { return Sys().keys; }

void SetKeyState(int virtualKey, bool down) { Sys().keys[virtualKey & 255] = down ? 128 : 0; }

bool RegisterHotKey(WindowHandle window, int id, int virtualKey) {
    if (!Find(window)) return false;
    UnregisterHotKey(window, id);
    Sys().hotKeys.push_back({window, id, virtualKey & 255});
    return true;
}

void UnregisterHotKey(WindowHandle window, int id) {
    std::erase_if(Sys().hotKeys, [&](const auto& h) { return h.window == window && h.id == id; });
}

void DeliverKey(int virtualKey, bool down) {
    WindowSystem& sys = Sys();
    // The earliest registration of a key wins, and the focused window then gets neither its
    // key-down nor its key-up message.
    for (const auto& hot : sys.hotKeys) {
        if (hot.key == (virtualKey & 255)) {
            // The receiver writes the key table itself (SetKeyState); its reader clears it after
            // one tick, or the key coming up does.
            if (down) {
                PostMessage(hot.window, kMsgHotKey, hot.id, hot.key);
            } else {
                sys.keys[hot.key] = 0;
            }
            return;
        }
    }
    sys.keys[virtualKey & 255] = down ? 128 : 0;
    if (sys.focus != kNoWindow) {
        PostMessage(sys.focus, down ? kMsgKeyDown : kMsgKeyUp, virtualKey & 255, 0);
    }
}

void DeliverChar(char character) {
    if (Sys().focus != kNoWindow) {
        PostMessage(Sys().focus, kMsgChar, static_cast<uint8_t>(character), 0);
    }
}

void DeliverPointer(PointerEvent event, int screenX, int screenY) {
    WindowSystem& sys = Sys();
    if (sys.confinement.width > 0 && sys.confinement.height > 0) {
        const Rect& c = sys.confinement;
        // The far edge is exclusive: a confinement at x 100 with width 50 lets the pointer reach
        // 100 to 149.
        screenX = std::clamp(screenX, c.x, c.x + c.width - 1);
        screenY = std::clamp(screenY, c.y, c.y + c.height - 1);
    }
    sys.cursorX = screenX;
    sys.cursorY = screenY;
    // A capturing window receives the event wherever the pointer is, so the coordinates posted to
    // it can be negative or beyond its size.
    WindowHandle target = sys.capture != kNoWindow ? sys.capture : HitTest(kNoWindow, screenX, screenY);
    if (target == kNoWindow) return;
    // Indexed by the value of the event, so the order here must follow the enumerators of
    // PointerEvent.
    static constexpr uint32_t kMessages[] = {kMsgPointerDown, kMsgPointerMove, kMsgPointerUp,
                                             kMsgPointerDoubleClick, kMsgSecondaryDown,
                                             kMsgSecondaryUp, kMsgSecondaryDoubleClick};
    Rect r = WindowScreenRect(target);
    PostMessage(target, kMessages[static_cast<int>(event)], 0,
                PackPoint(screenX - r.x, screenY - r.y));
}

void SetCapture(WindowHandle window) { Sys().capture = Find(window) ? window : kNoWindow; }
void ReleaseCapture() { Sys().capture = kNoWindow; }
WindowHandle Capture() { return Sys().capture; }

void CursorPosition(int* x, int* y) {
    *x = Sys().cursorX;
    *y = Sys().cursorY;
}

void SetCursorPosition(int x, int y) {
    Sys().cursorX = x;
    Sys().cursorY = y;
}

void ConfineCursor(Rect rect) {
    Sys().confinement = rect;
    if (ActiveBackend().confineCursor) ActiveBackend().confineCursor(rect);
}

Rect CursorConfinement() { return Sys().confinement; }

void SetFullScreen(WindowHandle, bool on) {
    Sys().fullScreen = on;
    if (ActiveBackend().setFullScreen) ActiveBackend().setFullScreen(on);
}

bool IsFullScreen() { return Sys().fullScreen; }

// Forgets without calling any procedure: the records behind a test's windows may be gone.
void ResetWindows() { Sys() = WindowSystem{}; }

}  // namespace platform
