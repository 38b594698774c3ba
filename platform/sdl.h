// The SDL backend: the game on a real desktop. A window shows the 240 x 320 screen scaled by
// a whole factor; keys arrive as the handheld's virtual-key codes, the left mouse button is
// the stylus (the right button its secondary double click), game-controller buttons and six
// keyboard keys are the application buttons 193 ... 198, sound plays through SDL's audio
// device, and time is the wall clock.
#pragma once

namespace platform::sdl {

// Opens the window and makes SDL the active backend. `scale` 0 picks the largest whole
// factor that fits the desktop. False (with a message on stderr) when there is no display;
// the headless backend then stays active.
bool Start(const char* title, int scale);

// Runs the message loop until PostQuit: native events become messages, then queued
// messages, paints and due timers are delivered; it sleeps until the next timer or event.
// Returns the quit code.
int RunMessageLoop();

// Closes the window and the audio device; the headless backend is active again.
void Stop();

}  // namespace platform::sdl
