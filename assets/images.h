// IAB images and the image table: every bitmap the system draws itself (explosion and
// engine-flame sprites, laser flares, galaxies, the Milky Way, object textures, HUD
// symbols, front-end buttons, the bitmap font) is an .IAB file of raw 8-bit palette
// indices after a 16-bit width and height. The built-in table names each image with its
// kind; images are then found by row, by kind (an animated choice) or by file name.
//
// The table and the font are globals for the whole run. Rows load once (at start-up or on
// the first findImage of their name) and stay until ReleaseImageTable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace assets {

// Image kinds of the table.
enum ImageKind : int32_t {
    kImageExplosion = 1,
    kImageImpactFlash = 2,
    kImageGalaxy = 3,
    kImagePanel = 4,
    kImageEngineFlame = 5,
    kImageLaserFlare = 6,
    kImageSky = 7,
    kImageButton = 11,
    kImageSet = 12,
    kImageHudSymbol = 13,
    kImageHudRendered = 14,  // stored in the renderer's colour numbering: +10 on loading
};

// One decoded .IAB file.
struct IabImage {
    int32_t width = 0;   // >= 1 once read
    int32_t height = 0;  // >= 1 once read
    // width * height palette indices, row after row (pixel (x, y) at y * width + x), and
    // one spare zero byte after them, so a filler reading one past the end stays inside.
    std::vector<uint8_t> pixels;
    friend bool operator==(const IabImage&, const IabImage&) = default;
};

// One row of the image table.
struct ImageEntry {
    char fileName[20] = {};  // the .IAB file; empty in the row that ends the table
    int32_t imageKind = 0;
    std::vector<uint8_t> pixels;  // as IabImage::pixels; empty until the row is loaded
    int32_t width = 0;
    int32_t height = 0;
    int32_t index = 0;  // the row's own number, set when it is loaded
};

// The largest .IAB file: the picture its two signed 16-bit sides can describe.
constexpr int64_t kMaxIabFileBytes = 4 + int64_t{32767} * 32767;

constexpr int kImageTableRows = 61;
constexpr int kFirstExplosionRow = 16;     // e1 ... e5
constexpr int kFirstBigExplosionRow = 39;  // ee1 ... ee7
constexpr int kMissileExplosionRow = 60;   // expmis

// Rows 0 ... 60, then the empty row that ends the table.
extern ImageEntry ImageTable[kImageTableRows + 1];
// Raised by one on every imageByRef call: it picks the frame of an animated kind.
extern int32_t animationCounter;
// The bitmap font char.iab (glyph grid of 7 x 8), loaded by loadFont.
extern IabImage FontImage;

// Decodes an .IAB file held in memory. Kind 14 adds 10 (mod 256) to every pixel. Refuses
// (false, *why) a width or height below 1 and a file too short for its pixels; *out is
// untouched then. Bytes after the pixels are ignored.
bool ReadIab(const uint8_t* data, size_t size, int32_t kind, IabImage* out,
             std::string* why = nullptr);

// Loads every row that has no pixels yet; a missing or damaged file is reported and its
// row stays without pixels. Returns the number of rows that have pixels afterwards.
int loadImageTable();

// The first row whose file name equals `name` without regard to case (loading it on first
// use), or null. The table's names are turned to upper case as they are compared.
ImageEntry* findImage(std::string_view name);

// Advances animationCounter, then: row `index` for 0 ... 60; for index 255 or -1 the row
// chosen for `kind` by the counter (1 explosion, 2 flash, 3 galaxy, 5 flame, 6 and 7 fixed
// rows); null for other kinds and for rows that do not exist.
ImageEntry* imageByRef(int32_t index, int32_t kind);

// The frame of an explosion with `remaining` of `duration` ms left: base 60 is the missile
// explosion; base 16 steps through 5 frames, any other base through 7. Times outside
// 0 ... duration are held at the first or last frame, and a duration of 0 or less gives the
// last frame. Null when the row would lie outside the table.
ImageEntry* explosionFrame(int32_t remaining, int32_t base, int32_t duration);

// Loads char.iab into FontImage (no kind adjustment); false (reported) when it is missing
// or damaged, leaving FontImage as it was.
bool loadFont();

// Frees every row and the font and puts the table back as built (names as listed, nothing
// loaded, counter 0).
void ReleaseImageTable();

}  // namespace assets
