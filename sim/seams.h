// The seams of the simulation: every place where the tick, the world step or the universe
// set-up hands work to a module that is connected separately (motion, weapons, collisions,
// orders, events, films, cameras, input, sound, strings, errors, windows).
//
// Each seam is one function pointer with a comment naming what it does and who fills it.
// The defaults (DefaultStepSeams, DefaultServiceSeams) are the headless stand-ins: they do
// nothing, or the least that keeps a universe consistent. A module connects itself by
// putting its function into the default table in seams.cpp; tests swap the live tables
// (gStepSeams, gServiceSeams) to watch or replace a step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/math.h"
#include "platform/windows.h"

namespace render {
struct ParticleEffect;
}
namespace assets {
struct Group;
}

namespace sim {

using assets::Group;
struct RadioOrder;
struct SimObject;
struct SimWindow;
struct Universe;

// A particle effect the simulation asks the renderer for (explosion debris, bolt sparks,
// capital-ship smoke). Counts, spread, speed, lifetime and colour are the renderer's units.
enum class EffectKind { Debris, Spark, Smoke };
struct EffectRequest {
    EffectKind kind = EffectKind::Spark;
    foundation::Vec3 pos;                 // world position of the source
    const SimObject* source = nullptr;    // debris: the object whose facets fly apart
    int32_t particles = 0;
    int32_t spread = 0;
    int32_t speed = 0;
    int32_t lifetime = 0;                 // ms
    int32_t colour = 0;                   // palette index
    bool repeating = false;               // smoke keeps coming
};

// What the film reader found.
enum class FilmRead {
    Frame,   // a frame record: frameTime and the control bytes are filled in
    Other,   // any other record; the reader applied it, reading goes on
    End,     // end of the film, or a read error
};

struct FilmFrame {
    int32_t frameTime = 0;
    std::vector<uint8_t> controls;  // the film control record (EncodeFilmControls)
};

// The tick and the world step, in the order they are called (sim/master.h).
struct StepSeams {
    // Live tick 3, film tick 1. View keys (player input).
    void (*viewKeys)(Universe& universe) = nullptr;
    // Live tick 5, film frames. Controllers: every live object whose command is below 15
    // gets its inputs (keyboard, stylus, computer pilot, film), then ClampInputs.
    void (*runControllers)(Universe& universe) = nullptr;
    // Live tick 7 while paused: the player's observer still moves (motion).
    void (*moveObserver)(Universe& universe, SimObject& observer) = nullptr;
    // World step 1. The ambient particle effect advances by dt (object drawing).
    void (*advanceAmbientEffect)(Universe& universe, int32_t dt) = nullptr;
    // World step 3. Film recording: a target change of a player slot ship, one radio
    // order, and the frame record with the control bytes (films).
    void (*recordTargetChange)(Universe& universe, SimObject& ship) = nullptr;
    void (*recordOrder)(Universe& universe, SimObject& ship, const RadioOrder& order) = nullptr;
    void (*recordFrame)(Universe& universe, int32_t dt, const std::vector<uint8_t>& controls) = nullptr;
    // World step 4. Collisions of every live object with those near it (damage).
    void (*collisions)(Universe& universe) = nullptr;
    // World step 5. Every ship executes its radioQueue and empties it (DispatchRadio).
    void (*radioOrders)(Universe& universe) = nullptr;
    // World step 6, per live group ship: a hyperspace jump in progress (motion) ...
    void (*advanceJump)(Universe& universe, SimObject& ship) = nullptr;
    // ... or the class step: fighter motion and weapons; capital-ship turrets, motion and
    // smoke; planet spin (motion, weapons, damage) ...
    void (*fighterStep)(Universe& universe, SimObject& ship) = nullptr;
    void (*capitalStep)(Universe& universe, SimObject& ship) = nullptr;
    void (*planetStep)(Universe& universe, SimObject& ship) = nullptr;
    // ... and for a fighter, shield regeneration (damage).
    void (*regenerateShields)(Universe& universe, SimObject& ship) = nullptr;
    // World step 7, per slot: re-orthonormalise orient (motion); debris of an explosion
    // (damage); missile step (weapons); other-object step (motion); destruction: starts it
    // on command 15 and returns true once the explosion has ended (damage); bolt (motion).
    void (*reorthonormalise)(Universe& universe, SimObject& object) = nullptr;
    void (*debrisEffect)(Universe& universe, SimObject& object) = nullptr;
    void (*missileStep)(Universe& universe, SimObject& missile) = nullptr;
    void (*otherObjectStep)(Universe& universe, SimObject& object) = nullptr;
    bool (*advanceDestruction)(Universe& universe, SimObject& object) = nullptr;
    void (*boltStep)(Universe& universe, SimObject& bolt) = nullptr;
    // World step 9. Mission events: the timer and proximity triggers (PollEvents).
    void (*missionEvents)(Universe& universe) = nullptr;
    // Live tick 9, film tick 3. Cameras follow their objects (camera modes).
    void (*updateCameras)(Universe& universe) = nullptr;
    // Live tick 10, film tick 3. The six hardware-button flags are cleared (player input).
    void (*clearHardwareButtons)(Universe& universe) = nullptr;
    // Film tick 2. Reads the next record of the film being played (films).
    FilmRead (*readFilmRecord)(Universe& universe, SimWindow& window, FilmFrame* frame) = nullptr;
};

// Services the universe and the window call outside the step.
struct ServiceSeams {
    // Texts: string `spanishId` plus the language index, Windows-1252 (string table).
    std::string (*localText)(int32_t spanishId) = nullptr;
    // Errors: a recoverable problem shown in the error box (errors and messages).
    void (*showError)(const std::string& text) = nullptr;
    // Errors: an internal inconsistency (source "Universe", "Master" ...); ends the program.
    // When a test replaces it and it returns, the caller carries on safely.
    void (*fatalError)(const char* source, int line) = nullptr;
    // Missions: a group comes into action: its missing ships are created in formation
    // (ActivateGroup).
    void (*activateGroup)(Universe& universe, Group& group) = nullptr;
    // Missions: the scenery's run-time mission state is reset (ResetMissionState).
    void (*resetMissionState)(Universe& universe) = nullptr;
    // Films: the recorder is created, rewound, written with the film's first records
    // (scenery and view settings), the player and camera state, an object state; saved as
    // "camera.fli" and closed when the universe is destroyed.
    void (*createRecorder)(Universe& universe) = nullptr;
    void (*rewindRecorder)(Universe& universe) = nullptr;
    void (*recordStart)(Universe& universe) = nullptr;
    void (*recordPlayerAndCamera)(Universe& universe) = nullptr;
    void (*recordObjectState)(Universe& universe, SimObject& object) = nullptr;
    void (*saveAndCloseRecorder)(Universe& universe) = nullptr;
    // Films: opens a film for playback into window.filmReader (false: cannot be read)
    // and closes it.
    bool (*openFilm)(SimWindow& window, std::string_view path) = nullptr;
    void (*closeFilm)(SimWindow& window) = nullptr;
    // Films: the subtitle table left by a previous film is released.
    void (*releaseSubtitles)() = nullptr;
    // Sky: the star field of a universe is built and freed.
    void (*createSky)(Universe& universe) = nullptr;
    void (*releaseSky)(Universe& universe) = nullptr;
    // Effects: an object's explosion or spark effect is freed and its `effect` cleared;
    // with `everything`, also its smoke emitters and the renderer's per-object buffers
    // (object drawing, damage).
    void (*releaseEffects)(SimObject& object, bool everything) = nullptr;
    // Sound: switching on (engine voice created, mixer started) and off; the engine voice
    // plays `soundIndex` when enabled; the mixer advances by `amount` on its own position;
    // a voice message is queued to play after the ones waiting (mixer).
    void (*soundOn)(Universe& universe) = nullptr;
    void (*soundOff)(Universe& universe) = nullptr;
    void (*engineVoice)(Universe& universe, int32_t soundIndex, bool enabled) = nullptr;
    void (*advanceMixer)(Universe& universe, int32_t amount) = nullptr;
    void (*queueVoiceMessage)(Universe& universe, int32_t soundIndex) = nullptr;
    // Windows: the "PAINTPLANE" view window showing view 0 and the "PANEL" child (id 100)
    // are created; the view windows repaint; the key reference dialog is shown; the
    // player's options are applied to the global settings (front end, panel, renderer).
    // Events: trigger `kind` raised with an object reference (mission events). Kind 0 returns
    // false when the destroyed ship was brought back; the default returns true.
    bool (*raiseEvent)(Universe& universe, int32_t kind, uint32_t ref) = nullptr;
    // Events: what became of a ship (2 destroyed, 3 left) and its killer, -1 none.
    void (*recordOutcome)(Universe& universe, uint32_t ref, int32_t outcome, int32_t killer) = nullptr;
    // Sound: sound `soundIndex` at once, volume as the mixer takes it (0 full), priority
    // 0 ... 255; and a sound placed at a camera-space point of the active view (mixer).
    void (*playSound)(Universe& universe, int32_t soundIndex, int32_t volume, int32_t priority) = nullptr;
    void (*playSoundAtPoint)(Universe& universe, foundation::Vec3 cameraSpace, int32_t soundIndex,
                             int32_t priority) = nullptr;
    // Effects: a particle effect is made (none: the renderer has none to give, taken as
    // already run out); it advances by dt; it is still running (object drawing).
    render::ParticleEffect* (*createEffect)(Universe& universe, const EffectRequest& request) = nullptr;
    void (*advanceEffect)(render::ParticleEffect* effect, int32_t dt) = nullptr;
    bool (*effectRunning)(const render::ParticleEffect* effect) = nullptr;
    // Computer pilots: a ship breaks away from one too near; reacts to being shot by
    // `attacker` (may be none); the pilot's target-ahead selection (selectAhead); the
    // nearest enemy fighter of a ship, or none; the ship's group route points (pilots, orders).
    void (*breakAway)(Universe& universe, SimObject& ship) = nullptr;
    void (*reactToAttack)(Universe& universe, SimObject& victim, SimObject* attacker) = nullptr;
    void (*selectTargetAhead)(Universe& universe, SimObject& ship) = nullptr;
    SimObject* (*nearestEnemyFighter)(Universe& universe, SimObject& ship) = nullptr;
    void (*checkRoutePoint)(Universe& universe, SimObject& ship) = nullptr;
    // Films: the camera state of the views is written (after a look target is cleared).
    void (*recordCameraState)(Universe& universe) = nullptr;
    platform::WindowHandle (*createViewWindow)(SimWindow& window) = nullptr;
    platform::WindowHandle (*createPanel)(SimWindow& window) = nullptr;
    // Repaints the view windows after a tick; whatever draws must call FrameUpkeep once
    // (the default does only that).
    void (*repaintViews)(SimWindow& window) = nullptr;
    void (*showKeyReference)(SimWindow& window) = nullptr;
    void (*applyPlayerOptions)() = nullptr;
};

StepSeams DefaultStepSeams();
ServiceSeams DefaultServiceSeams();

// The tables in use; they start as the defaults.
extern StepSeams gStepSeams;
extern ServiceSeams gServiceSeams;

// Internal inconsistency: gServiceSeams.fatalError(source, line).
void FatalError(const char* source, int line);

// What the player's controllers and keys hand to other modules: the computer pilots, the
// missile guidance, the wingman radio and the instrument panel.
struct PanelState;
struct ControlSeams {
    // Controllers: the fighter pilot of a ship with controller 3 and the capital-ship pilot
    // (FighterPilot, CapitalPilot), the missile guidance (weapons: GuideMissile).
    void (*computerPilot)(Universe& universe, SimObject& ship) = nullptr;
    void (*capitalPilot)(Universe& universe, SimObject& ship) = nullptr;
    void (*missileGuidance)(Universe& universe, SimObject& missile) = nullptr;
    // A radio order queued by the ship for the next world step (QueueRadio: the first four
    // of a frame are kept).
    void (*queueRadio)(Universe& universe, SimObject& ship, int32_t code, int32_t toAll) = nullptr;
    // The instrument panel's controls, or none without a panel (panel).
    PanelState* (*panel)(Universe& universe) = nullptr;
};

ControlSeams DefaultControlSeams();
extern ControlSeams gControlSeams;

}  // namespace sim
