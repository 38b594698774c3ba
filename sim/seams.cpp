#include "sim/seams.h"

#include "foundation/errors.h"
#include "foundation/strings.h"
#include "sim/cameras.h"
#include "sim/damage.h"
#include "sim/effects.h"
#include "sim/film.h"
#include "sim/input.h"
#include "sim/master.h"
#include "sim/motion.h"
#include "sim/sound.h"
#include "sim/universe.h"
#include "sim/weapons.h"

namespace sim {

namespace {

void NoUniverse(Universe&) {}
void NoObject(Universe&, SimObject&) {}
void NoWindow(SimWindow&) {}

void EmptyRadioQueues(Universe& u) {
    for (SimObject& o : u.objects) o.radioCount = 0;
}


std::string TableText(int32_t spanishId) { return foundation::LanguageText(spanishId); }

void ErrorBox(const std::string& text) { foundation::ShowError(text); }

// The universe's and the window's checks report the general internal-error text.
void StopProgram(const char* source, int line) {
    foundation::FatalError(foundation::kStringInternalError, source, line);
}

// Lines the missing ships up behind the group position, each a computer pilot with the
// group's parameters: enough for a universe to be flown before formations are connected.
void LineUpGroup(Universe& u, Group& group) {
    if (group.objectType < 0) return;
    --group.wavesLeft;
    int32_t spacing = group.spacing < 1 ? 200 : group.spacing;
    for (int i = 0; i < std::min(group.shipCount, kMaxShipsPerGroup); ++i) {
        SimObject* existing = group.ships[i];
        if (existing && existing->state == kSlotLive) continue;
        int64_t z = int64_t{group.position.z} - int64_t{spacing / 2} * i;
        SimObject* ship = CreateObject(&u, group.position.x, group.position.y,
                                       foundation::Wrap32(z), group.objectType);
        if (!ship) continue;
        ship->prevPos = ship->midPos = ship->quarterPos = ship->threeQuarterPos = ship->pos;
        ship->controller = kControlPilot;
        ship->groupRef = static_cast<uint32_t>(group.groupIndex) | (static_cast<uint32_t>(i) << 16);
        ship->wave = group.wavesLeft;
        for (int p = 0; p < kParamCount; ++p) ship->params[p] = group.parameters[p];
        group.shipOutcome[i] = kShipAlive;
        group.ships[i] = ship;
        group.leader = 0;
    }
}

platform::WindowHandle NoChild(SimWindow&) { return platform::kNoWindow; }
void Nothing() {}

}  // namespace

StepSeams DefaultStepSeams() {
    StepSeams s;
    s.viewKeys = [](Universe& u) { ViewKeys(u, 1); };
    s.runControllers = RunControllers;
    s.moveObserver = [](Universe& u, SimObject& o) { ObserverStep(&u, &o); };
    s.advanceAmbientEffect = AdvanceAmbientEffect;
    s.recordTargetChange = RecordTargetChange;
    s.recordOrder = RecordOrder;
    s.recordFrame = RecordFrame;
    s.collisions = [](Universe& u) { CollisionPass(&u); };
    s.radioOrders = EmptyRadioQueues;
    s.advanceJump = [](Universe& u, SimObject& o) { AdvanceJump(&u, &o); };
    s.fighterStep = [](Universe& u, SimObject& o) { FighterStep(&u, &o); };
    s.capitalStep = [](Universe& u, SimObject& o) { CapitalStep(&u, &o); };
    s.planetStep = [](Universe& u, SimObject& o) { PlanetStep(&u, &o); };
    s.regenerateShields = [](Universe& u, SimObject& o) { RegenerateShields(&u, &o); };
    s.reorthonormalise = [](Universe& u, SimObject& o) { ReorthonormaliseStep(&u, &o); };
    s.debrisEffect = [](Universe& u, SimObject& o) { DebrisEffect(&u, &o); };
    s.missileStep = [](Universe& u, SimObject& o) { MissileMotion(&u, &o); };
    s.otherObjectStep = [](Universe& u, SimObject& o) { OtherObjectStep(&u, &o); };
    s.advanceDestruction = [](Universe& u, SimObject& o) { return AdvanceDestruction(&u, &o); };
    s.boltStep = [](Universe& u, SimObject& o) { BoltStep(&u, &o); };
    s.missionEvents = NoUniverse;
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
    s.activateGroup = LineUpGroup;
    s.resetMissionState = NoUniverse;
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
    s.raiseEvent = [](Universe&, int32_t, uint32_t) { return true; };
    s.recordOutcome = [](Universe&, uint32_t, int32_t, int32_t) {};
    s.playSound = PlayEffectSound;
    s.playSoundAtPoint = PlayEffectSoundAt;
    s.createEffect = CreateEffect;
    s.advanceEffect = AdvanceEffect;
    s.effectRunning = EffectRunning;
    s.breakAway = NoObject;
    s.reactToAttack = [](Universe&, SimObject&, SimObject*) {};
    s.selectTargetAhead = NoObject;
    s.nearestEnemyFighter = [](Universe&, SimObject&) -> SimObject* { return nullptr; };
    s.checkRoutePoint = NoObject;
    s.recordCameraState = RecordView;
    s.createViewWindow = NoChild;
    s.createPanel = NoChild;
    s.repaintViews = NoWindow;
    s.showKeyReference = NoWindow;
    s.applyPlayerOptions = Nothing;
    return s;
}

StepSeams gStepSeams = DefaultStepSeams();
ServiceSeams gServiceSeams = DefaultServiceSeams();

void FatalError(const char* source, int line) { gServiceSeams.fatalError(source, line); }

}  // namespace sim
