// Message boxes: a text and a caption (Windows-1252), an icon and a choice of buttons, as
// the handheld's message box took them.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/windows.h"

namespace platform {

enum : unsigned {
    kBoxOk = 0x00,
    kBoxOkCancel = 0x01,
    kBoxYesNoCancel = 0x03,
    kBoxYesNo = 0x04,
    kBoxIconStop = 0x10,
    kBoxIconQuestion = 0x20,
    kBoxIconWarning = 0x30,
    kBoxIconInformation = 0x40,
};

enum : int { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };

// Shows a message box owned by `owner` (kNoWindow for none) and returns the answer.
int MessageBox(WindowHandle owner, std::string_view text, std::string_view caption,
               unsigned flags);

// Draws boxes as dialogs of the window system on a backend with a screen (text and caption
// in Windows-1252, the answer as MessageBox gives it); the headless backend keeps recording
// and answering boxes itself. nullptr goes back to the backend's own boxes.
using MessageBoxPresenter = int (*)(WindowHandle owner, std::string_view text,
                                    std::string_view caption, unsigned flags);
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

}  // namespace platform
