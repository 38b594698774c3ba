/*
 * Maps the program's Windows-1252 paths to real names on a case-sensitive POSIX file system and
 * does the file work there. Most path-taking functions in platform pass their argument through
 * NativePath and then call a counterpart in native, which takes UTF-8 names as they stand on disk.
 * Whole-file reads and writes go through ReadFile and WriteFile, whose loops absorb short
 * transfers and interrupted calls. Existing data is protected in two ways: ReplaceAtomically
 * prepares new content beside the target and renames it into place, and KeepDamagedCopy stores old
 * content under an unused name.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files_native.h"
#include "platform/stop_cleanup.h"
#include "platform/text.h"

namespace platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// 0666 less the process's umask, as open() would give a new file.
mode_t DefaultFileMode() {
    // umask() reports the old mask only while setting a new one, so the mask is cleared and then
    // put back. A mask of 022 gives 0666 & ~022 = 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool IsDirectory(const std::string& native) {
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of `folder` whose name equals `name` without regard to case, or empty.
std::string FindNoCase(const std::string& folder, const std::string& nameUtf8) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return {};
    // Both names are compared in Windows-1252, but the result keeps the entry's own bytes, so it
    // can be used to open the file as it is spelt on disk.
    std::string wanted = Utf8ToCp1252(nameUtf8);
    std::string found;
    while (dirent* entry = ::readdir(dir)) {
        std::string candidate = entry->d_name;
        if (EqualNoCase(Utf8ToCp1252(candidate), wanted)) {
            // Prefer the exact spelling if two entries differ only by case.
            if (found.empty() || candidate == nameUtf8) found = candidate;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace

// Builds the result one component at a time, so each lookup searches a folder whose spelling is
// already settled. With Missions/sim1.SCN on disk, missions\SIM1.scn first finds Missions in the
// current folder, then searches Missions/ and finds sim1.SCN.
std::string NativePath(std::string_view path) {
    std::string utf8 = Cp1252ToUtf8(path);
    std::string out;
    size_t i = 0;
    // A leading run of separators becomes one '/', which keeps the path absolute; without it the
    // first component would be looked up in the current folder.
    if (!utf8.empty() && IsSeparator(utf8[0])) {
        out.push_back('/');
        while (i < utf8.size() && IsSeparator(utf8[i])) ++i;
    }
    bool resolving = true;
    while (i < utf8.size()) {
        size_t end = i;
        while (end < utf8.size() && !IsSeparator(utf8[end])) ++end;
        std::string component = utf8.substr(i, end - i);
        std::string folder = out.empty() ? "." : out;
        if (resolving && component != "." && component != "..") {
            std::string candidate = (out.empty() ? "" : out) + component;
            // An exact spelling wins without a folder scan; only a miss pays for FindNoCase.
            if (!native::Exists(candidate)) {
                std::string match = FindNoCase(folder, component);
                if (match.empty()) {
                    resolving = false;  // later components cannot exist either
                } else {
                    component = match;
                }
            }
        }
        out += component;
        i = end;
        if (i < utf8.size()) {
            out += '/';
            while (i < utf8.size() && IsSeparator(utf8[i])) ++i;
        }
    }
    return out;
}

namespace native {

FileHandle Open(const std::string& native, FileMode mode) {
    if (native.empty() || IsDirectory(native)) return kInvalidFile;
    int flags = O_CLOEXEC;
    switch (mode) {
        case FileMode::Read: flags |= O_RDONLY; break;
        case FileMode::ReadWriteCreate: flags |= O_RDWR | O_CREAT; break;
        case FileMode::WriteTruncate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    }
    // Non-blocking until it is known to be a regular file: a FIFO or a device is refused,
    // never waited on.
    int fd = ::open(native.c_str(), flags | O_NONBLOCK, 0644);
    if (fd < 0) return kInvalidFile;
    struct stat st {};
    // The check is made on the open descriptor rather than the name, so what was checked is
    // exactly what the caller receives, even if the name is given to something else meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return kInvalidFile;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool ReadWhole(const std::string& native, std::vector<uint8_t>* bytes) {
    return ReadWhole(native, bytes, kDefaultReadLimit, nullptr);
}

// The caller's vector is replaced only after a complete read; on failure it keeps its content and
// *why, when given, holds the path and the reason.
bool ReadWhole(const std::string& native, std::vector<uint8_t>* bytes, int64_t maxSize, std::string* why) {
    auto fail = [&](const std::string& reason) {
        if (why) *why = native + ": " + reason;
        return false;
    };
    // Non-blocking, so a FIFO without a writer is refused rather than waited on.
    int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(errno == ENOENT ? "no such file" : "cannot be opened");
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("not a regular file");
    }
    if (st.st_size > maxSize) {
        ::close(fd);
        return fail("larger than " + std::to_string(maxSize) + " bytes, the most this file can hold");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::vector<uint8_t> data(static_cast<size_t>(st.st_size));
    int64_t got = ReadFile(fd, data.data(), st.st_size);
    // One byte more tells a file that grew since fstat.
    uint8_t extra;
    // ReadFile may return fewer bytes when the file shrank or a later read failed, so the count
    // must match the size exactly. An empty file passes with 0 == 0.
    bool ok = got == st.st_size && ReadFile(fd, &extra, 1) == 0;
    ::close(fd);
    if (!ok) return fail("cannot be read whole");
    *bytes = std::move(data);
    return true;
}

bool Exists(const std::string& native) {
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link whose target is gone still counts.
    // NativePath then keeps that spelling, and KeepDamagedCopy treats the name as taken.
    return ::lstat(native.c_str(), &st) == 0;
}

std::string Resolved(const std::string& native) {
    std::string path = native;
    // Only links in the last component are followed here, and the hop limit ends a cycle of links.
    // A link whose target does not exist yields the target's path.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char target[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) return path;
        // readlink adds no terminating zero, so the length has to come from n.
        std::string next(target, static_cast<size_t>(n));
        size_t slash = path.rfind('/');
        // A relative target is read from the folder that holds the link: a/link pointing to b
        // becomes a/b.
        if (next[0] != '/' && slash != std::string::npos) next = path.substr(0, slash + 1) + next;
        path = next;
    }
    return path;
}

bool WriteNew(const std::string& native, const void* data, size_t size) {
    // O_EXCL makes the call fail when the name is already there, so the unlink below can only
    // concern a file that this call created.
    int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, DefaultFileMode());
    if (fd < 0) return false;
    bool ok = WriteFile(fd, data, static_cast<int64_t>(size)) == static_cast<int64_t>(size);
    // The system call stands before "&& ok" here and in the next line, so the flush and the close
    // run even after a failed write and the descriptor is released.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok) ::unlink(native.c_str());
    return ok;
}

bool KeepDamagedCopy(const std::string& path, const std::vector<uint8_t>* content, std::string* keptAs) {
    constexpr int kMaxCopies = 100;
    // The names tried are .damaged, then .damaged.1 up to .damaged.99; when other content holds
    // all of them, the result is false.
    for (int n = 0; n < kMaxCopies; ++n) {
        std::string keep = path + ".damaged" + (n == 0 ? "" : "." + std::to_string(n));
        if (Exists(keep)) {
            std::vector<uint8_t> kept;
            // The content's own size serves as the read limit: a longer file is refused before its
            // bytes are read, and a shorter one fails the comparison.
            if (content && IsFile(keep) && ReadWhole(keep, &kept, int64_t(content->size()), nullptr) &&
                kept == *content) {
                if (keptAs) *keptAs = keep;
                return true;
            }
            continue;
        }
        // A file too large to hold in memory is linked: its name then keeps it whole.
        bool ok = content ? WriteNew(keep, content->data(), content->size()) : ::link(path.c_str(), keep.c_str()) == 0;
        if (ok) {
            if (keptAs) *keptAs = keep;
            return true;
        }
        if (!Exists(keep)) return false;  // else another program took the name first
    }
    return false;
}

// Waits until the exclusive lock is free and returns the descriptor that holds it; Unlock releases
// it by closing. The lock file stays on disk, because after a removal a newcomer could lock a
// fresh file of the same name while the old one is still locked.
int Lock(const std::string& lockPath) {
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, DefaultFileMode());
    if (fd < 0) return -1;
    while (::flock(fd, LOCK_EX) != 0) {
        // A signal can interrupt the wait with EINTR, which is no failure; the loop then asks
        // again.
        if (errno != EINTR) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

void Unlock(int lock) {
    if (lock >= 0) ::close(lock);
}

void RemoveStaleTemporaries(const std::string& target, int minAgeSeconds) {
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const time_t now = ::time(nullptr);
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        // mkstemp's pattern: the name, a dot and six letters or digits.
        if (name.size() != base.size() + 7 || name.compare(0, base.size(), base) != 0 || name[base.size()] != '.')
            continue;
        bool pattern = std::all_of(name.begin() + long(base.size()) + 1, name.end(),
                                   [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
        if (!pattern) continue;
        std::string path = (slash == std::string::npos ? "" : folder) + name;
        struct stat st {};
        // lstat keeps a symbolic link that happens to match the pattern from being taken for a
        // temporary.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (now - st.st_mtime < minAgeSeconds) continue;  // a write in progress elsewhere
        ::unlink(path.c_str());
    }
    ::closedir(dir);
}

// Empties the file in place before writing, so a failed write loses the old content and may leave
// part of the new; ReplaceAtomically is the way to keep the old file until the new one is
// complete.
bool WriteWhole(const std::string& native, const void* data, size_t size) {
    FileHandle file = Open(native, FileMode::WriteTruncate);
    if (file == kInvalidFile) return false;
    bool ok = WriteFile(file, data, static_cast<int64_t>(size)) == static_cast<int64_t>(size);
    CloseFile(file);
    return ok;
}

bool ReplaceAtomically(const std::string& target, const void* data, size_t size,
                       bool (*beforeRename)()) {
    // What an earlier write of the same file left when it was killed goes first.
    RemoveStaleTemporaries(target, 60);
    // The temporary lies in the target's folder because rename() cannot move a file between file
    // systems. mkstemp replaces the six X characters in this string, so temp afterwards holds the
    // real name.
    std::string temp = target + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    // The new file keeps the rights of the one it replaces; a first file gets the usual ones.
    struct stat old {};
    // mkstemp creates its file with mode 0600, so without the fchmod below the replaced file would
    // lose the access that others had.
    mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : DefaultFileMode();
    ::fchmod(fd, mode);
    bool ok = WriteFile(fd, data, static_cast<int64_t>(size)) == static_cast<int64_t>(size);
    // The bytes are flushed before the rename; otherwise a crash could leave the target's name on
    // content that never reached the disk.
    ok = ok && ::fsync(fd) == 0;
    ::close(fd);
    if (ok && beforeRename) ok = beforeRename();
    if (!ok) {
        // An abandoned write leaves no half file behind; the old file was never touched.
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool CreateFolders(const std::string& native, bool ownerOnly) {
    if (native.empty()) return false;
    // Starting at 1 keeps the root's '/' from giving an empty prefix. For a/b the prefixes are a
    // and then a/b, so each parent exists before its child is made.
    for (size_t i = 1; i <= native.size(); ++i) {
        if (i == native.size() || native[i] == '/') {
            std::string prefix = native.substr(0, i);
            if (!IsDirectory(prefix)) {
                // EEXIST is accepted because another process may create the folder between the
                // check and the mkdir. If the name belongs to a plain file instead, the last check
                // of the function returns false.
                if (::mkdir(prefix.c_str(), ownerOnly ? 0700 : 0755) != 0 && errno != EEXIST) {
                    return false;
                }
            }
        }
    }
    return IsDirectory(native);
}

bool IsFile(const std::string& native) {
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace native

FileHandle OpenFile(std::string_view path, FileMode mode) {
    return native::Open(NativePath(path), mode);
}

// Repeats read() until size bytes have arrived or the file ends, so a count below size means the
// end of the file or an error after some data.
int64_t ReadFile(FileHandle file, void* buffer, int64_t size) {
    if (file < 0 || size < 0) return -1;
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t total = 0;
    while (total < size) {
        ssize_t got = ::read(file, out + total, static_cast<size_t>(size - total));
        if (got < 0) {
            if (errno == EINTR) continue;
            // Bytes already delivered are reported rather than dropped; -1 is returned only when
            // the error comes before the first byte.
            return total > 0 ? total : -1;
        }
        if (got == 0) break;
        total += got;
    }
    return total;
}

int64_t WriteFile(FileHandle file, const void* data, int64_t size) {
    if (file < 0 || size < 0) return -1;
    const auto* in = static_cast<const uint8_t*>(data);
    int64_t total = 0;
    while (total < size) {
        ssize_t put = ::write(file, in + total, static_cast<size_t>(size - total));
        if (put < 0) {
            if (errno == EINTR) continue;
            // Unlike ReadFile, an error gives -1 even after part of the data was written, so the
            // file may already have changed when this returns.
            return -1;
        }
        total += put;
    }
    return total;
}

int64_t SeekFile(FileHandle file, int64_t offset, SeekFrom from) {
    if (file < 0) return -1;
    int whence = from == SeekFrom::Start ? SEEK_SET : from == SeekFrom::Current ? SEEK_CUR : SEEK_END;
    off_t pos = ::lseek(file, static_cast<off_t>(offset), whence);
    return pos < 0 ? -1 : static_cast<int64_t>(pos);
}

int64_t FileSize(FileHandle file) {
    struct stat st {};
    if (file < 0 || ::fstat(file, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

void CloseFile(FileHandle file) {
    if (file >= 0) ::close(file);
}

bool ReadWholeFile(std::string_view path, std::vector<uint8_t>* bytes) {
    return native::ReadWhole(NativePath(path), bytes);
}

bool ReadWholeFile(std::string_view path, std::vector<uint8_t>* bytes, int64_t maxSize, std::string* why) {
    return native::ReadWhole(NativePath(path), bytes, maxSize, why);
}

bool KeepDamagedCopy(std::string_view path, const std::vector<uint8_t>* content, std::string* keptAs) {
    std::string kept;
    bool ok = native::KeepDamagedCopy(NativePath(path), content, &kept);
    // The native name is UTF-8 and is converted back to the form this layer's callers pass in;
    // *keptAs is written only on success.
    if (ok && keptAs) *keptAs = Utf8ToCp1252(kept);
    return ok;
}

void RemoveStaleTemporaries(std::string_view path, int minAgeSeconds) {
    native::RemoveStaleTemporaries(NativePath(path), minAgeSeconds);
}

bool WriteWholeFile(std::string_view path, const void* data, size_t size) {
    return native::WriteWhole(NativePath(path), data, size);
}

bool ReplaceFileAtomically(std::string_view path, const void* data, size_t size,
                           bool (*beforeRename)()) {
    return native::ReplaceAtomically(NativePath(path), data, size, beforeRename);
}

bool DeleteFile(std::string_view path) { return ::unlink(NativePath(path).c_str()) == 0; }

bool RenameFile(std::string_view from, std::string_view to) {
    // The destination is resolved too, so an existing file whose name differs only in letter case
    // is the one that gets replaced.
    return ::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

bool FileExists(std::string_view path) { return native::IsFile(NativePath(path)); }

bool FolderExists(std::string_view path) { return IsDirectory(NativePath(path)); }

bool CreateFolders(std::string_view path, bool ownerOnly) {
    return native::CreateFolders(NativePath(path), ownerOnly);
}

std::string ShownPath(std::string_view path) {
    std::string out;
    // Replacing separators byte by byte works after the conversion, because every byte of a
    // multi-byte UTF-8 character is 0x80 or above. A path a\\b//c comes out as a/b/c.
    for (char c : Cp1252ToUtf8(path)) {
        if (c == '\\') c = '/';
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out.push_back(c);
    }
    return out;
}

std::string FromCurrentFolder(std::string_view path) {
    if (path.empty() || path[0] == '/') return std::string(path);
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer)) return std::string(path);
    std::string folder(buffer);
    // In the root folder getcwd gives "/" alone, which must not get a second separator.
    if (folder.back() != '/') folder += '/';
    return folder + std::string(path);
}

bool FolderWritable(std::string_view path) {
    std::string native = NativePath(path);
    // Creating an entry in a folder takes both write and search permission, hence the two bits.
    return IsDirectory(native) && ::access(native.c_str(), W_OK | X_OK) == 0;
}

std::string UserDataHome() {
    // A relative XDG_DATA_HOME is invalid by the base-directory rules and is ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return Utf8ToCp1252(xdg);
    std::string home;
    // An empty HOME counts as unset, and the account database is asked instead.
    if (const char* env = std::getenv("HOME"); env && *env) {
        home = env;
    } else if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir && *account->pw_dir) {
        home = account->pw_dir;
    }
    if (home.empty()) return "";
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    // The root as home is a case of its own, since the trailing-separator loop leaves "/" and
    // appending to it would give "//.local/share".
    return Utf8ToCp1252(home == "/" ? "/.local/share" : home + "/.local/share");
}

std::string CreateTemporaryFolder(std::string_view prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = base && *base ? base : "/tmp";
    if (pattern.back() != '/') pattern += '/';
    pattern += std::string(prefix) + "-XXXXXX";
    // mkdtemp creates the folder and writes the unique letters into pattern itself, so every later
    // step uses the final name.
    if (!::mkdtemp(pattern.data())) return {};
    ::chmod(pattern.c_str(), 0700);
    std::string text = Utf8ToCp1252(pattern);
    if (Cp1252ToUtf8(text) != pattern) {
        // The folder's name cannot be written in the code page, so it could not be reached.
        ::rmdir(pattern.c_str());
        return {};
    }
    RemoveOnStopSignal(pattern);
    return text + "/";
}

bool DeleteFolder(std::string_view path) {
    std::string native = NativePath(path);
    if (::rmdir(native.c_str()) != 0) return false;
    ForgetOnStopSignal(native);
    return true;
}

std::vector<std::string> ListFolder(std::string_view folder, std::string_view pattern) {
    std::vector<std::string> names;
    std::string native = NativePath(folder);
    DIR* dir = ::opendir(native.empty() ? "." : native.c_str());
    if (!dir) return names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = Utf8ToCp1252(entry->d_name);
        if (!MatchPatternNoCase(pattern, name)) continue;
        // The path is built from the entry's raw bytes, because a name converted to Windows-1252
        // need not convert back to the same file name.
        std::string full = (native.empty() ? std::string(".") : native) + "/" + entry->d_name;
        struct stat st {};
        // stat follows links, so a link to a plain file is listed and a link to a folder is not.
        if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> ListSubfolders(std::string_view folder) {
    std::vector<std::string> names;
    std::string native = NativePath(folder);
    if (native.empty()) native.push_back('.');  // gcc 12 warns falsely on assigning "." here
    DIR* dir = ::opendir(native.c_str());
    if (!dir) return names;
    while (dirent* entry = ::readdir(dir)) {
        std::string raw = entry->d_name;
        if (raw == "." || raw == "..") continue;
        struct stat st {};
        // A link to a folder counts as a folder here, since stat reports what the link points to.
        if (::stat((native + "/" + raw).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            names.push_back(Utf8ToCp1252(raw));
        }
    }
    ::closedir(dir);
    // readdir promises no order; sorting by byte value makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ProgramFolder() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // When the link cannot be read, the current folder stands in for the program's own.
    if (n <= 0) return ".\\";
    std::string path(buffer, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    // The cut keeps the last separator: /opt/game/run becomes /opt/game/ and, after the
    // replacement below, \opt\game\.
    path = path.substr(0, slash == std::string::npos ? 0 : slash + 1);
    std::string text = Utf8ToCp1252(path);
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

}  // namespace platform
