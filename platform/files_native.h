// Private to the platform layer: the file operations on paths that are already in the
// operating system's form (UTF-8, '/'), for files the platform names itself (settings,
// screenshots, recorded audio), whose folders may hold any character.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform::native {

FileHandle Open(const std::string& path, FileMode mode);
bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes);
bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes, int64_t maxSize, std::string* why);
bool WriteWhole(const std::string& path, const void* data, size_t size);
bool ReplaceAtomically(const std::string& path, const void* data, size_t size,
                       bool (*beforeRename)());
bool CreateFolders(const std::string& path, bool ownerOnly);
bool IsFile(const std::string& path);
bool Exists(const std::string& path);  // anything of that name, a dangling link too
// The file a path names, its symbolic links followed (the path itself when it is no link).
std::string Resolved(const std::string& path);
// Writes a new file that must not exist yet, in full and flushed; false leaves none behind.
bool WriteNew(const std::string& path, const void* data, size_t size);
bool KeepDamagedCopy(const std::string& path, const std::vector<uint8_t>* content, std::string* keptAs);
// An exclusive lock (flock) on the file `lockPath`, created if missing: -1 when it cannot be
// had. Unlock closes it.
int Lock(const std::string& lockPath);
void Unlock(int lock);
// Removes what an interrupted ReplaceAtomically of `target` left: files named
// "<target>.XXXXXX" older than `minAgeSeconds`.
void RemoveStaleTemporaries(const std::string& target, int minAgeSeconds);

}  // namespace platform::native
