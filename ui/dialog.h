// Dialogs: windows built from templates, modal with their own message loop or modeless;
// the handheld's dialog templates of the game (the splash 308, the key reference sheet 1450
// in Spanish and 1451 in English, the text input 1030); and message boxes drawn as dialogs.
//
// A modal dialog runs until EndDialog: it opens with the focus on its first input control,
// Enter presses the default button and Escape cancels. Its loop turns PumpMessages, so on
// the headless backend it advances the virtual clock, and timers that a test starts can
// script the input. Meanwhile a shield covers the screen, so the stylus reaches only the
// dialog, and the dialog repaints itself when something draws over it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/controls.h"

namespace ui {

// One control of a template; when its class cannot be made (the front end's image buttons
// are registered later), the fallback class and text are made instead, when given.
struct TemplateItem {
    ControlRow row;
    const char* fallbackClass = nullptr;
    const char* fallbackText = nullptr;
    int font = -1;  // a FontId, or -1 for the control font
};

struct DialogTemplate {
    const char* caption = "";
    uint32_t style = WS_CAPTION;      // WS_CAPTION draws a caption bar
    int x = -1, y = -1;               // on the screen; negative centres it
    int width = 200, height = 100;    // the whole dialog, frame and caption included
    std::vector<TemplateItem> items;  // positions inside the area below the caption
};

// A dialog procedure: non-zero when it handled the message. For WM_INITDIALOG (wParam the
// first input control, lParam the caller's parameter) non-zero lets the dialog put the
// focus there; for WM_CTLCOLOR... the answer is the brush.
using DialogProc = intptr_t (*)(WindowHandle dialog, uint32_t message, intptr_t wParam,
                                intptr_t lParam);

enum : int {
    kSplashDialog = 308,
    kKeysDialog = 1450,  // + the language index
    kTextInputDialog = 1030,
};

// A template of the game by resource id; nullptr for an unknown id.
const DialogTemplate* FindDialogTemplate(int id);

// Runs a modal dialog over `owner` and returns what EndDialog was given; -1 when it could
// not be made, IDCANCEL when the program is asked to quit meanwhile.
int DialogBox(WindowHandle owner, const DialogTemplate& dialog, DialogProc proc,
              intptr_t parameter = 0);
// Shows a modeless dialog; it lives until EndDialog or DestroyWindow. kNoWindow on failure.
WindowHandle CreateDialog(WindowHandle owner, const DialogTemplate& dialog, DialogProc proc,
                          intptr_t parameter = 0);
// Ends a modal dialog with `result` (its loop returns it); destroys a modeless one.
void EndDialog(WindowHandle dialog, int result);
// The parameter the dialog was made with (0 for a window that is not a dialog).
intptr_t DialogParameter(WindowHandle dialog);
// The innermost modal dialog running, or kNoWindow.
WindowHandle ActiveDialog();
bool IsDialog(WindowHandle window);

// The procedure of the splash dialog and the key reference sheet: OK and Cancel end it;
// button 102 (Shift) toggles a flag that swaps the captions of buttons 100, 101 and 103 for
// the shifted keys' meanings, and shows 102 pressed while it is on.
intptr_t SplashDialogProc(WindowHandle dialog, uint32_t message, intptr_t wParam, intptr_t lParam);

// The text-input dialog: `prompt` as caption and label, `*text` in its EDIT. When it ends,
// by OK or Cancel (or by the program's quit), at most 128 characters of the EDIT go back
// into *text. True for OK.
bool AskText(WindowHandle owner, std::string_view prompt, std::string* text);

// A message box drawn as a dialog with caption, icon and buttons (flags and answers as
// platform::MessageBox takes and gives them).
int MessageBoxDialog(WindowHandle owner, std::string_view text, std::string_view caption,
                     unsigned flags);
// Makes platform::MessageBox draw its boxes with MessageBoxDialog on a backend with a
// screen (the headless backend keeps recording and answering them).
void InstallMessageBoxes();

}  // namespace ui
