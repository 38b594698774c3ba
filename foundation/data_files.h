// The data files: the folders the program reads from, and one way to open any data file
// by name, whether it lies loose in a folder or packed in the store "orvex.sto". A name is
// resolved against the main folder (then the alternative folder); a read-mode open first
// looks for the file's name in the store and, if it is there, hands out a copy unpacked into
// a private temporary folder of this run (never over a file at the requested path). Callers
// cannot tell where the bytes came from; they close every handle with CloseDataFile.
//
// Set up once at start-up: InitFolders, then OpenPackedStore(MainFolder() + "orvex.sto").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/store_format.h"
#include "platform/files.h"

namespace foundation {

constexpr int kModeRead = 2;       // OpenDataFile: an existing file, read only
constexpr int kModeReadWrite = 1;  // any other mode: read and write, created when missing

// --- Folders -------------------------------------------------------------------------------

// How the folders are chosen: what the command line (or a test) asks for; empty fields are
// chosen as below.
struct FolderChoice {
    std::string dataFolder;   // --data: the game's data; else MAIN-PATH, else found (InitFolders)
    std::string userFolder;   // the player's files; else chosen (InitFolders)
    bool portable = true;     // false: the player's files never go into the data folder (scripted runs)
};

// The main data folder, Windows-1252, ending with '\' or '/': the --data folder, else the
// setting PATH MAIN-PATH when it is not empty, else the program's folder when it holds
// "orvex.sto", else "share/orvex" beside the program's "bin" (an installed game), else the
// program's folder. Read only: the game never writes into it unless it is a portable copy.
// Empty before InitFolders.
const std::string& MainFolder();

// The folder of the player's own files: the roster "pilots.spt", the films ("flis\" below it)
// and screenshots. The main folder itself when it is writable and already holds a roster or
// flis\camera.fli (a portable copy, unless the choice forbids it); else
// $XDG_DATA_HOME/orvex/ (~/.local/share/orvex/). Ends with a separator; empty before InitFolders.
const std::string& UserFolder();

// UserFolder() + "flis\": where films are saved ("camera.fli", films kept under a name). The
// game's own films stay in MainFolder() + "flis\".
const std::string& FilmsFolder();

// UserFolder() + `name` (which may name subfolders, with '\' or '/'), creating the folders on
// the way (for this user only) so the file can be written; "" when they cannot be made. Every
// writer of the player's files asks here.
std::string UserFilePath(std::string_view name);

// Sets MainFolder, UserFolder and FilmsFolder (a missing trailing '\' is added to MAIN-PATH
// and --data). Called once, before anything is opened; again to choose afresh.
void InitFolders(const FolderChoice& choice = {});

// The user folder InitFolders would choose for `mainFolder`, with `dataHome` as the user's
// data home ("" when there is none): the rule above, on its own.
std::string ChooseUserFolder(std::string_view mainFolder, std::string_view dataHome, bool portable);

// After OpenPackedStore: true when the game's data is there (the store of MainFolder opened).
// False with one line naming the folder looked in, for the program to show once and stop.
bool CheckDataFolder(std::string* why);

// Fills the one alternative-folder slot (absolute, or relative to the main folder; expected
// to end with '\') and makes AltFolderCount 1 for the rest of the run.
void SetAltFolder(std::string_view path);
const std::string& AltFolder();
int AltFolderCount();

// --- Opening data files --------------------------------------------------------------------

// Opens a data file at position 0; platform::kInvalidFile when it cannot be opened (no
// message). A name that starts with '\' or '/' or holds a ':' is used as it stands, any other
// is taken inside MainFolder. Mode kModeRead first asks the store for the name's file part
// and, when found, opens the unpacked copy; else the file itself. When that fails and the
// alternative folder is set, tries AltFolder + name, then MainFolder + AltFolder + name
// (without the store).
platform::FileHandle OpenDataFile(std::string_view name, int mode);

// Reads a whole data file as OpenDataFile finds it (kModeRead) and closes it; false, with
// `bytes` untouched, when it cannot be opened or read, or holds more than `maxSize` bytes
// (each format passes the most its files can hold; a larger one is logged, nothing is
// allocated for it). The loaders of every format use it.
bool ReadDataFile(std::string_view name, std::vector<uint8_t>* bytes,
                  int64_t maxSize = platform::kDefaultReadLimit);
// The same through OpenDataFileWithWarning: a missing file is reported in its box.
bool ReadDataFileWithWarning(std::string_view name, std::vector<uint8_t>* bytes,
                             int64_t maxSize = platform::kDefaultReadLimit);

// Closes a handle of OpenDataFile, then deletes the most recently unpacked copy, if any.
void CloseDataFile(platform::FileHandle file);

// OpenDataFile, and when it fails the box "File <folder name> not found" (string 790)
// captioned "Error fatal" with the stop icon; the program goes on with the invalid handle.
platform::FileHandle OpenDataFileWithWarning(std::string_view name, int mode);

// --- The packed store ----------------------------------------------------------------------

// Opens the store and reads its directory: 1 on success, 0 when the file cannot be opened or
// is not a store (then every lookup misses). A damaged directory keeps the entries read
// before the damage, with a warning. Replaces a store opened before.
int OpenPackedStore(std::string_view path);

// Closes the store (end of the run, tests).
void ClosePackedStore();

// The directory in file order.
const std::vector<StoreDirectoryEntry>& StoreDirectory();

// The first entry whose name equals `name` without regard to case: its data offset (the
// store's read position moves there), or 0 when there is none.
uint32_t FindInStore(std::string_view name);

// Looks `name` up and writes the entry's bytes to `output` block by block: 1 when the name
// was found and its content written (an entry with a wrong signature writes nothing and
// still gives 1); 0 when the name is not in the store, the entry is damaged (part of it may
// have been written), or the output cannot be written. Damage is logged with the name.
int UnpackEntry(std::string_view name, platform::FileHandle output);

// Unpacks the entry named by the part of `fullPath` after its last '\' (or '/') into the
// private copy and remembers that copy as the pending temporary: the result of UnpackEntry,
// 0 when the name is not in the store or the copy cannot be created (the copy is then
// removed and the pending temporary left as it was). The file at `fullPath` is never touched.
int FetchFromStore(std::string_view fullPath);

// The most recently unpacked copy (the path OpenDataFile opened for it), or "" when none
// is pending. Only one is remembered: CloseDataFile deletes it, whichever handle it closes.
const std::string& PendingTemporary();

// The private folder holding this run's copies ("" until the first copy). It and what is
// left in it are removed at exit.
const std::string& TemporaryFolder();

// Back to the state before start-up: store closed, folders and alternative folder cleared,
// copies and the temporary folder removed (tests).
void ResetDataFiles();

}  // namespace foundation
