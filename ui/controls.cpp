/*
 * Implements a small set of Win32-style controls, and support for window classes registered by
 * callers, on top of the platform window layer. CreateControl builds a heap record for each window
 * and hands it to the platform with Dispatch as the procedure; Dispatch enters the record in the
 * shared registry on the create message, routes later messages to the procedure for its kind, and
 * frees it on destroy. Input handlers change the record and ask for a repaint, then report to the
 * parent through WM_COMMAND, WM_NOTIFY or WM_VSCROLL. Dialog-style behaviour such as Tab order,
 * radio groups and default buttons is worked out from the registry's handle order and the style
 * bits.
 */
#include "ui/controls.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>

#include "platform/text.h"

namespace ui {
namespace {

// ---------------------------------------------------------------------------------------
// Index: the window record and its registry; creation; text and focus; painting helpers;
// STATIC; BUTTON; EDIT; LISTBOX; the tab control; the up-down control; the dispatcher.
// ---------------------------------------------------------------------------------------

using platform::kNoWindow;

// Selects the procedure that Dispatch calls. CreateControl sets it once from the class name, so a
// new standard kind needs an entry in both tables below and a case in Dispatch.
enum class Kind { Static, Button, Edit, ListBox, Tab, UpDown, Registered };

// A row of a list box. The data value belongs to the caller: LB_SETITEMDATA stores it and
// LB_GETITEMDATA returns it, and the list itself does not interpret it.
struct ListItem {
    std::string text;
    intptr_t data = 0;
};

// One window made here. The fields after the common ones belong to one class each.
struct Control {
    // Filled in by Dispatch when the create message arrives, so it is still kNoWindow while
    // CreateControl is preparing the record.
    WindowHandle window = kNoWindow;
    WindowHandle parent = kNoWindow;
    Kind kind = Kind::Static;
    // Copied from the registered class at creation, so registering the class again or removing it
    // does not affect windows that already exist.
    platform::WindowProc classProc = nullptr;  // registered classes
    void* user = nullptr;                      // registered classes' own record
    // This is live state and not just a record of creation: messages and setters rewrite the text
    // and the style bits, and painting reads them from here.
    CreateParams params;                       // text, style, extended style, id
    const Font* font = nullptr;                // nullptr: the control font
    WindowSurface surface;
    // BUTTON
    int check = BST_UNCHECKED;
    bool pressed = false;   // drawn pushed
    bool tracking = false;  // the stylus went down on it
    // EDIT: the selection runs from anchor to caret (either way round)
    size_t caret = 0, anchor = 0;
    // Caps what typing and EM_REPLACESEL can add, through ReplaceSelection. WM_SETTEXT stores its
    // text without consulting it.
    size_t limit = 30000;
    // Pixels of a single-line text hidden to the left; the multi-line form wraps and uses
    // firstLine instead.
    int scrollX = 0;
    int firstLine = 0;
    bool followCaret = true;  // the next paint scrolls the caret into view
    bool selecting = false;
    // LISTBOX
    std::vector<ListItem> items;
    // Index of the chosen row, -1 for none. Insertions and deletions above it shift it so that it
    // stays on the same item.
    int selected = -1;
    int top = 0;
    bool dragging = false;
    // SysTabControl32
    std::vector<std::string> tabs;
    // Index of the chosen tab, -1 when there is none, as before the first insertion or after the
    // chosen tab was deleted.
    int tab = -1;
    // msctls_updown32; the up arrow moves towards `upper`
    int lower = 100, upper = 0, position = 0;
    // The window, usually an EDIT, whose text shows the position. The link is kept on this side
    // alone, so an EDIT finds its up-down control by searching its siblings in ArrowBuddy.
    WindowHandle buddy = kNoWindow;
    int arrow = 0;  // 1 up, 2 down while held
};

// A class added by RegisterWindowClass. Names are matched without regard to case, so two entries
// cannot differ in case alone.
struct RegisteredClass {
    std::string name;
    platform::WindowProc proc;
};

// Owns the records of the windows made here; Dispatch adds and frees them. The map is sorted by
// handle, and ChildControls passes that order on to the Tab order, the radio groups, the painting
// order and the automatic choice of a buddy, so a container with another order would change all of
// these.
std::map<WindowHandle, Control*>& Registry() {
    static std::map<WindowHandle, Control*> registry;
    return registry;
}

// A function-local static is constructed on first use, so a class can be registered during static
// initialisation of another translation unit.
std::vector<RegisteredClass>& Classes() {
    static std::vector<RegisteredClass> classes;
    return classes;
}

// The record of a live window of this module; a handle reused after the window system was
// reset no longer matches its old record.
Control* Get(WindowHandle window) {
    auto& registry = Registry();
    auto it = registry.find(window);
    if (it == registry.end()) return nullptr;
    if (platform::WindowData(window) != it->second) return nullptr;
    return it->second;
}

// Runs in step with kStandardKinds: CreateControl finds a name at index i here and takes the kind
// at the same index there. These names are also the ones RegisterWindowClass refuses.
constexpr const char* kStandardClasses[] = {"STATIC",  "BUTTON",          "EDIT",
                                            "LISTBOX", "SysTabControl32", "msctls_updown32"};
constexpr Kind kStandardKinds[] = {Kind::Static,  Kind::Button, Kind::Edit,
                                   Kind::ListBox, Kind::Tab,    Kind::UpDown};

// What StartPaint falls back on when the parent supplies no brush. StartPaint returns a reference
// to it, so it has to outlive the paint and cannot be a local.
const Brush kBlackBrush{kBlack, false};

// Meaningful for buttons alone. Other classes use the same low style bits for their own purposes,
// so code that looks at an arbitrary window checks its kind first, as Click does for siblings.
int Type(const Control* c) {
    return static_cast<int>(c->params.style & BS_TYPEMASK);
}
// The style bit is the single record of the enabled state; EnableWindow flips it, and a control
// can be created disabled by passing WS_DISABLED.
bool Enabled(const Control* c) {
    return (c->params.style & WS_DISABLED) == 0;
}
bool Focused(const Control* c) {
    return platform::Focus() == c->window;
}
const Font& FontOf(const Control* c) {
    return c->font ? *c->font : StockFont(FontId::Control);
}
int Width(const Control* c) {
    return platform::WindowRect(c->window).width;
}
int Height(const Control* c) {
    return platform::WindowRect(c->window).height;
}
void Redraw(const Control* c) {
    platform::InvalidateWindow(c->window);
}

// Sends WM_COMMAND to the parent with the id and code packed together and the control's handle as
// the last argument. The call is synchronous, so the parent's handler runs before this returns and
// may send messages back to the control.
void Notify(const Control* c, int code) {
    platform::SendMessage(c->parent, WM_COMMAND, MakeCommand(c->params.id, code), c->window);
}

// Begins a paint with the colours the parent asks for; returns the background brush.
const Brush& StartPaint(Control* c, Canvas* canvas, uint32_t colourMessage) {
    *canvas = BeginPaint(&c->surface, c->window);
    // These defaults are set before the parent is asked, so that its handler can override the
    // colours through the canvas pointer it receives.
    canvas->font = c->font;
    canvas->textColour = kWhite;
    canvas->backColour = kBlack;
    canvas->transparent = false;
    intptr_t brush = platform::SendMessage(c->parent, colourMessage,
                                           reinterpret_cast<intptr_t>(canvas), c->window);
    // Applied after the parent has answered, so a disabled control is grey even when the parent
    // chose another text colour.
    if (!Enabled(c)) canvas->textColour = kGrey;
    // The parent returns the address of a Brush, or 0 for black. The caller keeps using the
    // reference until its paint ends, so the parent's brush has to live at least that long.
    return brush ? *reinterpret_cast<const Brush*>(brush) : kBlackBrush;
}

// The edge of EDIT and LISTBOX: sunken (dark above and left, light below and right) or a
// plain white border. Returns the width it takes.
int DrawEdge(Control* c, Canvas& canvas) {
    int w = Width(c), h = Height(c);
    // Tested first, so a control with both styles gets the sunken edge and not the white border as
    // well.
    if (c->params.exStyle & WS_EX_CLIENTEDGE) {
        FillRect(canvas, Rect{0, 0, w, 1}, kGrey);
        FillRect(canvas, Rect{0, 0, 1, h}, kGrey);
        FillRect(canvas, Rect{0, h - 1, w, 1}, kLightGrey);
        FillRect(canvas, Rect{w - 1, 0, 1, h}, kLightGrey);
        return 1;
    }
    if (c->params.style & WS_BORDER) {
        FrameRect(canvas, Rect{0, 0, w, h}, kWhite);
        return 1;
    }
    return 0;
}

// Turns a message's C string argument into an owned copy, with null read as empty text. Owning the
// copy matters where the target is then edited, as the argument might point into it.
std::string CText(intptr_t lParam) {
    const char* text = reinterpret_cast<const char*>(lParam);
    return text ? std::string(text) : std::string();
}

// Copies as much as fits and terminates it; size counts the terminator. "hello" into a buffer of 4
// writes "hel" and a zero and returns 3. A null buffer or a size of zero or less writes nothing
// and returns 0.
intptr_t CopyText(const std::string& text, intptr_t size, intptr_t buffer) {
    char* out = reinterpret_cast<char*>(buffer);
    if (!out || size <= 0) return 0;
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::copy(text.begin(), text.begin() + static_cast<ptrdiff_t>(n), out);
    out[n] = '\0';
    return static_cast<intptr_t>(n);
}

// Orders by upper-cased code page 1252 characters, with a shorter text before a longer one that
// begins with it. The unsigned conversion makes accented letters, which have codes above 127, sort
// after the ASCII ones and not before them.
int CompareNoCase(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(platform::UpperCp1252(a[i]));
        unsigned char y = static_cast<unsigned char>(platform::UpperCp1252(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Common messages of every standard class.
intptr_t DefaultProc(Control* c, uint32_t message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
        // EDIT handles this message itself because its caret and scroll positions must be reset
        // with the text; the other standard classes come here.
        case WM_SETTEXT:
            c->params.text = CText(lParam);
            Redraw(c);
            return 1;
        case WM_GETTEXT:
            return CopyText(c->params.text, wParam, lParam);
        case WM_GETTEXTLENGTH:
            return static_cast<intptr_t>(c->params.text.size());
        case WM_SETFONT:
            // The pointer is stored and the font is not copied, so the caller must keep the font
            // alive while the control uses it. Zero goes back to the control font.
            c->font = reinterpret_cast<const Font*>(wParam);
            if (lParam) Redraw(c);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<intptr_t>(c->font);
        // The state behind these messages has already changed by the time they are sent; a repaint
        // is all that is left, since the grey text and the focus marks are derived while painting.
        case WM_ENABLE:
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            Redraw(c);
            return 0;
        default:
            return 0;
    }
}

// --- STATIC ----------------------------------------------------------------------------

void PaintStatic(Control* c) {
    Canvas canvas;
    const Brush& brush = StartPaint(c, &canvas, WM_CTLCOLORSTATIC);
    Rect all{0, 0, Width(c), Height(c)};
    FillRect(canvas, all, brush);
    uint32_t style = c->params.style;
    // The low two style bits choose the alignment, and a value that is neither centre nor right is
    // drawn left-aligned.
    unsigned format = (style & 3) == SS_CENTER  ? kTextCenter
                      : (style & 3) == SS_RIGHT ? kTextRight
                                                : kTextLeft;
    // SS_CENTERIMAGE means one vertically centred line here; without it the text wraps at words
    // from the top.
    format |= (style & SS_CENTERIMAGE) ? kTextSingleLine | kTextVCenter : kTextWordBreak;
    DrawText(canvas, c->params.text, all, format);
    EndPaint(&c->surface, c->window);
}

// --- BUTTON ----------------------------------------------------------------------------

bool IsPush(const Control* c) {
    return Type(c) == BS_PUSHBUTTON || Type(c) == BS_DEFPUSHBUTTON;
}
bool IsRadio(const Control* c) {
    return Type(c) == BS_RADIOBUTTON || Type(c) == BS_AUTORADIOBUTTON;
}

// The buttons of c's group: from the nearest WS_GROUP at or before it to the next one.
std::vector<WindowHandle> GroupOf(const Control* c) {
    std::vector<WindowHandle> siblings = ChildControls(c->parent);
    auto self = std::find(siblings.begin(), siblings.end(), c->window);
    if (self == siblings.end()) return {c->window};
    auto first = self;
    while (first != siblings.begin() && !(ControlStyle(*first) & WS_GROUP)) --first;
    auto last = self + 1;
    while (last != siblings.end() && !(ControlStyle(*last) & WS_GROUP)) ++last;
    return std::vector<WindowHandle>(first, last);
}

// Repaints on a real change alone and does not notify the parent, so a program can set states
// without receiving BN_CLICKED.
void SetCheck(Control* c, int state) {
    if (c->check != state) {
        c->check = state;
        Redraw(c);
    }
}

// Performs a completed click: first the automatic state change of the button's type, then
// BN_CLICKED, so the parent reads the new state in its handler. Types without an automatic change,
// such as BS_RADIOBUTTON, leave the check for the parent to set. A group box neither changes nor
// notifies.
void Click(Control* c) {
    switch (Type(c)) {
        case BS_AUTOCHECKBOX:
            SetCheck(c, c->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
            break;
        case BS_AUTO3STATE:
            // Cycles unchecked, checked, indeterminate and back: 0, 1, 2, 0.
            SetCheck(c, (c->check + 1) % 3);
            break;
        case BS_AUTORADIOBUTTON:
            for (WindowHandle other : GroupOf(c)) {
                Control* o = Get(other);
                // Group boxes, push buttons and other windows may stand inside the group, so the
                // kind is tested before the type bits are read, and automatic radio buttons alone
                // are cleared.
                if (o && o != c && o->kind == Kind::Button && Type(o) == BS_AUTORADIOBUTTON) {
                    SetCheck(o, BST_UNCHECKED);
                }
            }
            SetCheck(c, BST_CHECKED);
            break;
        case BS_GROUPBOX:
            return;
        default:
            break;
    }
    Notify(c, BN_CLICKED);
}

// A tick inside an 11-pixel box at (x, y).
void DrawTick(Canvas& canvas, int x, int y, Rgb colour) {
    canvas.pen = Pen{colour};
    // The stroke is drawn twice, one pixel apart vertically, to make it two pixels thick.
    for (int d = 0; d < 2; ++d) {
        MoveTo(canvas, x + 2, y + 5 + d);
        LineTo(canvas, x + 4, y + 7 + d);
        LineTo(canvas, x + 9, y + 2 + d);
    }
}

void DrawRadio(Canvas& canvas, int x, int y, bool on) {
    // An 11-pixel ring, with a dot when chosen.
    static const char* kRing[11] = {"...###...", ".##...##.", ".#.....#.", "#.......#", "#.......#",
                                    "#.......#", ".#.....#.", ".##...##.", "...###..."};
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 9; ++col)
            if (kRing[row][col] == '#') SetPixel(canvas, x + 1 + col, y + 1 + row, kWhite);
    // The 3-pixel dot starts at offset 4, which leaves 4 pixels on either side in the 11-pixel
    // box.
    if (on) FillRect(canvas, Rect{x + 4, y + 4, 3, 3}, kWhite);
}

// Draws one of three looks. Push buttons, and check or radio buttons with BS_PUSHLIKE, are framed
// boxes that invert while down; a group box is a frame with a label; the rest are an 11-pixel mark
// with text to its right.
void PaintButton(Control* c) {
    Canvas canvas;
    const Brush& brush = StartPaint(c, &canvas, WM_CTLCOLORBTN);
    int w = Width(c), h = Height(c);
    Rect all{0, 0, w, h};
    const Font& font = FontOf(c);
    int type = Type(c);
    bool pushLike = (c->params.style & BS_PUSHLIKE) && !IsPush(c);
    if (IsPush(c) || pushLike) {
        // A push-like check button stays down while checked, whereas a real push button is down
        // just while it is pressed.
        bool down = c->pressed || (pushLike && c->check == BST_CHECKED);
        FillRect(canvas, all, down ? Brush{kWhite} : brush);
        FrameRect(canvas, all, kWhite);
        // The default button and the focused one share the same mark, a second frame one pixel
        // inside the first.
        if (type == BS_DEFPUSHBUTTON || Focused(c))
            FrameRect(canvas, Rect{1, 1, w - 2, h - 2}, kWhite);
        if (down) canvas.textColour = kBlack;
        canvas.transparent = true;
        DrawText(canvas, c->params.text, all, kTextCenter | kTextVCenter | kTextSingleLine);
    } else if (type == BS_GROUPBOX) {
        FillRect(canvas, all, brush);
        // The frame starts half a text height down, so the label drawn at the top straddles its
        // upper line.
        FrameRect(canvas, Rect{0, font.height / 2, w, h - font.height / 2}, kWhite);
        TextOut(canvas, 6, 0, c->params.text);
    } else {
        FillRect(canvas, all, brush);
        int by = (h - 11) / 2;
        if (IsRadio(c)) {
            DrawRadio(canvas, 0, by, c->check == BST_CHECKED);
        } else {
            FrameRect(canvas, Rect{0, by, 11, 11}, kWhite);
            if (c->pressed) FillRect(canvas, Rect{1, by + 1, 9, 9}, kDarkGrey);
            if (c->check == BST_INDETERMINATE) FillRect(canvas, Rect{2, by + 2, 7, 7}, kGrey);
            if (c->check == BST_CHECKED) DrawTick(canvas, 0, by, kWhite);
        }
        Rect text{15, 0, w - 15, h};
        DrawText(canvas, c->params.text, text, kTextVCenter | kTextSingleLine);
        if (Focused(c)) {
            // The focus frame fits the text with a pixel on either side. It starts at x = 14,
            // hence the cap of w - 14, which keeps a long label's frame inside the control.
            int tw = std::min(TextWidth(font, c->params.text) + 2, w - 14);
            FrameRect(canvas, Rect{14, (h - font.height) / 2 - 1, tw, font.height + 2}, kGrey);
        }
    }
    EndPaint(&c->surface, c->window);
}

// The point is in the control's own coordinates, so the rectangle begins at zero wherever the
// window stands.
bool Inside(const Control* c, intptr_t point) {
    return Rect{0, 0, Width(c), Height(c)}.Contains(platform::PointX(point),
                                                    platform::PointY(point));
}

// A click needs a press and a release: the stylus must go down on the button and come up inside
// it, or the space bar must go down and up. The tracking flag records the stylus press and pressed
// records the look, so the two can differ while the stylus is dragged off.
intptr_t ButtonProc(Control* c, uint32_t message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
        case platform::kMsgPaint:
            PaintButton(c);
            return 0;
        case platform::kMsgPointerDown:
        case platform::kMsgPointerDoubleClick:
            if (!Enabled(c) || Type(c) == BS_GROUPBOX) return 0;
            SetFocus(c->window);
            // Capture makes the later moves and the release arrive here even when the stylus has
            // left the button; without it the button could stay drawn as pressed.
            platform::SetCapture(c->window);
            c->tracking = true;
            c->pressed = true;
            Redraw(c);
            return 0;
        case platform::kMsgPointerMove:
            // While tracking, the pressed look follows the stylus: it lifts when the stylus slides
            // off and returns when it slides back.
            if (c->tracking && c->pressed != Inside(c, lParam)) {
                c->pressed = !c->pressed;
                Redraw(c);
            }
            return 0;
        case platform::kMsgPointerUp:
            if (!c->tracking) return 0;
            platform::ReleaseCapture();
            c->tracking = false;
            c->pressed = false;
            Redraw(c);
            // Comes after the capture and the flags are cleared, and nothing reads c afterwards:
            // the parent may react to BN_CLICKED by closing the window, which frees the record.
            if (Inside(c, lParam)) Click(c);
            return 0;
        case platform::kMsgKeyDown:
            if (wParam == VK_SPACE && Enabled(c)) {
                c->pressed = true;
                Redraw(c);
                return 0;
            }
            // Keys a button has no use for go to the dialog handling, which moves the focus on Tab
            // and answers Enter and Escape.
            HandleDialogKey(c->parent, c->window, static_cast<int>(wParam));
            return 0;
        case platform::kMsgKeyUp:
            if (wParam == VK_SPACE && c->pressed) {
                c->pressed = false;
                Redraw(c);
                Click(c);
            }
            return 0;
        case BM_GETCHECK:
            return c->check;
        case BM_SETCHECK:
            // Clamped because painting and the three-state cycle expect 0, 1 or 2.
            SetCheck(c, std::clamp(static_cast<int>(wParam), 0, 2));
            return 0;
        case BM_GETSTATE:
            // The check state takes the low two bits, 4 is added while pressed and 8 while
            // focused. A checked button with the focus gives 1 + 8 = 9.
            return c->check | (c->pressed ? 4 : 0) | (Focused(c) ? 8 : 0);
        case BM_SETSTATE:
            c->pressed = wParam != 0;
            Redraw(c);
            return 0;
        case BM_CLICK:
            // Lets a program click the button, including the automatic state change and the
            // notification, but not while it is disabled.
            if (Enabled(c)) Click(c);
            return 0;
        default:
            return DefaultProc(c, message, wParam, lParam);
    }
}

// --- Scroll bars -----------------------------------------------------------------------

constexpr int kScrollWidth = 10;

// A vertical scroll bar: an arrow box at each end, the thumb between, sized by how much of
// `count` rows the `rows` shown from `top` are.
struct ScrollParts {
    Rect bar, up, down, thumb;
};

// Works out the four rectangles used for both drawing and hit testing, so the two agree. For a bar
// 100 high at y = 0 with 40 rows, 10 shown from row 15, the track is 80, the thumb is 80 * 10 / 40
// = 20 high, and it stands 60 * 15 / 30 = 30 down the track, at y = 40.
ScrollParts ScrollGeometry(Rect bar, int count, int rows, int top) {
    ScrollParts p;
    p.bar = bar;
    p.up = Rect{bar.x, bar.y, kScrollWidth, kScrollWidth};
    p.down = Rect{bar.x, bar.y + bar.height - kScrollWidth, kScrollWidth, kScrollWidth};
    // Falls to zero when the two arrows fill the bar, leaving a thumb of no height.
    int track = std::max(bar.height - 2 * kScrollWidth, 0);
    count = std::max(count, 1);
    // The thumb is at least 6 pixels so that it stays visible in long lists, unless the track is
    // shorter; the inner minimum keeps the lower bound of the clamp from exceeding the upper one.
    int size = std::clamp(track * rows / count, std::min(6, track), track);
    // At least 1, which avoids a division by zero when every row fits.
    int range = std::max(count - rows, 1);
    int at = (track - size) * std::clamp(top, 0, range) / range;
    p.thumb = Rect{bar.x, p.up.y + kScrollWidth + at, kScrollWidth, size};
    return p;
}

void DrawArrow(Canvas& canvas, Rect box, bool up, Rgb colour) {
    int cx = box.x + box.width / 2, cy = box.y + box.height / 2;
    // Three rows of 1, 3 and 5 pixels form the triangle, laid downwards from the tip for up and
    // upwards from the tip for down.
    for (int i = 0; i < 3; ++i) {
        int y = up ? cy - 1 + i : cy + 1 - i;
        FillRect(canvas, Rect{cx - i, y, 2 * i + 1, 1}, colour);
    }
}

void DrawScrollBar(Canvas& canvas, const ScrollParts& p) {
    FrameRect(canvas, p.bar, kGrey);
    FrameRect(canvas, p.up, kWhite);
    FrameRect(canvas, p.down, kWhite);
    DrawArrow(canvas, p.up, true, kWhite);
    DrawArrow(canvas, p.down, false, kWhite);
    FillRect(canvas, p.thumb, kLightGrey);
}

// The first row shown after a tap at y on the bar: a row by the arrows, a page by the track.
int ScrollTap(const ScrollParts& p, int y, int top, int rows) {
    if (y < p.up.y + p.up.height) return top - 1;
    if (y >= p.down.y) return top + 1;
    if (y < p.thumb.y) return top - rows;
    if (y >= p.thumb.y + p.thumb.height) return top + rows;
    return top;
}

// --- EDIT ------------------------------------------------------------------------------

bool Multi(const Control* c) {
    return (c->params.style & ES_MULTILINE) != 0;
}
bool ReadOnly(const Control* c) {
    return (c->params.style & ES_READONLY) != 0;
}
size_t SelStart(const Control* c) {
    return std::min(c->caret, c->anchor);
}
size_t SelEnd(const Control* c) {
    return std::max(c->caret, c->anchor);
}

// A stretch of the text by offset and length. A line wrapped at a space includes that space in its
// length, while a line feed belongs to no line.
struct Line {
    size_t start = 0, length = 0;
};

// Distance from the control's edge to its text: the one-pixel edge, if there is one, and a pixel
// of space.
int Margin(const Control* c) {
    return (c->params.exStyle & WS_EX_CLIENTEDGE) || (c->params.style & WS_BORDER) ? 2 : 1;
}

// The lines of a multi-line text wrapped to `width` pixels: at line feeds, after the last
// space that fits, or inside a word too long for a line.
std::vector<Line> Wrap(const Font& font, const std::string& text, int width) {
    std::vector<Line> lines;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        size_t stop = end == std::string::npos ? text.size() : end;
        size_t at = start;
        while (true) {
            int w = 0;
            size_t fit = at;
            while (fit < stop &&
                   w + font.glyphs[static_cast<uint8_t>(text[fit])].advance <= width) {
                w += font.glyphs[static_cast<uint8_t>(text[fit])].advance;
                ++fit;
            }
            if (fit >= stop) {
                lines.push_back({at, stop - at});
                break;
            }
            // The space that did not fit ends the line too: the next one starts at its word.
            size_t space = text.find_last_of(' ', fit);
            // A space found before this line's start belongs to an earlier line and is ignored. A
            // long word is cut where it stops fitting, and taking at least one character
            // guarantees progress when not even one glyph fits the width.
            size_t next = space != std::string::npos && space >= at && space <= fit
                              ? space + 1
                              : std::max(fit, at + 1);
            lines.push_back({at, next - at});
            at = next;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// A single-line text is one line however long it is. For multi-line text the scroll bar's width is
// set aside whenever the style asks for a bar, even if none is drawn, so the wrapping does not
// depend on whether the bar shows, which itself depends on the wrapping.
std::vector<Line> EditLines(const Control* c) {
    if (!Multi(c)) return {{0, c->params.text.size()}};
    int width = Width(c) - 2 * Margin(c) - ((c->params.style & WS_VSCROLL) ? kScrollWidth : 0);
    return Wrap(FontOf(c), c->params.text, std::max(width, 1));
}

// Where the caret stands at the end of a line: before the space a wrapped line broke at.
Line Visible(const std::string& text, const std::vector<Line>& lines, size_t row) {
    Line l = lines[row];
    size_t end = l.start + l.length;
    if (row + 1 < lines.size() && l.length > 0 && text[end - 1] == ' ') --l.length;
    return l;
}

// Picks the last line that starts at or before the index, so an offset on a wrap boundary counts
// as the start of the lower line. The caret at a line feed stays on the line that the feed ends.
int LineOf(const std::vector<Line>& lines, size_t index) {
    int found = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].start <= index) found = static_cast<int>(i);
    return found;
}

int PrefixWidth(const Font& font, const std::string& text, size_t from, size_t to) {
    return TextWidth(font, std::string_view(text).substr(from, to - from));
}

// The character boundary of a line nearest to x pixels into it.
size_t HitInLine(const Font& font, const std::string& text, const Line& line, int x) {
    int pen = 0;
    size_t end = line.start + line.length;
    for (size_t i = line.start; i < end; ++i) {
        int advance = font.glyphs[static_cast<uint8_t>(text[i])].advance;
        if (x < pen + advance / 2) return i;
        pen += advance;
    }
    return end;
}

void EditChanged(Control* c) {
    Redraw(c);
    Notify(c, EN_CHANGE);
}

// The one path for typing, deleting and EM_REPLACESEL. The selection is removed before the room is
// measured, so its characters can be replaced even when the text is full. With "abcd", a limit of
// 5 and the caret at the end, inserting "xyz" adds just "x". The inserted view must not point into
// the control's own text, which the erase changes first.
void ReplaceSelection(Control* c, std::string_view with) {
    size_t a = SelStart(c), b = SelEnd(c);
    std::string& text = c->params.text;
    text.erase(a, b - a);
    size_t room = c->limit > text.size() ? c->limit - text.size() : 0;
    std::string_view added = with.substr(0, std::min(with.size(), room));
    text.insert(a, added);
    // The caret ends up after the inserted text with nothing selected, so typed characters follow
    // each other.
    c->caret = c->anchor = a + added.size();
    c->followCaret = true;
    EditChanged(c);
}

// Clamps the target to the text, so callers may pass caret + 1 at the end. With extend the anchor
// stays put and the selection grows or shrinks; without it the selection collapses onto the caret.
void MoveCaret(Control* c, size_t to, bool extend) {
    c->caret = std::min(to, c->params.text.size());
    if (!extend) c->anchor = c->caret;
    c->followCaret = true;
    Redraw(c);
}

bool HasEditScrollBar(const Control* c) {
    return Multi(c) && (c->params.style & WS_VSCROLL);
}

// Counts whole rows and gives at least 1, so paging and clamping work in a control lower than its
// font.
int EditRows(const Control* c) {
    return std::max((Height(c) - 2 * Margin(c)) / std::max(FontOf(c).height, 1), 1);
}

ScrollParts EditScrollBar(const Control* c, int lineCount) {
    int m = Margin(c);
    return ScrollGeometry(Rect{Width(c) - m - kScrollWidth, m, kScrollWidth, Height(c) - 2 * m},
                          lineCount, EditRows(c), c->firstLine);
}

// Scrolls the lines without moving the caret (read-only text, the scroll bar).
void ScrollLines(Control* c, int firstLine) {
    int count = static_cast<int>(EditLines(c).size());
    c->firstLine = std::clamp(firstLine, 0, std::max(count - EditRows(c), 0));
    c->followCaret = false;
    Redraw(c);
}

// The up-down control that sets this EDIT's number, if one does and takes arrow keys.
WindowHandle ArrowBuddy(const Control* c);

// Lays the text out again on each paint and settles the scroll position here, not when the caret
// moves, so that it reflects the current size, font and text. Drawing then goes through a clipped
// copy of the canvas, which keeps text off the edge and the scroll bar.
void PaintEdit(Control* c) {
    Canvas canvas;
    // Read-only text asks the parent for the colours of a static text, as Win32 edit controls do.
    const Brush& brush = StartPaint(c, &canvas, ReadOnly(c) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    int w = Width(c), h = Height(c);
    FillRect(canvas, Rect{0, 0, w, h}, brush);
    int m = Margin(c);
    DrawEdge(c, canvas);
    const Font& font = FontOf(c);
    const std::string& text = c->params.text;
    std::vector<Line> lines = EditLines(c);
    int caretLine = LineOf(lines, c->caret);
    int visible = EditRows(c);
    int innerW = w - 2 * m - (HasEditScrollBar(c) ? kScrollWidth : 0);
    int originX = m, originY = m;
    if (Multi(c)) {
        if (c->followCaret) {
            // Scrolls by the least that shows the caret: its line becomes the first row when it
            // was above and the last whole row when it was below.
            if (caretLine < c->firstLine) c->firstLine = caretLine;
            if (caretLine >= c->firstLine + visible) c->firstLine = caretLine - visible + 1;
        }
        // Needed even when the caret is not followed, because the text may have become shorter
        // since the last scroll.
        c->firstLine =
            std::clamp(c->firstLine, 0, std::max(static_cast<int>(lines.size()) - visible, 0));
        if (HasEditScrollBar(c) && static_cast<int>(lines.size()) > visible) {
            DrawScrollBar(canvas, EditScrollBar(c, static_cast<int>(lines.size())));
        }
    } else {
        int caretX = PrefixWidth(font, text, 0, c->caret);
        int total = TextWidth(font, text);
        // Scrolls just far enough to put the caret on the last inner pixel. With an inner width of
        // 50 and the caret at 80, scrollX becomes 31 and the caret is drawn at 49. The next line
        // handles a caret to the left of the view.
        if (caretX - c->scrollX > innerW - 1) c->scrollX = caretX - innerW + 1;
        if (caretX < c->scrollX) c->scrollX = caretX;
        // Text that fits is never scrolled, and the centre and right alignments apply in this case
        // alone.
        if (total <= innerW) {
            c->scrollX = 0;
            uint32_t align = c->params.style & 3;
            if (align == ES_CENTER) originX = m + (innerW - total) / 2;
            if (align == ES_RIGHT) originX = m + innerW - total;
        }
        originY = (h - font.height) / 2;
    }
    Canvas inner = canvas;
    inner.clip = Rect{m, m, std::max(innerW, 0), std::max(h - 2 * m, 0)};
    // The selection is kept while the focus is elsewhere but is not highlighted.
    bool showSelection = Focused(c) && SelStart(c) != SelEnd(c);
    Rgb fg = canvas.textColour, bg = canvas.backColour;
    for (int i = Multi(c) ? c->firstLine : 0; i < static_cast<int>(lines.size()); ++i) {
        int y = originY + (i - (Multi(c) ? c->firstLine : 0)) * font.height;
        if (y >= h) break;
        const Line& line = lines[i];
        size_t end = line.start + line.length;
        int x = originX - (Multi(c) ? 0 : c->scrollX);
        // Splits the line into the parts before, inside and after the selection by clamping its
        // ends to the line. For a line from 0 to 5 and a selection from 2 to 9 the cuts are 0, 2,
        // 5, 5, so the last part is empty; a line outside the selection has an empty middle part.
        size_t cuts[4] = {line.start, std::clamp(SelStart(c), line.start, end),
                          std::clamp(SelEnd(c), line.start, end), end};
        for (int part = 0; part < 3; ++part) {
            std::string_view piece =
                std::string_view(text).substr(cuts[part], cuts[part + 1] - cuts[part]);
            bool selected = part == 1 && showSelection;
            inner.textColour = selected ? kBlack : fg;
            inner.backColour = selected ? kWhite : bg;
            inner.transparent = selected ? false : canvas.transparent;
            TextOut(inner, x, y, piece);
            x += TextWidth(font, piece);
        }
        if (i == caretLine && Focused(c) && !ReadOnly(c)) {
            int cx = originX - (Multi(c) ? 0 : c->scrollX) +
                     PrefixWidth(font, text, line.start, c->caret);
            FillRect(inner, Rect{cx, y, 1, font.height}, fg);
        }
    }
    EndPaint(&c->surface, c->window);
}

// Turns a stylus position into a text offset. The row is clamped to the existing lines, so
// dragging above or below the text picks the nearest line, and Visible keeps the result before the
// space of a wrapped line.
size_t EditHit(Control* c, intptr_t point) {
    const Font& font = FontOf(c);
    std::vector<Line> lines = EditLines(c);
    int m = Margin(c);
    int x = platform::PointX(point) - m, y = platform::PointY(point) - m;
    int row = 0;
    if (Multi(c)) {
        row = std::clamp(c->firstLine + y / std::max(font.height, 1), 0,
                         static_cast<int>(lines.size()) - 1);
    } else {
        x += c->scrollX;
    }
    return HitInLine(font, c->params.text, Visible(c->params.text, lines, static_cast<size_t>(row)),
                     x);
}

// Handles the editing keys, reading Shift to decide whether a move extends the selection. Keys it
// does not use go to HandleDialogKey, so Tab and Escape work from inside an EDIT.
intptr_t EditKey(Control* c, int key) {
    bool shift = platform::KeyStates()[VK_SHIFT] != 0;
    // Read-only text is for reading: the keys scroll it.
    if (Multi(c) && ReadOnly(c)) {
        int rows = EditRows(c);
        switch (key) {
            case VK_UP:
                ScrollLines(c, c->firstLine - 1);
                return 0;
            case VK_DOWN:
                ScrollLines(c, c->firstLine + 1);
                return 0;
            case VK_PRIOR:
                ScrollLines(c, c->firstLine - rows);
                return 0;
            case VK_NEXT:
                ScrollLines(c, c->firstLine + rows);
                return 0;
            default:
                break;
        }
    }
    std::string& text = c->params.text;
    std::vector<Line> lines = EditLines(c);
    int row = LineOf(lines, c->caret);
    switch (key) {
        case VK_BACK:
        case VK_DELETE:
            if (ReadOnly(c)) return 0;
            // With nothing selected, the neighbouring character is selected first and then deleted
            // like a selection. At either end of the text there is none to take, so the key does
            // nothing and sends no EN_CHANGE.
            if (c->caret == c->anchor) {
                if (key == VK_BACK && c->caret > 0)
                    c->anchor = c->caret - 1;
                else if (key == VK_DELETE && c->caret < text.size())
                    c->anchor = c->caret + 1;
                else
                    return 0;
            }
            ReplaceSelection(c, "");
            return 0;
        case VK_LEFT:
            MoveCaret(c, c->caret > 0 ? c->caret - 1 : 0, shift);
            return 0;
        case VK_RIGHT:
            MoveCaret(c, c->caret + 1, shift);
            return 0;
        case VK_HOME:
            MoveCaret(c, lines[row].start, shift);
            return 0;
        case VK_END: {
            Line l = Visible(text, lines, static_cast<size_t>(row));
            MoveCaret(c, l.start + l.length, shift);
            return 0;
        }
        case VK_UP:
        case VK_DOWN:
            if (!Multi(c)) {
                // A single line has no row to move to, so the arrows step the up-down control
                // attached to this EDIT, provided that it has UDS_ARROWKEYS.
                if (WindowHandle updown = ArrowBuddy(c)) {
                    platform::SendMessage(updown, platform::kMsgKeyDown, key, 0);
                }
                return 0;
            } else {
                int target = row + (key == VK_UP ? -1 : 1);
                if (target < 0 || target >= static_cast<int>(lines.size())) return 0;
                const Font& font = FontOf(c);
                // The caret moves to the character nearest the same pixel position on the other
                // line, not the same column, as the glyphs differ in width. The position is
                // measured afresh on each press, so passing through a short line loses the
                // original one.
                int x = PrefixWidth(font, text, lines[row].start, c->caret);
                MoveCaret(
                    c, HitInLine(font, text, Visible(text, lines, static_cast<size_t>(target)), x),
                    shift);
                return 0;
            }
        case VK_RETURN:
            // Without ES_WANTRETURN, Enter goes on to the dialog and presses its default button.
            if (Multi(c) && (c->params.style & ES_WANTRETURN)) {
                if (!ReadOnly(c)) ReplaceSelection(c, "\n");
                return 0;
            }
            HandleDialogKey(c->parent, c->window, key);
            return 0;
        default:
            HandleDialogKey(c->parent, c->window, key);
            return 0;
    }
}

intptr_t EditProc(Control* c, uint32_t message, intptr_t wParam, intptr_t lParam) {
    std::string& text = c->params.text;
    switch (message) {
        case platform::kMsgPaint:
            PaintEdit(c);
            return 0;
        case platform::kMsgChar: {
            auto ch = static_cast<unsigned char>(wParam);
            // Control characters are dropped because Enter, Backspace and Tab are acted on as
            // key-down messages; inserting them here too would put stray codes into the text.
            if (ch < 32 || ch == 127 || ReadOnly(c) || !Enabled(c)) return 0;
            // Restricts typing alone: text from WM_SETTEXT or EM_REPLACESEL is not checked, so a
            // program can still show a negative number.
            if ((c->params.style & ES_NUMBER) && !std::isdigit(ch)) return 0;
            ReplaceSelection(c, std::string(1, static_cast<char>(ch)));
            return 0;
        }
        case platform::kMsgKeyDown:
            return EditKey(c, static_cast<int>(wParam));
        case platform::kMsgPointerDown:
        case platform::kMsgPointerDoubleClick: {
            if (!Enabled(c)) return 0;
            bool shift = platform::KeyStates()[VK_SHIFT] != 0;
            SetFocus(c->window);
            int count = static_cast<int>(EditLines(c).size());
            // A tap on the scroll bar is finished here, without moving the caret or starting a
            // selection. The bar is active under the same condition as PaintEdit draws it, more
            // lines than rows.
            if (HasEditScrollBar(c) && count > EditRows(c)) {
                ScrollParts bar = EditScrollBar(c, count);
                int x = platform::PointX(lParam), y = platform::PointY(lParam);
                if (bar.bar.Contains(x, y)) {
                    ScrollLines(c, ScrollTap(bar, y, c->firstLine, EditRows(c)));
                    return 0;
                }
            }
            // Shift keeps the old anchor, so a tap extends the selection up to the tapped place.
            // The capture that follows lets the drag continue outside the control.
            MoveCaret(c, EditHit(c, lParam), shift);
            c->selecting = true;
            platform::SetCapture(c->window);
            return 0;
        }
        case platform::kMsgPointerMove:
            if (c->selecting) MoveCaret(c, EditHit(c, lParam), true);
            return 0;
        case platform::kMsgPointerUp:
            if (c->selecting) {
                c->selecting = false;
                platform::ReleaseCapture();
            }
            return 0;
        case WM_SETTEXT:
            text = CText(lParam);
            // The old offsets could lie past the end of the new text, so the caret, the anchor and
            // both scroll positions go back to the start. EN_CHANGE follows, as it does for
            // typing.
            c->caret = c->anchor = 0;
            c->scrollX = 0;
            c->firstLine = 0;
            EditChanged(c);
            return 1;
        case WM_SETFOCUS:
            Redraw(c);
            Notify(c, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            Redraw(c);
            Notify(c, EN_KILLFOCUS);
            return 0;
        // Reports the ends in ascending order whichever way the selection was made. Both pointers
        // are optional; the same pair is also packed into the result.
        case EM_GETSEL: {
            int a = static_cast<int>(SelStart(c)), b = static_cast<int>(SelEnd(c));
            if (auto* p = reinterpret_cast<int*>(wParam)) *p = a;
            if (auto* p = reinterpret_cast<int*>(lParam)) *p = b;
            return MakeLong(a, b);
        }
        case EM_SETSEL: {
            size_t size = text.size();
            // A negative start drops the selection and leaves the caret where it is; a negative
            // end means the end of the text. So 0 and -1 select everything, which HandleDialogKey
            // uses when Tab enters an EDIT.
            if (wParam < 0) {
                c->anchor = c->caret;
            } else {
                c->anchor = std::min(static_cast<size_t>(wParam), size);
                c->caret = lParam < 0 ? size : std::min(static_cast<size_t>(lParam), size);
            }
            Redraw(c);
            return 0;
        }
        case EM_REPLACESEL:
            ReplaceSelection(c, CText(lParam));
            return 0;
        case EM_LIMITTEXT:
            // Zero asks for the largest limit. Text already longer than a new limit is kept, and
            // nothing can be added until it is shorter.
            c->limit = wParam > 0 ? static_cast<size_t>(wParam) : 0x7FFFFFFE;
            return 0;
        case EM_SETREADONLY:
            if (wParam)
                c->params.style |= ES_READONLY;
            else
                c->params.style &= ~uint32_t{ES_READONLY};
            Redraw(c);
            return 1;
        case EM_GETFIRSTVISIBLELINE:
            return Multi(c) ? c->firstLine : 0;
        case EM_GETLINECOUNT:
            return static_cast<intptr_t>(EditLines(c).size());
        default:
            return DefaultProc(c, message, wParam, lParam);
    }
}

// --- LISTBOX ---------------------------------------------------------------------------

int ItemHeight(const Control* c) {
    return std::max(FontOf(c).height, 1);
}
// One pixel less than an EDIT has: 1 with an edge and 0 without, so the bar of a selected row
// reaches the edge.
int ListMargin(const Control* c) {
    return Margin(c) - 1;
}
int VisibleRows(const Control* c) {
    return std::max((Height(c) - 2 * ListMargin(c)) / ItemHeight(c), 1);
}
int ItemCount(const Control* c) {
    return static_cast<int>(c->items.size());
}
// Unlike the EDIT, the list gives the bar no room until it is needed, which is possible because
// rows do not wrap and their number does not depend on the width.
bool HasScrollBar(const Control* c) {
    return (c->params.style & WS_VSCROLL) && ItemCount(c) > VisibleRows(c);
}

// Must follow a change to top or a removal of rows, so that the list does not start past its last
// full page. A list that fits is held at 0.
void ClampTop(Control* c) {
    c->top = std::clamp(c->top, 0, std::max(ItemCount(c) - VisibleRows(c), 0));
}

// Scrolls by the least that shows the row. With 5 rows visible from 0, asking for row 7 sets top
// to 7 - 5 + 1 = 3. A negative index, meaning no selection, leaves the scroll position alone.
void EnsureVisible(Control* c, int index) {
    if (index < 0) return;
    if (index < c->top) c->top = index;
    if (index >= c->top + VisibleRows(c)) c->top = index - VisibleRows(c) + 1;
    ClampTop(c);
}

// A choice by the user notifies even when it picks the selected item again.
void Select(Control* c, int index, bool notify) {
    c->selected = index;
    EnsureVisible(c, index);
    Redraw(c);
    if (notify && (c->params.style & LBS_NOTIFY)) Notify(c, LBN_SELCHANGE);
}

ScrollParts ScrollBar(const Control* c) {
    int m = ListMargin(c);
    return ScrollGeometry(Rect{Width(c) - m - kScrollWidth, m, kScrollWidth, Height(c) - 2 * m},
                          ItemCount(c), VisibleRows(c), c->top);
}

void PaintListBox(Control* c) {
    Canvas canvas;
    const Brush& brush = StartPaint(c, &canvas, WM_CTLCOLORLISTBOX);
    int w = Width(c), h = Height(c);
    FillRect(canvas, Rect{0, 0, w, h}, brush);
    DrawEdge(c, canvas);
    int m = ListMargin(c), ih = ItemHeight(c);
    bool bar = HasScrollBar(c);
    int innerW = w - 2 * m - (bar ? kScrollWidth : 0);
    Canvas inner = canvas;
    // The clip trims the last row when it fits partly, and keeps long texts out from under the
    // scroll bar.
    inner.clip = Rect{m, m, std::max(innerW, 0), std::max(h - 2 * m, 0)};
    Rgb fg = canvas.textColour;
    for (int i = c->top; i < ItemCount(c); ++i) {
        int y = m + (i - c->top) * ih;
        if (y >= h - m) break;
        bool selected = i == c->selected;
        if (selected) FillRect(inner, Rect{m, y, innerW, ih}, kWhite);
        inner.textColour = selected ? kBlack : fg;
        inner.transparent = true;
        TextOut(inner, m + 2, y, c->items[static_cast<size_t>(i)].text);
        if (selected && Focused(c)) FrameRect(inner, Rect{m, y, innerW, ih}, kGrey);
    }
    if (bar) DrawScrollBar(canvas, ScrollBar(c));
    EndPaint(&c->surface, c->window);
}

// Can return a row outside the list, for instance below the last item or during a drag above the
// control, so callers check or clamp it.
int RowAt(const Control* c, int y) {
    return c->top + (y - ListMargin(c)) / ItemHeight(c);
}

// An index outside the list appends. A selection at or after the new row moves down one with its
// item: inserting at 2 with row 2 selected leaves row 3 selected. The new row's data starts at 0.
int InsertItem(Control* c, int index, std::string text) {
    if (index < 0 || index > ItemCount(c)) index = ItemCount(c);
    c->items.insert(c->items.begin() + index, ListItem{std::move(text), 0});
    if (c->selected >= index) ++c->selected;
    Redraw(c);
    return index;
}

// Searches circularly from the row after the given one and looks at that row last. With 4 rows and
// a start of 2 the order is 3, 0, 1, 2. A start outside the list, such as -1, searches from the
// top. Case is ignored, and without exact a matching beginning is enough. An empty list gives
// LB_ERR.
int FindItem(const Control* c, int after, std::string_view text, bool exact) {
    int n = ItemCount(c);
    for (int k = 1; k <= n; ++k) {
        int i = (after + k) % n;
        if (after < 0 || after >= n) i = k - 1;
        std::string_view item = c->items[static_cast<size_t>(i)].text;
        if (exact ? CompareNoCase(item, text) == 0
                  : item.size() >= text.size() &&
                        CompareNoCase(item.substr(0, text.size()), text) == 0) {
            return i;
        }
    }
    return LB_ERR;
}

intptr_t ListBoxProc(Control* c, uint32_t message, intptr_t wParam, intptr_t lParam) {
    auto valid = [c](intptr_t i) { return i >= 0 && i < ItemCount(c); };
    switch (message) {
        case platform::kMsgPaint:
            PaintListBox(c);
            return 0;
        case platform::kMsgPointerDown:
        case platform::kMsgPointerDoubleClick: {
            if (!Enabled(c)) return 0;
            SetFocus(c->window);
            int x = platform::PointX(lParam), y = platform::PointY(lParam);
            if (HasScrollBar(c) && ScrollBar(c).bar.Contains(x, y)) {
                // The result of the tap may be out of range, so ClampTop follows at once. The
                // selection does not change and may scroll out of view.
                c->top = ScrollTap(ScrollBar(c), y, c->top, VisibleRows(c));
                ClampTop(c);
                Redraw(c);
                return 0;
            }
            int row = RowAt(c, y);
            if (row < 0 || row >= ItemCount(c)) return 0;
            Select(c, row, true);
            if (message == platform::kMsgPointerDoubleClick && (c->params.style & LBS_NOTIFY)) {
                Notify(c, LBN_DBLCLK);
            }
            c->dragging = true;
            platform::SetCapture(c->window);
            return 0;
        }
        case platform::kMsgPointerMove:
            if (c->dragging && ItemCount(c) > 0) {
                // Beyond the top or bottom the row is clamped to the ends of the list, and Select
                // scrolls it into view, so dragging past the edge scrolls. The comparison after it
                // prevents a notification for moves within one row.
                int row = std::clamp(RowAt(c, platform::PointY(lParam)), 0, ItemCount(c) - 1);
                if (row != c->selected) Select(c, row, true);
            }
            return 0;
        case platform::kMsgPointerUp:
            if (c->dragging) {
                c->dragging = false;
                platform::ReleaseCapture();
            }
            return 0;
        case platform::kMsgKeyDown: {
            // The keys compute a wanted row that may lie outside the list; it is clamped
            // afterwards, so Page Up near the top lands on row 0. With no selection, Down gives -1
            // + 1 = 0 and also picks the first row.
            int n = ItemCount(c), page = VisibleRows(c), to = c->selected;
            switch (wParam) {
                case VK_UP:
                    to = c->selected < 0 ? 0 : c->selected - 1;
                    break;
                case VK_DOWN:
                    to = c->selected + 1;
                    break;
                case VK_PRIOR:
                    to = c->selected - page;
                    break;
                case VK_NEXT:
                    to = c->selected < 0 ? page - 1 : c->selected + page;
                    break;
                case VK_HOME:
                    to = 0;
                    break;
                case VK_END:
                    to = n - 1;
                    break;
                default:
                    HandleDialogKey(c->parent, c->window, static_cast<int>(wParam));
                    return 0;
            }
            if (n == 0) return 0;
            to = std::clamp(to, 0, n - 1);
            // Unlike a tap, a key that leaves the selection where it is sends nothing, for example
            // Up on the first row.
            if (to != c->selected) Select(c, to, true);
            return 0;
        }
        case LB_ADDSTRING: {
            std::string text = CText(lParam);
            int at = ItemCount(c);
            // Goes after the rows that compare equal, so equal texts keep the order in which they
            // were added. Adding "bee" to "ant", "Bee", "cat" puts it at index 2. This relies on
            // the rows already being in order; LB_INSERTSTRING does not keep it.
            if (c->params.style & LBS_SORT) {
                at = 0;
                while (at < ItemCount(c) &&
                       CompareNoCase(c->items[static_cast<size_t>(at)].text, text) <= 0)
                    ++at;
            }
            return InsertItem(c, at, std::move(text));
        }
        case LB_INSERTSTRING:
            // -1 means append; InsertItem turns it into the end of the list. Other values outside
            // the list are refused here.
            if (wParam != -1 && (wParam < 0 || wParam > ItemCount(c))) return LB_ERR;
            return InsertItem(c, static_cast<int>(wParam), CText(lParam));
        case LB_DELETESTRING:
            if (!valid(wParam)) return LB_ERR;
            c->items.erase(c->items.begin() + wParam);
            // Deleting the selected row leaves nothing selected, and deleting one above it moves
            // the index up so that it stays on its item.
            if (c->selected == wParam)
                c->selected = -1;
            else if (c->selected > wParam)
                --c->selected;
            ClampTop(c);
            Redraw(c);
            return ItemCount(c);
        case LB_RESETCONTENT:
            c->items.clear();
            c->selected = -1;
            c->top = 0;
            Redraw(c);
            return 0;
        case LB_SETCURSEL:
            // -1 clears the selection and answers LB_ERR although the request succeeded, as Win32
            // list boxes do.
            if (wParam == -1) {
                c->selected = -1;
                Redraw(c);
                return LB_ERR;
            }
            if (!valid(wParam)) return LB_ERR;
            Select(c, static_cast<int>(wParam), false);
            return wParam;
        case LB_GETCURSEL:
            return c->selected;
        case LB_GETTEXT:
            if (!valid(wParam)) return LB_ERR;
            // The message carries no buffer size, so the caller's buffer must hold LB_GETTEXTLEN
            // characters and a terminator.
            return CopyText(c->items[static_cast<size_t>(wParam)].text, INT_MAX, lParam);
        case LB_GETTEXTLEN:
            return valid(wParam)
                       ? static_cast<intptr_t>(c->items[static_cast<size_t>(wParam)].text.size())
                       : LB_ERR;
        case LB_GETCOUNT:
            return ItemCount(c);
        case LB_GETTOPINDEX:
            return c->top;
        case LB_SETTOPINDEX:
            if (!valid(wParam)) return LB_ERR;
            c->top = static_cast<int>(wParam);
            ClampTop(c);
            Redraw(c);
            return 0;
        case LB_GETITEMDATA:
            return valid(wParam) ? c->items[static_cast<size_t>(wParam)].data : LB_ERR;
        case LB_SETITEMDATA:
            if (!valid(wParam)) return LB_ERR;
            c->items[static_cast<size_t>(wParam)].data = lParam;
            return 0;
        case LB_GETITEMHEIGHT:
            return ItemHeight(c);
        case LB_FINDSTRING:
            return FindItem(c, static_cast<int>(wParam), CText(lParam), false);
        case LB_FINDSTRINGEXACT:
            return FindItem(c, static_cast<int>(wParam), CText(lParam), true);
        default:
            return DefaultProc(c, message, wParam, lParam);
    }
}

// --- SysTabControl32 -------------------------------------------------------------------

int TabRowHeight(const Control* c) {
    return FontOf(c).height + 6;
}

// Tabs wider than the control slide left so that the chosen tab and its neighbours show,
// and every tab can be reached with the stylus one step at a time.
std::vector<Rect> TabRects(const Control* c) {
    std::vector<Rect> rects;
    int x = 0;
    for (const std::string& t : c->tabs) {
        int w = TextWidth(FontOf(c), t) + 12;
        rects.push_back(Rect{x, 0, w, TabRowHeight(c)});
        x += w;
    }
    const int count = static_cast<int>(rects.size());
    if (count == 0 || x <= Width(c)) return rects;
    // With no tab chosen the index is -1, which is treated as the first tab.
    const int chosen = std::clamp(c->tab, 0, count - 1);
    const Rect& next = rects[std::min(chosen + 1, count - 1)];
    const Rect& previous = rects[std::max(chosen - 1, 0)];
    const Rect& at = rects[chosen];
    // When the three do not fit, the chosen tab is centred and its neighbours show at the edges.
    const int offset = next.x + next.width - previous.x <= Width(c)
                           ? std::clamp(next.x + next.width - Width(c), 0, previous.x)
                           : std::clamp(at.x + at.width / 2 - Width(c) / 2, 0, x - Width(c));
    // The offset has to be complete before this loop, because next, previous and at are references
    // into the vector being changed.
    for (Rect& r : rects) r.x -= offset;
    return rects;
}

void PaintTab(Control* c) {
    Canvas canvas;
    const Brush& brush = StartPaint(c, &canvas, WM_CTLCOLORSTATIC);
    int w = Width(c), h = Height(c), th = TabRowHeight(c);
    FillRect(canvas, Rect{0, 0, w, h}, brush);
    FrameRect(canvas, Rect{0, th - 1, w, h - th + 1}, kWhite);
    std::vector<Rect> rects = TabRects(c);
    canvas.transparent = true;
    for (size_t i = 0; i < rects.size(); ++i) {
        Rect r = rects[i];
        bool on = static_cast<int>(i) == c->tab;
        // Tabs that are not chosen are drawn two pixels lower, so the chosen one stands out.
        Rect box = on ? r : Rect{r.x, r.y + 2, r.width, r.height - 2};
        FillRect(canvas, Rect{box.x, box.y, box.width, box.height}, brush);
        FillRect(canvas, Rect{box.x, box.y, box.width, 1}, kWhite);
        FillRect(canvas, Rect{box.x, box.y, 1, box.height}, kWhite);
        FillRect(canvas, Rect{box.x + box.width - 1, box.y, 1, box.height}, kWhite);
        // Paints over the page's top border under the chosen tab, so that the tab and the page
        // look joined. A hollow brush has no colour to paint with, so black is used.
        if (on)
            FillRect(canvas, Rect{box.x + 1, th - 1, box.width - 2, 1},
                     brush.hollow ? kBlack : brush.colour);
        DrawText(canvas, c->tabs[i], box, kTextCenter | kTextVCenter | kTextSingleLine);
        if (on && Focused(c))
            FrameRect(canvas, Rect{box.x + 2, box.y + 2, box.width - 4, box.height - 4}, kGrey);
    }
    EndPaint(&c->surface, c->window);
}

// A change made by the user. The parent is asked first with TCN_SELCHANGING and can refuse by
// returning nonzero; TCN_SELCHANGE follows once the index is updated, so TCM_GETCURSEL already
// gives the new tab. An index out of range is ignored, which lets the arrow keys pass tab - 1 or
// tab + 1 unchecked.
void ChangeTab(Control* c, int to) {
    if (to == c->tab || to < 0 || to >= static_cast<int>(c->tabs.size())) return;
    NotifyHeader header{c->window, c->params.id, TCN_SELCHANGING};
    if (platform::SendMessage(c->parent, WM_NOTIFY, c->params.id,
                              reinterpret_cast<intptr_t>(&header)))
        return;
    c->tab = to;
    Redraw(c);
    header.code = TCN_SELCHANGE;
    platform::SendMessage(c->parent, WM_NOTIFY, c->params.id, reinterpret_cast<intptr_t>(&header));
}

intptr_t TabProc(Control* c, uint32_t message, intptr_t wParam, intptr_t lParam) {
    int count = static_cast<int>(c->tabs.size());
    switch (message) {
        case platform::kMsgPaint:
            PaintTab(c);
            return 0;
        case platform::kMsgPointerDown: {
            if (!Enabled(c)) return 0;
            SetFocus(c->window);
            // The rectangles are taken once, so the slide caused by a change of tab does not
            // disturb the rest of the loop.
            std::vector<Rect> rects = TabRects(c);
            for (size_t i = 0; i < rects.size(); ++i) {
                if (rects[i].Contains(platform::PointX(lParam), platform::PointY(lParam))) {
                    ChangeTab(c, static_cast<int>(i));
                }
            }
            return 0;
        }
        case platform::kMsgKeyDown:
            if (wParam == VK_LEFT)
                ChangeTab(c, c->tab - 1);
            else if (wParam == VK_RIGHT)
                ChangeTab(c, c->tab + 1);
            else
                HandleDialogKey(c->parent, c->window, static_cast<int>(wParam));
            return 0;
        case TCM_GETITEMCOUNT:
            return count;
        case TCM_INSERTITEM: {
            const auto* item = reinterpret_cast<const TabItem*>(lParam);
            int at = wParam < 0 || wParam > count ? count : static_cast<int>(wParam);
            c->tabs.insert(c->tabs.begin() + at, item && item->text ? item->text : "");
            // When no tab is chosen, inserting one chooses the first. Otherwise a tab inserted at
            // or before the chosen one shifts the index, so the same tab stays chosen.
            if (c->tab < 0)
                c->tab = 0;
            else if (at <= c->tab && count > 0)
                ++c->tab;
            Redraw(c);
            return at;
        }
        case TCM_DELETEITEM:
            if (wParam < 0 || wParam >= count) return 0;
            c->tabs.erase(c->tabs.begin() + wParam);
            if (c->tab == wParam)
                c->tab = -1;
            else if (c->tab > wParam)
                --c->tab;
            Redraw(c);
            return 1;
        case TCM_DELETEALLITEMS:
            c->tabs.clear();
            c->tab = -1;
            Redraw(c);
            return 1;
        case TCM_GETCURSEL:
            return c->tab;
        case TCM_SETCURSEL: {
            if (wParam < 0 || wParam >= count) return -1;
            int old = c->tab;
            // Set directly and not through ChangeTab, so the parent receives no notifications and
            // cannot refuse a change made by a program.
            c->tab = static_cast<int>(wParam);
            Redraw(c);
            return old;
        }
        default:
            return DefaultProc(c, message, wParam, lParam);
    }
}

// --- msctls_updown32 -------------------------------------------------------------------

int RangeMin(const Control* c) {
    return std::min(c->lower, c->upper);
}
int RangeMax(const Control* c) {
    return std::max(c->lower, c->upper);
}

// Writes through WM_SETTEXT, so a buddy EDIT resets its caret and sends EN_CHANGE to its parent
// while this call is running.
void SetBuddyNumber(Control* c) {
    if ((c->params.style & UDS_SETBUDDYINT) && platform::IsWindow(c->buddy)) {
        SetWindowText(c->buddy, std::to_string(c->position));
    }
}

// A number typed into the buddy becomes the position.
void ReadBuddy(Control* c) {
    int value = 0;
    if ((c->params.style & UDS_SETBUDDYINT) && platform::IsWindow(c->buddy) &&
        GetDialogItemInt(platform::WindowParent(c->buddy), ControlId(c->buddy), &value)) {
        c->position = std::clamp(value, RangeMin(c), RangeMax(c));
    }
}

// Places the control against its buddy's side, taking that width from the buddy.
void Attach(Control* c) {
    if (!platform::IsWindow(c->buddy) || !(c->params.style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)))
        return;
    Rect b = platform::WindowRect(c->buddy);
    int w = Width(c) > 0 ? Width(c) : 12;
    // Keeps the control narrower than its buddy, so the buddy still has some width. With a buddy
    // 60 wide at x = 10 and a control of no width yet, the control takes 12 pixels at x = 58 and
    // the buddy shrinks to 48. Each call takes the width from the buddy again.
    w = std::min(w, std::max(b.width - 1, 1));
    if (c->params.style & UDS_ALIGNRIGHT) {
        platform::MoveWindow(c->window, Rect{b.x + b.width - w, b.y, w, b.height});
        platform::MoveWindow(c->buddy, Rect{b.x, b.y, b.width - w, b.height});
    } else {
        platform::MoveWindow(c->window, Rect{b.x, b.y, w, b.height});
        platform::MoveWindow(c->buddy, Rect{b.x + w, b.y, b.width - w, b.height});
    }
}

// One step from an arrow, a held arrow's timer or a key. It picks up a typed number, lets the
// parent approve or change the step, applies the range, and then updates the buddy before it sends
// WM_VSCROLL, so the parent finds the new number in place. Equal limits leave nothing to step
// through.
void Step(Control* c, bool up) {
    if (c->lower == c->upper) return;
    ReadBuddy(c);
    // The up arrow moves towards upper. With the initial limits, lower 100 and upper 0, that means
    // -1; with lower 0 and upper 10 it means +1.
    int direction = (c->upper > c->lower) == up ? 1 : -1;
    // The parent gets a pointer to this structure: it may rewrite delta to change the size of the
    // step, or return nonzero to cancel it.
    UpDownNotify notify{{c->window, c->params.id, UDN_DELTAPOS}, c->position, direction};
    if (platform::SendMessage(c->parent, WM_NOTIFY, c->params.id,
                              reinterpret_cast<intptr_t>(&notify)))
        return;
    // Computed in 64 bits because the parent can set a large delta, and the sum could overflow an
    // int before it is brought into range.
    int64_t next = int64_t{c->position} + notify.delta;
    int lo = RangeMin(c), hi = RangeMax(c);
    if (next < lo || next > hi) {
        // Without UDS_WRAP the position stops at the end it reached. With it, a step past one end
        // lands exactly on the other: from 10 in a range of 0 to 10, +1 gives 0, and so does +5.
        if (!(c->params.style & UDS_WRAP))
            next = std::clamp<int64_t>(next, lo, hi);
        else
            next = next < lo ? hi : lo;
    }
    // At the end of the range nothing moves, so holding the arrow there sends no further
    // WM_VSCROLL.
    if (next == c->position) return;
    c->position = static_cast<int>(next);
    SetBuddyNumber(c);
    Redraw(c);
    platform::SendMessage(c->parent, WM_VSCROLL, MakeLong(SB_THUMBPOSITION, c->position),
                          c->window);
}

void PaintUpDown(Control* c) {
    Canvas canvas;
    const Brush& brush = StartPaint(c, &canvas, WM_CTLCOLORSTATIC);
    int w = Width(c), h = Height(c), half = h / 2;
    FillRect(canvas, Rect{0, 0, w, h}, brush);
    // An odd height gives its extra pixel to the lower arrow. The stylus handler splits the
    // control at the same height / 2.
    Rect up{0, 0, w, half}, down{0, half, w, h - half};
    if (c->arrow == 1) FillRect(canvas, up, kWhite);
    if (c->arrow == 2) FillRect(canvas, down, kWhite);
    FrameRect(canvas, up, kWhite);
    FrameRect(canvas, down, kWhite);
    DrawArrow(canvas, up, true, c->arrow == 1 ? kBlack : kWhite);
    DrawArrow(canvas, down, false, c->arrow == 2 ? kBlack : kWhite);
    EndPaint(&c->surface, c->window);
}

constexpr uint32_t kRepeatTimer = 1;

intptr_t UpDownProc(Control* c, uint32_t message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
        case platform::kMsgCreate: {
            if (c->params.style & UDS_AUTOBUDDY) {
                std::vector<WindowHandle> siblings = ChildControls(c->parent);
                // The siblings come in ascending handle order, so the last match is the one with
                // the greatest handle below this control's own. The buddy must therefore exist
                // before the up-down control is created.
                for (WindowHandle s : siblings)
                    if (s < c->window) c->buddy = s;
            }
            Attach(c);
            return 0;
        }
        case platform::kMsgPaint:
            PaintUpDown(c);
            return 0;
        case platform::kMsgPointerDown:
        case platform::kMsgPointerDoubleClick:
            if (!Enabled(c)) return 0;
            c->arrow = platform::PointY(lParam) < Height(c) / 2 ? 1 : 2;
            platform::SetCapture(c->window);
            // The first step happens at once; the timer repeats it while the arrow is held. The
            // first wait of 400 is longer than the later ones of 100, so that a short tap makes a
            // single step.
            Step(c, c->arrow == 1);
            platform::SetTimer(c->window, kRepeatTimer, 400);
            Redraw(c);
            return 0;
        case platform::kMsgTimer:
            // Tests the arrow as well, so a timer message that arrives after the release makes no
            // step.
            if (wParam == kRepeatTimer && c->arrow) {
                Step(c, c->arrow == 1);
                platform::SetTimer(c->window, kRepeatTimer, 100);
            }
            return 0;
        case platform::kMsgPointerUp:
            if (c->arrow) {
                c->arrow = 0;
                platform::ReleaseCapture();
                platform::KillTimer(c->window, kRepeatTimer);
                Redraw(c);
            }
            return 0;
        case platform::kMsgKeyDown:
            if (wParam == VK_UP || wParam == VK_DOWN) Step(c, wParam == VK_UP);
            return 0;
        case UDM_SETRANGE:
            // The low word is upper and the high word lower, the reverse of the argument order of
            // UDM_SETRANGE32. The position is then clamped to the new range, but the buddy's text
            // is left as it is.
            c->upper = LowWord(lParam);
            c->lower = HighWord(lParam);
            c->position = std::clamp(c->position, RangeMin(c), RangeMax(c));
            return 0;
        case UDM_GETRANGE:
            return MakeLong(c->upper, c->lower);
        case UDM_SETRANGE32:
            c->lower = static_cast<int>(wParam);
            c->upper = static_cast<int>(lParam);
            c->position = std::clamp(c->position, RangeMin(c), RangeMax(c));
            return 0;
        case UDM_GETRANGE32:
            if (auto* p = reinterpret_cast<int*>(wParam)) *p = c->lower;
            if (auto* p = reinterpret_cast<int*>(lParam)) *p = c->upper;
            return 0;
        case UDM_SETPOS:
        case UDM_SETPOS32: {
            int old = c->position;
            int value = message == UDM_SETPOS ? LowWord(lParam) : static_cast<int>(lParam);
            // Sets the position without asking or telling the parent through UDN_DELTAPOS or
            // WM_VSCROLL. The old position is returned as it stood, without first reading a number
            // typed into the buddy.
            c->position = std::clamp(value, RangeMin(c), RangeMax(c));
            SetBuddyNumber(c);
            return old;
        }
        case UDM_GETPOS:
            // Reads the buddy first, so a number typed since the last step counts as the position.
            ReadBuddy(c);
            return MakeLong(c->position, 0);
        case UDM_GETPOS32:
            ReadBuddy(c);
            if (auto* error = reinterpret_cast<bool*>(lParam)) *error = false;
            return c->position;
        case UDM_SETBUDDY: {
            WindowHandle old = c->buddy;
            c->buddy = static_cast<WindowHandle>(wParam);
            Attach(c);
            return old;
        }
        case UDM_GETBUDDY:
            return c->buddy;
        default:
            return DefaultProc(c, message, wParam, lParam);
    }
}

WindowHandle ArrowBuddy(const Control* c) {
    for (WindowHandle s : ChildControls(c->parent)) {
        Control* o = Get(s);
        if (o && o->kind == Kind::UpDown && o->buddy == c->window &&
            (o->params.style & UDS_ARROWKEYS)) {
            return s;
        }
    }
    return kNoWindow;
}

// --- The dispatcher --------------------------------------------------------------------

intptr_t StaticProc(Control* c, uint32_t message, intptr_t wParam, intptr_t lParam) {
    if (message == platform::kMsgPaint) {
        PaintStatic(c);
        return 0;
    }
    return DefaultProc(c, message, wParam, lParam);
}

// The procedure of every window CreateControl makes. It finds the record, hands the message to the
// procedure for its kind, and manages the record's life at creation and destruction. Messages for
// a window without a live record return 0.
intptr_t Dispatch(WindowHandle window, uint32_t message, intptr_t wParam, intptr_t lParam) {
    Control* c = Get(window);
    if (!c && message == platform::kMsgCreate) {
        // At creation the record is not in the registry yet, so it is fetched from the window data
        // that CreateControl supplied. Registering it before the class procedure runs lets that
        // procedure use UserData, CreationParams and ChildControls during creation.
        c = static_cast<Control*>(platform::WindowData(window));
        if (!c) return 0;
        auto& registry = Registry();
        auto old = registry.find(window);
        if (old != registry.end() && old->second != c) delete old->second;  // left by a reset
        registry[window] = c;
        c->window = window;
    }
    if (!c) return 0;
    intptr_t result = 0;
    switch (c->kind) {
        case Kind::Static:
            result = StaticProc(c, message, wParam, lParam);
            break;
        case Kind::Button:
            result = ButtonProc(c, message, wParam, lParam);
            break;
        case Kind::Edit:
            result = EditProc(c, message, wParam, lParam);
            break;
        case Kind::ListBox:
            result = ListBoxProc(c, message, wParam, lParam);
            break;
        case Kind::Tab:
            result = TabProc(c, message, wParam, lParam);
            break;
        case Kind::UpDown:
            result = UpDownProc(c, message, wParam, lParam);
            break;
        case Kind::Registered:
            // The text of registered classes is kept here too: reading it is answered without
            // calling their procedure, while WM_SETTEXT stores the text first and then passes the
            // message on, so the procedure can repaint.
            if (message == WM_GETTEXT) return CopyText(c->params.text, wParam, lParam);
            if (message == WM_GETTEXTLENGTH) return static_cast<intptr_t>(c->params.text.size());
            if (message == WM_SETTEXT) c->params.text = CText(lParam);
            result = c->classProc(window, message, wParam, lParam);
            break;
    }
    // Done after the class procedure has handled the message, which may still need its user data.
    // The record must not be touched after the delete; the result is held in a local for that
    // reason.
    if (message == platform::kMsgDestroy) {
        Registry().erase(window);
        delete c;
    }
    return result;
}

}  // namespace

// --- Public operations -------------------------------------------------------------------

bool RegisterWindowClass(std::string_view name, platform::WindowProc proc) {
    if (!proc) return false;
    for (const char* standard : kStandardClasses)
        if (platform::EqualNoCase(name, standard)) return false;
    for (RegisteredClass& rc : Classes()) {
        if (platform::EqualNoCase(rc.name, name)) {
            rc.proc = proc;
            return true;
        }
    }
    Classes().push_back({std::string(name), proc});
    return true;
}

// Existing windows of the class go on working, since each holds its own copy of the procedure. An
// unknown name does nothing.
void UnregisterWindowClass(std::string_view name) {
    std::erase_if(Classes(),
                  [&](const RegisteredClass& rc) { return platform::EqualNoCase(rc.name, name); });
}

void* UserData(WindowHandle window) {
    Control* c = Get(window);
    return c ? c->user : nullptr;
}

void SetUserData(WindowHandle window, void* data) {
    if (Control* c = Get(window)) c->user = data;
}

// Points into the window's record, so it reflects later changes to text and style and becomes
// invalid when the window is destroyed. Returns nullptr for a window not made here.
const CreateParams* CreationParams(WindowHandle window) {
    Control* c = Get(window);
    return c ? &c->params : nullptr;
}

// Looks the class up, fills a record and creates the platform window around it. An unknown class,
// or a parent that is given but no longer exists, yields kNoWindow and frees the record. Once the
// window exists, Dispatch owns the record.
WindowHandle CreateControl(std::string_view className, std::string_view text, uint32_t style,
                           uint32_t exStyle, Rect rect, WindowHandle parent, int id) {
    auto c = new Control;
    std::string name;
    // The standard names are tried first. Their canonical spelling, not the caller's, is what the
    // platform window is created with.
    for (size_t i = 0; i < std::size(kStandardClasses) && name.empty(); ++i) {
        if (platform::EqualNoCase(className, kStandardClasses[i])) {
            name = kStandardClasses[i];
            c->kind = kStandardKinds[i];
        }
    }
    for (const RegisteredClass& rc : Classes()) {
        if (name.empty() && platform::EqualNoCase(className, rc.name)) {
            name = rc.name;
            c->kind = Kind::Registered;
            c->classProc = rc.proc;
        }
    }
    if (name.empty() || (parent != kNoWindow && !platform::IsWindow(parent))) {
        delete c;
        return kNoWindow;
    }
    c->parent = parent;
    c->params = CreateParams{std::string(text), style, exStyle, id};
    if (c->kind == Kind::Edit) c->caret = c->anchor = 0;
    WindowHandle window = platform::CreateWindow(name, parent, rect, Dispatch, c);
    if (window == kNoWindow) {
        delete c;
        return kNoWindow;
    }
    // A window can already be gone at this point if its creation handler closed it. The handle is
    // tested and the record is not used, because a destroy message would have freed it.
    if (platform::IsWindow(window)) {
        platform::ShowWindow(window, (style & WS_VISIBLE) != 0);
        platform::InvalidateWindow(window);
    }
    return window;
}

// Creates the rows in order, which also fixes how duplicates and groups are laid out in the table.
// A row with a null or empty class name ends the table early. A row that fails is skipped, so the
// result can be less than the number of rows.
int CreateControls(WindowHandle parent, std::span<const ControlRow> rows) {
    int made = 0;
    for (const ControlRow& row : rows) {
        if (!row.className || !*row.className) break;
        // The table has no column for the extended style; edits and lists get the sunken edge here
        // and the other classes none.
        bool sunken = platform::EqualNoCase(row.className, "EDIT") ||
                      platform::EqualNoCase(row.className, "LISTBOX");
        WindowHandle w =
            CreateControl(row.className, row.text ? row.text : "", row.style | WS_CHILD,
                          sunken ? uint32_t{WS_EX_CLIENTEDGE} : 0u,
                          Rect{row.x, row.y, row.width, row.height}, parent, row.id);
        if (w != kNoWindow) ++made;
    }
    return made;
}

bool IsControl(WindowHandle window) {
    return Get(window) != nullptr;
}

int ControlId(WindowHandle window) {
    Control* c = Get(window);
    return c ? c->params.id : 0;
}

uint32_t ControlStyle(WindowHandle window) {
    Control* c = Get(window);
    return c ? c->params.style : 0;
}

// Replaces the whole style word, so callers that change one bit should start from ControlStyle.
// The control is repainted but gets no message; EnableWindow is the way to change the enabled
// state with one.
void SetControlStyle(WindowHandle window, uint32_t style) {
    if (Control* c = Get(window)) {
        c->params.style = style;
        Redraw(c);
    }
}

uint32_t ControlExStyle(WindowHandle window) {
    Control* c = Get(window);
    return c ? c->params.exStyle : 0;
}

// Direct children in ascending handle order. The second test drops records left behind when the
// window system was reset. The result is a copy, so callers can create or destroy controls while
// going through it.
std::vector<WindowHandle> ChildControls(WindowHandle parent) {
    std::vector<WindowHandle> children;
    for (const auto& [handle, c] : Registry())
        if (c->parent == parent && Get(handle) == c) children.push_back(handle);
    return children;
}

// Searches direct children alone; if two share an id, the one with the lower handle is found.
WindowHandle DialogItem(WindowHandle parent, int id) {
    for (WindowHandle w : ChildControls(parent))
        if (ControlId(w) == id) return w;
    return kNoWindow;
}

// Reads the record directly and sends no message. A window not made here gives empty text.
std::string GetWindowText(WindowHandle window) {
    Control* c = Get(window);
    return c ? c->params.text : std::string();
}

void SetWindowText(WindowHandle window, std::string_view text) {
    // WM_SETTEXT takes a C string, and a string_view need not end in a zero, hence the copy. Going
    // through the message lets the class react, such as an EDIT resetting its caret.
    std::string copy(text);
    platform::SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<intptr_t>(copy.c_str()));
}

void SetDialogItemText(WindowHandle parent, int id, std::string_view text) {
    SetWindowText(DialogItem(parent, id), text);
}

std::string GetDialogItemText(WindowHandle parent, int id) {
    return GetWindowText(DialogItem(parent, id));
}

void SetDialogItemInt(WindowHandle parent, int id, int value) {
    SetDialogItemText(parent, id, std::to_string(value));
}

// Accepts a whole decimal number with an optional minus sign and spaces around it: " -12 " gives
// -12, while "+5", "3a" and empty text are refused. On failure *value is left as it was, so
// callers can preset a default.
bool GetDialogItemInt(WindowHandle parent, int id, int* value) {
    WindowHandle item = DialogItem(parent, id);
    if (item == kNoWindow) return false;
    std::string text = GetWindowText(item);
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = i < text.size() && text[i] == '-';
    if (negative) ++i;
    int64_t number = 0;
    size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        number = number * 10 + (text[i] - '0');
        // Stops long digit strings before the 64-bit sum can overflow. One more than INT_MAX is
        // let through because it is valid after a minus sign; the range check at the end refuses
        // it without one.
        if (number > int64_t{INT_MAX} + 1) return false;
        ++i;
        ++digits;
    }
    while (i < text.size() && text[i] == ' ') ++i;
    if (digits == 0 || i != text.size()) return false;
    if (negative) number = -number;
    if (number > INT_MAX || number < INT_MIN) return false;
    *value = static_cast<int>(number);
    return true;
}

void CheckDialogButton(WindowHandle parent, int id, int state) {
    SendDialogItemMessage(parent, id, BM_SETCHECK, state);
}

int IsDialogButtonChecked(WindowHandle parent, int id) {
    return static_cast<int>(SendDialogItemMessage(parent, id, BM_GETCHECK));
}

// Sets each id from first to last, checking one and clearing the others. It uses BM_SETCHECK, so
// no BN_CLICKED is sent, and the WS_GROUP bits play no part.
void CheckRadioButton(WindowHandle parent, int first, int last, int check) {
    for (int id = first; id <= last; ++id)
        CheckDialogButton(parent, id, id == check ? BST_CHECKED : BST_UNCHECKED);
}

intptr_t SendDialogItemMessage(WindowHandle parent, int id, uint32_t message, intptr_t wParam,
                               intptr_t lParam) {
    return platform::SendMessage(DialogItem(parent, id), message, wParam, lParam);
}

void EnableWindow(WindowHandle window, bool enabled) {
    Control* c = Get(window);
    if (!c) return;
    // The style changes before WM_ENABLE is sent, so a handler that repaints or asks for the state
    // sees the new one.
    if (enabled)
        c->params.style &= ~uint32_t{WS_DISABLED};
    else
        c->params.style |= WS_DISABLED;
    platform::SendMessage(window, WM_ENABLE, enabled ? 1 : 0);
    Redraw(c);
}

bool IsWindowEnabled(WindowHandle window) {
    Control* c = Get(window);
    // A window not made here has no style to consult and counts as enabled as long as it exists.
    return c ? Enabled(c) : platform::IsWindow(window);
}

void ShowControl(WindowHandle window, bool visible) {
    if (!platform::IsWindow(window)) return;
    platform::ShowWindow(window, visible);
    // A hidden control leaves its old picture behind in the parent's area, so it is the parent
    // that must be repainted then.
    platform::InvalidateWindow(visible ? window : platform::WindowParent(window));
}

// The focus moves before either message is sent, so both handlers see the new state, and the
// window losing it is told first. Existence is checked just before each message because the first
// handler may destroy the other window. Setting the focus where it already is sends nothing.
void SetFocus(WindowHandle window) {
    WindowHandle old = platform::Focus();
    if (old == window) return;
    platform::SetFocus(window);
    if (platform::IsWindow(old)) platform::SendMessage(old, WM_KILLFOCUS, window);
    if (platform::IsWindow(window)) platform::SendMessage(window, WM_SETFOCUS, old);
}

// Walks the siblings circularly from the given window and returns the first that has WS_TABSTOP,
// is enabled and is visible. The starting window is tried last, so a lone tab stop returns itself.
// Returns kNoWindow when none qualifies.
WindowHandle NextTabStop(WindowHandle parent, WindowHandle from, bool backwards) {
    std::vector<WindowHandle> children = ChildControls(parent);
    int n = static_cast<int>(children.size());
    if (n == 0) return kNoWindow;
    auto at = std::find(children.begin(), children.end(), from);
    // For a window that is not among the children the start is chosen so that the first step lands
    // on the first child going forwards (-1 + 1 = 0) or the last going backwards.
    int start =
        at == children.end() ? (backwards ? 0 : -1) : static_cast<int>(at - children.begin());
    for (int k = 1; k <= n; ++k) {
        // The extra + n is needed because % keeps the sign in C++: with 4 children, one step back
        // from 0 is -1, which becomes 3.
        int i = ((start + (backwards ? -k : k)) % n + n) % n;
        WindowHandle w = children[static_cast<size_t>(i)];
        if ((ControlStyle(w) & WS_TABSTOP) && IsWindowEnabled(w) && platform::IsWindowVisible(w))
            return w;
    }
    return kNoWindow;
}

WindowHandle FirstInputControl(WindowHandle parent) {
    return NextTabStop(parent, kNoWindow, false);
}

// Keyboard handling shared by the controls, called with the keys they do not use themselves.
// Returns true when the key was consumed. Tab is consumed even if there is nowhere to go; Enter
// and Escape are consumed when the parent answers DM_GETDEFID as a dialog does.
bool HandleDialogKey(WindowHandle parent, WindowHandle from, int virtualKey) {
    if (virtualKey == VK_TAB) {
        bool backwards = platform::KeyStates()[VK_SHIFT] != 0;
        WindowHandle next = NextTabStop(parent, from, backwards);
        if (next != kNoWindow) {
            SetFocus(next);
            Control* c = Get(next);
            // Entering an EDIT with Tab selects its whole text, so that typing replaces it.
            if (c && c->kind == Kind::Edit) platform::SendMessage(next, EM_SETSEL, 0, -1);
        }
        return true;
    }
    if (virtualKey != VK_RETURN && virtualKey != VK_ESCAPE) return false;
    // Enter and Escape belong to dialogs, which answer DM_GETDEFID.
    intptr_t def = platform::SendMessage(parent, DM_GETDEFID);
    if (HighWord(def) != DC_HASDEFID) return false;
    if (virtualKey == VK_ESCAPE) {
        // Sent whether or not the dialog has a button with IDCANCEL, so Escape works in dialogs
        // without one.
        platform::SendMessage(parent, WM_COMMAND, MakeCommand(IDCANCEL, BN_CLICKED),
                              DialogItem(parent, IDCANCEL));
        return true;
    }
    Control* c = Get(from);
    // Enter on a focused push button presses that button and not the dialog's default one. If it
    // is disabled the key is swallowed.
    if (c && c->kind == Kind::Button && IsPush(c)) {
        if (Enabled(c)) Click(c);
        return true;
    }
    int id = LowWord(def);
    WindowHandle button = DialogItem(parent, id);
    // A disabled default button blocks Enter. When no control has the default id, the command is
    // still sent, with kNoWindow as its source.
    if (button != kNoWindow && !IsWindowEnabled(button)) return true;
    platform::SendMessage(parent, WM_COMMAND, MakeCommand(id, BN_CLICKED), button);
    return true;
}

// Sends the paint message straight to the visible children in ascending handle order, so where two
// overlap, the one with the higher handle is painted later. It does not descend further; a child
// with children of its own has to paint them itself.
void PaintChildren(WindowHandle parent) {
    for (WindowHandle child : ChildControls(parent)) {
        if (platform::IsWindowVisible(child)) platform::SendMessage(child, platform::kMsgPaint);
    }
}

}  // namespace ui
