/*
 * Builds dialogs from templates, gives them default behaviour and runs the modal ones. MakeDialog
 * creates the window, attaches a DialogState to it, makes the child controls and then sends
 * WM_INITDIALOG. DialogWindowProc offers most messages to the caller's procedure first and falls
 * back to its own handling when the answer is zero. DialogBox puts a modal dialog on a full-screen
 * shield and pumps messages until EndDialog sets a flag in the state, while a modeless dialog is
 * destroyed by a posted message. The state belongs to the window and is freed on kMsgDestroy, so
 * it must be fetched again after anything that can destroy the dialog.
 */
#include "ui/dialog.h"

#include <algorithm>
#include <cstring>

#include "foundation/language.h"
#include "foundation/strings.h"
#include "platform/dialogs.h"

namespace ui {
namespace {

using platform::kNoWindow;

constexpr const char* kDialogClass = "#32770";
constexpr const char* kShieldClass = "ModalShield";
constexpr const char* kIconClass = "BoxIcon";
constexpr uint32_t kMsgEndModeless = platform::kMsgUser + 0x7F0;
constexpr uint32_t kStep = 10;  // ms per turn of a modal loop

struct DialogState {
    DialogProc proc = nullptr;
    intptr_t parameter = 0;
    bool modal = false;
    bool ended = false;
    int result = 0;
    int defaultId = IDOK;
    WindowSurface surface;
    std::vector<uint32_t> shown;  // the screen under the dialog when it last painted
};

// Running modal dialogs, innermost last. A DialogBox called from another dialog's procedure pushes
// on top and removes its own entry when its loop ends.
std::vector<WindowHandle>& ModalStack() {
    static std::vector<WindowHandle> stack;
    return stack;
}

// Null until MakeDialog attaches the state and again once kMsgDestroy has detached it. The cast is
// only valid for windows of kDialogClass, since other classes keep other records there.
DialogState* State(WindowHandle dialog) {
    return static_cast<DialogState*>(UserData(dialog));
}

// Height of the caption bar alone, 0 without WS_CAPTION; the frame and the separator line below
// the bar are not counted.
int CaptionHeight(WindowHandle dialog) {
    return (ControlStyle(dialog) & WS_CAPTION) ? StockFont(FontId::Control).height + 4 : 0;
}

void PaintDialog(WindowHandle dialog, DialogState* state) {
    Canvas canvas = BeginPaint(&state->surface, dialog);
    Rect r = platform::WindowRect(dialog);
    canvas.textColour = kWhite;
    canvas.backColour = kBlack;
    // The procedure gets the canvas itself, so text colours it sets here also apply to the caption
    // drawn below.
    intptr_t brush = state->proc ? state->proc(dialog, WM_CTLCOLORDLG,
                                               reinterpret_cast<intptr_t>(&canvas), dialog)
                                 : 0;
    FillRect(canvas, Rect{0, 0, r.width, r.height},
             brush ? *reinterpret_cast<const Brush*>(brush) : Brush{kBlack});
    FrameRect(canvas, Rect{0, 0, r.width, r.height}, kWhite);
    if (int ch = CaptionHeight(dialog)) {
        FillRect(canvas, Rect{1, 1, r.width - 2, ch}, kDarkGrey);
        FillRect(canvas, Rect{1, ch + 1, r.width - 2, 1}, kWhite);
        canvas.transparent = true;
        DrawText(canvas, GetWindowText(dialog), Rect{5, 1, r.width - 10, ch},
                 kTextVCenter | kTextSingleLine);
    }
    EndPaint(&state->surface, dialog);
    // Children come last because the background fill has just covered their area.
    PaintChildren(dialog);
}

// What the screen shows under the dialog.
std::vector<uint32_t> Under(WindowHandle dialog) {
    // Clipped to the screen, so a dialog partly outside it never reads beyond the pixel buffer.
    Rect r = platform::WindowScreenRect(dialog);
    std::vector<uint32_t> pixels;
    const uint32_t* screen = platform::ScreenPixels();
    for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, platform::kScreenHeight); ++y)
        for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, platform::kScreenWidth); ++x)
            pixels.push_back(screen[y * platform::kScreenWidth + x]);
    return pixels;
}

intptr_t DialogWindowProc(WindowHandle dialog, uint32_t message, intptr_t wParam, intptr_t lParam) {
    DialogState* state = State(dialog);
    if (!state) return 0;
    if (message == platform::kMsgDestroy) {
        if (state->proc) state->proc(dialog, message, wParam, lParam);
        // Detached before the delete, so a late message finds a null state and is answered with 0.
        SetUserData(dialog, nullptr);
        delete state;
        return 0;
    }
    if (message == kMsgEndModeless) {
        // Destroying the window can free the state, so nothing may touch it after this call.
        platform::DestroyWindow(dialog);
        return 0;
    }
    if (message == platform::kMsgPaint) {
        PaintDialog(dialog, state);
        // Taken after the children have painted, so the modal loop compares the screen with the
        // finished picture.
        state->shown = Under(dialog);
        return 0;
    }
    intptr_t handled = state->proc ? state->proc(dialog, message, wParam, lParam) : 0;
    // The answer passes through even when zero, because MakeDialog reads zero as "leave the focus
    // alone". Without a procedure, 1 lets the focus be set.
    if (message == WM_INITDIALOG) return state->proc ? handled : 1;
    if (handled) return handled;
    switch (message) {
        case WM_COMMAND:
            if (CommandId(wParam) == IDOK || CommandId(wParam) == IDCANCEL)
                EndDialog(dialog, CommandId(wParam));
            return 0;
        case DM_GETDEFID:
            // With the initial defaultId of IDOK (1) this gives 0x534B0001: the id in the low
            // half, the DC_HASDEFID mark in the high half.
            return MakeLong(state->defaultId, DC_HASDEFID);
        case DM_SETDEFID:
            state->defaultId = static_cast<int>(wParam);
            return 1;
        case platform::kMsgKeyDown:
            HandleDialogKey(dialog, dialog, static_cast<int>(wParam));
            return 0;
        default:
            return 0;
    }
}

// The shield under a modal dialog takes every stylus event outside it.
intptr_t ShieldProc(WindowHandle, uint32_t, intptr_t, intptr_t) {
    return 0;
}

// A message box's icon, named by the window text: stop, question, warning or information.
intptr_t IconProc(WindowHandle icon, uint32_t message, intptr_t, intptr_t) {
    if (message == platform::kMsgDestroy) {
        delete static_cast<WindowSurface*>(UserData(icon));
        return 0;
    }
    if (message != platform::kMsgPaint) return 0;
    auto* surface = static_cast<WindowSurface*>(UserData(icon));
    // The surface is made on the first paint and freed on kMsgDestroy, so an icon that never
    // paints has none.
    if (!surface) {
        surface = new WindowSurface;
        SetUserData(icon, surface);
    }
    Canvas canvas = BeginPaint(surface, icon);
    std::string kind = GetWindowText(icon);
    Rect r = platform::WindowRect(icon);
    FillRect(canvas, Rect{0, 0, r.width, r.height}, kBlack);
    int size = std::min(r.width, r.height), cx = size / 2;
    Rgb colour = kind == "stop"      ? Rgb{255, 0, 0}
                 : kind == "warning" ? Rgb{255, 255, 0}
                                     : Rgb{0, 128, 255};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            bool in;
            if (kind == "warning") {
                // Half the row's width grows from 0 at the top to size / 2 at the bottom. For size
                // 32, row 15 gives 240 / 31 = 7, so x runs from 9 to 23. The max avoids dividing
                // by zero at size 1.
                int half = (y * size / 2) / std::max(size - 1, 1);  // a triangle, point up
                in = x >= cx - half && x <= cx + half;
            } else {
                // Doubled coordinates keep the centre exact in integers when it falls between two
                // pixels: for size 32, x runs from -31 to 31 in steps of 2.
                int dx = 2 * x - (size - 1), dy = 2 * y - (size - 1);
                in = dx * dx + dy * dy <= (size - 1) * (size - 1);
            }
            if (in) SetPixel(canvas, x, y, colour);
        }
    const char* sign = kind == "stop"       ? "X"
                       : kind == "question" ? "?"
                       : kind == "warning"  ? "!"
                                            : "i";
    canvas.font = &StockFont(FontId::Arial22Bold);
    canvas.transparent = true;
    canvas.textColour = kind == "warning" ? kBlack : kWhite;
    DrawText(canvas, sign, Rect{0, kind == "warning" ? 3 : 1, size, size},
             kTextCenter | kTextVCenter | kTextSingleLine);
    EndPaint(surface, icon);
    return 0;
}

void RegisterClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterWindowClass(kDialogClass,
                        [](WindowHandle w, uint32_t m, intptr_t a, intptr_t b) -> intptr_t {
                            return DialogWindowProc(w, m, a, b);
                        });
    RegisterWindowClass(kShieldClass, ShieldProc);
    RegisterWindowClass(kIconClass, IconProc);
}

WindowHandle MakeDialog(WindowHandle parent, const DialogTemplate& t, DialogProc proc,
                        intptr_t parameter, bool modal) {
    RegisterClasses();
    // The size is clamped before centring, so a dialog larger than the screen shrinks to fit it
    // and then lands at 0.
    Rect frame{t.x, t.y, std::clamp(t.width, 1, platform::kScreenWidth),
               std::clamp(t.height, 1, platform::kScreenHeight)};
    if (frame.x < 0) frame.x = (platform::kScreenWidth - frame.width) / 2;
    if (frame.y < 0) frame.y = (platform::kScreenHeight - frame.height) / 2;
    WindowHandle dialog = CreateControl(kDialogClass, t.caption ? t.caption : "",
                                        t.style | WS_VISIBLE, 0, frame, parent, 0);
    if (dialog == kNoWindow) return kNoWindow;
    auto* state = new DialogState;
    state->proc = proc;
    state->parameter = parameter;
    state->modal = modal;
    // Until this line the dialog's procedure answers 0 to everything. The state must be in place
    // before the children and WM_INITDIALOG, which may send the dialog messages.
    SetUserData(dialog, state);
    // Skips the frame, the bar and its separator line: a caption height of 16 gives oy = 1 + 17 =
    // 18, just below the line PaintDialog draws at y 17.
    int ox = 1, oy = 1 + (CaptionHeight(dialog) ? CaptionHeight(dialog) + 1 : 0);
    for (const TemplateItem& item : t.items) {
        const ControlRow& row = item.row;
        if (!row.className || !*row.className) break;
        Rect rect{row.x + ox, row.y + oy, row.width, row.height};
        auto make = [&](const char* cls, const char* text) {
            bool sunken =
                platform::EqualNoCase(cls, "EDIT") || platform::EqualNoCase(cls, "LISTBOX");
            return CreateControl(cls, text ? text : "", row.style | WS_CHILD,
                                 sunken ? uint32_t{WS_EX_CLIENTEDGE} : 0u, rect, dialog, row.id);
        };
        WindowHandle w = make(row.className, row.text);
        if (w == kNoWindow && item.fallbackClass) w = make(item.fallbackClass, item.fallbackText);
        if (w != kNoWindow && item.font >= 0 && item.font < kFontCount) {
            platform::SendMessage(
                w, WM_SETFONT,
                reinterpret_cast<intptr_t>(&StockFont(static_cast<FontId>(item.font))), 0);
        }
        // Checks the class of the window actually made, since the fallback may have replaced the
        // row's class. With several default buttons the last one wins.
        if (w != kNoWindow && platform::EqualNoCase(platform::WindowClass(w), "BUTTON") &&
            (row.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            state->defaultId = row.id;
        }
    }
    WindowHandle first = FirstInputControl(dialog);
    // A zero answer means the procedure has placed the focus itself, and a disabled dialog doesn't
    // take it.
    if (platform::SendMessage(dialog, WM_INITDIALOG, first, parameter) && IsWindowEnabled(dialog)) {
        // The procedure may have moved controls about; ask again.
        first = FirstInputControl(dialog);
        SetFocus(first != kNoWindow ? first : dialog);
        if (first != kNoWindow && platform::EqualNoCase(platform::WindowClass(first), "EDIT")) {
            // Selects the whole text, so typing replaces it.
            platform::SendMessage(first, EM_SETSEL, 0, -1);
        }
    }
    platform::InvalidateWindow(dialog);
    return dialog;
}

// Asks everything under a closed dialog to paint again, parents before children.
void RepaintTree(WindowHandle window) {
    if (!platform::IsWindow(window) || !platform::IsWindowVisible(window)) return;  // a hidden one stays so
    platform::InvalidateWindow(window);
    // Every child, not only controls: a screen container under the dialog repaints too.
    for (WindowHandle child : platform::ChildWindows(window)) RepaintTree(child);
}

}  // namespace

// The dialog is a child of the shield, so its template position counts from the screen's corner.
// EndDialog only marks a modal dialog as ended; the window stays alive until the result has been
// read here.
int DialogBox(WindowHandle owner, const DialogTemplate& t, DialogProc proc, intptr_t parameter) {
    RegisterClasses();
    WindowHandle focus = platform::Focus();
    WindowHandle shield =
        CreateControl(kShieldClass, "", WS_VISIBLE, 0,
                      Rect{0, 0, platform::kScreenWidth, platform::kScreenHeight}, kNoWindow, 0);
    if (shield == kNoWindow) return -1;
    WindowHandle dialog = MakeDialog(shield, t, proc, parameter, true);
    if (dialog == kNoWindow) {
        platform::DestroyWindow(shield);
        return -1;
    }
    ModalStack().push_back(dialog);
    int result = IDCANCEL;
    while (platform::IsWindow(dialog) && !State(dialog)->ended && !platform::QuitPosted()) {
        platform::PumpMessages(kStep);
        // The messages just pumped may have destroyed the dialog, so the state is looked up
        // afresh.
        DialogState* state = platform::IsWindow(dialog) ? State(dialog) : nullptr;
        // Differing pixels mean something drew over the dialog; the paint message redraws it and
        // takes a new snapshot. A nested DialogBox runs inside PumpMessages, so this check waits
        // until the inner one has closed.
        if (state && !state->ended && Under(dialog) != state->shown) {
            platform::SendMessage(dialog, platform::kMsgPaint);
        }
    }
    // A quit, or a dialog destroyed without EndDialog, leaves the result at IDCANCEL.
    if (platform::IsWindow(dialog) && State(dialog)->ended) result = State(dialog)->result;
    std::erase(ModalStack(), dialog);
    platform::DestroyWindow(shield);
    // The window that had the focus may have been destroyed while the dialog ran.
    if (platform::IsWindow(focus)) SetFocus(focus);
    WindowHandle top = owner;
    while (platform::WindowParent(top) != kNoWindow) top = platform::WindowParent(top);
    // Starts at the owner's topmost ancestor, because the dialog may have covered more than the
    // owner itself.
    RepaintTree(top);
    return result;
}

WindowHandle CreateDialog(WindowHandle owner, const DialogTemplate& t, DialogProc proc,
                          intptr_t parameter) {
    (void)owner;  // a modeless dialog stands on the screen by itself
    return MakeDialog(kNoWindow, t, proc, parameter, false);
}

void EndDialog(WindowHandle dialog, int result) {
    DialogState* state = IsDialog(dialog) ? State(dialog) : nullptr;
    if (!state) return;
    state->ended = true;
    state->result = result;
    // Posted rather than destroyed at once, so a dialog procedure that calls EndDialog can return
    // before its window and state go away.
    if (!state->modal) platform::PostMessage(dialog, kMsgEndModeless);
}

intptr_t DialogParameter(WindowHandle dialog) {
    return IsDialog(dialog) ? State(dialog)->parameter : 0;
}

WindowHandle ActiveDialog() {
    return ModalStack().empty() ? kNoWindow : ModalStack().back();
}

// The order matters: the class is checked before State casts the user data, which for a BoxIcon
// window is a WindowSurface. Also false for a dialog whose state is not yet attached or already
// freed.
bool IsDialog(WindowHandle window) {
    return IsControl(window) &&
           platform::EqualNoCase(platform::WindowClass(window), kDialogClass) && State(window);
}

}  // namespace ui
