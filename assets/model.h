// The 3D object model (Object): the shape that every visible body is drawn from, read once
// from an object file (.SPO with the object-type header in front, .ob3 without) and shared
// by all objects of a type. Also the object-type header, the empty model, the release, the
// texture lookup of a facet and the moving-part lookup.
//
// Sections: records — reading (bytes in memory, then by name) — the object type's use of a
// header — operations on a loaded model.
//
// All parsing works on bytes in memory, so a damaged file can never make the reader touch
// memory outside the buffer. Bad files are refused whole: a file that is truncated, declares
// a negative count, more than 15 families, more than 16 moving parts or more than 16
// vertices on a facet, or a pixel block larger than what is left of the file, gives
// ObjectFileStatus::Damaged with the reason, and the outputs are left as they were.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/math.h"

namespace assets {

using foundation::Angle;
using foundation::Mat3;
using foundation::Vec3;

// The largest object file read: 32767 facets and sixteen 1024 x 1024 textures fit in it,
// far beyond any model the game draws.
constexpr int64_t kMaxObjectFileBytes = int64_t{32} << 20;
constexpr int kMaxFamilies = 15;
constexpr int kMaxParts = 16;
constexpr int kMaxFacetVertices = 16;
constexpr int kTextureSlots = 16;  // slots in memory; files below version 262 hold 8
constexpr int kTextureFrames = 4;
constexpr int kSpareFacets = 2;     // records beyond facetCount, never read from a file
constexpr int kModelVersion = 266;  // every model in memory, and what the writer writes
constexpr int kOldestModelVersion = 259;

// Left shift applied to coordinates at load: models are kept at 16 times their file's units
// (the renderer's per-object coordShift counts from it).
constexpr int32_t kLoadShift = 4;

// An alternative image of a facet or a slot; no pixels means the frame is unused.
struct TextureFrame {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // width * height palette indices, row by row, or empty
    friend bool operator==(const TextureFrame&, const TextureFrame&) = default;
};

// A texture shared by the facets of a model that name its slotId.
struct TextureSlot {
    int32_t slotId = 0;  // 0 = empty slot
    int32_t second = 0;  // stored for other users, not interpreted
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // width * height bytes, or empty (the file's flag is 0)
    Vec3 slotAxes[3];             // raw file words, never scaled
    TextureFrame frames[kTextureFrames];
    friend bool operator==(const TextureSlot&, const TextureSlot&) = default;
};

// One flat convex facet ("faceta") with its own vertex coordinates. What the renderer reads
// of every facet, drawn or culled, comes first, within one cache line.
struct Facet {
    int32_t kind = 0;  // 0 flat, 1 slot-sized texture, 2 sphere, 3 glow, 5 set up only, 6 disc
    uint8_t vertexCount = 0;           // 1 ... 16 drawn; the reader refuses more than 16
    uint8_t partId = 0;                // 0 rigid, else the MovingPart id
    uint8_t family = 0;                // index into familyPoints
    uint8_t slotId = 0;                // texture slot when texture is 0; 253 never drawn
    uint8_t detailMask = 0;            // detail levels 1, 2, 4 in which the facet is drawn
    uint8_t flags = 0;                 // 1 unlit, 2 hidden from inside, 4 shown only inside, 16 set up only
    int32_t colour = 0;                // colour code (render/raster.h tells how it is shaded)
    Vec3 centre;                       // a point of the plane (not scaled)
    Vec3 normal;                       // outward normal (not scaled)
    uint32_t texture = 0;              // 0 none, 1 ... 65535 image table (index | kind << 8),
                                       // 65536 and above: the facet's own pixels below
    int32_t size1 = 0;                 // texture width, or radius / size for kinds 2, 3, 6
    int32_t size2 = 0;                 // texture height
    int32_t repeatU = 1;
    int32_t repeatV = 1;
    Vec3 vertices[kMaxFacetVertices];  // object space, scaled by kLoadShift at load
    Vec3 texAxes[3];                   // texture origin and axes, scaled at load
    std::vector<uint8_t> ownPixels;    // texture >= 65536: size1 * size2 bytes, or
                                       // size1 * (size1 / 2) for a sphere
    std::vector<Vec3> normals;         // per-vertex normals (-255 ... 255), vertexCount or none
    TextureFrame frames[kTextureFrames];
    friend bool operator==(const Facet&, const Facet&) = default;
};

// A moving part: 120 bytes of little-endian words in the file.
struct MovingPart {
    int32_t partIdent = 0;  // nonzero; 210 ... 213 hang from the part whose id is 10 less
    Mat3 baseMatrix;
    Mat3 currentMatrix;     // recomputed while drawing
    Angle partAngle = 0;    // advanced by the view frame
    Vec3 pivot;             // scaled by kLoadShift at load
    uint8_t rest[28] = {};  // kept as read
    friend bool operator==(const MovingPart&, const MovingPart&) = default;
};

// The shape read from one object file.
struct Model3D {
    int32_t facetCount = 0;
    int32_t headerValue = 0;       // the file's second field (420 in an empty model)
    int32_t version = 0;           // 266 once read
    int32_t blockSize = 0;         // byte length of the file's header block
    int32_t scaleShift = 0;        // 0 ... 15: world = model << scaleShift
    int32_t mountCount = 0;        // records of mountPoints in use
    int32_t headerSpare[3] = {};   // kept for the writer, not interpreted
    int32_t mountPoints[19][4] = {};  // kind (MountKind), x, y, z (model coordinates)
    int32_t volumeCount = 0;          // records of volumes in use, 0 ... 20
    // Collision volumes: a sphere of radius [0] when [1] is -1000, else a box
    // minX, maxX, minY, maxY, minZ, maxZ (model coordinates).
    int32_t volumes[20][6] = {};
    TextureSlot textureSlots[kTextureSlots];
    int32_t familyCount = 0;  // 0 ... 15
    Vec3 familyPoints[kMaxFamilies];
    std::vector<Facet> facets;  // facetCount + 2 records
    int32_t partCount = 0;      // 0 ... 16
    MovingPart parts[kMaxParts];
    int32_t appliedShift = 0;  // kLoadShift once applied at load; 0 before
    float scale = 0.0f;        // 1.0 after load
    uint16_t extraWord = 0;    // from version 261, else 0
    friend bool operator==(const Model3D&, const Model3D&) = default;
};

// Kinds of mountPoints records (the simulation's use of them).
enum MountKind : int32_t {
    kMountEye = 0,
    kMountApproach = 2,
    kMountHangar = 3,
    kMountGun = 4,
    kMountMissile = 5,
    kMountCamera = 6,
};

constexpr int kObjectParameters = 50;
constexpr int kObjectNameBytes = 100;  // each name field of the header, NUL included

// The object-type header at the start of an object type's file.
struct ObjectTypeHeader {
    std::string name;        // at most 99 bytes; may hold one variant per language
    std::string secondName;  // likewise
    int32_t params[kObjectParameters] = {};
    int32_t objectClass = 0;   // 1 fighter ... 6 ground installation
    uint32_t ignoredWord = 0;  // read and kept for the writer, not interpreted
    std::string description;   // the text up to its first NUL; may hold language variants
    bool hasModel = false;     // a model follows the header in the file
    friend bool operator==(const ObjectTypeHeader&, const ObjectTypeHeader&) = default;
};

enum class ObjectFileStatus {
    Ok,
    Damaged,  // truncated, absurd counts or sizes: the reason says which
    TooOld,   // a version below 259: the game stops (source Object, line 2037)
};

// --- Reading bytes in memory --------------------------------------------------------------

// Reads a bare model (an .ob3 file, or the model part of an .SPO) into *model: the
// version differences, the winding repair against the stored normal, the clamped per-vertex
// normals and the coordinate shift by kLoadShift. On anything but Ok, *model is untouched
// and *why (when given) says what is wrong. *consumed (when given) receives the bytes used.
ObjectFileStatus ReadModel3D(const uint8_t* data, size_t size, Model3D* model,
                             std::string* why = nullptr, size_t* consumed = nullptr);

// Reads an object type's file: the header, then the model when the header's flag says one
// follows. model may be null for the header-only read (display names at start-up); it is
// written only when header->hasModel. On failure both outputs are untouched.
ObjectFileStatus ReadObjectFile(const uint8_t* data, size_t size, ObjectTypeHeader* header,
                                Model3D* model, std::string* why = nullptr);

// --- Reading by name through the data-file layer -----------------------------------------
// A file that cannot be read or is damaged is reported in a box and gives false; a version
// below 259 goes through the fatal-error path (source Object, line 2037), and gives false if
// that returns.

// Reads a bare model file such as "cabina.ob3".
bool Model3DLoad(Model3D* model, std::string_view name);

// Reads an object type's file such as "NAV1.SPO"; model may be null (header only).
bool ObjectTypeHeaderRead(ObjectTypeHeader* header, Model3D* model, std::string_view name);

// --- What the object type table does with a header ----------------------------------------
// LoadObjectType (the object type table) reads its row's file with
//     ObjectTypeHeader h; Model3D* m = new Model3D;  // shared by the type's objects
//     if (!ObjectTypeHeaderRead(&h, m, row.fileName)) -> none (the reason has been shown);
// then takes
//     parameters  := ObjectTypeParameters(h)    (class 1: 38 ... 49 are zero)
//     objectClass := h.objectClass              (also into the row, replacing class 7)
//     displayName := ObjectTypeDisplayName(h)   (into the row's 48-byte displayName)
//     description := h.description              (language-picked where it is shown)
//     model       := h.hasModel ? m : none      (a type without one is the simulation's
//                                                fatal error, source Universe)
// At start-up, for every row whose file name does not begin with "*", the header alone is
// read (ReadObjectTypeName) and only the displayName is replaced; the row's class stays.
// The preloaded rows are then loaded with LoadObjectType and kept (reference count 100).

// The fifty parameters as an object type holds them: each times a per-index factor that is
// 1 for indices 0 ... 37 and 0 for 38 ... 49 when the class is 1 (fighters start those
// run-time fields cleared).
std::array<int32_t, kObjectParameters> ObjectTypeParameters(const ObjectTypeHeader& header);

// The header's name in the current language, cut to 47 bytes for the table's displayName.
std::string ObjectTypeDisplayName(const ObjectTypeHeader& header);

// The start-up read of a row's display name: the header of the named file alone, its name
// in the current language. False (reported, *displayName untouched) when it cannot be read.
bool ReadObjectTypeName(std::string_view fileName, std::string* displayName);

// --- Writing ----------------------------------------------------------------------------

// Writes a bare model in version 266 (coordinates shifted back by appliedShift). Refuses
// (false, *why) a model it cannot write faithfully: a value outside its 16-bit field, more
// than 15 families, 16 parts or 16 vertices, a part of id 0, pixels that do not match the
// declared sizes.
bool WriteModel3D(const Model3D& model, std::vector<uint8_t>* out, std::string* why = nullptr);

// Writes an object type's file: the header, then the model when model is given (the
// header's hasModel is ignored; the flag written says whether a model follows).
bool WriteObjectFile(const ObjectTypeHeader& header, const Model3D* model,
                     std::vector<uint8_t>* out, std::string* why = nullptr);

// --- Operations on a model -------------------------------------------------------------

// The empty model: everything zero, two spare facets, headerValue 420, blockSize 2472,
// version 266 and seven reference directions (origin and the six axes at length ~90).
void Model3DInit(Model3D* model);

// Frees every owned block and puts the record back to the empty model.
void Model3DFree(Model3D* model);

// Shifts the coordinates (vertices, texture axes, part pivots) left by kLoadShift unless
// the model has already been shifted; the reader does this once, so it never doubles.
void Model3DApplyShift(Model3D* model);

// The texels of a facet, or null. May set the facet's size1/size2 from the image it picks,
// and replaces a facet's own pixels by its first frame when that frame has pixels (the
// frame's pixels move into ownPixels, so the replacement happens once). An image-table
// texture (1 ... 65535) advances the image table's animation counter.
const uint8_t* FacetTexture(Model3D* model, Facet* facet);

// The first moving part with that id, or null.
MovingPart* FindPart(Model3D* model, int32_t id);

}  // namespace assets
