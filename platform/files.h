// Files as the data layer sees them: handles, byte I/O, folders, and names written the
// handheld's way. Paths are Windows-1252 text with '\' or '/' between components, and
// every component is found without regard to letter case, as on the handheld's file
// system ("missions\SIM1.scn" opens "Missions/sim1.SCN").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using FileHandle = int;               // an operating-system descriptor
constexpr FileHandle kInvalidFile = -1;

enum class FileMode {
    Read,             // an existing file, read only
    ReadWriteCreate,  // read and write, created when missing
    WriteTruncate,    // created or emptied, write only
};

enum class SeekFrom { Start, Current, End };

// Opens a file; kInvalidFile when it cannot be opened or is not a regular file (a folder, a
// FIFO, a device: never waited on). Other openers may still read it.
FileHandle OpenFile(std::string_view path, FileMode mode);

// Bytes read (0 at the end), or -1 on an error.
int64_t ReadFile(FileHandle file, void* buffer, int64_t size);

// Bytes written, or -1 on an error.
int64_t WriteFile(FileHandle file, const void* data, int64_t size);

// The new position, or -1 when the seek fails.
int64_t SeekFile(FileHandle file, int64_t offset, SeekFrom from);

// Size in bytes, or -1.
int64_t FileSize(FileHandle file);

// Closes the handle; kInvalidFile is ignored.
void CloseFile(FileHandle file);

// Whole-file helpers for tools and loaders; false when the file cannot be read or written.
bool ReadWholeFile(std::string_view path, std::vector<uint8_t>* bytes);

// The largest file the two-argument ReadWholeFile takes; each format passes its own cap.
constexpr int64_t kDefaultReadLimit = int64_t(1) << 30;

// Reads a regular file of at most `maxSize` bytes. False with *why (may be null) when it is
// missing, is not a regular file (a folder, a FIFO, a device: never waited on), is larger,
// or cannot be read; nothing is allocated before its size is known to fit.
bool ReadWholeFile(std::string_view path, std::vector<uint8_t>* bytes, int64_t maxSize, std::string* why);

// Keeps a damaged file before it is replaced, under a name of its own: "<path>.damaged",
// then ".damaged.1" ... (an earlier copy is never overwritten; a copy of the same bytes
// already kept counts). `content`, the file's bytes, is written out in full; without it (a file
// too large to hold) the file is linked to the new name. False when no whole copy was kept.
bool KeepDamagedCopy(std::string_view path, const std::vector<uint8_t>* content, std::string* keptAs);

// Removes the temporaries that an interrupted ReplaceFileAtomically of `path` left beside
// it ("<name>.XXXXXX", older than `minAgeSeconds`); other files are never touched.
void RemoveStaleTemporaries(std::string_view path, int minAgeSeconds = 60);
bool WriteWholeFile(std::string_view path, const void* data, size_t size);

// Writes a whole file safely: a new file beside it, flushed, then renamed over the old one,
// so an interruption leaves either the old or the new content and never a mix; the stale
// temporaries of an earlier write killed half-way (RemoveStaleTemporaries) are removed first.
// beforeRename, when given, runs between the two steps; returning false abandons the write
// (the test hook for an interrupted write).
bool ReplaceFileAtomically(std::string_view path, const void* data, size_t size,
                           bool (*beforeRename)() = nullptr);

bool DeleteFile(std::string_view path);
// Renames, replacing a file at the destination.
bool RenameFile(std::string_view from, std::string_view to);
bool FileExists(std::string_view path);
bool FolderExists(std::string_view path);
// Creates the folder and its parents; ownerOnly gives mode 0700 to what it creates.
bool CreateFolders(std::string_view path, bool ownerOnly = false);

// Creates a new, empty folder that only this user may enter (mode 0700), with a unique name
// under $TMPDIR (or /tmp), for the program's private working copies. Returns its path in
// this layer's form (Windows-1252, '/' separators, trailing '/'), or "" when it cannot be made.
// A signal that stops the program removes it with its files (platform/stop_cleanup.h) until
// DeleteFolder removes it.
std::string CreateTemporaryFolder(std::string_view prefix);

// Removes an empty folder; false when it is not empty or cannot be removed.
bool DeleteFolder(std::string_view path);

// Names (no folder) of the plain files in a folder that match a pattern such as "*.scn",
// without regard to case, sorted by name. Empty when the folder cannot be read.
std::vector<std::string> ListFolder(std::string_view folder, std::string_view pattern);
// Names of the folders inside a folder, sorted by name, without "." and "..".
std::vector<std::string> ListSubfolders(std::string_view folder);

// The folder of the running program, with a trailing '\', as Windows-1252 text.
std::string ProgramFolder();

// `path` (UTF-8, as given on a command line) made absolute against the current folder; an
// absolute path, or one when the current folder cannot be read, is returned as it is.
std::string FromCurrentFolder(std::string_view path);

// True when the folder exists and this user may create files in it.
bool FolderWritable(std::string_view path);

// The user's data home in this layer's form (Windows-1252, '/' separators, no trailing '/'):
// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share; "" when there is no home.
std::string UserDataHome();

// A path as the user reads it, in a message or on the terminal: UTF-8 with '/' between
// components (no doubled separators), letter case as given.
std::string ShownPath(std::string_view path);

// The operating system's form of a path: separators as '/', each existing component spelt
// as it stands on disk, UTF-8. Components that do not exist are kept as given.
std::string NativePath(std::string_view path);

}  // namespace platform
