/*
 * Finds, opens and reads the game's data files by name, trying a packed store first and then loose
 * files in the main and alternative folders. All functions share one static state without a lock,
 * so calls must not overlap. InitFolders has to run before relative names resolve against the
 * right folder, and OpenPackedStore before the store can answer. OpenDataFile unpacks an entry
 * into a temporary copy that CloseDataFile deletes, while the ReadDataFile functions unpack
 * straight into memory. Opening for writing bypasses the store.
 */
#include "foundation/data_files.h"

#include <cstdlib>
#include <memory>

#include "foundation/errors.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/dialogs.h"
#include "platform/log.h"
#include "platform/text.h"

namespace foundation {
namespace {

// Longest resolved path accepted; the operating system's own limit.
constexpr size_t kMaxPath = 4095;

// An empty folder string means that none is set; for mainFolder, names then resolve against the
// current folder. The folders set by InitFolders end in a separator, because names are appended to
// them directly.
struct DataFiles {
    std::string mainFolder;
    std::string userFolder;
    std::string filmsFolder;
    std::string altFolder;
    int altFolderCount = 0;

    platform::FileHandle store = platform::kInvalidFile;
    std::vector<StoreDirectoryEntry> directory;
    std::unique_ptr<StoreDecoder> decoder;

    std::string pending;       // the most recently unpacked copy
    std::string tempFolder;    // private folder of this run's copies, with a trailing '/'
    bool tempFolderFailed = false;
    bool cleanupRegistered = false;
};

// Built on first use, so it is ready even when another file's static initialiser calls in here.
DataFiles& D() {
    static DataFiles state;
    return state;
}

// Deletes the files before the folder that holds them. Clearing the name makes a second call do
// nothing and lets EnsureTemporaryFolder make a new folder later.
void RemoveTemporaryFolder() {
    DataFiles& d = D();
    if (d.tempFolder.empty()) return;
    for (const std::string& name : platform::ListFolder(d.tempFolder, "*")) {
        platform::DeleteFile(d.tempFolder + name);
    }
    platform::DeleteFolder(d.tempFolder);
    d.tempFolder.clear();
}

void RemoveAtExit() { RemoveTemporaryFolder(); }

// Makes the folder on first need. A failure is remembered, so later calls return false without
// another try until ResetDataFiles clears the flag.
bool EnsureTemporaryFolder() {
    DataFiles& d = D();
    if (!d.tempFolder.empty()) return true;
    if (d.tempFolderFailed) return false;
    d.tempFolder = platform::CreateTemporaryFolder("orvex-data");
    if (d.tempFolder.empty()) {
        // Said once; every store file then comes from the folders instead.
        d.tempFolderFailed = true;
        platform::LogWarning("cannot create a private folder for unpacked store files; "
                             "using the loose files only");
        return false;
    }
    if (!d.cleanupRegistered) {
        d.cleanupRegistered = true;
        // Registered after the static in D() was built, so it runs before that static is destroyed
        // and can still read the folder's name.
        std::atexit(RemoveAtExit);
    }
    return true;
}

// A leading slash of either kind or a colon anywhere makes a name absolute, so both "C:x.dat" and
// "a:b" are taken as they stand.
bool IsAbsolute(std::string_view name) {
    return (!name.empty() && (name[0] == '\\' || name[0] == '/')) ||
           name.find(':') != std::string_view::npos;
}

// Gives "camera.fli" for "flis\camera.fli", the whole text when there is no separator, and an
// empty name when the path ends in one.
std::string_view FilePart(std::string_view path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// Index of the first entry named `name` without regard to case, or -1.
int FindIndex(std::string_view name) {
    const auto& directory = D().directory;
    for (size_t i = 0; i < directory.size(); ++i) {
        // Entries whose name has a problem are passed over, so they can never be fetched. Among
        // duplicates the first one wins.
        if (directory[i].nameProblem.empty() && platform::EqualNoCase(directory[i].name, name))
            return static_cast<int>(i);
    }
    return -1;
}

// `format` with each "%s" replaced by the next of `args` (the table's texts are trusted, but
// a stray conversion must still not read arguments that are not there).
std::string FormatTexts(std::string_view format, std::initializer_list<std::string_view> args) {
    std::string out;
    auto next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            // With the single argument "X", "a%sb%sc" becomes "aXbc": a surplus %s disappears. A
            // percent sign before any other character is copied unchanged.
            if (next != args.end()) out += *next++;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

platform::FileHandle OpenPath(std::string_view path, int mode) {
    if (path.empty() || path.size() > kMaxPath) return platform::kInvalidFile;
    // Any mode other than kModeRead opens for reading and writing and creates the file if needed.
    return platform::OpenFile(path, mode == kModeRead ? platform::FileMode::Read
                                                      : platform::FileMode::ReadWriteCreate);
}

}  // namespace

// These accessors return references into the shared state, so a reference that is kept changes
// with the next InitFolders, SetAltFolder or ResetDataFiles.
const std::string& MainFolder() { return D().mainFolder; }
const std::string& UserFolder() { return D().userFolder; }
const std::string& FilmsFolder() { return D().filmsFolder; }
const std::string& AltFolder() { return D().altFolder; }
int AltFolderCount() { return D().altFolderCount; }
const std::string& PendingTemporary() { return D().pending; }
const std::string& TemporaryFolder() { return D().tempFolder; }
const std::vector<StoreDirectoryEntry>& StoreDirectory() { return D().directory; }

namespace {

// An empty folder stays empty. Adding a separator would turn the current folder into the root.
std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder;
}

bool HoldsStore(const std::string& folder) { return platform::FileExists(folder + "orvex.sto"); }

std::string FindMainFolder() {
    std::string program = platform::ProgramFolder();
    if (HoldsStore(program)) return program;
    // An installed game: <prefix>/bin/orvex with its data in <prefix>/share/orvex.
    std::string parent = program;
    while (!parent.empty() && (parent.back() == '\\' || parent.back() == '/')) parent.pop_back();
    // For a program folder "/opt/g/bin/" the trimmed parent is "/opt/g/bin", the cut falls before
    // "bin", and the result is "/opt/g/share\orvex\". The platform calls have to accept both
    // separators in one path.
    size_t cut = parent.find_last_of("\\/");
    if (cut != std::string::npos) {
        std::string installed = parent.substr(0, cut + 1) + "share\\orvex\\";
        if (HoldsStore(installed)) return installed;
    }
    // With no store in either place the program folder is still the answer, and CheckDataFolder
    // can name it in its message.
    return program;
}

}  // namespace

// Picks where the player's files go. The main folder is used only in portable mode, when it
// already holds such files and can be written to; otherwise the data home is preferred.
std::string ChooseUserFolder(std::string_view mainFolder, std::string_view dataHome, bool portable) {
    std::string main = WithSeparator(std::string(mainFolder));
    bool holdsPlayersFiles = platform::FileExists(main + "pilots.spt") ||
                             platform::FileExists(main + "flis\\camera.fli");
    if (portable && !main.empty() && holdsPlayersFiles && platform::FolderWritable(main)) return main;
    // Without a data home, portable mode falls back to the main folder even if the test above
    // failed. Otherwise the empty result means there is no place for the player's files, and
    // UserFilePath then returns an empty path.
    if (dataHome.empty()) return portable ? main : "";
    std::string home(dataHome);
    while (!home.empty() && (home.back() == '\\' || home.back() == '/')) home.pop_back();
    return home + "/orvex/";
}

// An explicit data folder wins over the setting, and the setting over the search. The main folder
// is settled first because ChooseUserFolder depends on it.
void InitFolders(const FolderChoice& choice) {
    DataFiles& d = D();
    std::string folder = choice.dataFolder;
    if (folder.empty()) folder = ReadSetting("PATH", "MAIN-PATH", "", kSettingPathBuffer);
    // The folder found by the search is not given a separator here, so ProgramFolder has to end in
    // one already.
    folder = folder.empty() ? FindMainFolder() : WithSeparator(folder);
    d.mainFolder = folder;
    d.userFolder = choice.userFolder.empty()
                           ? ChooseUserFolder(folder, platform::UserDataHome(), choice.portable)
                           : WithSeparator(choice.userFolder);
    // Stays empty without a user folder, since "flis\" alone would point into the current folder.
    d.filmsFolder = d.userFolder.empty() ? std::string() : d.userFolder + "flis\\";
}

std::string UserFilePath(std::string_view name) {
    const DataFiles& d = D();
    if (d.userFolder.empty() || name.empty()) return "";
    std::string path = d.userFolder + std::string(name);
    // The user folder ends in a separator, so one is always found. A name such as
    // "flis\camera.fli" gets its subfolder created as well.
    size_t cut = path.find_last_of("\\/");
    std::string folder = path.substr(0, cut);
    if (!platform::FolderExists(folder) && !platform::CreateFolders(folder, true)) {
        platform::LogWarning("cannot make the folder %s for the player's files",
                             platform::ShownPath(folder).c_str());
        return "";
    }
    return path;
}

// Answers by whether a store is open, so it belongs after OpenPackedStore. The reason is written
// only on failure, and `why` may be null.
bool CheckDataFolder(std::string* why) {
    const DataFiles& d = D();
    if (d.store != platform::kInvalidFile) return true;
    std::string store = d.mainFolder + "orvex.sto";
    std::string shown = d.mainFolder.empty() ? std::string("the current folder") : platform::ShownPath(d.mainFolder);
    if (why) {
        *why = platform::FileExists(store)
                       ? "the game's data in " + shown + " is damaged (orvex.sto cannot be opened as a store)"
                       : "the game's data (orvex.sto) is not in " + shown +
                                 "; name the data folder with --data DIR (or PATH MAIN-PATH in the settings)";
    }
    return false;
}

// The path is kept exactly as given and names are appended to it directly, so the caller has to
// supply the final separator. The count of 1 is what makes OpenOutsideStore look there.
void SetAltFolder(std::string_view path) {
    D().altFolder = std::string(path);
    D().altFolderCount = 1;
}

int OpenPackedStore(std::string_view path) {
    // The old store is closed first, so a failed open leaves no store at all rather than the
    // previous one.
    ClosePackedStore();
    DataFiles& d = D();
    platform::FileHandle file = platform::OpenFile(path, platform::FileMode::Read);
    if (file == platform::kInvalidFile) return 0;
    std::string problem;
    std::vector<StoreDirectoryEntry> entries;
    if (!ReadStoreDirectory(FileStoreReader(file), &entries, &problem)) {
        platform::CloseFile(file);
        platform::LogWarning("%s: %s; using the loose files only",
                             platform::Cp1252ToUtf8(path).c_str(), problem.c_str());
        return 0;
    }
    // A problem reported along with success means that only part of the directory could be used;
    // the store is opened with those entries.
    if (!problem.empty()) {
        platform::LogWarning("%s: %s; %zu entries usable", platform::Cp1252ToUtf8(path).c_str(),
                             problem.c_str(), entries.size());
    }
    d.store = file;
    d.directory = std::move(entries);
    return 1;
}

// The directory is cleared together with the handle, so no name can match an entry of a closed
// store. The decoder is kept for the next one.
void ClosePackedStore() {
    DataFiles& d = D();
    platform::CloseFile(d.store);
    d.store = platform::kInvalidFile;
    d.directory.clear();
}

// Returns the entry's offset and leaves the store positioned there. Zero means not found, so no
// usable entry can start at offset 0.
uint32_t FindInStore(std::string_view name) {
    DataFiles& d = D();
    int index = FindIndex(name);
    if (index < 0 || d.store == platform::kInvalidFile) return 0;
    uint32_t offset = d.directory[static_cast<size_t>(index)].offset;
    platform::SeekFile(d.store, offset, platform::SeekFrom::Start);
    return offset;
}

namespace {

// UnpackEntry into any sink.
int UnpackEntryTo(std::string_view name, const StoreSinkFn& sink) {
    DataFiles& d = D();
    uint32_t offset = FindInStore(name);
    if (offset == 0) return 0;
    // Made for the first entry and then reused for every later one.
    if (!d.decoder) d.decoder = std::make_unique<StoreDecoder>();
    EntryReport report = DecodeStoreEntry(*d.decoder, FileStoreReader(d.store), offset, sink);
    switch (report.status) {
        case EntryStatus::Ok:
            return 1;
        // Counts as success, so the caller gets an empty file and the loose folders are not tried.
        case EntryStatus::BadSignature:
            platform::LogWarning("store entry %s: %s; it reads as an empty file",
                                 platform::Cp1252ToUtf8(name).c_str(), report.problem.c_str());
            return 1;
        // Returns 0, which sends the callers on to the loose files. Output the sink has already
        // taken is discarded: FetchFromStore deletes its copy and ReadWhole ignores its buffer.
        case EntryStatus::Damaged:
            platform::LogWarning("store entry %s is damaged: %s",
                                 platform::Cp1252ToUtf8(name).c_str(), report.problem.c_str());
            return 0;
        case EntryStatus::WriteFailed:
            platform::LogWarning("store entry %s: cannot write the unpacked copy",
                                 platform::Cp1252ToUtf8(name).c_str());
            return 0;
    }
    return 0;
}

}  // namespace

int UnpackEntry(std::string_view name, platform::FileHandle output) {
    return UnpackEntryTo(name, [output](const uint8_t* data, int size) {
        // A short write counts as a failure, so a full disk cannot pass for a complete copy.
        return platform::WriteFile(output, data, size) == size;
    });
}

int FetchFromStore(std::string_view fullPath) {
    DataFiles& d = D();
    // Only the last part of the path is looked up, so "a\x.img" and "b\x.img" both find the entry
    // "x.img", and so does an absolute path.
    std::string_view name = FilePart(fullPath);
    int index = FindIndex(name);
    if (index < 0 || d.store == platform::kInvalidFile) return 0;
    if (!EnsureTemporaryFolder()) return 0;
    // Named by the entry's place in the directory, not by its name, so a name from the store
    // can never point outside the private folder.
    std::string copy = d.tempFolder + "entry-" + std::to_string(index);
    // Fetching the same entry again reuses the same file name, so the old contents have to be cut
    // off.
    platform::FileHandle out = platform::OpenFile(copy, platform::FileMode::WriteTruncate);
    if (out == platform::kInvalidFile) {
        platform::LogWarning("cannot create the unpacked copy of %s",
                             platform::Cp1252ToUtf8(name).c_str());
        return 0;
    }
    int result = UnpackEntry(name, out);
    // Closed before anything else touches the copy: it is either deleted just below or reopened by
    // OpenDataFile.
    platform::CloseFile(out);
    if (result == 0) {
        platform::DeleteFile(copy);
        return 0;
    }
    // Only the latest copy is remembered. An earlier one that was not deleted goes with the folder
    // in RemoveTemporaryFolder.
    d.pending = copy;
    return result;
}

namespace {

std::string Resolved(std::string_view name) {
    return IsAbsolute(name) ? std::string(name) : D().mainFolder + std::string(name);
}

// OpenDataFile past the store: the resolved path, then the alternative folder's.
platform::FileHandle OpenOutsideStore(std::string_view name, const std::string& resolved, int mode) {
    DataFiles& d = D();
    platform::FileHandle file = OpenPath(resolved, mode);
    if (file == platform::kInvalidFile && d.altFolderCount > 0) {
        // With main folder "/g/", alternative folder "mod\" and name "x.dat", the tries are
        // "/g/x.dat", "mod\x.dat" and "/g/mod\x.dat". The alternative folder may thus be absolute
        // or relative to the main one.
        file = OpenPath(d.altFolder + std::string(name), mode);
        if (file == platform::kInvalidFile) {
            file = OpenPath(d.mainFolder + d.altFolder + std::string(name), mode);
        }
    }
    return file;
}

}  // namespace

// A file opened here should be closed with CloseDataFile, which also removes the temporary copy
// behind it.
platform::FileHandle OpenDataFile(std::string_view name, int mode) {
    DataFiles& d = D();
    std::string resolved = Resolved(name);
    if (resolved.size() > kMaxPath) return platform::kInvalidFile;
    platform::FileHandle file = platform::kInvalidFile;
    if (mode == kModeRead && FetchFromStore(resolved) == 1) {
        file = OpenPath(d.pending, kModeRead);
    }
    // Also reached when the unpacked copy cannot be reopened, so a loose file can still stand in
    // for it.
    if (file == platform::kInvalidFile) file = OpenOutsideStore(name, resolved, mode);
    return file;
}

namespace {

void LogTooLarge(std::string_view name, int64_t size, int64_t maxSize) {
    platform::LogWarning("%s: %lld bytes, more than the %lld a file of its kind can hold; not read",
                         platform::Cp1252ToUtf8(name).c_str(), static_cast<long long>(size),
                         static_cast<long long>(maxSize));
}

// The box "File <folder name> not found".
void WarnNotFound(std::string_view name) {
    // A path that was never looked up in the game folder is shown as it was given.
    std::string folder = IsAbsolute(name) ? std::string() : platform::Utf8ToCp1252(platform::ShownPath(D().mainFolder));
    std::string shownName = platform::Utf8ToCp1252(platform::ShownPath(name));
    std::string text = FormatTexts(LanguageText(kStringFileNotFound), {folder, shownName});
    platform::MessageBox(ErrorOwnerWindow(), text, "Error fatal", platform::kBoxOk | platform::kBoxIconStop);
}

// Takes over the file and closes it on every path. The caller's bytes are replaced only after a
// complete read, and a file of exactly maxSize bytes is accepted.
bool ReadAndClose(std::string_view name, platform::FileHandle file, std::vector<uint8_t>* bytes, int64_t maxSize) {
    if (file == platform::kInvalidFile) return false;
    int64_t size = platform::FileSize(file);
    if (size > maxSize) {
        CloseDataFile(file);
        LogTooLarge(name, size, maxSize);
        return false;
    }
    // A negative size, meaning the size could not be had, gives an empty buffer and then fails the
    // check below.
    std::vector<uint8_t> data(size > 0 ? static_cast<size_t>(size) : 0);
    bool ok = size >= 0 && platform::ReadFile(file, data.data(), size) == size;
    CloseDataFile(file);
    if (ok) *bytes = std::move(data);
    return ok;
}

}  // namespace

namespace {

// What FetchFromStore then reading its copy whole gives, unpacked straight into memory: 1
// read (into *bytes, or refused as too large: *tooLarge), 0 where FetchFromStore gives 0 (the
// folders are then tried). Nothing past maxSize bytes is kept.
int ReadFromStore(const std::string& resolved, std::vector<uint8_t>* bytes, int64_t maxSize, int64_t* tooLarge) {
    DataFiles& d = D();
    std::string_view name = FilePart(resolved);
    if (FindIndex(name) < 0 || d.store == platform::kInvalidFile) return 0;
    if (!EnsureTemporaryFolder()) return 0;  // as without a place for the copy
    int64_t size = 0;
    bytes->clear();
    int result = UnpackEntryTo(name, [&](const uint8_t* data, int n) {
        // The size counts every byte, kept or not. With maxSize 100 and two pieces of 60, the
        // first is stored, the second is dropped, and tooLarge becomes 120.
        size += n;
        if (size <= maxSize) bytes->insert(bytes->end(), data, data + n);
        // Goes on past the limit so that the log can give the entry's full size and damage further
        // on is still noticed.
        return true;
    });
    *tooLarge = size > maxSize ? size : -1;
    return result;
}

// ReadDataFile, the box of OpenDataFileWithWarning with `warn`.
bool ReadWhole(std::string_view name, std::vector<uint8_t>* bytes, int64_t maxSize, bool warn) {
    const std::string resolved = Resolved(name);
    if (resolved.size() <= kMaxPath) {
        std::vector<uint8_t> data;
        int64_t tooLarge = -1;
        if (ReadFromStore(resolved, &data, maxSize, &tooLarge) == 1) {
            // An oversized entry ends the search here; unlike a damaged one, it is not replaced by
            // a loose file.
            if (tooLarge >= 0) {
                LogTooLarge(name, tooLarge, maxSize);
                return false;
            }
            *bytes = std::move(data);
            return true;
        }
    }
    platform::FileHandle file =
        resolved.size() <= kMaxPath ? OpenOutsideStore(name, resolved, kModeRead) : platform::kInvalidFile;
    // The box appears only when nothing could be opened, which includes a path over the length
    // limit. A file that is too large or cannot be read in full brings no box.
    if (warn && file == platform::kInvalidFile) WarnNotFound(name);
    return ReadAndClose(name, file, bytes, maxSize);
}

}  // namespace

// On false, *bytes keeps what it held before the call.
bool ReadDataFile(std::string_view name, std::vector<uint8_t>* bytes, int64_t maxSize) {
    return ReadWhole(name, bytes, maxSize, false);
}

bool ReadDataFileWithWarning(std::string_view name, std::vector<uint8_t>* bytes, int64_t maxSize) {
    return ReadWhole(name, bytes, maxSize, true);
}

void CloseDataFile(platform::FileHandle file) {
    DataFiles& d = D();
    // The handle is closed before the copy is deleted, since some systems refuse to delete an open
    // file.
    platform::CloseFile(file);
    if (!d.pending.empty()) {
        platform::DeleteFile(d.pending);
        d.pending.clear();
    }
}

platform::FileHandle OpenDataFileWithWarning(std::string_view name, int mode) {
    platform::FileHandle file = OpenDataFile(name, mode);
    if (file == platform::kInvalidFile) WarnNotFound(name);
    return file;
}

// Returns the state to that of a fresh start, with the store closed and the temporary files gone.
// InitFolders and OpenPackedStore have to be called again before further use.
void ResetDataFiles() {
    ClosePackedStore();
    DataFiles& d = D();
    if (!d.pending.empty()) platform::DeleteFile(d.pending);
    RemoveTemporaryFolder();
    d.pending.clear();
    d.mainFolder.clear();
    d.userFolder.clear();
    d.filmsFolder.clear();
    d.altFolder.clear();
    d.altFolderCount = 0;
    // Allows a new try at making the folder. cleanupRegistered stays set, because the exit handler
    // remains registered and one is enough.
    d.tempFolderFailed = false;
    d.decoder.reset();
}

}  // namespace foundation
