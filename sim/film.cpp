#include "sim/film.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "foundation/data_files.h"
#include "foundation/engine.h"
#include "foundation/language.h"
#include "assets/object_params.h"
#include "assets/record_stream.h"
#include "assets/scenery.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/windows.h"
#include "sim/cameras.h"
#include "sim/film_digest.h"
#include "sim/input.h"
#include "sim/master.h"

namespace sim {

namespace other = assets::other;

using foundation::Vec3;
using assets::RecordStream;

namespace {

static_assert(sizeof(FilmLog::byTag) / sizeof(FilmLog::byTag[0]) == kFilmTagLimit);

RecordStream* Recorder(Universe& u) {
    RecordStream* r = u.recorder.get();
    return r && assets::isOpen(*r) ? r : nullptr;
}

void Begin(RecordStream& r, int32_t tag) {
    assets::markRecordStart(r);
    assets::write16(r, tag);
}

void End(FilmLog& log, RecordStream& r, int32_t tag) {
    assets::endRecord(r);
    if (!log.on) return;
    log.written.push_back({tag, r.markOffset, r.position, log.writtenFrames});
    if (tag == kFilmTagFrame) ++log.writtenFrames;
}

void WriteVec(RecordStream& r, Vec3 v) {
    assets::write32(r, v.x);
    assets::write32(r, v.y);
    assets::write32(r, v.z);
}

Vec3 ReadVec(RecordStream& r) {
    Vec3 v;
    v.x = assets::read32(r);
    v.y = assets::read32(r);
    v.z = assets::read32(r);
    return v;
}

bool IsFilmedInputObject(const SimObject& o) {
    int32_t c = ObjectClass(o);
    return c == kClassFighter || c == kClassMissile || (c == kClassOther && o.params[other::kKind] == 1);
}

Scenery* SceneryOf(Universe& u) { return u.scenery; }

// The values of a view record, as read.
struct ViewValues {
    Vec3 orbit;
    int32_t snapCamera = 1, cameraMode = 0, zoom = 0;
    Vec3 cameraPos;
    uint32_t followed = kFilmNoObject, lookTarget = kFilmNoObject;
    int32_t angleSum[3] = {};
    Vec3 smoothedOrbit;
    int32_t chaseDistance = 128, lookPitch = 0, lookHeading = 0, mountCursor = -1;
};

// A film names an object outside any group as none. The replay made such an object itself
// (the escape pod the camera went over to), so a none in its place keeps it.
SimObject* ResolvedKeeping(Universe& u, uint32_t ref, SimObject* current) {
    SimObject* named = ResolveFilmRef32(u, ref);
    if (named || !current || current->state != kSlotLive || FilmRef32(u, current) != kFilmNoObject) return named;
    return current;
}

void ApplyView(Universe& u, const ViewValues& v) {
    View& view = u.views[0];
    view.orbit = v.orbit;
    view.snapCamera = v.snapCamera;
    view.cameraMode = v.cameraMode;
    view.zoom = v.zoom;
    view.cameraPos = v.cameraPos;
    view.followed = ResolvedKeeping(u, v.followed, view.followed);
    view.lookTarget = ResolvedKeeping(u, v.lookTarget, view.lookTarget);
    for (int i = 0; i < 3; ++i) view.angleSum[i] = v.angleSum[i];
    view.smoothedOrbit = v.smoothedOrbit;
    view.chaseDistance = std::clamp(v.chaseDistance, 64, 1000);
    view.lookAngles[0] = v.lookPitch;
    view.lookAngles[1] = v.lookHeading;
    if (view.followed && v.mountCursor >= 0) {
        view.followed->mountCursor = v.mountCursor;
        if (view.cameraMode == kCameraMount) MountCameraFromCursor(view);
    }
}

// The bytes of one frame record's input blocks, walked as DecodeFilmControls reads them;
// false when the data ends first.
bool ReadControls(Universe& u, RecordStream& r, std::vector<uint8_t>* out) {
    out->clear();
    auto take = [&](int32_t n) {
        size_t at = out->size();
        out->resize(at + static_cast<size_t>(n));
        return assets::readBytes(r, out->data() + at, n);
    };
    for (const SimObject& o : u.objects) {
        if (o.state != kSlotLive || o.controller != kControlFilm) continue;
        if (IsFilmedInputObject(o)) {
            if (!take(5)) return false;
        } else if (ObjectClass(o) == kClassCapital) {
            if (!take(1)) return false;
            uint8_t command = out->back();
            if (command == 1 && !take(12)) return false;
            if (command == 5 && !take(4)) return false;
        }
    }
    return true;
}

bool ReadSubtitles(Universe& u, RecordStream& r) {
    int32_t count = assets::read16(r);
    if (count < 0 || r.atEnd) return false;
    std::vector<Subtitle> table;
    for (int32_t i = 0; i < count; ++i) {
        int32_t n = assets::read16(r);
        if (n < 0 || r.atEnd) return false;
        std::string text(static_cast<size_t>(n), '\0');
        if (!assets::readBytes(r, text.data(), n)) return false;
        int32_t start = assets::read32(r);
        if (r.atEnd) return false;
        Subtitle entry;
        entry.startSeconds = start;
        entry.text = text.c_str();  // a stored terminator ends the text
        entry.shown = foundation::PickLanguageText(entry.text);
        table.push_back(std::move(entry));
    }
    u.subtitles = std::move(table);
    return true;
}

// Orientation batch: rows and heading of each named object until the closing 32767.
bool ReadOrientations(Universe& u, RecordStream& r) {
    for (;;) {
        int32_t ref = assets::read16(r);
        if (r.atEnd) return false;
        if (ref == kFilmBatchEnd) return true;
        SimObject* o = ResolveFilmRef16(u, ref);
        // A batch naming no object is damaged: playback ends instead of stopping the program.
        if (!o) return false;
        foundation::Mat3 m;
        for (int32_t& e : m.m) e = assets::read32(r);
        Vec3 heading = ReadVec(r);
        if (r.atEnd) return false;
        o->orient = m;
        o->heading = heading;
        RebuildDerived(o);
    }
}

void ReadOptions(RecordStream& r, FilmOptions* o) {
    o->invulnerable = assets::read16(r);
    o->unlimitedAmmo = assets::read16(r);
    o->difficulty = assets::read32(r);
    o->collisions = assets::read16(r);
    o->impact = assets::read32(r);
    o->zoomSetting = assets::read32(r);
}

int32_t PeekTag(RecordStream& r) {
    if (assets::atEndOfData(r) || r.size - r.position < 2) return -1;
    return static_cast<int16_t>(r.buffer[r.position] | (r.buffer[r.position + 1] << 8));
}

void LogRead(FilmLog& log, int32_t tag, int32_t start, const RecordStream& r) {
    if (tag >= 0 && tag < kFilmTagLimit) ++log.byTag[tag];
    if (!log.on) return;
    log.read.push_back({tag, start, r.position, log.readFrames});
    if (tag == kFilmTagFrame) ++log.readFrames;
}

}  // namespace

// --- Object references ---------------------------------------------------------------------

uint32_t FilmRef32(const Universe& u, const SimObject* o) {
    if (!o) return kFilmNoObject;
    if (const Scenery* s = u.scenery) {
        uint32_t g = o->groupRef & 0xFFFF, i = o->groupRef >> 16;
        if (g < static_cast<uint32_t>(std::min(s->groupCount, kMaxGroups)) && i < kMaxShipsPerGroup &&
            s->groups[g].ships[i] == o)
            return o->groupRef;
    }
    return kFilmNoObject;
}

SimObject* ResolveFilmRef32(Universe& u, uint32_t ref) {
    if ((ref >> 16) >= 2047) return nullptr;
    Scenery* s = SceneryOf(u);
    if (!s) return nullptr;
    uint32_t g = ref & 0xFFFF, i = ref >> 16;
    if (g >= static_cast<uint32_t>(std::min(s->groupCount, kMaxGroups)) || i >= kMaxShipsPerGroup) return nullptr;
    return s->groups[g].ships[i];
}

int32_t FilmRef16(const SimObject& o) {
    return static_cast<int32_t>((o.groupRef & 0xFF) | (((o.groupRef >> 16) & 0xFF) << 8));
}

SimObject* ResolveFilmRef16(Universe& u, int32_t ref) {
    uint32_t r = static_cast<uint16_t>(ref);
    return ResolveFilmRef32(u, (r & 0xFF) | ((r >> 8) << 16));
}

// --- Recorder ------------------------------------------------------------------------------

void CreateRecorder(Universe& u) {
    u.recorder.stream = std::make_unique<RecordStream>();
    assets::createMemory(*u.recorder.stream);
}

void RewindRecorder(Universe& u) {
    if (RecordStream* r = Recorder(u)) assets::rewind(*r);
}

void RecordStart(Universe& u) {
    RecordStream* r = Recorder(u);
    if (!r) return;
    // A universe started again records a new film, not the tail of the old one.
    assets::rewind(*r);
    r->size = 0;
    if (u.filmLog.on) {
        u.filmLog.written.clear();
        u.filmLog.writtenFrames = 0;
    }
    u.filmLog.digest.clear();
    u.filmLog.drivenRef = kFilmNoObject;
    std::fill(std::begin(u.filmLog.filmedFlightModels), std::end(u.filmLog.filmedFlightModels), 0);
    if (u.scenery) {
        assets::sceneryWrite(*u.scenery, *r);
        if (u.filmLog.on) u.filmLog.written.push_back({kFilmTagScenery, r->markOffset, r->position, 0});
    }
    FilmOptions o = CurrentFilmOptions(u);
    Begin(*r, kFilmTagOptions);
    assets::write16(*r, o.invulnerable);
    assets::write16(*r, o.unlimitedAmmo);
    assets::write32(*r, o.difficulty);
    assets::write16(*r, o.collisions);
    assets::write32(*r, o.impact);
    assets::write32(*r, o.zoomSetting);
    End(u.filmLog, *r, kFilmTagOptions);
}

void RecordView(Universe& u) {
    RecordStream* r = Recorder(u);
    if (!r || u.activeView != 0) return;
    const View& v = u.views[0];
    Begin(*r, kFilmTagView);
    WriteVec(*r, v.orbit);
    assets::write16(*r, v.snapCamera);
    assets::write16(*r, v.cameraMode);
    assets::write16(*r, v.zoom);
    WriteVec(*r, v.cameraPos);
    assets::write32(*r, static_cast<int32_t>(FilmRef32(u, v.followed)));
    assets::write32(*r, static_cast<int32_t>(FilmRef32(u, v.lookTarget)));
    for (int32_t a : v.angleSum) assets::write16(*r, a);
    assets::write16(*r, v.smoothedOrbit.x);
    assets::write16(*r, v.smoothedOrbit.y);
    assets::write16(*r, v.smoothedOrbit.z);
    assets::write16(*r, v.chaseDistance);
    assets::write16(*r, v.lookAngles[0]);
    assets::write16(*r, v.lookAngles[1]);
    assets::write16(*r, v.followed ? v.followed->mountCursor : -1);
    End(u.filmLog, *r, kFilmTagView);
}

void RecordCameraByUser(Universe& u) {
    if (u.playingFilm) u.freeCamera = 1;
    RecordView(u);
}

void RecordPose(Universe& u, SimObject& o) {
    RecordStream* r = Recorder(u);
    if (!r) return;
    Begin(*r, kFilmTagPose);
    assets::write16(*r, FilmRef16(o));
    WriteVec(*r, o.pos);
    for (int32_t e : o.orient.m) assets::write32(*r, e);
    End(u.filmLog, *r, kFilmTagPose);
    DriveShip(u, o);
}

SimObject* FilmDrivenShip(Universe& u) {
    if (u.filmLog.drivenRef != kFilmNoObject) return ResolveFilmRef32(u, u.filmLog.drivenRef);
    Scenery* s = u.scenery;
    if (!s || s->playerSlotCount < 1) return nullptr;
    return ResolveFilmRef32(u, static_cast<uint32_t>(s->playerSlotGroup[0] & 0xFFFF) |
                                   (static_cast<uint32_t>(s->playerSlotShip[0] & 0xFFFF) << 16));
}

void DriveShip(Universe& u, SimObject& ship) {
    uint32_t ref = FilmRef32(u, &ship);
    if (ObjectClass(ship) != kClassFighter || ref == kFilmNoObject) return;
    GiveControl(u, &ship);
    u.filmLog.drivenRef = ref;
}

void RecordTargetChange(Universe& u, SimObject& ship) {
    RecordStream* r = Recorder(u);
    if (!r) return;
    Begin(*r, kFilmTagTargetChange);
    assets::write32(*r, static_cast<int32_t>(FilmRef32(u, &ship)));
    assets::write32(*r, static_cast<int32_t>(FilmRef32(u, ship.target)));
    End(u.filmLog, *r, kFilmTagTargetChange);
}

void RecordOrder(Universe& u, SimObject& ship, const RadioOrder& order) {
    RecordStream* r = Recorder(u);
    if (!r) return;
    Begin(*r, kFilmTagOrder);
    assets::write32(*r, static_cast<int32_t>(FilmRef32(u, &ship)));
    assets::write16(*r, order.code);
    assets::write16(*r, order.toAll);
    End(u.filmLog, *r, kFilmTagOrder);
}

void RecordFrame(Universe& u, int32_t dt, const std::vector<uint8_t>& controls) {
    // What was written is what a replay reads back: the objects keep the same values.
    for (SimObject& o : u.objects) {
        if (o.state != kSlotLive || o.controller != kControlFilm || !IsFilmedInputObject(o)) continue;
        o.throttle = std::clamp(o.throttle, 0, 255);
        o.fireLaser = o.fireLaser ? 1 : 0;
        o.selectAhead = o.selectAhead ? 1 : 0;
    }
    u.cameraChanged = 0;
    if (u.filmLog.digestOn) AppendWorldDigest(u, &u.filmLog.digest);
    RecordStream* r = Recorder(u);
    if (!r) return;
    Begin(*r, kFilmTagFrame);
    assets::write16(*r, dt);
    assets::writeBytes(*r, controls.data(), static_cast<int32_t>(controls.size()));
    End(u.filmLog, *r, kFilmTagFrame);
}

std::vector<uint8_t> RecordedFilm(const Universe& u) {
    const RecordStream* r = u.recorder.get();
    if (!r || !assets::isOpen(*r)) return {};
    return assets::memoryWithEndTag(*r);
}

void SaveFilm(Universe& u) {
    if (!u.recorder.savesCameraFilm) {
        u.recorder.stream.reset();
        return;
    }
    RecordStream* r = Recorder(u);
    std::string path = r ? foundation::UserFilePath("flis\\camera.fli") : std::string();
    if (!path.empty()) {
        // Whole or not at all: a shorter film never keeps the tail of a longer one.
        std::vector<uint8_t> film = assets::memoryWithEndTag(*r);
        if (!platform::ReplaceFileAtomically(path, film.data(), film.size()))
            platform::LogWarning("cannot save the film %s", platform::ShownPath(path).c_str());
    }
    if (u.recorder.get()) assets::close(*u.recorder.get());
    u.recorder.stream.reset();
}

// --- Player --------------------------------------------------------------------------------

bool OpenFilm(SimWindow& sw, std::string_view path) {
    auto stream = std::make_unique<RecordStream>();
    if (!assets::openReadToMemory(*stream, path, kMaxFilmBytes)) return false;
    CloseFilm(sw);
    sw.filmReader = stream.release();
    return true;
}

void OpenFilmBytes(SimWindow& sw, const std::vector<uint8_t>& bytes) {
    CloseFilm(sw);
    sw.filmReader = new RecordStream;
    assets::openReadFromBytes(*sw.filmReader, bytes.data(), bytes.size());
}

void CloseFilm(SimWindow& sw) {
    if (!sw.filmReader) return;
    assets::close(*sw.filmReader);
    delete sw.filmReader;
    sw.filmReader = nullptr;
}

FilmRead PlayNextRecords(Universe& u, SimWindow& sw, FilmFrame* frame) {
    RecordStream* rp = sw.filmReader;
    if (!rp || assets::atEndOfData(*rp)) return FilmRead::End;
    RecordStream& r = *rp;
    u.playingFilm = 1;
    int32_t start = r.position;
    int32_t tag = assets::read16(r);
    if (r.atEnd || tag < 0 || tag >= kFilmTagLimit) return FilmRead::End;
    switch (tag) {
        case kFilmTagScenery: {
            if (!u.scenery) {
                sw.filmScenery = std::make_unique<Scenery>();
                u.scenery = sw.filmScenery.get();
            }
            // A film holds the scenery as it was in memory: its briefing markers are already
            // on the map's scale, and scaling them again would change the replay's record.
            assets::SceneryReadOptions asStored;
            asStored.scaleMarkers = false;
            if (!assets::sceneryRead(*u.scenery, r, nullptr, asStored)) return FilmRead::End;
            assets::skipTrailer(r);
            LogRead(u.filmLog, tag, start, r);
            // The mission set-up reads the invulnerability, ammunition and strength options:
            // the film's own, recorded right after the scenery, must be in force before it.
            if (PeekTag(r) == kFilmTagOptions) {
                int32_t optionsStart = r.position;
                assets::read16(r);
                FilmOptions o;
                ReadOptions(r, &o);
                if (r.atEnd) return FilmRead::End;
                assets::skipTrailer(r);
                ApplyFilmOptions(u, o);
                LogRead(u.filmLog, kFilmTagOptions, optionsStart, r);
            }
            StartUniverse(&u, u.scenery);
            return FilmRead::Other;
        }
        case kFilmTagView: {
            ViewValues v;
            v.orbit = ReadVec(r);
            v.snapCamera = assets::read16(r);
            v.cameraMode = assets::read16(r);
            v.zoom = assets::read16(r);
            v.cameraPos = ReadVec(r);
            v.followed = static_cast<uint32_t>(assets::read32(r));
            v.lookTarget = static_cast<uint32_t>(assets::read32(r));
            for (int32_t& a : v.angleSum) a = assets::read16(r);
            v.smoothedOrbit.x = assets::read16(r);
            v.smoothedOrbit.y = assets::read16(r);
            v.smoothedOrbit.z = assets::read16(r);
            v.chaseDistance = assets::read16(r);
            v.lookPitch = assets::read16(r);
            v.lookHeading = assets::read16(r);
            v.mountCursor = assets::read16(r);
            if (r.atEnd) return FilmRead::End;
            // Once the user has moved the camera, the film's camera no longer drives it.
            if (!u.freeCamera) ApplyView(u, v);
            break;
        }
        case kFilmTagTargetChange: {
            uint32_t shipRef = static_cast<uint32_t>(assets::read32(r));
            uint32_t targetRef = static_cast<uint32_t>(assets::read32(r));
            if (r.atEnd) return FilmRead::End;
            SimObject* ship = ResolveFilmRef32(u, shipRef);
            SimObject* target = ResolveFilmRef32(u, targetRef);
            View& active = u.views[u.activeView];
            active.lookTarget = nullptr;
            if (ship) {
                SetTarget(&u, ship, target);
                if (ship == active.followed) {
                    active.lookTarget = ship->target;
                    RecordView(u);
                }
            }
            break;
        }
        case kFilmTagEnd:
            r.atEnd = 1;
            LogRead(u.filmLog, tag, start, r);
            return FilmRead::Other;
        case kFilmTagPose: {
            SimObject* o = ResolveFilmRef16(u, assets::read16(r));
            if (r.atEnd) return FilmRead::End;
            if (o) {
                Vec3 pos = ReadVec(r);
                foundation::Mat3 m;
                for (int32_t& e : m.m) e = assets::read32(r);
                if (r.atEnd) return FilmRead::End;
                o->pos = pos;
                o->orient = m;
                RebuildDerived(o);
                DriveShip(u, *o);
            } else if (!assets::skipBytes(r, 48)) {
                return FilmRead::End;
            }
            break;
        }
        case kFilmTagFrame: {
            int32_t dt = assets::read16(r);
            // A negative frame time is a damaged record, not a step backwards in time.
            if (r.atEnd || dt < 0) return FilmRead::End;
            if (!ReadControls(u, r, &frame->controls)) return FilmRead::End;
            frame->frameTime = dt;
            assets::skipTrailer(r);
            LogRead(u.filmLog, tag, start, r);
            return FilmRead::Frame;
        }
        case kFilmTagSubtitles:
            if (!ReadSubtitles(u, r)) return FilmRead::End;
            break;
        case kFilmTagOrder: {
            SimObject* ship = ResolveFilmRef32(u, static_cast<uint32_t>(assets::read32(r)));
            int32_t code = assets::read16(r);
            int32_t toAll = assets::read16(r);
            if (r.atEnd) return FilmRead::End;
            if (ship && ship->radioCount >= 0 && ship->radioCount < 4)
                ship->radioQueue[ship->radioCount++] = {ship->groupRef, code, toAll};
            break;
        }
        case kFilmTagOrientations:
            if (!ReadOrientations(u, r)) return FilmRead::End;
            break;
        case kFilmTagOptions: {
            FilmOptions o;
            ReadOptions(r, &o);
            if (r.atEnd) return FilmRead::End;
            ApplyFilmOptions(u, o);
            break;
        }
        default:
            return FilmRead::End;
    }
    assets::skipTrailer(r);
    LogRead(u.filmLog, tag, start, r);
    return FilmRead::Other;
}

// --- Options -------------------------------------------------------------------------------

FilmOptions CurrentFilmOptions(const Universe& u) {
    const foundation::EngineVars& e = foundation::gEngine;
    return {e.invulnerable, e.unlimitedAmmo, e.difficulty, e.collisions, e.impact, u.zoomSetting};
}

void ApplyFilmOptions(Universe& u, const FilmOptions& o) {
    foundation::EngineVars& e = foundation::gEngine;
    e.invulnerable = o.invulnerable;
    e.unlimitedAmmo = o.unlimitedAmmo;
    e.difficulty = o.difficulty;
    e.collisions = o.collisions;
    e.impact = o.impact;
    u.zoomSetting = o.zoomSetting;
}

// --- Subtitles -----------------------------------------------------------------------------

std::string SubtitleText(const std::vector<Subtitle>& table, int32_t t) {
    if (table.empty()) return {};
    size_t current = 0;
    for (size_t i = 0; i < table.size(); ++i)
        if (int64_t{table[i].startSeconds} * 1000 <= t) current = i;
    const Subtitle& s = table[current];
    int64_t typed = (int64_t{t} - int64_t{s.startSeconds} * 1000) / 100;
    typed = std::clamp<int64_t>(typed, 0, static_cast<int64_t>(s.shown.size()));
    return s.shown.substr(0, static_cast<size_t>(typed));
}

// --- Headless replay -----------------------------------------------------------------------

namespace {

// The replay's window record is its SimWindow, which hears the mission's end.
intptr_t ReplayWindowProc(platform::WindowHandle window, uint32_t message, intptr_t, intptr_t) {
    auto* sw = static_cast<SimWindow*>(platform::WindowData(window));
    if (message == kMsgMissionOver && sw) sw->missionOver = 1;
    return 0;
}

// Payload of a record: between its tag and its trailer (the end tag has neither).
std::pair<const uint8_t*, size_t> Payload(const std::vector<uint8_t>& bytes, const FilmRecordSpan& s) {
    int32_t from = s.start + 2;
    int32_t to = s.tag == kFilmTagEnd ? s.end : s.end - 4;
    if (from < 0 || to < from || static_cast<size_t>(to) > bytes.size()) return {nullptr, 0};
    return {bytes.data() + from, static_cast<size_t>(to - from)};
}

// Two scenery records hold the same scenery, their message sounds aside: a sound's handle is
// the mixer slot it was loaded into, which depends on what the program had loaded before.
bool SameScenery(const std::vector<uint8_t>& a, const FilmRecordSpan& x, const std::vector<uint8_t>& b,
                 const FilmRecordSpan& y) {
    auto stored = [](const std::vector<uint8_t>& bytes, const FilmRecordSpan& s, std::vector<uint8_t>* out) {
        if (s.start < 0 || s.end < s.start || static_cast<size_t>(s.end) > bytes.size()) return false;
        auto scenery = std::make_unique<Scenery>();
        assets::SceneryReadOptions asStored;
        asStored.scaleMarkers = false;
        asStored.resolveSounds = false;
        if (assets::sceneryFromBytes(bytes.data() + s.start, static_cast<size_t>(s.end - s.start), *scenery,
                                     nullptr, asStored) != assets::SceneryLoad::Loaded)
            return false;
        for (int i = 0; i < std::clamp(scenery->messageCount, 0, assets::kMaxMessages); ++i)
            scenery->messages[i].soundHandle = 0;
        *out = assets::sceneryToBytes(*scenery);
        return true;
    };
    std::vector<uint8_t> first, second;
    return stored(a, x, &first) && stored(b, y, &second) && first == second;
}

bool Compared(int32_t tag) {
    return tag == kFilmTagScenery || tag == kFilmTagOptions || tag == kFilmTagTargetChange ||
           tag == kFilmTagOrder || tag == kFilmTagFrame;
}

}  // namespace

bool ReplayFilm(const std::vector<uint8_t>& film, ReplayResult* result, int32_t maxTicks,
                const SimHost& host, int32_t paintFrom, bool digest) {
    *result = ReplayResult{};

    // A plain window stands in for the simulation window: it hears the mission's end.
    SimWindow sw;
    platform::WindowHandle window =
        platform::CreateWindow("FILMREPLAY", platform::kNoWindow, {0, 0, 240, 320}, ReplayWindowProc, &sw);
    sw.window = window;
    sw.host = host;
    sw.tick = FilmTick;
    sw.watch.byKeys = 0;  // whatever keys a caller's script left down, the film plays through
    sw.universe = std::make_unique<Universe>();
    Universe& u = *sw.universe;
    u.window = window;
    InitUniverse(&u);
    u.filmLog.on = true;
    u.filmLog.digestOn = digest;
    sw.filmScenery = std::make_unique<Scenery>();
    u.scenery = sw.filmScenery.get();
    u.playingFilm = 1;
    OpenFilmBytes(sw, film);

    for (;;) {
        if (maxTicks > 0 && result->ticks >= maxTicks) break;
        int32_t played = FilmTick(u, sw);
        // A replayed frame is painted as a live one was, so its frame work happens alike.
        if (played != 0) {
            if (result->ticks + 1 >= paintFrom)
                sw.host.repaintViews(sw);
            else
                UpkeepOnly(sw);
        }
        platform::DeliverMessages();
        if (played == 0) break;  // the end of the film, or a damaged record
        ++result->ticks;
        if (sw.missionOver && result->missionOverTick < 0) result->missionOverTick = result->ticks;
    }
    // Only a start writes the scenery into the recorder: a scenery record read whole but
    // followed by damaged options ended playback before the universe started.
    result->started = !u.filmLog.written.empty() && u.filmLog.written.front().tag == kFilmTagScenery;
    if (u.scenery) result->title = u.scenery->title;
    result->missionTime = u.missionTime;
    for (int t = 0; t < kFilmTagLimit; ++t) result->recordsByTag[t] = u.filmLog.byTag[t];
    result->read = u.filmLog.read;
    result->reRecording = RecordedFilm(u);
    result->written = u.filmLog.written;
    result->subtitles = u.subtitles;
    result->digest = std::move(u.filmLog.digest);
    u.filmLog.on = false;
    u.filmLog.digestOn = false;

    CloseFilm(sw);
    // The replay's own recording is not saved over the last mission's film.
    if (u.recorder.get()) {
        assets::close(*u.recorder.get());
        u.recorder.stream.reset();
    }
    DestroyUniverse(&u);
    sw.universe.reset();
    platform::DestroyWindow(window);
    platform::DeliverMessages();
    return result->started;
}

int32_t FirstDifferingTick(const std::vector<uint8_t>& a, const std::vector<FilmRecordSpan>& aSpans,
                           const std::vector<uint8_t>& b, const std::vector<FilmRecordSpan>& bSpans) {
    std::vector<const FilmRecordSpan*> x, y;
    for (const FilmRecordSpan& s : aSpans)
        if (Compared(s.tag)) x.push_back(&s);
    for (const FilmRecordSpan& s : bSpans)
        if (Compared(s.tag)) y.push_back(&s);
    size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        auto [pa, na] = Payload(a, *x[i]);
        auto [pb, nb] = Payload(b, *y[i]);
        bool same = x[i]->tag == y[i]->tag && na == nb && pa && pb && std::memcmp(pa, pb, na) == 0;
        if (!same && x[i]->tag == kFilmTagScenery && y[i]->tag == kFilmTagScenery) same = SameScenery(a, *x[i], b, *y[i]);
        if (!same) return std::min(x[i]->tick, y[i]->tick) + (x[i]->tag == kFilmTagScenery ? 0 : 1);
    }
    if (x.size() == y.size()) return -1;
    const FilmRecordSpan* extra = x.size() > n ? x[n] : y[n];
    return extra->tick + 1;
}

}  // namespace sim
