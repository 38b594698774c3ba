/*
 * Implements a push button that shows a stretched image with an optional caption. Its window text
 * is split into image name and caption when the window is created, and the state made then hangs
 * on the window's user data until destroy. Size messages discard the scaled picture, and the next
 * paint builds it again. A press captures the pointer, and a release inside the button sends the
 * parent a click command.
 */
#include "frontend/image_button.h"

#include <algorithm>
#include <cstring>

#include "assets/images.h"
#include "platform/text.h"
#include "render/palette.h"
#include "ui/controls.h"

namespace frontend {
namespace {

// Sizes at or above this are a transient of the window system, not a layout.
constexpr int kLargestSize = 1000;
// Added to each image pixel to get its palette entry: pixel 0 shows entry 10. The sum is cut to a
// byte, so 250 becomes 4.
constexpr int kRendererColourOffset = 10;

ImageButton* State(platform::WindowHandle window) {
    return static_cast<ImageButton*>(ui::UserData(window));
}

// The image stretched over the button by nearest pixel, in the renderer's colours.
// Images keep their bottom row first, as frame buffers do.
void BuildPicture(ImageButton& b) {
    ui::ResizeBitmap(&b.picture, b.width, b.height);
    b.picture.bottomUp = true;
    const assets::ImageEntry* image = b.image;
    if (!image || image->width < 1 || image->height < 1 || image->pixels.empty() || b.width < 1 || b.height < 1)
        return;
    // Steps through the image in fixed point with 15 fraction bits. An image 20 wide on a button
    // 60 wide gives 655360 / 60 = 10922, so x = 4 reads column 1 and x = 59 reads column 19.
    // Rounding down keeps the last column inside the image.
    const int64_t sx = (int64_t{image->width} << 15) / b.width;
    const int64_t sy = (int64_t{image->height} << 15) / b.height;
    // The limit also respects the pixels really present, in case there are fewer than width times
    // height.
    const int64_t last = std::min<int64_t>(int64_t{image->width} * image->height,
                                           static_cast<int64_t>(image->pixels.size())) - 1;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            const int64_t at = std::clamp<int64_t>(((y * sy) >> 15) * image->width + ((x * sx) >> 15), 0, last);
            b.picture.pixels[static_cast<size_t>(y) * b.width + x] =
                static_cast<uint8_t>(image->pixels[static_cast<size_t>(at)] + kRendererColourOffset);
        }
    }
}

void Paint(ImageButton& b) {
    // Without an image nothing is drawn, not even the caption.
    if (!b.image || b.width < 1 || b.height < 1) return;
    if (b.picture.width != b.width || b.picture.height != b.height) BuildPicture(b);
    // The palette may have changed since the picture was made (the light setting).
    std::memcpy(b.picture.colours, render::ShownPalette(), sizeof b.picture.colours);
    ui::Canvas canvas = ui::BeginPaint(&b.surface, b.window);
    // A pressed button moves picture and caption one pixel right and down.
    const int shift = b.pressed ? 1 : 0;
    ui::CopyBitmap(canvas, shift, shift, b.picture);
    if (!b.caption.empty()) {
        canvas.transparent = true;
        canvas.textColour = b.pressed ? ui::Rgb{0, 255, 0} : ui::kBlack;
        ui::DrawText(canvas, b.caption, {shift, shift, b.width, b.height},
                     ui::kTextCenter | ui::kTextVCenter | ui::kTextSingleLine);
    }
    ui::EndPaint(&b.surface, b.window);
}

intptr_t ButtonProc(platform::WindowHandle window, uint32_t message, intptr_t wParam, intptr_t lParam) {
    ImageButton* b = State(window);
    switch (message) {
        case platform::kMsgCreate: {
            auto* state = new ImageButton;
            state->window = window;
            const ui::CreateParams* params = ui::CreationParams(window);
            ButtonText text = SplitButtonText(params ? params->text : std::string());
            state->image = text.image.empty() ? nullptr : assets::findImage(text.image);
            state->caption = text.caption;
            platform::Rect r = platform::WindowRect(window);
            // A side of exactly 1000 is still accepted. For a larger one the state keeps its
            // initial size until a usable size message arrives.
            if (r.width <= kLargestSize && r.height <= kLargestSize) {
                state->width = r.width;
                state->height = r.height;
            }
            ui::SetUserData(window, state);
            return 0;
        }
        case platform::kMsgSize: {
            if (!b) return 0;
            int w = platform::PointX(lParam), h = platform::PointY(lParam);
            if (w > kLargestSize || h > kLargestSize) return 0;
            b->width = std::max(w, 0);
            b->height = std::max(h, 0);
            // Dropping the picture makes its size differ from the button's, which is what Paint
            // tests before building it again.
            b->picture = {};
            platform::InvalidateWindow(window);
            return 0;
        }
        case platform::kMsgPaint:
            if (b) Paint(*b);
            return 0;
        case platform::kMsgPointerDown:
            if (!b) return 0;
            // With the capture held, the release arrives here even when the pointer has left the
            // button, so `pressed` cannot stay set.
            platform::SetCapture(window);
            b->pressed = 1;
            platform::InvalidateWindow(window);
            return 0;
        case platform::kMsgPointerUp: {
            if (!b) return 0;
            const bool wasPressed = b->pressed != 0;
            if (platform::Capture() == window) platform::ReleaseCapture();
            b->pressed = 0;
            platform::InvalidateWindow(window);
            int x = platform::PointX(lParam), y = platform::PointY(lParam);
            platform::Rect r = platform::WindowRect(window);
            // A click needs both a press that began here and a release within the button; dragging
            // off before letting go cancels it.
            if (wasPressed && x >= 0 && y >= 0 && x < r.width && y < r.height) {
                // Sent last, with capture and pressed state already reset, because the parent's
                // handler may destroy this button and with it `b`.
                platform::SendMessage(platform::WindowParent(window), ui::WM_COMMAND,
                                      ui::MakeCommand(ui::ControlId(window), ui::BN_CLICKED),
                                      static_cast<intptr_t>(window));
            }
            return 0;
        }
        case platform::kMsgDestroy:
            delete b;
            // Clearing the pointer makes later messages find no state, which the handlers above
            // check for.
            ui::SetUserData(window, nullptr);
            return 0;
        default:
            (void)wParam;
            return 0;
    }
}

}  // namespace

// The first comma or semicolon ends the image name, and the next comma ends the caption:
// "OK.IAB,Accept,1" gives "OK.IAB" and "Accept". A second semicolon stays in the caption. Without
// a separator the whole text is the image name.
ButtonText SplitButtonText(std::string_view text) {
    text = text.substr(0, std::min<size_t>(text.size(), kMaxButtonText));
    ButtonText out;
    size_t cut = text.find_first_of(",;");
    out.image = std::string(text.substr(0, cut));
    if (cut != std::string_view::npos) {
        std::string_view rest = text.substr(cut + 1);
        rest = rest.substr(0, rest.find(','));
        out.caption = std::string(rest.substr(0, std::min<size_t>(rest.size(), kMaxCaption)));
    }
    return out;
}

void RegisterImageButtonClass() { ui::RegisterWindowClass("IABBUTTON", ButtonProc); }

const ImageButton* ImageButtonOf(platform::WindowHandle window) {
    // The class is checked before State casts the user data, as other controls may keep something
    // else there.
    return ui::IsControl(window) && platform::EqualNoCase(platform::WindowClass(window), "IABBUTTON")
               ? State(window)
               : nullptr;
}

}  // namespace frontend
