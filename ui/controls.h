// The standard controls as window classes in the handheld's look (black background, white
// text): STATIC, BUTTON, EDIT, LISTBOX, the tab control "SysTabControl32" and the up-down
// control "msctls_updown32". They speak the handheld's messages and notifications, so screen
// code reads as it did there: WM_COMMAND with BN_CLICKED, LBN_SELCHANGE, EN_CHANGE; WM_NOTIFY
// with TCN_SELCHANGE and UDN_DELTAPOS; LB_ADDSTRING, BM_SETCHECK, WM_SETTEXT and the rest.
//
// Every window this module makes keeps an id, a style and a text. Other window classes
// (the front end's image buttons, views, dialogs) join through RegisterWindowClass, so a
// control table can hold them too. A control paints by asking its parent for colours
// (WM_CTLCOLOR...: wParam the Canvas*, lParam the control; the answer a const Brush*, or 0
// for the black brush), and handles Tab, Enter and Escape for the dialog or screen it is on.
//
// Text is Windows-1252 throughout; numbers of messages and styles are the handheld's.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows.h"
#include "ui/draw.h"

namespace ui {

using platform::WindowHandle;

// --- Messages ----------------------------------------------------------------------------

enum : uint32_t {
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_ENABLE = 0x000A,
    WM_SETTEXT = 0x000C,  // lParam: const char*, NUL-terminated
    WM_GETTEXT = 0x000D,  // wParam: buffer size, lParam: char*; returns the length copied
    WM_GETTEXTLENGTH = 0x000E,
    WM_SETFONT = 0x0030,  // wParam: const Font*; lParam: non-zero repaints
    WM_GETFONT = 0x0031,
    WM_NOTIFY = 0x004E,  // wParam: control id, lParam: NotifyHeader*
    WM_INITDIALOG = 0x0110,
    WM_COMMAND = platform::kMsgCommand,  // wParam: MakeCommand(id, code), lParam: the control
    WM_VSCROLL = 0x0115,
    WM_CTLCOLOREDIT = 0x0133,
    WM_CTLCOLORLISTBOX = 0x0134,
    WM_CTLCOLORBTN = 0x0135,
    WM_CTLCOLORDLG = 0x0136,
    WM_CTLCOLORSTATIC = 0x0138,

    BM_GETCHECK = 0x00F0,
    BM_SETCHECK = 0x00F1,
    BM_GETSTATE = 0x00F2,
    BM_SETSTATE = 0x00F3,
    BM_CLICK = 0x00F5,

    EM_GETSEL = 0x00B0,  // returns start | end << 16; wParam/lParam: int* or 0
    EM_SETSEL = 0x00B1,  // wParam start, lParam end; (0, -1) selects all
    EM_GETLINECOUNT = 0x00BA,
    EM_REPLACESEL = 0x00C2,  // lParam: const char*
    EM_LIMITTEXT = 0x00C5,
    EM_GETFIRSTVISIBLELINE = 0x00CE,
    EM_SETREADONLY = 0x00CF,

    LB_ADDSTRING = 0x0180,
    LB_INSERTSTRING = 0x0181,
    LB_DELETESTRING = 0x0182,
    LB_RESETCONTENT = 0x0184,
    LB_SETCURSEL = 0x0186,
    LB_GETCURSEL = 0x0188,
    LB_GETTEXT = 0x0189,
    LB_GETTEXTLEN = 0x018A,
    LB_GETCOUNT = 0x018B,
    LB_GETTOPINDEX = 0x018E,
    LB_FINDSTRING = 0x018F,
    LB_SETTOPINDEX = 0x0197,
    LB_GETITEMDATA = 0x0199,
    LB_SETITEMDATA = 0x019A,
    LB_GETITEMHEIGHT = 0x01A1,
    LB_FINDSTRINGEXACT = 0x01A2,

    DM_GETDEFID = 0x0400,  // answer: id | DC_HASDEFID << 16
    DM_SETDEFID = 0x0401,

    UDM_SETRANGE = 0x0465,  // lParam: upper | lower << 16
    UDM_GETRANGE = 0x0466,
    UDM_SETPOS = 0x0467,  // lParam: the position in the low 16 bits
    UDM_GETPOS = 0x0468,
    UDM_SETBUDDY = 0x0469,  // wParam: the buddy window
    UDM_GETBUDDY = 0x046A,
    UDM_SETRANGE32 = 0x046F,  // wParam lower, lParam upper
    UDM_GETRANGE32 = 0x0470,  // wParam int* lower, lParam int* upper
    UDM_SETPOS32 = 0x0471,    // lParam position
    UDM_GETPOS32 = 0x0472,    // lParam: bool* error or 0

    TCM_GETITEMCOUNT = 0x1304,
    TCM_INSERTITEM = 0x1307,  // wParam index, lParam const TabItem*
    TCM_DELETEITEM = 0x1308,
    TCM_DELETEALLITEMS = 0x1309,
    TCM_GETCURSEL = 0x130B,
    TCM_SETCURSEL = 0x130C,
};

constexpr int DC_HASDEFID = 0x534B;
constexpr int LB_ERR = -1;
constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;
constexpr int SB_THUMBPOSITION = 4;
constexpr int BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2;

// Notification codes: in the high half of WM_COMMAND's wParam, or NotifyHeader::code.
enum : int {
    BN_CLICKED = 0,
    LBN_SELCHANGE = 1,
    LBN_DBLCLK = 2,
    EN_SETFOCUS = 0x0100,
    EN_KILLFOCUS = 0x0200,
    EN_CHANGE = 0x0300,
    TCN_SELCHANGE = -551,
    TCN_SELCHANGING = -552,  // answer non-zero to keep the old tab
    UDN_DELTAPOS = -722,     // answer non-zero to refuse the change
};

// --- Styles ------------------------------------------------------------------------------

enum : uint32_t {
    WS_CHILD = 0x40000000,
    WS_VISIBLE = 0x10000000,
    WS_DISABLED = 0x08000000,
    WS_CAPTION = 0x00C00000,
    WS_BORDER = 0x00800000,
    WS_VSCROLL = 0x00200000,
    WS_GROUP = 0x00020000,
    WS_TABSTOP = 0x00010000,
    WS_EX_CLIENTEDGE = 0x00000200,

    SS_LEFT = 0x0,
    SS_CENTER = 0x1,
    SS_RIGHT = 0x2,
    SS_CENTERIMAGE = 0x200,

    BS_PUSHBUTTON = 0x0,
    BS_DEFPUSHBUTTON = 0x1,
    BS_CHECKBOX = 0x2,
    BS_AUTOCHECKBOX = 0x3,
    BS_RADIOBUTTON = 0x4,
    BS_3STATE = 0x5,
    BS_AUTO3STATE = 0x6,
    BS_GROUPBOX = 0x7,
    BS_AUTORADIOBUTTON = 0x9,
    BS_TYPEMASK = 0xF,
    BS_PUSHLIKE = 0x1000,

    ES_LEFT = 0x0,
    ES_CENTER = 0x1,
    ES_RIGHT = 0x2,
    ES_MULTILINE = 0x4,
    ES_AUTOVSCROLL = 0x40,
    ES_AUTOHSCROLL = 0x80,
    ES_READONLY = 0x800,
    ES_WANTRETURN = 0x1000,
    ES_NUMBER = 0x2000,

    LBS_NOTIFY = 0x1,
    LBS_SORT = 0x2,

    UDS_WRAP = 0x1,
    UDS_SETBUDDYINT = 0x2,
    UDS_ALIGNRIGHT = 0x4,
    UDS_ALIGNLEFT = 0x8,
    UDS_AUTOBUDDY = 0x10,
    UDS_ARROWKEYS = 0x20,
};

// Virtual keys the controls act on.
enum : int {
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_DELETE = 46,
};

// --- Records -----------------------------------------------------------------------------

struct NotifyHeader {  // WM_NOTIFY's record
    WindowHandle from = platform::kNoWindow;
    int id = 0;
    int code = 0;
};

struct UpDownNotify {  // UDN_DELTAPOS
    NotifyHeader header;
    int position = 0;  // before the change
    int delta = 0;     // the change proposed
};

struct TabItem {  // TCM_INSERTITEM
    const char* text = "";
};

// One row of a control table; the table ends with a row whose class name is empty.
struct ControlRow {
    const char* className = "";
    const char* text = "";
    uint32_t style = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int id = -1;
};

// What a window of a registered class finds in CreateParams during kMsgCreate.
struct CreateParams {
    std::string text;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int id = 0;
};

inline intptr_t MakeCommand(int id, int code) {
    return static_cast<intptr_t>((static_cast<uint32_t>(code & 0xFFFF) << 16) |
                                 static_cast<uint32_t>(id & 0xFFFF));
}
inline int CommandId(intptr_t wParam) {
    return static_cast<int>(wParam & 0xFFFF);
}
inline int CommandCode(intptr_t wParam) {
    return static_cast<int>((wParam >> 16) & 0xFFFF);
}
inline intptr_t MakeLong(int low, int high) {
    return static_cast<intptr_t>((static_cast<uint32_t>(high & 0xFFFF) << 16) |
                                 static_cast<uint32_t>(low & 0xFFFF));
}
inline int LowWord(intptr_t v) {
    return static_cast<int16_t>(v & 0xFFFF);
}
inline int HighWord(intptr_t v) {
    return static_cast<int16_t>((v >> 16) & 0xFFFF);
}

// --- Classes and creation ----------------------------------------------------------------

// Adds a window class that CreateControl and control tables can make. Its procedure keeps
// its own record with SetUserData; CreateParams(window) is valid while it sees kMsgCreate.
// False when the name is taken by a standard class.
bool RegisterWindowClass(std::string_view name, platform::WindowProc proc);
// Forgets a registered class; windows made of it live on.
void UnregisterWindowClass(std::string_view name);
void* UserData(WindowHandle window);
void SetUserData(WindowHandle window, void* data);
const CreateParams* CreationParams(WindowHandle window);

// Makes a window of a standard or registered class (names compared without regard to case)
// as a child of `parent` (or a top-level window for kNoWindow), shown when the style holds
// WS_VISIBLE. kNoWindow for an unknown class.
WindowHandle CreateControl(std::string_view className, std::string_view text, uint32_t style,
                           uint32_t exStyle, platform::Rect rect, WindowHandle parent, int id);

// Makes the controls of a screen: every row up to the empty class name, as children of
// `parent` with WS_CHILD added (EDIT and LISTBOX with the sunken edge WS_EX_CLIENTEDGE).
// A row whose class cannot be made is skipped. Returns how many were made.
int CreateControls(WindowHandle parent, std::span<const ControlRow> rows);

// --- What every window of this module keeps ----------------------------------------------

bool IsControl(WindowHandle window);  // made by CreateControl (or a registered class)
int ControlId(WindowHandle window);
uint32_t ControlStyle(WindowHandle window);
void SetControlStyle(WindowHandle window, uint32_t style);
uint32_t ControlExStyle(WindowHandle window);
// The children of `parent` made by this module, in creation order.
std::vector<WindowHandle> ChildControls(WindowHandle parent);
WindowHandle DialogItem(WindowHandle parent, int id);

std::string GetWindowText(WindowHandle window);
void SetWindowText(WindowHandle window, std::string_view text);
void SetDialogItemText(WindowHandle parent, int id, std::string_view text);
std::string GetDialogItemText(WindowHandle parent, int id);
void SetDialogItemInt(WindowHandle parent, int id, int value);
// The item's text as a decimal number; false (and *value untouched) when it is not one.
bool GetDialogItemInt(WindowHandle parent, int id, int* value);
void CheckDialogButton(WindowHandle parent, int id, int state);
int IsDialogButtonChecked(WindowHandle parent, int id);
// Checks `check` and clears the other buttons first ... last.
void CheckRadioButton(WindowHandle parent, int first, int last, int check);
intptr_t SendDialogItemMessage(WindowHandle parent, int id, uint32_t message, intptr_t wParam = 0,
                               intptr_t lParam = 0);

void EnableWindow(WindowHandle window, bool enabled);
bool IsWindowEnabled(WindowHandle window);
// Shows or hides, repainting what it covers (the parent, when hidden).
void ShowControl(WindowHandle window, bool visible);

// --- Focus and painting ------------------------------------------------------------------

// Moves the focus, sending WM_KILLFOCUS to the old window and WM_SETFOCUS to the new one.
void SetFocus(WindowHandle window);
// The next (or previous) visible, enabled WS_TABSTOP child of `parent` after `from`,
// wrapping; kNoWindow when there is none.
WindowHandle NextTabStop(WindowHandle parent, WindowHandle from, bool backwards);
// The first control of `parent` that takes input: the first tab stop.
WindowHandle FirstInputControl(WindowHandle parent);
// What the controls do with Tab, Enter and Escape on `parent`: Tab moves the focus, Enter
// presses the default button (DM_GETDEFID, else a BS_DEFPUSHBUTTON, else IDOK), Escape
// sends IDCANCEL. True when the key was one of them.
bool HandleDialogKey(WindowHandle parent, WindowHandle from, int virtualKey);

// Paints the visible children of `parent` now, in creation order (after the parent painted
// over them).
void PaintChildren(WindowHandle parent);

}  // namespace ui
