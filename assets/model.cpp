/*
 * Reads models and object files from bytes into Model3D and ObjectTypeHeader, writes them back,
 * and finds the pixels a facet is drawn with. A Reader that knows its bounds feeds ReadTypeHeader
 * and ReadModelBody, which follow the file's order and branch on its version; the result is built
 * aside and moved to the caller only on success. Loading scales part of the geometry up by
 * kLoadShift, and writing scales it back down. The writer produces only the newest layout, so the
 * reading and writing functions must be changed together.
 */
#include "assets/model.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "foundation/data_files.h"
#include "foundation/errors.h"
#include "foundation/language.h"
#include "assets/images.h"
#include "assets/object_params.h"
#include "platform/files.h"

namespace assets {


namespace {

// These sizes must match, byte for byte, what the functions below read and write, because room is
// checked once per record and the single reads do not check again.
constexpr size_t kFacetRecordBytes = 168;
constexpr size_t kSlotRecordBytes = 48;
constexpr size_t kPartRecordBytes = 120;
constexpr size_t kFramesBytes = 48;
constexpr size_t kBlockFixedBytes = 404;  // header fields, mountPoints, volumes before the slots
constexpr size_t kTypeHeaderBytes = 2 * kObjectNameBytes + 2 * kObjectParameters + 2 + 2 + 4 + 4;
// The smallest texture word that means pixels stored with the facet. Below it, a non-zero word
// holds an image number in its low byte and an image kind above that, and zero leaves the choice
// to slotId.
constexpr int32_t kOwnPixels = 65536;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// A little-endian reader over a byte range that refuses to go past its end.
class Reader {
  public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t pos() const { return pos_; }
    size_t left() const { return size_ - pos_; }
    const std::string& why() const { return why_; }

    // Fails with "truncated" unless n bytes remain for `what`.
    bool Need(uint64_t n, const std::string& what) {
        // Compared with what is left, not as pos_ + n, which could wrap for a huge n taken from
        // the file.
        if (n <= left()) return true;
        return Fail(Format("truncated: %s needs %llu bytes at offset %zu, %zu left", what.c_str(),
                           static_cast<unsigned long long>(n), pos_, left()));
    }
    // Keeps the first reason, the one closest to the cause. Returning false lets callers fail and
    // return in one statement.
    bool Fail(std::string why) {
        if (why_.empty()) why_ = std::move(why);
        return false;
    }
    bool SeekTo(int64_t pos, const char* what) {
        if (pos < 0 || static_cast<uint64_t>(pos) > size_) {
            return Fail(Format("%s points to offset %lld, outside the file of %zu bytes", what,
                               static_cast<long long>(pos), size_));
        }
        pos_ = static_cast<size_t>(pos);
        return true;
    }

    // The callers have checked the room with Need.
    int32_t I16() {
        int16_t v = static_cast<int16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    uint16_t U16() { return static_cast<uint16_t>(I16()); }
    uint8_t U8() { return data_[pos_++]; }
    uint32_t U32() {
        uint32_t v = uint32_t{data_[pos_]} | uint32_t{data_[pos_ + 1]} << 8 |
                     uint32_t{data_[pos_ + 2]} << 16 | uint32_t{data_[pos_ + 3]} << 24;
        pos_ += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    Vec3 Vec3I16() {
        Vec3 v;
        v.x = I16();
        v.y = I16();
        v.z = I16();
        return v;
    }
    Vec3 Vec3I32() {
        Vec3 v;
        v.x = I32();
        v.y = I32();
        v.z = I32();
        return v;
    }
    void Bytes(size_t n, uint8_t* out) {
        std::memcpy(out, data_ + pos_, n);
        pos_ += n;
    }
    void Skip(size_t n) { pos_ += n; }
    // A NUL-terminated text in a fixed field of `width` bytes; the last byte always ends it.
    std::string Text(size_t width) {
        const char* p = reinterpret_cast<const char*>(data_ + pos_);
        size_t n = 0;
        while (n + 1 < width && p[n] != '\0') ++n;
        // Moves past the whole field whatever the text's length, so that the next field is read
        // from its own place.
        pos_ += width;
        return std::string(p, n);
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    std::string why_;
};

// A pixel block of width x height bytes, refused when a size is negative or the block is
// larger than what is left of the file (so no allocation is driven beyond the file).
bool ReadPixels(Reader& r, int64_t width, int64_t height, std::vector<uint8_t>* out,
                const std::string& what) {
    // Checked before the cast below, where a negative side would turn into a huge unsigned one.
    if (width < 0 || height < 0) {
        return r.Fail(Format("%s has a negative size %lld x %lld", what.c_str(),
                             static_cast<long long>(width), static_cast<long long>(height)));
    }
    uint64_t n = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (!r.Need(n, what + " pixels")) return false;
    out->assign(static_cast<size_t>(n), 0);
    // An empty vector may give a null data pointer, which memcpy must not be handed even for no
    // bytes.
    if (n) r.Bytes(static_cast<size_t>(n), out->data());
    return true;
}

// Four {width, height, pixels flag} triples, then the pixels of each flagged frame.
bool ReadFrames(Reader& r, TextureFrame frames[kTextureFrames], const std::string& what) {
    if (!r.Need(kFramesBytes, what + " frames")) return false;
    bool flagged[kTextureFrames];
    for (int i = 0; i < kTextureFrames; ++i) {
        frames[i].width = r.I32();
        frames[i].height = r.I32();
        flagged[i] = r.U32() != 0;
    }
    for (int i = 0; i < kTextureFrames; ++i) {
        if (!flagged[i]) continue;
        if (!ReadPixels(r, frames[i].width, frames[i].height, &frames[i].pixels,
                        what + Format(" frame %d", i))) {
            return false;
        }
    }
    return true;
}

// Makes the vertex order agree with the stored normal: judged by the first vertex after the
// first two that is not on their line. Products are exact (64 bits): with 32-bit ones a
// facet a few thousand units across wraps and is turned inside out at random.
void RepairWinding(Facet* f) {
    int n = f->vertexCount;
    if (n < 3) return;
    const Vec3& a = f->vertices[0];
    const Vec3& b = f->vertices[1];
    int64_t ux = int64_t{b.x} - a.x, uy = int64_t{b.y} - a.y, uz = int64_t{b.z} - a.z;
    for (int i = 2; i < n; ++i) {
        const Vec3& p = f->vertices[i];
        int64_t vx = int64_t{p.x} - a.x, vy = int64_t{p.y} - a.y, vz = int64_t{p.z} - a.z;
        // The cross product of a-to-b and a-to-p is the normal that the vertex order implies, and
        // its dot product with the stored normal gives the verdict. With normal (0, 0, 255) and
        // vertices (0, 0, 0), (0, 10, 0), (10, 10, 0), cz is 0 * 10 - 10 * 10 = -100 and d is
        // -25500, so the order is reversed.
        int64_t cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
        int64_t d = f->normal.x * cx + f->normal.y * cy + f->normal.z * cz;
        // Zero means that p lies on the line through a and b, or that the stored normal favours
        // neither side; a facet where this holds for each vertex keeps its order.
        if (d == 0) continue;
        if (d < 0) {
            std::reverse(f->vertices, f->vertices + n);
            // Normals belong to vertices by position, so both lists turn together.
            if (!f->normals.empty()) std::reverse(f->normals.begin(), f->normals.end());
        }
        return;
    }
}

int32_t Clamp255(int32_t v) {
    return std::clamp(v, -255, 255);
}

bool ReadFacet(Reader& r, int version, int index, Facet* f) {
    std::string what = Format("facet %d", index);
    if (!r.Need(kFacetRecordBytes, what)) return false;
    f->kind = r.I16();
    for (Vec3& v : f->vertices) v = r.Vec3I16();
    f->vertexCount = r.U8();
    f->partId = r.U8();
    // Moving parts are read only from version 260 on, so whatever this byte holds in an older file
    // must not refer to one.
    if (version < 260) f->partId = 0;
    f->centre = r.Vec3I16();
    f->normal = r.Vec3I16();
    f->colour = r.I16();
    f->family = r.U8();
    f->slotId = r.U8();
    r.Skip(2);
    f->texture = r.U32();
    for (Vec3& v : f->texAxes) v = r.Vec3I32();
    f->size1 = r.I16();
    f->size2 = r.I16();
    f->detailMask = r.U8();
    f->flags = r.U8();
    bool hasNormals = r.U32() != 0;
    // Must precede the normals and RepairWinding, which use vertexCount as a length; RepairWinding
    // indexes the fixed vertices array with it.
    if (f->vertexCount > kMaxFacetVertices) {
        return r.Fail(Format("%s declares %d vertices (at most %d)", what.c_str(), f->vertexCount,
                             kMaxFacetVertices));
    }
    // For kind 2 the stored size2 is ignored: a size1 of 128 means 128 x 64 = 8192 bytes.
    if (f->texture >= kOwnPixels) {
        // A sphere's map is twice as wide as high.
        int64_t height = f->kind == 2 ? f->size1 / 2 : f->size2;
        if (f->kind == 2 && f->size1 < 0) height = 0;  // reported as the negative width
        if (!ReadPixels(r, f->size1, height, &f->ownPixels, what + " texture")) return false;
    }
    if (hasNormals) {
        if (!r.Need(uint64_t{f->vertexCount} * 6, what + " normals")) return false;
        f->normals.resize(f->vertexCount);
        for (Vec3& n : f->normals) {
            Vec3 v = r.Vec3I16();
            n = {Clamp255(v.x), Clamp255(v.y), Clamp255(v.z)};
        }
    }
    // What a later version added is read only from that version on; older files leave the Facet
    // defaults in place.
    if (version >= 263) {
        if (!r.Need(4, what + " repeats")) return false;
        f->repeatU = r.I16();
        f->repeatV = r.I16();
    }
    if (version >= 264 && !ReadFrames(r, f->frames, what)) return false;
    // Comes after the normals are in, so that they can be turned with the vertices, and before the
    // load shift, while coordinates still have 16-bit range.
    RepairWinding(f);
    // Clears the two top bits, so a value such as 0xC5 from the file becomes 0x05.
    f->flags &= 0x3F;
    return true;
}

// Checks no room itself: ReadModelBody has made sure of 120 bytes for every record before the
// first call.
bool ReadPart(Reader& r, MovingPart* p) {
    p->partIdent = r.I32();
    for (int32_t& m : p->baseMatrix.m) m = r.I32();
    for (int32_t& m : p->currentMatrix.m) m = r.I32();
    p->partAngle = r.I32();
    p->pivot = r.Vec3I32();
    r.Bytes(sizeof p->rest, p->rest);
    return true;
}

// The model from the reader's position; fills *m (already cleared) or fails.
ObjectFileStatus ReadModelBody(Reader& r, Model3D* m) {
    // Kept because the block length is measured from the model's own start plus the ten bytes of
    // these five words.
    const int64_t start = static_cast<int64_t>(r.pos());
    if (!r.Need(10, "model header")) return ObjectFileStatus::Damaged;
    m->facetCount = r.I16();
    m->headerValue = r.I16();
    m->familyCount = r.I16();
    m->version = r.I16();
    m->blockSize = r.I16();
    const int version = m->version;
    // The version is judged before the rest, because it decides how the data after these words is
    // laid out. TooOld is told apart from Damaged because Report sends it to FatalError.
    if (version < kOldestModelVersion) {
        r.Fail(Format("object file version %d is older than %d", version, kOldestModelVersion));
        return ObjectFileStatus::TooOld;
    }
    if (m->facetCount < 0) {
        r.Fail(Format("negative facet count %d", m->facetCount));
        return ObjectFileStatus::Damaged;
    }
    if (m->familyCount < 0 || m->familyCount > kMaxFamilies) {
        r.Fail(Format("%d families (0 ... %d allowed)", m->familyCount, kMaxFamilies));
        return ObjectFileStatus::Damaged;
    }

    // Files before version 262 hold 8 slots, which makes a block of 404 + 8 * 48 = 788 bytes; any
    // other entries of textureSlots stay as constructed.
    const int slots = version < 262 ? 8 : kTextureSlots;
    // Remembered until the facets have been read, since the slots' pixels follow only after them.
    bool slotPixels[kTextureSlots] = {};
    if (!r.Need(kBlockFixedBytes + kSlotRecordBytes * slots, "header block")) {
        return ObjectFileStatus::Damaged;
    }
    m->scaleShift = r.I16();
    m->mountCount = r.I16();
    for (int32_t& v : m->headerSpare) v = r.I16();
    for (auto& row : m->mountPoints)
        for (int32_t& v : row) v = r.I16();
    m->volumeCount = r.I16();
    for (auto& row : m->volumes)
        for (int32_t& v : row) v = r.I16();
    for (int i = 0; i < slots; ++i) {
        TextureSlot& s = m->textureSlots[i];
        s.slotId = r.I16();
        s.second = r.I16();
        s.width = r.I16();
        s.height = r.I16();
        slotPixels[i] = r.U32() != 0;
        for (Vec3& a : s.slotAxes) a = r.Vec3I32();
    }
    // Whatever the block held, the rest follows where its declared length ends.
    if (!r.SeekTo(start + 10 + m->blockSize, "the header block length")) {
        return ObjectFileStatus::Damaged;
    }

    if (!r.Need(uint64_t(m->familyCount) * 6, "family points")) return ObjectFileStatus::Damaged;
    for (int i = 0; i < m->familyCount; ++i) m->familyPoints[i] = r.Vec3I16();

    // Every facet needs at least its record: a huge count in a small file stops here,
    // before anything is allocated for it.
    if (!r.Need(uint64_t(m->facetCount) * kFacetRecordBytes,
                Format("%d facet records", m->facetCount))) {
        return ObjectFileStatus::Damaged;
    }
    // The vector is longer than facetCount by kSpareFacets blank records, so facetCount and not
    // facets.size() tells how many facets the model has.
    m->facets.assign(size_t(m->facetCount) + kSpareFacets, Facet{});
    for (int i = 0; i < m->facetCount; ++i) {
        if (!ReadFacet(r, version, i, &m->facets[i])) return ObjectFileStatus::Damaged;
    }

    for (int i = 0; i < slots; ++i) {
        TextureSlot& s = m->textureSlots[i];
        if (slotPixels[i] &&
            !ReadPixels(r, s.width, s.height, &s.pixels, Format("texture slot %d", i))) {
            return ObjectFileStatus::Damaged;
        }
    }

    if (version >= 260) {
        if (!r.Need(2, "moving part count")) return ObjectFileStatus::Damaged;
        int32_t declared = r.I16();
        if (declared < 0) {
            r.Fail(Format("negative moving part count %d", declared));
            return ObjectFileStatus::Damaged;
        }
        if (!r.Need(uint64_t(declared) * kPartRecordBytes, Format("%d moving parts", declared))) {
            return ObjectFileStatus::Damaged;
        }
        for (int i = 0; i < declared; ++i) {
            MovingPart part;
            ReadPart(r, &part);
            if (part.partIdent == 0) continue;  // an unused record: neither stored nor counted
            // The limit applies to used records only, so a declared count above kMaxParts still
            // loads when enough of its records are unused.
            if (m->partCount == kMaxParts) {
                r.Fail(Format("more than %d moving parts", kMaxParts));
                return ObjectFileStatus::Damaged;
            }
            m->parts[m->partCount++] = part;
        }
    }
    if (version >= 261) {
        if (!r.Need(2, "extra word")) return ObjectFileStatus::Damaged;
        m->extraWord = r.U16();
    }
    if (version >= 266) {
        for (int i = 0; i < kTextureSlots; ++i) {
            if (!ReadFrames(r, m->textureSlots[i].frames, Format("texture slot %d", i))) {
                return ObjectFileStatus::Damaged;
            }
        }
    }

    // Must follow the facets and the parts, whose coordinates it scales. From here on appliedShift
    // records by how much, which the writer needs to get back to file units.
    Model3DApplyShift(m);
    // Replaces the version from the file: the model now has the form that WriteModelBody produces,
    // with defaults for whatever an older layout lacked.
    m->version = kModelVersion;
    m->scale = 1.0f;
    return ObjectFileStatus::Ok;
}

ObjectFileStatus ReadTypeHeader(Reader& r, ObjectTypeHeader* h) {
    if (!r.Need(kTypeHeaderBytes, "object type header")) return ObjectFileStatus::Damaged;
    h->name = r.Text(kObjectNameBytes);
    h->secondName = r.Text(kObjectNameBytes);
    for (int32_t& p : h->params) p = r.I16();
    h->objectClass = r.I16();
    int32_t length = r.I16();
    h->ignoredWord = r.U32();
    h->hasModel = r.U32() != 0;
    if (length < 0) {
        r.Fail(Format("negative description length %d", length));
        return ObjectFileStatus::Damaged;
    }
    if (length != 0) {
        // The length leaves out the closing NUL, which is stored all the same: length 5 takes 6
        // bytes. With length 0 there is no NUL either.
        if (!r.Need(uint64_t(length) + 1, "description")) return ObjectFileStatus::Damaged;
        h->description = r.Text(size_t(length) + 1);
    }
    return ObjectFileStatus::Ok;
}

void SetWhy(std::string* why, const std::string& text) {
    if (why) *why = text;
}

// --- Writing ----------------------------------------------------------------------------

class Writer {
  public:
    // Writing goes on after a failure, so the bytes are of no use unless ok() holds at the end.
    // The output vector belongs to the caller and must outlive the Writer.
    explicit Writer(std::vector<uint8_t>* out) : out_(out) {}

    bool ok() const { return why_.empty(); }
    const std::string& why() const { return why_; }
    void Fail(std::string why) {
        if (why_.empty()) why_ = std::move(why);
    }

    // A value out of range is recorded as a failure and its low 16 bits are still written, so
    // callers need no test after each field.
    void I16(int64_t v, const char* what) {
        if (v < -32768 || v > 32767) {
            Fail(Format("%s %lld does not fit in 16 bits", what, static_cast<long long>(v)));
        }
        U16Raw(static_cast<uint16_t>(v));
    }
    void U8(int64_t v, const char* what) {
        if (v < 0 || v > 255) Fail(Format("%s %lld does not fit in a byte", what, (long long)v));
        out_->push_back(static_cast<uint8_t>(v));
    }
    void U16Raw(uint16_t v) {
        out_->push_back(static_cast<uint8_t>(v));
        out_->push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) out_->push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void Vec3I16(Vec3 v, const char* what) {
        I16(v.x, what);
        I16(v.y, what);
        I16(v.z, what);
    }
    void Vec3I32(Vec3 v) {
        I32(v.x);
        I32(v.y);
        I32(v.z);
    }
    void Bytes(const void* data, size_t n) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        out_->insert(out_->end(), p, p + n);
    }
    void Zeros(size_t n) { out_->insert(out_->end(), n, 0); }
    // The counterpart of Reader::Text: width must be at least 1, and a text may fill at most width
    // - 1 bytes because the last one stays zero.
    void Text(const std::string& text, size_t width, const char* what) {
        if (text.size() >= width) Fail(Format("%s is longer than %zu bytes", what, width - 1));
        size_t n = std::min(text.size(), width - 1);
        Bytes(text.data(), n);
        Zeros(width - n);
    }
    // The count must match exactly, since the reader works out the block's length from the sizes
    // alone and a surplus byte would displace everything after it.
    void Pixels(const std::vector<uint8_t>& pixels, int64_t width, int64_t height,
                const std::string& what) {
        if (width < 0 || height < 0 ||
            static_cast<uint64_t>(pixels.size()) !=
                static_cast<uint64_t>(width) * static_cast<uint64_t>(height)) {
            Fail(Format("%s holds %zu pixels for %lld x %lld", what.c_str(), pixels.size(),
                        static_cast<long long>(width), static_cast<long long>(height)));
        }
        Bytes(pixels.data(), pixels.size());
    }
    void Frames(const TextureFrame frames[kTextureFrames], const std::string& what) {
        for (int i = 0; i < kTextureFrames; ++i) {
            I32(frames[i].width);
            I32(frames[i].height);
            U32(frames[i].pixels.empty() ? 0 : 1);
        }
        for (int i = 0; i < kTextureFrames; ++i) {
            if (!frames[i].pixels.empty()) {
                Pixels(frames[i].pixels, frames[i].width, frames[i].height,
                       what + Format(" frame %d", i));
            }
        }
    }

  private:
    std::vector<uint8_t>* out_;
    std::string why_;
};

// Undoes the load shift exactly for values it produced. With a shift of 4, 48 returns to 3; a
// later edit to 50 also gives 3, as the low bits are dropped.
Vec3 Unshift(Vec3 v, int shift) {
    return {v.x >> shift, v.y >> shift, v.z >> shift};
}

void WriteModelBody(Writer& w, const Model3D& m) {
    // Shifting a 32-bit value by 32 or more, or by a negative amount, is undefined, so the shift
    // is held within 0 ... 31.
    const int shift = std::clamp(m.appliedShift, 0, 31);
    // A bad count returns at once, unlike the later failures, because the loops below index arrays
    // with these counts.
    if (m.facetCount < 0 || static_cast<size_t>(m.facetCount) > m.facets.size()) {
        w.Fail(Format("facet count %d but %zu facet records", m.facetCount, m.facets.size()));
        return;
    }
    if (m.familyCount < 0 || m.familyCount > kMaxFamilies) {
        w.Fail(Format("%d families (0 ... %d allowed)", m.familyCount, kMaxFamilies));
        return;
    }
    if (m.partCount < 0 || m.partCount > kMaxParts) {
        w.Fail(Format("%d moving parts (0 ... %d allowed)", m.partCount, kMaxParts));
        return;
    }
    w.I16(m.facetCount, "facet count");
    w.I16(m.headerValue, "header value");
    w.I16(m.familyCount, "family count");
    w.I16(kModelVersion, "version");
    // Worked out from what is written here and not taken from m.blockSize, as ReadModelBody seeks
    // by this number to find the family points.
    w.I16(kBlockFixedBytes + kSlotRecordBytes * kTextureSlots, "block size");
    w.I16(m.scaleShift, "scale shift");
    w.I16(m.mountCount, "mount count");
    for (int32_t v : m.headerSpare) w.I16(v, "header field");
    for (const auto& row : m.mountPoints)
        for (int32_t v : row) w.I16(v, "mount point value");
    w.I16(m.volumeCount, "collision volume count");
    for (const auto& row : m.volumes)
        for (int32_t v : row) w.I16(v, "collision volume value");
    for (const TextureSlot& s : m.textureSlots) {
        w.I16(s.slotId, "slot id");
        w.I16(s.second, "slot value");
        w.I16(s.width, "slot width");
        w.I16(s.height, "slot height");
        w.U32(s.pixels.empty() ? 0 : 1);
        for (const Vec3& a : s.slotAxes) w.Vec3I32(a);
    }
    for (int i = 0; i < m.familyCount; ++i) w.Vec3I16(m.familyPoints[i], "family point");
    for (int i = 0; i < m.facetCount; ++i) {
        const Facet& f = m.facets[i];
        std::string what = Format("facet %d", i);
        if (f.vertexCount > kMaxFacetVertices) {
            w.Fail(what +
                   Format(" has %d vertices (at most %d)", f.vertexCount, kMaxFacetVertices));
        }
        if (!f.normals.empty() && f.normals.size() != f.vertexCount) {
            w.Fail(what +
                   Format(" has %zu normals for %d vertices", f.normals.size(), f.vertexCount));
        }
        w.I16(f.kind, "facet kind");
        // Loading scaled only the vertices, the texture axes and the part pivots, so the centre
        // and the normals are written as they stand.
        for (const Vec3& v : f.vertices) w.Vec3I16(Unshift(v, shift), "vertex coordinate");
        w.U8(f.vertexCount, "vertex count");
        w.U8(f.partId, "part id");
        w.Vec3I16(f.centre, "facet centre");
        w.Vec3I16(f.normal, "facet normal");
        w.I16(f.colour, "facet colour");
        w.U8(f.family, "family");
        w.U8(f.slotId, "slot id");
        w.Zeros(2);
        w.U32(f.texture);
        for (const Vec3& a : f.texAxes) w.Vec3I32(Unshift(a, shift));
        w.I16(f.size1, "texture width");
        w.I16(f.size2, "texture height");
        w.U8(f.detailMask, "detail mask");
        w.U8(f.flags, "flags");
        w.U32(f.normals.empty() ? 0 : 1);
        if (f.texture >= kOwnPixels) {
            int64_t height = f.kind == 2 ? f.size1 / 2 : f.size2;
            w.Pixels(f.ownPixels, f.size1, height, what + " texture");
        } else if (!f.ownPixels.empty()) {
            // The reader looks for own pixels only when the word is 65536 or more, so these would
            // be lost.
            w.Fail(what + " has pixels of its own but its texture word is below 65536");
        }
        for (const Vec3& n : f.normals) w.Vec3I16(n, "vertex normal");
        w.I16(f.repeatU, "repeat");
        w.I16(f.repeatV, "repeat");
        w.Frames(f.frames, what);
    }
    for (int i = 0; i < kTextureSlots; ++i) {
        const TextureSlot& s = m.textureSlots[i];
        if (!s.pixels.empty()) w.Pixels(s.pixels, s.width, s.height, Format("texture slot %d", i));
    }
    w.I16(m.partCount, "part count");
    for (int i = 0; i < m.partCount; ++i) {
        const MovingPart& p = m.parts[i];
        // ReadModelBody drops a record with id 0, so writing one would change the part count on
        // the way back.
        if (p.partIdent == 0) w.Fail(Format("moving part %d has id 0 (read as unused)", i));
        w.I32(p.partIdent);
        for (int32_t v : p.baseMatrix.m) w.I32(v);
        for (int32_t v : p.currentMatrix.m) w.I32(v);
        w.I32(p.partAngle);
        w.Vec3I32(Unshift(p.pivot, shift));
        w.Bytes(p.rest, sizeof p.rest);
    }
    w.U16Raw(m.extraWord);
    for (int i = 0; i < kTextureSlots; ++i)
        w.Frames(m.textureSlots[i].frames, Format("texture slot %d", i));
}

// --- Reading by name -------------------------------------------------------------------

bool ReadNamed(std::string_view name, std::vector<uint8_t>* bytes) {
    if (foundation::ReadDataFile(name, bytes, kMaxObjectFileBytes)) return true;
    foundation::ShowError("cannot read the object file " + std::string(name));
    return false;
}

bool Report(std::string_view name, ObjectFileStatus status, const std::string& why) {
    if (status == ObjectFileStatus::Ok) return true;
    std::string message = std::string(name) + ": " + why;
    if (status == ObjectFileStatus::TooOld) {
        foundation::FatalError(message.c_str(), "Object", 2037);
    } else {
        foundation::ShowError(message);
    }
    return false;
}

}  // namespace

// *consumed is set only on success and tells where the model ended, so a caller can go on with
// data behind it.
ObjectFileStatus ReadModel3D(const uint8_t* data, size_t size, Model3D* model, std::string* why,
                             size_t* consumed) {
    Reader r(data, size);
    Model3D fresh;
    ObjectFileStatus status = ReadModelBody(r, &fresh);
    if (status != ObjectFileStatus::Ok) {
        SetWhy(why, r.why());
        return status;
    }
    *model = std::move(fresh);
    if (consumed) *consumed = r.pos();
    return status;
}

ObjectFileStatus ReadObjectFile(const uint8_t* data, size_t size, ObjectTypeHeader* header,
                                Model3D* model, std::string* why) {
    Reader r(data, size);
    ObjectTypeHeader h;
    ObjectFileStatus status = ReadTypeHeader(r, &h);
    Model3D fresh;
    // With a null model the model's bytes are not looked at, which lets ReadObjectTypeName fetch a
    // name without decoding any geometry.
    if (status == ObjectFileStatus::Ok && h.hasModel && model) {
        // A reader of its own, so offsets in the model's messages count from the start of the
        // model and not of the file.
        Reader rest(data + r.pos(), size - r.pos());
        status = ReadModelBody(rest, &fresh);
        if (status != ObjectFileStatus::Ok) {
            SetWhy(why, "model: " + rest.why());
            return status;
        }
    }
    if (status != ObjectFileStatus::Ok) {
        SetWhy(why, r.why());
        return status;
    }
    *header = std::move(h);
    // A file without a model leaves *model unchanged, so callers go by header->hasModel.
    if (header->hasModel && model) *model = std::move(fresh);
    return status;
}

// Expects a bare model with no type header before it; ObjectTypeHeaderRead takes the files that
// have one.
bool Model3DLoad(Model3D* model, std::string_view name) {
    std::vector<uint8_t> bytes;
    if (!ReadNamed(name, &bytes)) return false;
    std::string why;
    return Report(name, ReadModel3D(bytes.data(), bytes.size(), model, &why), why);
}

bool ObjectTypeHeaderRead(ObjectTypeHeader* header, Model3D* model, std::string_view name) {
    std::vector<uint8_t> bytes;
    if (!ReadNamed(name, &bytes)) return false;
    std::string why;
    return Report(name, ReadObjectFile(bytes.data(), bytes.size(), header, model, &why), why);
}

std::array<int32_t, kObjectParameters> ObjectTypeParameters(const ObjectTypeHeader& header) {
    std::array<int32_t, kObjectParameters> params;
    for (int i = 0; i < kObjectParameters; ++i) {
        // For class 1, the values from kFirstRunTime on are not taken from the header but given as
        // 0.
        params[i] = header.objectClass == 1 && i >= fighter::kFirstRunTime ? 0 : header.params[i];
    }
    return params;
}

std::string ObjectTypeDisplayName(const ObjectTypeHeader& header) {
    std::string name = foundation::PickLanguageText(header.name);
    if (name.size() > 47) name.resize(47);
    return name;
}

bool ReadObjectTypeName(std::string_view fileName, std::string* displayName) {
    ObjectTypeHeader header;
    if (!ObjectTypeHeaderRead(&header, nullptr, fileName)) return false;
    *displayName = ObjectTypeDisplayName(header);
    return true;
}

bool WriteModel3D(const Model3D& model, std::vector<uint8_t>* out, std::string* why) {
    std::vector<uint8_t> bytes;
    Writer w(&bytes);
    WriteModelBody(w, model);
    if (!w.ok()) {
        SetWhy(why, w.why());
        return false;
    }
    *out = std::move(bytes);
    return true;
}

bool WriteObjectFile(const ObjectTypeHeader& header, const Model3D* model,
                     std::vector<uint8_t>* out, std::string* why) {
    std::vector<uint8_t> bytes;
    Writer w(&bytes);
    w.Text(header.name, kObjectNameBytes, "name");
    w.Text(header.secondName, kObjectNameBytes, "second name");
    for (int32_t p : header.params) w.I16(p, "parameter");
    w.I16(header.objectClass, "object class");
    // Reader::Text stops at the first NUL, so the rest of such a text would not come back.
    if (header.description.find('\0') != std::string::npos) {
        w.Fail("the description holds a NUL byte");
    }
    w.I16(static_cast<int64_t>(header.description.size()), "description length");
    w.U32(header.ignoredWord);
    w.U32(model ? 1 : 0);
    if (!header.description.empty()) {
        w.Bytes(header.description.data(), header.description.size());
        w.Zeros(1);
    }
    if (model) WriteModelBody(w, *model);
    if (!w.ok()) {
        SetWhy(why, w.why());
        return false;
    }
    *out = std::move(bytes);
    return true;
}

void Model3DInit(Model3D* model) {
    foundation::BuildMathTables();
    *model = Model3D{};
    model->facets.assign(kSpareFacets, Facet{});
    model->headerValue = 420;
    model->blockSize = 2472;
    model->version = kModelVersion;
    static const Vec3 kDirections[7] = {{0, 0, 0},    {0, 255, 0}, {0, -255, 0}, {255, 0, 0},
                                        {-255, 0, 0}, {0, 0, 255}, {0, 0, -255}};
    model->familyCount = 7;
    for (int i = 0; i < 7; ++i)
        model->familyPoints[i] = foundation::NormalizeByte90(kDirections[i]);
}

// Leaves a usable initial model rather than a bare one, with spare facets and family points built
// anew.
void Model3DFree(Model3D* model) {
    Model3DInit(model);
}

void Model3DApplyShift(Model3D* model) {
    // Makes a second call harmless; without it the coordinates would be scaled twice while the
    // writer undoes a single shift.
    if (model->appliedShift != 0) return;
    constexpr int shift = kLoadShift;
    auto up = [](Vec3& v) {
        // Shifted as unsigned so that negative values and overflow are well defined; with a shift
        // of 4, -3 becomes -48.
        v.x = static_cast<int32_t>(static_cast<uint32_t>(v.x) << shift);
        v.y = static_cast<int32_t>(static_cast<uint32_t>(v.y) << shift);
        v.z = static_cast<int32_t>(static_cast<uint32_t>(v.z) << shift);
    };
    for (Facet& f : model->facets) {
        for (Vec3& v : f.vertices) up(v);
        for (Vec3& a : f.texAxes) up(a);
    }
    for (MovingPart& p : model->parts) up(p.pivot);
    model->appliedShift = shift;
}

// The returned pointer belongs to the facet, the image table or a slot, and holds only as long as
// those pixels are left alone. The call can also change size1 and size2, so read the sizes after
// it.
const uint8_t* FacetTexture(Model3D* model, Facet* facet) {
    if (facet->texture >= kOwnPixels) {
        // The first frame is moved into ownPixels and its size replaces the facet's. That empties
        // frames[0], so later calls go straight to ownPixels.
        TextureFrame& first = facet->frames[0];
        if (!first.pixels.empty()) {
            facet->ownPixels = std::move(first.pixels);
            first.pixels.clear();
            facet->size1 = first.width;
            facet->size2 = first.height;
        }
        return facet->ownPixels.empty() ? nullptr : facet->ownPixels.data();
    }
    if (facet->texture != 0) {
        // A word of 1023 is 0x03FF: image number 255 and kind 3, so imageByRef picks a galaxy by
        // its counter. Each call here advances that counter, even for a fixed row number.
        const assets::ImageEntry* image = assets::imageByRef(
            static_cast<int32_t>(facet->texture & 255), static_cast<int32_t>(facet->texture >> 8));
        return image && !image->pixels.empty() ? image->pixels.data() : nullptr;
    }
    if (facet->slotId == 0) return nullptr;
    for (TextureSlot& slot : model->textureSlots) {
        if (slot.slotId != facet->slotId) continue;
        // Slot pixels can serve several facets, so they are left in place and only the size is
        // copied.
        const TextureFrame& first = slot.frames[0];
        if (!first.pixels.empty()) {
            facet->size1 = first.width;
            facet->size2 = first.height;
            return first.pixels.data();
        }
        // Only kind 1 takes the slot's size; the other kinds keep their own size1 and size2.
        if (facet->kind == 1) {
            facet->size1 = slot.width;
            facet->size2 = slot.height;
        }
        return slot.pixels.empty() ? nullptr : slot.pixels.data();
    }
    return nullptr;
}

// Loaded models hold no part with id 0, so asking for 0 there gives null. The second bound
// protects the fixed array when partCount is too large.
MovingPart* FindPart(Model3D* model, int32_t id) {
    for (int i = 0; i < model->partCount && i < kMaxParts; ++i) {
        if (model->parts[i].partIdent == id) return &model->parts[i];
    }
    return nullptr;
}

}  // namespace assets
