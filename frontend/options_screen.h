// The options screen (the Options command): one box per setting of the picture, the sound
// and training, and the difficulty, edited over the current settings; OK stores them,
// rebuilds the shading palette and goes back to the menu. Settings the screen does not show
// keep the values they had.
#pragma once

#include <cstdint>

#include "foundation/options.h"
#include "frontend/screens.h"

namespace frontend {

// Controls of the options screen (the system's own numbers).
enum : int {
    kOptCalibrate = 1030,  // three states: render mode 1; mode 2 textures 1; mode 2 textures 0
    kOptConstellations = 1029,
    kOptShader = 1060,
    kOptInternalView = 1061,  // three states: the view mode 0, 1 or 2
    kOptEngineGlow = 1102,
    kOptDebris = 1103,
    kOptMilkyWay = 1104,
    kOptInvulnerable = 1187,
    kOptUnlimitedAmmo = 1188,
    kOptNoCollisions = 1189,
    kOptSound = 1112,
    kOptEngineSound = 1111,
    kOptDifficultyNormal = 2432,
    kOptDifficultyMedium = 2433,
    kOptDifficultyEasy = 2434,
};

// The engine noise the screen writes: a level that plays, and one that silences it.
constexpr int32_t kEngineNoiseOn = 3;
constexpr int32_t kEngineNoiseOff = 20;

// The state each control of the screen shows for a record, by control id; 0 for an id the
// screen does not carry.
int OptionControlState(const foundation::Options& options, int id);

// The record with the controls' states read back into it (`state` answers by control id);
// fields no control shows are left as they were.
foundation::Options OptionsFromControls(const foundation::Options& before, int (*state)(void* context, int id),
                                        void* context);

// Reloads the current settings (training ones read again), selects the options backdrop
// and shows the screen; the main backdrop is selected again for the next screen.
void ShowOptionsScreen(GameSession& session);

}  // namespace frontend
