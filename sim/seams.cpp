#include "sim/seams.h"

#include "foundation/errors.h"
#include "foundation/strings.h"
#include "sim/cameras.h"
#include "sim/damage.h"
#include "sim/effects.h"
#include "sim/events.h"
#include "sim/film.h"
#include "sim/groups.h"
#include "sim/input.h"
#include "sim/master.h"
#include "sim/motion.h"
#include "sim/pilots.h"
#include "sim/sound.h"
#include "sim/universe.h"
#include "sim/weapons.h"

namespace sim {

namespace {

void NoWindow(SimWindow&) {}


std::string TableText(int32_t spanishId) { return foundation::LanguageText(spanishId); }

void ErrorBox(const std::string& text) { foundation::ShowError(text); }

// The universe's and the window's checks report the general internal-error text.
void StopProgram(const char* source, int line) {
    // The text is the same for all callers, so source and line are what tell two reports apart.
    foundation::FatalError(foundation::kStringInternalError, source, line);
}

void ActivateGroupSeam(Universe& u, Group& group) { ActivateGroup(group, u); }

// Serves both createViewWindow and createPanel; the caller gets kNoWindow as its handle.
platform::WindowHandle NoChild(SimWindow&) { return platform::kNoWindow; }
void Nothing() {}

// Without view windows a painted frame still does its simulation work.
void UpkeepOnly(SimWindow& window) {
    // A window may have no universe attached, and then there is nothing to keep up.
    if (window.universe) FrameUpkeep(*window.universe);
}

}  // namespace

StepSeams DefaultStepSeams() {
    StepSeams s;
    // The seam passes only the universe, so the second argument of ViewKeys is fixed here.
    s.viewKeys = [](Universe& u) { ViewKeys(u, 1); };
    s.runControllers = RunControllers;
    s.moveObserver = [](Universe& u, SimObject& o) { ObserverStep(&u, &o); };
    s.advanceAmbientEffect = AdvanceAmbientEffect;
    s.recordTargetChange = RecordTargetChange;
    s.recordOrder = RecordOrder;
    s.recordFrame = RecordFrame;
    s.collisions = [](Universe& u) { CollisionPass(&u); };
    s.radioOrders = DispatchRadio;
    s.advanceJump = [](Universe& u, SimObject& o) { AdvanceJump(&u, &o); };
    s.fighterStep = [](Universe& u, SimObject& o) { FighterStep(&u, &o); };
    // The state is tested after CapitalStep has run, so a ship that is no longer live by then
    // skips the route check. CheckRoutePoint is called directly: replacing
    // gServiceSeams.checkRoutePoint does not change this step.
    s.capitalStep = [](Universe& u, SimObject& o) {
        CapitalStep(&u, &o);
        if (o.state == kSlotLive) CheckRoutePoint(u, o);
    };
    s.planetStep = [](Universe& u, SimObject& o) { PlanetStep(&u, &o); };
    s.regenerateShields = [](Universe& u, SimObject& o) { RegenerateShields(&u, &o); };
    s.reorthonormalise = [](Universe& u, SimObject& o) { ReorthonormaliseStep(&u, &o); };
    s.debrisEffect = [](Universe& u, SimObject& o) { DebrisEffect(&u, &o); };
    s.missileStep = [](Universe& u, SimObject& o) { MissileMotion(&u, &o); };
    s.otherObjectStep = [](Universe& u, SimObject& o) { OtherObjectStep(&u, &o); };
    // The result must be passed on, because true tells the world step that the explosion has
    // ended.
    s.advanceDestruction = [](Universe& u, SimObject& o) { return AdvanceDestruction(&u, &o); };
    s.boltStep = [](Universe& u, SimObject& o) { BoltStep(&u, &o); };
    s.missionEvents = PollEvents;
    s.updateCameras = UpdateCameras;
    s.clearHardwareButtons = ClearHardwareButtons;
    s.readFilmRecord = PlayNextRecords;
    return s;
}

ServiceSeams DefaultServiceSeams() {
    ServiceSeams s;
    s.localText = TableText;
    s.showError = ErrorBox;
    s.fatalError = StopProgram;
    s.activateGroup = ActivateGroupSeam;
    s.resetMissionState = ResetMissionState;
    s.createRecorder = CreateRecorder;
    s.rewindRecorder = RewindRecorder;
    s.recordStart = RecordStart;
    s.recordPlayerAndCamera = RecordView;
    s.recordObjectState = RecordPose;
    s.saveAndCloseRecorder = SaveFilm;
    s.openFilm = OpenFilm;
    s.closeFilm = CloseFilm;
    s.releaseSubtitles = ReleaseSubtitles;
    s.createSky = CreateSky;
    s.releaseSky = ReleaseSky;
    s.releaseEffects = ReleaseEffects;
    s.soundOn = SoundOn;
    s.soundOff = SoundOff;
    s.engineVoice = EngineVoice;
    s.advanceMixer = AdvanceMixer;
    s.queueVoiceMessage = QueueVoice;
    s.raiseEvent = RaiseEvent;
    s.recordOutcome = RecordOutcome;
    s.playSound = PlayEffectSound;
    s.playSoundAtPoint = PlayEffectSoundAt;
    s.createEffect = CreateEffect;
    s.advanceEffect = AdvanceEffect;
    s.effectRunning = EffectRunning;
    s.breakAway = [](Universe&, SimObject& o) { BreakAway(o); };
    s.reactToAttack = HitReaction;
    s.selectTargetAhead = TargetAhead;
    s.nearestEnemyFighter = [](Universe& u, SimObject& o) { return NearestEnemyFighter(u, o); };
    s.checkRoutePoint = CheckRoutePoint;
    // The same function as recordPlayerAndCamera, so both seams write the same records.
    s.recordCameraState = RecordView;
    s.createViewWindow = NoChild;
    s.createPanel = NoChild;
    s.repaintViews = UpkeepOnly;
    s.showKeyReference = NoWindow;
    s.applyPlayerOptions = Nothing;
    return s;
}

// Filled during static initialisation, whose order between source files is not fixed, so static
// initialisers elsewhere must not call through these tables.
StepSeams gStepSeams = DefaultStepSeams();
ServiceSeams gServiceSeams = DefaultServiceSeams();

// Reads the table at each call, so a handler swapped in later takes effect at once. Such a handler
// may return, so callers still need their own way out.
void FatalError(const char* source, int line) { gServiceSeams.fatalError(source, line); }

}  // namespace sim
