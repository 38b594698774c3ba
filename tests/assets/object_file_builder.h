// Object files of any version, written byte by byte from a description: the fixture that
// the reader is checked against (independent of the library's own writer, which only
// writes the newest version).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math.h"

namespace testfiles {

using foundation::Vec3;

// An append-only buffer that writes multi-byte numbers low byte first, whatever the byte order of
// the machine. Nothing is aligned or padded on its own, so the order of the calls is the file
// layout.
struct Bytes {
    std::vector<uint8_t> b;
    void u8(int v) { b.push_back(uint8_t(v)); }
    // Only the low 16 bits are kept: -2 goes out as FE FF, and 65537 as 01 00.
    void i16(int v) {
        u8(v & 255);
        u8((v >> 8) & 255);
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(int((v >> (8 * i)) & 255));
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void vec16(Vec3 v) {
        i16(v.x);
        i16(v.y);
        i16(v.z);
    }
    void vec32(Vec3 v) {
        i32(v.x);
        i32(v.y);
        i32(v.z);
    }
    void zeros(size_t n) { b.insert(b.end(), n, 0); }
    void raw(const std::vector<uint8_t>& px) { b.insert(b.end(), px.begin(), px.end()); }
    // The string must not be longer than width, because the subtraction is unsigned and would wrap
    // to a huge count. A string that fills the width exactly gets no zero after it.
    void text(const std::string& s, size_t width) {
        b.insert(b.end(), s.begin(), s.end());
        zeros(width - s.size());
    }
};

struct FrameDesc {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // written (and flagged) when not empty
};

struct FacetDesc {
    int kind = 0;
    std::vector<Vec3> vertices;
    // A negative value means the real vertex count. The field is one byte, so 0 to 255 can all be
    // forced while the vertices written stay the same.
    int vertexCountOverride = -1;
    int partId = 0;
    Vec3 centre{};
    Vec3 normal{0, 0, 128};
    int colour = 12;
    int family = 0;
    int slotId = 0;
    uint32_t texture = 0;
    Vec3 texAxes[3]{};
    int size1 = 0, size2 = 0;
    int detailMask = 7;
    int flags = 0;
    std::vector<Vec3> normals;     // flagged when not empty
    std::vector<uint8_t> pixels;   // written when texture >= 65536
    int repeatU = 1, repeatV = 1;  // written from 263
    FrameDesc frame0;              // written from 264
};

struct SlotDesc {
    int slotId = 0, second = 0, width = 0, height = 0;
    std::vector<uint8_t> pixels;
    Vec3 axes[3]{};
    FrameDesc frame0;  // written from 266
};

struct PartDesc {
    int32_t ident = 0;
    Vec3 pivot{};
    int32_t angle = 0;
};

struct FileDesc {
    int version = 266;
    int headerValue = 420;
    // -100000 cannot be stored in 16 bits, so it can mean "not set" and still leave every 16-bit
    // value, negative ones included, free to be forced. An override changes only the word written,
    // never the amount of data that follows.
    int blockSizeOverride = -100000;  // default: what a writer puts there
    int familyCountOverride = -100000;
    int facetCountOverride = -100000;
    int partCountOverride = -100000;
    std::vector<Vec3> families;
    std::vector<FacetDesc> facets;
    std::vector<SlotDesc> slots;  // slot i of the file
    std::vector<PartDesc> parts;
    int tableInUse = 0;
    // Build reads four numbers from each entry, so an inner list must hold at least four. Entries
    // after the nineteenth are not written.
    std::vector<std::vector<int>> mounts;  // kind, x, y, z
    int extraWord = 0;
};

// A fixed part of 48 bytes (three words and 36 zeros), then the pixels. Their number is not
// checked against width and height; the description has to make them agree.
inline void Frames(Bytes& out, const FrameDesc& f0) {
    out.i32(f0.width);
    out.i32(f0.height);
    out.u32(f0.pixels.empty() ? 0 : 1);
    out.zeros(36);
    out.raw(f0.pixels);
}

inline std::vector<uint8_t> Build(const FileDesc& s) {
    Bytes out;
    const int slots = s.version < 262 ? 8 : 16;
    out.i16(s.facetCountOverride != -100000 ? s.facetCountOverride : int(s.facets.size()));
    out.i16(s.headerValue);
    out.i16(s.familyCountOverride != -100000 ? s.familyCountOverride : int(s.families.size()));
    out.i16(s.version);
    // The size counts what lies between this word and the families: 2 + 2 + 6 + 152 + 2 + 240 =
    // 404 bytes, then 48 for each slot. That gives 788 with 8 slots and 1172 with 16.
    out.i16(s.blockSizeOverride != -100000 ? s.blockSizeOverride : 404 + 48 * slots);
    out.i16(0);
    out.i16(s.tableInUse);
    out.zeros(6);
    for (int i = 0; i < 19; ++i) {
        for (int j = 0; j < 4; ++j) {
            out.i16(i < int(s.mounts.size()) ? s.mounts[i][j] : 0);
        }
    }
    out.i16(0);
    out.zeros(240);
    // The whole slot table is written, with empty entries after the described ones, since its
    // length depends on the version alone.
    for (int i = 0; i < slots; ++i) {
        SlotDesc slot = i < int(s.slots.size()) ? s.slots[i] : SlotDesc{};
        out.i16(slot.slotId);
        out.i16(slot.second);
        out.i16(slot.width);
        out.i16(slot.height);
        out.u32(slot.pixels.empty() ? 0 : 0x00ABCDEF);  // any nonzero word flags pixels
        for (const Vec3& a : slot.axes) out.vec32(a);
    }
    for (const Vec3& f : s.families) out.vec16(f);
    for (const FacetDesc& f : s.facets) {
        out.i16(f.kind);
        // There are sixteen places whatever the count says, which keeps the fixed part of a facet
        // at 168 bytes.
        for (int i = 0; i < 16; ++i) out.vec16(i < int(f.vertices.size()) ? f.vertices[i] : Vec3{});
        out.u8(f.vertexCountOverride >= 0 ? f.vertexCountOverride : int(f.vertices.size()));
        out.u8(f.partId);
        out.vec16(f.centre);
        out.vec16(f.normal);
        out.i16(f.colour);
        out.u8(f.family);
        out.u8(f.slotId);
        out.i16(0x7777);  // skipped by the reader
        out.u32(f.texture);
        for (const Vec3& a : f.texAxes) out.vec32(a);
        out.i16(f.size1);
        out.i16(f.size2);
        out.u8(f.detailMask);
        out.u8(f.flags);
        // Just a flag is stored, not how many normals follow.
        out.u32(f.normals.empty() ? 0 : 1);
        // Below 65536 the pixels are left out even if the description has some.
        if (f.texture >= 65536) out.raw(f.pixels);
        for (const Vec3& n : f.normals) out.vec16(n);
        if (s.version >= 263) {
            out.i16(f.repeatU);
            out.i16(f.repeatV);
        }
        if (s.version >= 264) Frames(out, f.frame0);
    }
    // Slot pixels come after all the facets, far from the table that flags them. The loop stops at
    // the table's length too, so a slot that was not listed there adds no pixels.
    for (int i = 0; i < slots && i < int(s.slots.size()); ++i) out.raw(s.slots[i].pixels);
    if (s.version >= 260) {
        out.i16(s.partCountOverride != -100000 ? s.partCountOverride : int(s.parts.size()));
        for (const PartDesc& p : s.parts) {
            out.i32(p.ident);
            // Indices 0, 4 and 8 are the diagonal of the 3 by 3 matrix.
            for (int i = 0; i < 9; ++i) out.i32(i % 4 == 0 ? 32767 : 0);  // base matrix
            out.zeros(36);                                                // current matrix
            out.i32(p.angle);
            out.vec32(p.pivot);
            for (int i = 0; i < 28; ++i) out.u8(i + 1);
        }
    }
    if (s.version >= 261) out.i16(s.extraWord);
    if (s.version >= 266) {
        // Version 266 has 16 slots, so this writes one frame block per slot, empty ones included.
        for (int i = 0; i < 16; ++i)
            Frames(out, i < int(s.slots.size()) ? s.slots[i].frame0 : FrameDesc{});
    }
    return out.b;
}

// The object-type header in front of a model (or alone).
inline std::vector<uint8_t> TypeHeader(const std::string& name, const std::string& second,
                                       const std::vector<int>& params, int objectClass,
                                       const std::string& description, bool hasModel) {
    // The fixed part takes 312 bytes: 100 + 100 for the texts, 100 for the 50 parameters, and 12
    // for the rest.
    Bytes out;
    out.text(name, 100);
    out.text(second, 100);
    for (int i = 0; i < 50; ++i) out.i16(i < int(params.size()) ? params[i] : 0);
    out.i16(objectClass);
    out.i16(int(description.size()));
    out.u32(0xDEADBEEF);
    out.u32(hasModel ? 7 : 0);
    if (!description.empty()) {
        // The extra byte is a closing zero, which the length written above does not count: "abc"
        // is stored with length 3 and takes 4 bytes.
        out.text(description, description.size() + 1);
    }
    return out.b;
}

// A square facet in the plane z = 0, listed counter-clockwise seen from +z.
inline FacetDesc Square(int half, Vec3 normal = {0, 0, 128}) {
    // The normal is taken as given, not worked out from the corners, so a test can pass one that
    // disagrees with them. The centre stays at the origin, which is the middle of the square.
    FacetDesc f;
    f.vertices = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
    f.normal = normal;
    return f;
}

}  // namespace testfiles
