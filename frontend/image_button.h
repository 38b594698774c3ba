// The image button ("IABBUTTON"): every button of the screens. Its window text names an
// .IAB image of the image table and an optional caption ("Generic.iab,Exit",
// "GENERIC.IAB;Add", "OK.IAB"); the image is stretched over the button, the caption drawn
// centred on it, black, green while pressed, and a pressed button is drawn one pixel lower
// and to the right. Releasing the stylus inside sends WM_COMMAND(id, BN_CLICKED) with the
// button as the control to the parent.
#pragma once

#include <string>
#include <string_view>

#include "platform/windows.h"
#include "ui/draw.h"

namespace assets {
struct ImageEntry;
}

namespace frontend {

constexpr int kMaxButtonText = 31;  // characters of the window text read
constexpr int kMaxCaption = 20;

struct ButtonText {
    std::string image;    // everything up to the first comma or semicolon
    std::string caption;  // after it, up to the next comma, at most kMaxCaption characters
};

// Splits a window text as the button reads it.
ButtonText SplitButtonText(std::string_view text);

// The state of one button.
struct ImageButton {
    platform::WindowHandle window = platform::kNoWindow;
    int width = 0, height = 0;                // client size; 0 until the first size
    const assets::ImageEntry* image = nullptr;  // none: the button paints nothing
    int pressed = 0;
    std::string caption;                      // Windows-1252
    ui::Bitmap8 picture;                      // the stretched image, made at each size
    ui::WindowSurface surface;
};

// Registers "IABBUTTON" with the controls, so control tables and dialog templates make it.
void RegisterImageButtonClass();

// The state of a button window, or none.
const ImageButton* ImageButtonOf(platform::WindowHandle window);

}  // namespace frontend
