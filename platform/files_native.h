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
bool WriteWhole(const std::string& path, const void* data, size_t size);
bool ReplaceAtomically(const std::string& path, const void* data, size_t size,
                       bool (*beforeRename)());
bool CreateFolders(const std::string& path, bool ownerOnly);
bool IsFile(const std::string& path);

}  // namespace platform::native
