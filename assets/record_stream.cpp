/*
 * Reads and writes a sequential stream of little-endian fields, held either in an open file or in
 * a memory buffer that grows as it is written. An opener closes what the stream held, resets its
 * fields and picks the mode, which the later calls branch on. The 16- and 32-bit calls go through
 * readBytes and writeBytes, so end-of-data and growth are handled there. A record is written as
 * markRecordStart, tag, payload, endRecord; close or saveMemoryTo adds the end tag.
 */
#include "assets/record_stream.h"

#include <algorithm>
#include <cstring>

#include "foundation/data_files.h"
#include "foundation/errors.h"
#include "platform/log.h"
#include "platform/text.h"

namespace assets {
namespace {

constexpr int32_t kStreamOpenMarker = 1;  // `file` of an open memory stream

// Reports a mode that is neither file nor memory as fatal. If FatalError returns, the false lets
// the caller leave the stream untouched.
bool ModeIsValid(const RecordStream& stream) {
    if (stream.mode == kStreamFile || stream.mode == kStreamMemory) return true;
    foundation::FatalError(nullptr, "States", __LINE__);
    return false;
}

// Assigning a fresh object also drops the old buffer, offsets and flags, so nothing carries over
// from earlier use.
void ResetFields(RecordStream& stream) {
    stream = RecordStream{};
}

// Makes room for n bytes at `position`. With capacity 150,000 and position 149,890, n = 9 fits,
// but n = 10 reaches 149,900, the edge of the 100-byte margin, and capacity becomes 300,000.
void ReserveForWrite(RecordStream& stream, int32_t n) {
    // Grow in whole steps until the margin is kept; computed wide so a huge n cannot wrap.
    int64_t needed = static_cast<int64_t>(stream.position) + n;
    int64_t capacity = stream.capacity;
    while (needed >= capacity - kStreamGrowthMargin) capacity += kStreamGrowth;
    if (capacity != stream.capacity) {
        stream.buffer.resize(static_cast<size_t>(capacity));
        stream.capacity = static_cast<int32_t>(capacity);
    }
}

}  // namespace

bool isOpen(const RecordStream& stream) { return stream.file != platform::kInvalidFile; }

// An already open stream is closed first, even if the new file then fails to open; in that case
// the stream stays closed.
bool openRead(RecordStream& stream, std::string_view path) {
    if (isOpen(stream)) close(stream);
    platform::FileHandle file = foundation::OpenDataFileWithWarning(path, foundation::kModeRead);
    if (file == platform::kInvalidFile) return false;
    ResetFields(stream);
    stream.mode = kStreamFile;
    stream.file = file;
    stream.readOnly = 1;
    return true;
}

bool openReadToMemory(RecordStream& stream, std::string_view path, int64_t maxSize) {
    if (isOpen(stream)) close(stream);
    platform::FileHandle file = foundation::OpenDataFileWithWarning(path, foundation::kModeRead);
    if (file == platform::kInvalidFile) return false;
    int64_t length = platform::FileSize(file);
    // The limit below INT32_MAX keeps length + 1 within the 32-bit `capacity`. Only a file above
    // maxSize is logged.
    if (length < 0 || length >= INT32_MAX || length > maxSize) {
        foundation::CloseDataFile(file);
        if (length > maxSize)
            platform::LogWarning("%s: %lld bytes, more than the %lld a file of its kind can hold; not read",
                                 platform::Cp1252ToUtf8(path).c_str(), static_cast<long long>(length),
                                 static_cast<long long>(maxSize));
        return false;
    }
    // One spare zero byte follows the data. It counts in `capacity` but not in `size`, so reads
    // stop before it.
    std::vector<uint8_t> bytes(static_cast<size_t>(length) + 1, 0);
    int64_t got = 0;
    // One read may return fewer bytes than asked for, so reading goes on until the whole length is
    // there or nothing more comes.
    while (got < length) {
        int64_t n = platform::ReadFile(file, bytes.data() + got, length - got);
        if (n <= 0) break;
        got += n;
    }
    foundation::CloseDataFile(file);
    // A short file is refused before the stream is set up, so a partly loaded buffer is never
    // exposed.
    if (got != length) return false;
    ResetFields(stream);
    stream.mode = kStreamMemory;
    stream.file = kStreamOpenMarker;
    stream.buffer = std::move(bytes);
    stream.capacity = static_cast<int32_t>(length + 1);
    stream.size = static_cast<int32_t>(length);
    stream.readOnly = 1;
    return true;
}

// `data` must not point into this stream's own buffer, which is released before the copy is made.
// Sizes above INT32_MAX - 1 are cut to that.
void openReadFromBytes(RecordStream& stream, const void* data, size_t size) {
    if (isOpen(stream)) close(stream);
    ResetFields(stream);
    size = std::min<size_t>(size, INT32_MAX - 1);
    stream.mode = kStreamMemory;
    stream.file = kStreamOpenMarker;
    stream.buffer.assign(size + 1, 0);
    if (size) std::memcpy(stream.buffer.data(), data, size);
    stream.capacity = static_cast<int32_t>(size + 1);
    stream.size = static_cast<int32_t>(size);
    stream.readOnly = 1;
}

// Leaves `size` and `position` at 0 and `readOnly` clear; the zeroed bytes are room to write in,
// not data.
void createMemory(RecordStream& stream) {
    if (isOpen(stream)) close(stream);
    ResetFields(stream);
    stream.mode = kStreamMemory;
    stream.file = kStreamOpenMarker;
    stream.buffer.assign(kStreamGrowth, 0);
    stream.capacity = kStreamGrowth;
}

// Works on a copy, so the stream gains no end tag and can be written further and saved again. An
// empty stream gives just the two bytes 5 and 0.
std::vector<uint8_t> memoryWithEndTag(const RecordStream& stream) {
    std::vector<uint8_t> bytes;
    if (stream.mode == kStreamMemory && stream.size > 0) {
        bytes.assign(stream.buffer.begin(), stream.buffer.begin() + stream.size);
    }
    bytes.push_back(static_cast<uint8_t>(kTagEnd & 0xFF));
    bytes.push_back(static_cast<uint8_t>((kTagEnd >> 8) & 0xFF));
    return bytes;
}

bool saveMemoryTo(RecordStream& stream, std::string_view path) {
    if (stream.mode != kStreamMemory) return false;
    platform::FileHandle file = foundation::OpenDataFile(path, foundation::kModeReadWrite);
    if (file == platform::kInvalidFile) return false;
    std::vector<uint8_t> bytes = memoryWithEndTag(stream);
    int64_t written = platform::WriteFile(file, bytes.data(), static_cast<int64_t>(bytes.size()));
    foundation::CloseDataFile(file);
    return written == static_cast<int64_t>(bytes.size());
}

// Closing a closed stream does nothing, which lets the openers and callers call it freely.
void close(RecordStream& stream) {
    if (!isOpen(stream)) return;
    if (!ModeIsValid(stream)) return;
    if (stream.mode == kStreamFile) {
        // The end tag has to go out while the handle is still open.
        if (!stream.readOnly) write16(stream, kTagEnd);
        foundation::CloseDataFile(stream.file);
        stream.file = platform::kInvalidFile;
    } else {
        stream.position = 0;
        // Assigning a new vector gives the memory back; clear() would keep it allocated.
        stream.buffer = std::vector<uint8_t>();
        stream.capacity = 0;
        stream.size = 0;
        stream.file = platform::kInvalidFile;
    }
}

void rewind(RecordStream& stream) {
    if (!isOpen(stream) || !ModeIsValid(stream)) return;
    if (stream.mode == kStreamFile) {
        platform::SeekFile(stream.file, 0, platform::SeekFrom::Start);
        stream.atEnd = 0;
    } else {
        // `atEnd` may stay set here, but atEndOfData compares the offsets in memory mode and does
        // not rely on the flag.
        stream.position = 0;
    }
}

int32_t currentOffset(const RecordStream& stream) {
    if (stream.mode == kStreamMemory) return stream.position;
    if (!isOpen(stream)) return 0;
    // Seeking by 0 from the current place moves nothing and returns the position; a failed seek
    // counts as offset 0.
    int64_t at = platform::SeekFile(stream.file, 0, platform::SeekFrom::Current);
    return at < 0 ? 0 : static_cast<int32_t>(at);
}

// Call this before writing the tag. There is only one mark, so records cannot be nested: a second
// call would replace the outer start.
void markRecordStart(RecordStream& stream) { stream.markOffset = currentOffset(stream); }

// For a record at offset 0 with a 2-byte tag and 4 bytes of payload, the trailer sits at offset 6
// and holds 0; the next record starts at 10.
void endRecord(RecordStream& stream) { write32(stream, stream.markOffset); }

void skipTrailer(RecordStream& stream) { stream.markOffset = read32(stream); }

// In file mode the end shows only after a read came short: right after the last byte was read this
// is still false.
bool atEndOfData(RecordStream& stream) {
    if (!isOpen(stream)) return true;
    if (stream.mode == kStreamMemory) {
        if (stream.position >= stream.size) stream.atEnd = 1;
        return stream.position >= stream.size;
    }
    return stream.atEnd != 0;
}

// Writes at `position`, over whatever is there. Writing to a closed stream, or n of 0 or less,
// does nothing.
void writeBytes(RecordStream& stream, const void* data, int32_t n) {
    if (n <= 0 || !isOpen(stream) || !ModeIsValid(stream)) return;
    if (stream.mode == kStreamFile) {
        platform::WriteFile(stream.file, data, n);
        return;
    }
    ReserveForWrite(stream, n);
    std::memcpy(stream.buffer.data() + stream.position, data, static_cast<size_t>(n));
    stream.position += n;
    // After a rewind, overwriting earlier bytes must not shorten the data, so `size` only moves
    // up.
    stream.size = std::max(stream.size, stream.position);
}

void write16(RecordStream& stream, int32_t field) {
    uint8_t bytes[2] = {static_cast<uint8_t>(field & 0xFF), static_cast<uint8_t>((field >> 8) & 0xFF)};
    writeBytes(stream, bytes, 2);
}

void write32(RecordStream& stream, int32_t field) {
    // Shifting an unsigned value gives the same bytes for negative numbers: -2 is written as FE FF
    // FF FF.
    auto value = static_cast<uint32_t>(field);
    uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    writeBytes(stream, bytes, 4);
}

// The destination is zeroed first, so a short read, or one on a closed stream, leaves zeros rather
// than old contents.
bool readBytes(RecordStream& stream, void* destination, int32_t n) {
    if (n <= 0) return n == 0;
    auto* out = static_cast<uint8_t*>(destination);
    std::memset(out, 0, static_cast<size_t>(n));
    if (!isOpen(stream) || !ModeIsValid(stream)) {
        stream.atEnd = 1;
        return false;
    }
    if (stream.mode == kStreamMemory) {
        int32_t available = std::max(0, stream.size - stream.position);
        int32_t take = std::min(available, n);
        if (take > 0) std::memcpy(out, stream.buffer.data() + stream.position, static_cast<size_t>(take));
        // A short read still uses up the bytes that were left, so the position ends at `size`.
        stream.position += take;
        if (take < n) stream.atEnd = 1;
        return take == n;
    }
    int64_t got = 0;
    while (got < n) {
        int64_t part = platform::ReadFile(stream.file, out + got, n - got);
        if (part <= 0) break;
        got += part;
    }
    if (got < n) stream.atEnd = 1;
    return got == n;
}

// Memory mode just moves the position. File mode reads into a scratch block, so running out of
// data sets `atEnd` as a normal read does: 1,200 bytes go as 512, 512 and 176.
bool skipBytes(RecordStream& stream, int32_t n) {
    if (n <= 0) return n == 0;
    if (stream.mode == kStreamMemory && isOpen(stream)) {
        int32_t available = std::max(0, stream.size - stream.position);
        int32_t take = std::min(available, n);
        stream.position += take;
        if (take < n) stream.atEnd = 1;
        return take == n;
    }
    uint8_t scratch[512];
    while (n > 0) {
        int32_t part = std::min<int32_t>(n, sizeof scratch);
        if (!readBytes(stream, scratch, part)) return false;
        n -= part;
    }
    return true;
}

int32_t read16(RecordStream& stream) {
    uint8_t bytes[2];
    readBytes(stream, bytes, 2);
    // The int16_t step brings the sign back: FF FF is 65535 as unsigned and comes out as -1.
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}

int32_t read32(RecordStream& stream) {
    uint8_t bytes[4];
    readBytes(stream, bytes, 4);
    // The top byte is widened to unsigned before the shift, since a value of 128 or more would not
    // fit a signed int when moved up by 24 bits.
    uint32_t value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return static_cast<int32_t>(value);
}

}  // namespace assets
