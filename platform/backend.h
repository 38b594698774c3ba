// Private to the platform layer: what a backend supplies. The headless backend is active
// from the start; the game switches to the SDL backend when it opens its window.
#pragma once

#include <cstdint>
#include <string>

#include "platform/windows.h"

namespace platform {

struct Backend {
    const char* name = "";
    uint32_t (*tickCount)() = nullptr;
    void (*sleep)(uint32_t ms) = nullptr;
    // The screen changed; `pixels` is kScreenWidth x kScreenHeight 0x00RRGGBB.
    void (*screenUpdated)(const uint32_t* pixels) = nullptr;
    // Text and caption in UTF-8.
    int (*messageBox)(WindowHandle owner, const std::string& text, const std::string& caption,
                      unsigned flags) = nullptr;
    void (*setFullScreen)(bool on) = nullptr;
    void (*confineCursor)(Rect rect) = nullptr;
    bool (*openAudio)(const uint8_t* ring, uint32_t size, int blocks) = nullptr;
    uint32_t (*audioPosition)() = nullptr;
    void (*closeAudio)() = nullptr;
    // One turn of a nested message loop (PumpMessages); null: deliver what is due, no wait.
    void (*pumpMessages)(uint32_t waitMs) = nullptr;
};

const Backend& ActiveBackend();
void SetActiveBackend(const Backend* backend);  // nullptr restores the headless backend
const Backend& HeadlessBackend();

}  // namespace platform
