// Combat films: the recorder that every mission (and every replay) fills, the player that
// replays a film by re-running the simulation on its recorded frame times and inputs, the
// subtitle table of prepared films, and a headless replay for tools and tests.
//
// A film is a record stream: the scenery (tag 0), the options (19) and a view record (3);
// then per tick its target changes (4) and orders (15) and one frame record (8); between
// ticks view records (3) when the first view's camera changes and an object pose (7) when
// the player resumes from a pause or takes over another ship; then the end tag (5). The
// frame record holds only what the simulation cannot reproduce: the tick's duration and the
// inputs of the film-driven ships (EncodeFilmControls, sim/master.h).
//
// Where to look:
//   Record*          - the recorder's records, in the order a tick writes them
//   PlayNextRecords  - one record of the film being played (FilmTick, sim/master.h, steps
//                      the frames it hands back)
//   ReplayFilm       - a whole film replayed headless, with the records read and re-recorded
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/master.h"
#include "sim/universe.h"

namespace sim {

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

// Record tags of a film.
enum : int32_t {
    kFilmTagScenery = 0,
    kFilmTagView = 3,
    kFilmTagTargetChange = 4,
    kFilmTagEnd = 5,
    kFilmTagPose = 7,
    kFilmTagFrame = 8,
    kFilmTagSubtitles = 9,
    kFilmTagOrder = 15,
    kFilmTagOrientations = 17,
    kFilmTagOptions = 19,
    kFilmTagLimit = 20,  // this tag and above end playback
};

// The largest film read: ten hours of play record under a tenth of it; a record stream
// addresses 2 GiB at most.
constexpr int64_t kMaxFilmBytes = int64_t{256} << 20;

constexpr uint32_t kFilmNoObject = 2147483647u;    // a 32-bit reference to no object
constexpr int kFilmViewPayload = 58;               // bytes of a view record's payload
constexpr int32_t kFilmBatchEnd = 32767;           // ends an orientation batch

// --- Object references -----------------------------------------------------------------------

// The 32-bit film reference of an object: its groupRef when its group's table holds it;
// kFilmNoObject for none and for an object outside any group (an escape pod, a missile),
// which a film cannot name.
uint32_t FilmRef32(const Universe& universe, const SimObject* object);
// The object a 32-bit reference names, or none (high 16 bits 2047 or more name none).
SimObject* ResolveFilmRef32(Universe& universe, uint32_t ref);
// The 16-bit reference: group in the low byte, ship in the high byte.
int32_t FilmRef16(const SimObject& object);
SimObject* ResolveFilmRef16(Universe& universe, int32_t ref);

// --- Recorder --------------------------------------------------------------------------------

// The recorder of a new universe: an empty memory stream of 150,000 bytes.
void CreateRecorder(Universe& universe);
// Back to the start of the recorder (the universe is cleared).
void RewindRecorder(Universe& universe);
// The film's first records: the scenery and the options. Anything a previous start of the
// same universe left in the recorder is dropped.
void RecordStart(Universe& universe);
// A view record of view 0, when the active view is view 0.
void RecordView(Universe& universe);
// The camera state changed by a key: the view record, and during playback the free-camera
// flag, so the film's own view records no longer move the camera.
void RecordCameraByUser(Universe& universe);
// An object pose record: the object's 16-bit reference, position and orientation. A pose
// record names the ship the player flies (DriveShip).
void RecordPose(Universe& universe, SimObject& object);
// The ship whose inputs the frame records carry: player slot 0's until a pose record names
// another fighter of a group, then that one; written and read alike, so that a film in which
// the player took over another ship replays it.
SimObject* FilmDrivenShip(Universe& universe);
// A pose record for `ship` was written or read: a fighter of a group becomes the ship the
// frames drive, and the player's (in a replay, the film's reading gives it to the player).
void DriveShip(Universe& universe, SimObject& ship);
// A target change of a player slot ship.
void RecordTargetChange(Universe& universe, SimObject& ship);
// One radio order queued by a ship.
void RecordOrder(Universe& universe, SimObject& ship, const RadioOrder& order);
// The frame record; the recorded throttles and request flags are stored back as written.
void RecordFrame(Universe& universe, int32_t dt, const std::vector<uint8_t>& controls);
// The film recorded so far, with the end tag: what SaveFilm writes.
std::vector<uint8_t> RecordedFilm(const Universe& universe);
// Writes the recording, ended by its end tag, as "camera.fli" in the films folder, whole and
// atomically (a new file renamed over the old one), and closes the recorder. Nothing
// is written while the folders are not set up (tools and tests that never asked for them),
// nor for a recorder that does not save (recorder.savesCameraFilm, headless runs).
void SaveFilm(Universe& universe);

// --- Player ----------------------------------------------------------------------------------

// Loads the whole film at `path` as the window's filmReader; false when it cannot be read
// (the data-file layer has told the user).
bool OpenFilm(SimWindow& window, std::string_view path);
// The same for a film already in memory.
void OpenFilmBytes(SimWindow& window, const std::vector<uint8_t>& bytes);
// Closes and frees the window's filmReader.
void CloseFilm(SimWindow& window);
// Reads and applies the next record of the window's film. A frame record comes back as
// Frame with its frame time and control bytes, for FilmTick to step; End at the end of the
// film, at a damaged or unknown record, or when a record runs past the data.
FilmRead PlayNextRecords(Universe& universe, SimWindow& window, FilmFrame* frame);

// --- Options of films --------------------------------------------------------------------------

// The six option values a film carries: written from and read into the engine's variables
// (the zoom setting, which nothing else uses, is the universe's).
struct FilmOptions {
    int32_t invulnerable = 0;
    int32_t unlimitedAmmo = 0;
    int32_t difficulty = 0;
    int32_t collisions = 1;
    int32_t impact = 420;
    int32_t zoomSetting = 256;
};
FilmOptions CurrentFilmOptions(const Universe& universe);
void ApplyFilmOptions(Universe& universe, const FilmOptions& options);

// --- Subtitles ---------------------------------------------------------------------------------

// A film's tag-9 record replaces its universe's table (Universe::subtitles); a new universe
// has none.
// The subtitle of `table` shown at mission time `t` ms: the last entry that has started (the
// first one before any has), typed at ten characters per second, at most its whole text.
std::string SubtitleText(const std::vector<Subtitle>& table, int32_t missionTime);

// --- Headless replay -------------------------------------------------------------------------

struct ReplayResult {
    bool started = false;            // a scenery record started the universe
    std::string title;               // the scenery's title (Windows-1252)
    int32_t ticks = 0;               // frames played
    int64_t missionTime = 0;         // ms simulated
    int32_t missionOverTick = -1;    // the tick in which the replay's own mission ended, -1 none
    int64_t recordsByTag[kFilmTagLimit] = {};  // records read, by tag
    std::vector<FilmRecordSpan> read;          // the film's records as read
    std::vector<uint8_t> reRecording;          // what the replay recorded, with the end tag
    std::vector<FilmRecordSpan> written;       // its records
    std::vector<Subtitle> subtitles;           // the subtitle table the film left in force
    std::vector<uint8_t> digest;               // the replay's world digest (sim/film_digest.h)
};

// Replays `film` without a window and without pacing, as fast as the simulation runs; each
// played frame is painted by `host`. `maxTicks` (0 none) stops early. The ticks before
// `paintFrom` (1-based) are only replayed: their frames do their simulation work but `host`
// does not paint them (a jump ahead). `digest` false leaves the world digest out (a caller
// that only watches or times the film): the replay is the same, its result's digest empty.
// False when the film started no universe (no scenery record, or a damaged one).
bool ReplayFilm(const std::vector<uint8_t>& film, ReplayResult* result, int32_t maxTicks = 0,
                const SimHost& host = {}, int32_t paintFrom = 0, bool digest = true);

// The records of `a` and `b` that a replay reproduces (scenery, options, target changes,
// orders, frames), compared payload by payload; the view and pose records are left out, since
// a replay writes its own. -1 when they agree, else the tick of the first difference.
int32_t FirstDifferingTick(const std::vector<uint8_t>& a, const std::vector<FilmRecordSpan>& aSpans,
                           const std::vector<uint8_t>& b, const std::vector<FilmRecordSpan>& bSpans);

}  // namespace sim
