// The SDL backend: the game on a real desktop. A window shows the 240 x 320 screen at the
// largest whole scale its size holds (letterboxed, in a window or full screen); keyboard keys
// arrive as the handheld's virtual-key codes through the key bindings, game controllers
// through the pad mapping (plugged in or out while running), the left mouse button is the
// stylus (the right button its secondary double click); sound plays through SDL's audio
// device, and time is the wall clock.
#pragma once

#include <string>

#include "platform/key_bindings.h"
#include "platform/pad_map.h"

namespace platform::sdl {

struct StartOptions {
    std::string title = "Orvex";
    int scale = 0;             // the window's first size; 0: the largest whole factor that fits
    bool fullScreen = false;   // start full screen
    KeyBindings keys;          // the application buttons, full-screen and screenshot keys
    PadMapping pad = DefaultPadMapping();
    std::string screenshotFolder;  // where the screenshot key writes its PNG files
};

// Opens the window and makes SDL the active backend. False (with a message on stderr) when
// there is no display; the headless backend then stays active.
bool Start(const StartOptions& options);

// Runs the message loop until PostQuit: native events become messages, then queued
// messages, paints and due timers are delivered; it sleeps until the next timer or event.
// Returns the quit code.
int RunMessageLoop();

// Handles the native events waiting now and the key releases that are due, without
// delivering messages or timers: one step of the loop, for tests that push SDL events.
void PumpEvents();

// Closes the window, the controllers and the audio device; the headless backend is active again.
void Stop();

}  // namespace platform::sdl
