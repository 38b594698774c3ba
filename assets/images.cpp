/*
 * Keeps the built-in table of image files, decodes their bytes and hands out rows by number, by
 * kind or by name. The table is filled during static initialisation; afterwards rows gain their
 * pixels through LoadRow, which loadImageTable and findImage call only for rows without any.
 * imageByRef and explosionFrame merely choose a row and load nothing, so their callers must expect
 * empty pixels. The table, the font and the animation counter are plain globals without locking,
 * so calls that change them must not overlap.
 */
#include "assets/images.h"

#include <cstdio>
#include <cstring>

#include "foundation/data_files.h"
#include "foundation/errors.h"
#include "platform/files.h"
#include "platform/text.h"

namespace assets {

namespace {

// Row numbers are part of the contract: imageByRef and the row constants in images.h count on
// positions such as 16 for e1.iab and 60 for expmis.iab, so a new row belongs at the end.
struct Row {
    const char* name;
    int32_t kind;
};

// The table as built; ReleaseImageTable restores it (findImage upper-cases names in place).
constexpr Row kRows[kImageTableRows] = {
    {"inst1.iab", 4},    {"c1.iab", 3},       {"c2.iab", 3},       {"c3.iab", 3},
    {"c4.iab", 3},       {"c5.iab", 3},       {"c6.iab", 3},       {"c7.iab", 3},
    {"c8.iab", 3},       {"c9.iab", 3},       {"c10.iab", 3},      {"c11.iab", 3},
    {"c12.iab", 3},      {"c13.iab", 3},      {"c14.iab", 3},      {"c15.iab", 3},
    {"e1.iab", 1},       {"e2.iab", 1},       {"e3.iab", 1},       {"e4.iab", 1},
    {"e5.iab", 1},       {"i1.iab", 2},       {"llama1.iab", 5},   {"llama2.iab", 5},
    {"llama3.iab", 5},   {"vialact.iab", 7},  {"laser1.iab", 6},   {"buttonr.iab", 11},
    {"buttonl.iab", 11}, {"cancel.iab", 11},  {"ok.iab", 11},      {"darrowr.iab", 11},
    {"darrowl.iab", 11}, {"info.iab", 11},    {"generic.iab", 11}, {"sol1.iab", 11},
    {"laser2.iab", 6},   {"laser3.iab", 6},   {"logo.iab", 11},    {"ee1.iab", 1},
    {"ee2.iab", 1},      {"ee3.iab", 1},      {"ee4.iab", 1},      {"ee5.iab", 1},
    {"ee6.iab", 1},      {"ee7.iab", 1},      {"first.iab", 12},   {"semi.iab", 12},
    {"almost.iab", 12},  {"horz1.iab", 7},    {"star.iab", 3},     {"radar.iab", 13},
    {"star.iab", 13},    {"hilight.iab", 13}, {"mira.iab", 13},    {"mirared.iab", 13},
    {"velmark.iab", 13}, {"hud.iab", 14},     {"hud2.iab", 14},    {"WP.iab", 13},
    {"expmis.iab", 13},
};

void BuildTable(ImageEntry* table) {
    for (int i = 0; i < kImageTableRows; ++i) {
        ImageEntry& e = table[i];
        e = ImageEntry{};
        // The entry was just zeroed and its last byte is not copied over, so the name stays
        // terminated.
        std::strncpy(e.fileName, kRows[i].name, sizeof e.fileName - 1);
        e.imageKind = kRows[i].kind;
    }
    table[kImageTableRows] = ImageEntry{};
}

struct TableBuilder {
    TableBuilder() { BuildTable(ImageTable); }
};

void SetWhy(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

// The sign matters: bytes FF FF give -1, which ReadIab refuses as a size.
int32_t ReadI16(const uint8_t* p) {
    return static_cast<int16_t>(p[0] | (p[1] << 8));
}

// Reads a named image file; problems are reported and give false.
bool LoadNamed(std::string_view name, int32_t kind, IabImage* out) {
    std::vector<uint8_t> bytes;
    if (!foundation::ReadDataFileWithWarning(name, &bytes, kMaxIabFileBytes)) return false;
    std::string why;
    if (!ReadIab(bytes.data(), bytes.size(), kind, out, &why)) {
        foundation::ShowError(std::string(name) + ": " + why);
        return false;
    }
    return true;
}

// A failed load leaves the row without pixels, so the next loadImageTable or findImage that
// reaches it tries, and reports, again.
bool LoadRow(int row) {
    ImageEntry& e = ImageTable[row];
    IabImage image;
    if (!LoadNamed(e.fileName, e.imageKind, &image)) return false;
    e.width = image.width;
    e.height = image.height;
    e.pixels = std::move(image.pixels);
    e.index = row;
    return true;
}

// Leaves out the terminating row, and takes 64 bits so that explosionFrame can pass a sum that has
// not wrapped.
ImageEntry* Row(int64_t row) {
    return row >= 0 && row < kImageTableRows ? &ImageTable[row] : nullptr;
}

}  // namespace

ImageEntry ImageTable[kImageTableRows + 1];
int32_t animationCounter = 0;
IabImage FontImage;

namespace {
// Runs after ImageTable's own construction (same translation unit, later definition).
TableBuilder gTableBuilder;
}  // namespace

bool ReadIab(const uint8_t* data, size_t size, int32_t kind, IabImage* out, std::string* why) {
    if (size < 4) {
        SetWhy(why, "truncated: " + std::to_string(size) + " bytes, the header needs 4");
        return false;
    }
    int32_t width = ReadI16(data);
    int32_t height = ReadI16(data + 2);
    if (width < 1 || height < 1) {
        SetWhy(why, "size " + std::to_string(width) + " x " + std::to_string(height) +
                        " (both must be at least 1)");
        return false;
    }
    size_t count = size_t(width) * size_t(height);  // at most 32767 squared
    if (count > size - 4) {
        SetWhy(why, "truncated: " + std::to_string(width) + " x " + std::to_string(height) +
                        " needs " + std::to_string(count) + " pixel bytes, " +
                        std::to_string(size - 4) + " present");
        return false;
    }
    IabImage image;
    image.width = width;
    image.height = height;
    // The spare byte lies beyond count, so neither the copy nor the + 10 below changes its zero.
    image.pixels.assign(count + 1, 0);
    std::memcpy(image.pixels.data(), data + 4, count);
    if (kind == kImageHudRendered) {
        for (size_t i = 0; i < count; ++i) image.pixels[i] = uint8_t(image.pixels[i] + 10);
    }
    *out = std::move(image);
    return true;
}

int loadImageTable() {
    int loaded = 0;
    for (int row = 0; ImageTable[row].fileName[0] != '\0'; ++row) {
        if (ImageTable[row].pixels.empty()) LoadRow(row);
        if (!ImageTable[row].pixels.empty()) ++loaded;
    }
    return loaded;
}

// Returns the row even when its load fails, so a found image can still have no pixels. star.iab is
// listed twice, as rows 50 and 52; a search by name reaches only row 50.
ImageEntry* findImage(std::string_view name) {
    std::string wanted(name);
    for (char& c : wanted) c = platform::UpperCp1252(c);
    for (int row = 0; ImageTable[row].fileName[0] != '\0'; ++row) {
        ImageEntry& e = ImageTable[row];
        for (char* c = e.fileName; *c; ++c) *c = platform::UpperCp1252(*c);
        if (wanted != e.fileName) continue;
        if (e.pixels.empty()) LoadRow(row);
        return &e;
    }
    return nullptr;
}

ImageEntry* imageByRef(int32_t index, int32_t kind) {
    // The counter wraps as a 32-bit one does; the choice uses it as unsigned so a wrapped
    // counter still picks a row of the kind.
    animationCounter = static_cast<int32_t>(static_cast<uint32_t>(animationCounter) + 1u);
    // A row asked for by number is returned as it stands, but the counter has already moved on.
    if (index != -1 && index != 255) return Row(index);
    uint32_t c = static_cast<uint32_t>(animationCounter);
    switch (kind) {
        case kImageExplosion:
            return Row(16 + c % 5);
        case kImageImpactFlash:
            return Row(21);
        case kImageGalaxy:
            return Row(1 + c % 14);
        case kImageEngineFlame:
            return Row(22 + c % 3);
        case kImageLaserFlare:
            return Row(26);
        case kImageSky:
            return Row(25);
        default:
            return nullptr;
    }
}

// Scaling by frames - 1 keeps the last frame for the very end. Base 16, duration 1000 and
// remaining 250 give elapsed 750 and frame 750 * 4 / 1000 = 3, so row 19; frame 4 comes only at
// elapsed 1000.
ImageEntry* explosionFrame(int32_t remaining, int32_t base, int32_t duration) {
    if (base == kMissileExplosionRow) return Row(kMissileExplosionRow);
    const int64_t frames = base == kFirstExplosionRow ? 5 : 7;
    int64_t frame = frames - 1;
    if (duration > 0) {
        // Widened first, since a negative remaining could carry the difference past 32 bits.
        int64_t elapsed = int64_t{duration} - remaining;
        if (elapsed < 0) elapsed = 0;
        if (elapsed > duration) elapsed = duration;
        frame = elapsed * (frames - 1) / duration;
    }
    return Row(int64_t{base} + frame);
}

bool loadFont() {
    return LoadNamed("char.iab", 0, &FontImage);
}

// Pointers to rows stay valid, as the array itself does not move, but pointers into their pixels
// do not.
void ReleaseImageTable() {
    BuildTable(ImageTable);
    animationCounter = 0;
    FontImage = IabImage{};
}

}  // namespace assets
