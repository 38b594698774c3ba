// The tagged record stream that stores sceneries and films. Everything is framed as
// records: a 16-bit tag, the tag's payload and a 32-bit trailer holding the stream offset
// of the record's own tag, so a reader can step backwards; the end tag 5 has neither
// payload nor trailer. A stream works on a file (mode 0) or on a growable memory buffer
// (mode 1). All values are little-endian; 16-bit fields are widened with their sign.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace assets {

constexpr int32_t kStreamFile = 0;
constexpr int32_t kStreamMemory = 1;

// Record tags; 3, 4, 7, 8, 9, 15, 17 and 19 are the film's records.
constexpr int32_t kTagScenery = 0;
constexpr int32_t kTagEnd = 5;

constexpr int32_t kStreamGrowth = 150000;  // bytes added to a memory buffer each time it grows
constexpr int32_t kStreamGrowthMargin = 100;

struct RecordStream {
    int32_t markOffset = 0;  // offset of the tag of the record being written, or the trailer read
    int32_t mode = kStreamFile;
    platform::FileHandle file = platform::kInvalidFile;  // mode 0; 1 in mode 1; -1 closed
    int32_t atEnd = 0;
    std::vector<uint8_t> buffer;  // mode 1; holds `capacity` bytes
    int32_t capacity = 0;
    int32_t position = 0;  // mode 1 read and write offset
    int32_t size = 0;      // mode 1: high-water mark of what was written, or the loaded length
    int32_t readOnly = 0;  // set by the openers for reading; 0: close writes the end tag
};

// Opens a data file for reading in file mode; false when it cannot be opened (the data-file
// layer has told the user).
bool openRead(RecordStream& stream, std::string_view path);

// Reads a whole data file into a new buffer and continues in memory mode; false when the
// file cannot be opened or read, or holds more than `maxSize` bytes (logged).
bool openReadToMemory(RecordStream& stream, std::string_view path, int64_t maxSize = INT32_MAX - 1);

// Memory mode on a copy of bytes already in memory, for reading (films and sceneries held
// in memory, tools, fuzzing).
void openReadFromBytes(RecordStream& stream, const void* data, size_t size);

// Memory mode with a new empty buffer of 150,000 bytes, for writing.
void createMemory(RecordStream& stream);

// Writes the buffer's `size` bytes and the end tag to a data file (opened or created, in
// place); false when it cannot be opened or written.
bool saveMemoryTo(RecordStream& stream, std::string_view path);

// The buffer's `size` bytes followed by the end tag: what saveMemoryTo writes.
std::vector<uint8_t> memoryWithEndTag(const RecordStream& stream);

// File mode: writes the end tag unless read-only, and closes. Memory mode: frees the buffer.
void close(RecordStream& stream);

// Back to the start (file mode also clears atEnd).
void rewind(RecordStream& stream);

// True while the stream holds an open file or buffer.
bool isOpen(const RecordStream& stream);

// Current offset: the file position, or `position`.
int32_t currentOffset(const RecordStream& stream);

// Remembers the current offset as the start of the record about to be written.
void markRecordStart(RecordStream& stream);

// Writes the remembered start offset as the record's trailer.
void endRecord(RecordStream& stream);

// Reads a trailer into markOffset.
void skipTrailer(RecordStream& stream);

// True when the stream is closed, when a memory read position has reached `size` (atEnd is
// then set), or when a file read came short.
bool atEndOfData(RecordStream& stream);

void writeBytes(RecordStream& stream, const void* data, int32_t n);
void write16(RecordStream& stream, int32_t field);  // the low 16 bits
void write32(RecordStream& stream, int32_t field);

// Copies n bytes; false (and atEnd set) when fewer were there: the rest of the destination
// is zeroed. A negative n reads nothing.
bool readBytes(RecordStream& stream, void* destination, int32_t n);
// Skips n bytes as readBytes would read them; false when fewer were there.
bool skipBytes(RecordStream& stream, int32_t n);
int32_t read16(RecordStream& stream);  // sign-extended; 0 when nothing was there
int32_t read32(RecordStream& stream);  // 0 when nothing was there

}  // namespace assets
