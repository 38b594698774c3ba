/*
 * Draws the game's pictures from formulas and seeded noise: planet maps, ship and cockpit
 * textures, sprites, marker icons and the instrument panel. A pixel is mostly a colour code, hue +
 * 19 * level, with hues 0 to 18 and levels 0 (brightest) to 10. The texture functions read a JSON
 * description, fill a pixel buffer and report bad input through why. BuildImages goes through the
 * image table, picks a drawing by file name and encodes it; BuildPanelBitmap stands apart, with a
 * colour table of its own and a finished bitmap file as its result. Noise numbers are drawn in
 * sequence, so an added or removed draw changes whatever is drawn from the same generator
 * afterwards.
 */
#include "tools/content/art.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "assets/iab_writer.h"
#include "assets/images.h"
#include "sim/object_types.h"

namespace content {

// Fits any JSON number into an int by clamping: 3.9 gives 3, 1e12 gives 2147483647 and -5e9 gives
// -2147483648. A double is compared with the limits before the cast, because casting one that is
// out of range is undefined.
int AsInt(const nlohmann::json& v) {
    constexpr int64_t lo = INT32_MIN, hi = INT32_MAX;
    if (v.is_number_float()) {
        double d = v.get<double>();
        // A NaN fails both comparisons on the next line and would reach the cast.
        if (std::isnan(d)) return 0;
        return d <= double(lo) ? int(lo) : d >= double(hi) ? int(hi) : int(d);
    }
    // Has to come before the signed case, because is_number_integer() is true for unsigned values
    // as well. Read as int64_t, 18446744073709551615 would turn into -1 and be kept as such.
    if (v.is_number_unsigned()) return int(std::min<uint64_t>(v.get<uint64_t>(), uint64_t(hi)));
    if (v.is_number_integer()) return int(std::clamp<int64_t>(v.get<int64_t>(), lo, hi));
    return v.get<int>();  // throws: not a number
}

// The fallback stands in for an absent key only. A key that is there with a string or null makes
// AsInt throw.
int IntMember(const nlohmann::json& object, const char* key, int fallback) {
    auto it = object.find(key);
    return it == object.end() ? fallback : AsInt(*it);
}

// A whole number keeps its low 32 bits instead of being clamped, so large seeds stay distinct:
// 4294967295 stays itself, where IntMember would give 2147483647, and -1 becomes 4294967295. A
// fraction goes through AsInt first.
uint32_t SeedMember(const nlohmann::json& object, const char* key, uint32_t fallback) {
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (it->is_number_integer()) return uint32_t(it->get<uint64_t>());
    return uint32_t(int64_t{AsInt(*it)});
}

namespace {

using nlohmann::json;
constexpr double kPi = 3.14159265358979323846;

int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

// A brightness 0 ... 1 of a hue as a colour code (1 is level 0, 0 is level 10).
uint8_t Shade(int hue, double bright) { return Code(hue, Clamp(int(std::lround((1 - bright) * 10)), 0, 10)); }

// --- Planet maps ------------------------------------------------------------------------------

bool PlanetMapImpl(const json& map, int width, std::vector<uint8_t>* pixels, int* average,
                   std::string* why) {
    std::string style = map.value("style", "rock");
    uint32_t seed = SeedMember(map, "seed", 1u);
    // The map covers 360 by 180 degrees, hence twice as wide as high. width must be at least 2,
    // because the average at the end divides by width * h.
    int h = width / 2;
    pixels->assign(size_t(width) * h, 0);
    long long levelSum = 0;
    int avgHue = 9;
    for (int y = 0; y < h; ++y) {
        // Taken at the middle of the row, so the rows lie evenly on both sides of the equator and
        // none falls exactly on a pole.
        double lat = (0.5 - (y + 0.5) / h) * kPi;  // +pi/2 at row 0
        for (int x = 0; x < width; ++x) {
            // u runs from 0 to 8 across the map, and the first 8 passed to FractalNoise matches
            // that range. The calls with u scaled by 1.5, 2 and 3 pass 12, 16 and 24 for the same
            // reason; change the two together, or the left and right edges no longer meet.
            double u = double(x) / width * 8, v = double(y) / h * 4;
            double n = FractalNoise(seed, u, v, 8, 0, 4);
            uint8_t c = 0;
            if (style == "earth") {
                avgHue = 4;
                double cloud = FractalNoise(seed + 7, u * 1.5, v * 1.5, 12, 0, 3);
                // The first match wins: ice caps, then cloud, then land, then sea. The noise moves
                // the edge of the cap, which starts at 1.25 radians (about 72 degrees) and lies
                // further towards the pole where n is high. Land at n = 0.57 gets brightness 0.68,
                // which Shade turns into level 3.
                if (std::fabs(lat) > 1.25 + 0.15 * n) c = Shade(1, 0.85);
                else if (cloud > 0.66) c = Shade(1, 0.8);
                else if (n > 0.55) c = n > 0.68 ? Shade(16, 0.6) : Shade(3, 0.7 - (n - 0.55));
                else c = Shade(4, 0.35 + n * 0.6);
            } else if (style == "gas") {
                avgHue = 17;
                // A factor of 9 over the half circle from pole to pole gives four and a half waves
                // of bands. The noise shifts the phase, which makes their edges wander.
                double band = std::sin(lat * 9 + 2.5 * (n - 0.5));
                int hue = band > 0.4 ? 17 : band > -0.2 ? 14 : band > -0.7 ? 5 : 18;
                c = Shade(hue, 0.55 + 0.35 * n);
                // An oval storm, 62 % across and 64 % down the map. Doubling dy makes it half as
                // high as it is wide: on a map 256 wide it reaches 12.8 pixels sideways and 6.4 up
                // and down.
                double dx = x - width * 0.62, dy = (y - h * 0.64) * 2.0;
                if (dx * dx + dy * dy < (width * 0.05) * (width * 0.05)) c = Shade(2, 0.6);
            } else if (style == "mars") {
                avgHue = 14;
                c = n > 0.58 ? Shade(2, 0.45) : Shade(14, 0.45 + 0.5 * n);
                if (std::fabs(lat) > 1.35) c = Shade(1, 0.8);
            } else if (style == "io") {
                avgHue = 15;
                c = Shade(n > 0.5 ? 15 : 5, 0.5 + 0.4 * n);
                double spot = FractalNoise(seed + 3, u * 2, v * 2, 16, 0, 2);
                // The spots are painted over the ground colour, so these tests have to follow it.
                if (spot > 0.72) c = Shade(18, 0.5);
                if (spot < 0.2) c = Shade(6, 0.4);
            } else if (style == "ice") {
                avgHue = 10;
                c = Shade(n > 0.5 ? 10 : 13, 0.6 + 0.35 * n);
            } else if (style == "rock") {
                avgHue = 9;
                double crater = FractalNoise(seed + 11, u * 3, v * 3, 24, 0, 2);
                c = Shade(9, 0.35 + 0.5 * n);
                if (crater > 0.7) c = Shade(6, 0.45);
            } else {
                *why = "unknown planet map style \"" + style + "\"";
                // Found out at the first pixel. By then pixels already has its full size and is
                // all zero, while average has not been set.
                return false;
            }
            (*pixels)[size_t(y) * width + x] = c;
            // c / 19 recovers the level from the colour code. The mean level, rounded down, is
            // joined with the style's own hue to make the average colour: hue 4 with a mean level
            // of 5.7 gives 4 + 19 * 5 = 99.
            levelSum += c / 19;
        }
    }
    *average = avgHue + 19 * int(levelSum / (static_cast<long long>(width) * h));
    return true;
}

}  // namespace

bool PlanetMap(const json& map, int width, std::vector<uint8_t>* pixels, int* average,
               std::string* why) {
    return PlanetMapImpl(map, width, pixels, average, why);
}

bool PlatingTexture(const json& source, int colour, std::vector<uint8_t>* pixels, std::string* why) {
    // The part's colour is the plating's: a design-wide hue would paint every part alike.
    if (source.contains("hue") || source.contains("level")) {
        *why = "\"plating\" takes its colour from each plated part; give \"colour\" there";
        return false;
    }
    int lightHue = IntMember(source, "lightHue", 5);
    if (lightHue < 0 || lightHue > 18) {
        *why = "\"plating\": \"lightHue\" is 0 ... 18";
        return false;
    }
    // Takes the colour code apart again: 99 is hue 4, level 5. The caller has to pass a code from
    // 0 to 208.
    const int hue = colour % 19, level = colour / 19;
    bool lights = source.value("lights", true);
    Noise noise(SeedMember(source, "seed", 5u));
    Canvas c(32, 32, Code(hue, level));
    // Draws one noise number per texel, 1024 in all, and darkens about one texel in seven by a
    // level. The lights draw from the same generator afterwards, so turning them off leaves the
    // rest of the plating the same.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (noise.Next() % 7 == 0) c.at(x, y) = Code(hue, Clamp(level + 1, 0, 10));
    // Seams at rows 0, 8, 16 and 24 and at columns 4, 12, 20 and 28. The clamp matters for dark
    // colours: level 9 plus 3 would be 12, beyond the last level.
    for (int i = 0; i < 32; i += 8) {
        c.Line(0, i, 31, i, Code(hue, Clamp(level + 3, 0, 10)));
        c.Line(i + 4, 0, i + 4, 31, Code(hue, Clamp(level + 2, 0, 10)));
    }
    if (lights)
        for (int k = 0; k < 6; ++k) {
            // x ends at 29 so that the second, dimmer texel at x + 1 still lies within the 32
            // columns.
            int x = noise.Range(1, 29), y = noise.Range(1, 30);
            c.at(x, y) = Code(lightHue, 0);
            c.at(x + 1, y) = Code(lightHue, 1);
        }
    *pixels = std::move(c.px);
    return true;
}

bool DecorTexture(const json& part, int colour, int* width, int* height, std::vector<uint8_t>* pixels,
                  std::string* why) {
    std::string pattern = part.value("pattern", std::string("plain"));
    // 209 is 19 hues times 11 levels, so 0 to 208 are the values that split into a hue and a
    // level.
    if (colour < 0 || colour >= 209) {
        *why = "a part that is not solid takes its colours as [hue, level]";
        return false;
    }
    const int hue = colour % 19, level = colour / 19;
    // Unless the part names its own stripe colour, the stripe is the base colour three levels
    // darker, and no darker than level 10.
    int stripe = Code(hue, Clamp(level + 3, 0, 10));
    if (part.contains("stripe")) {
        const json& v = part["stripe"];
        // The order counts: the elements are read only once v is known to be an array of two. An
        // element that is not a number makes AsInt throw instead of giving this message.
        if (!v.is_array() || v.size() != 2 || AsInt(v[0]) < 0 || AsInt(v[0]) > 18 || AsInt(v[1]) < 0 ||
            AsInt(v[1]) > 2) {
            *why = "\"stripe\" is [hue, level] with hue 0 ... 18 and level 0 ... 2";
            return false;
        }
        stripe = Code(AsInt(v[0]), AsInt(v[1]));
    }
    // A single colour needs no detail, so 8 × 8 texels do. The other patterns are 32 × 32.
    if (pattern == "plain") {
        *width = *height = 8;
        *pixels = Canvas(8, 8, uint8_t(colour)).px;
        return true;
    }
    Canvas c(32, 32, uint8_t(colour));
    if (pattern == "cells") {
        // Eight cells across and four along, each a little brighter at one corner.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // Lines at every fourth column and eighth row outline the cells, and the texel
                // just inside each corner is one level brighter. On a base of level 0 the clamp
                // leaves that corner as bright as the cell.
                if (x % 4 == 0 || y % 8 == 0) c.at(x, y) = uint8_t(stripe);
                else if (x % 4 == 1 && y % 8 == 1) c.at(x, y) = Code(hue, Clamp(level - 1, 0, 10));
            }
    } else if (pattern == "stripes") {
        // Diagonal stripes, 8 texels wide along a row. The pattern repeats every 16 texels, and 32
        // is a multiple of that, so copies laid side by side join without a break.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (((x + y) / 8) % 2) c.at(x, y) = uint8_t(stripe);
    } else {
        *why = "a pattern is plain, cells or stripes, not \"" + pattern + "\"";
        return false;
    }
    *width = *height = 32;
    *pixels = std::move(c.px);
    return true;
}

// --- Cockpit panel surfaces ------------------------------------------------------------------

bool PanelTexture(const json& source, int* width, int* height, std::vector<uint8_t>* pixels,
                  std::string* why) {
    int layout = IntMember(source, "layout", 0);
    if (layout != 0 && layout != 1) {
        *why = "a panel texture has layout 0 or 1";
        return false;
    }
    const int w = 512, h = 256;
    // Surface rows: row 0 is the first texel row, at the panel's lower edge; drawn here
    // directly in those rows.
    Canvas c(w, h, Code(6, 5));
    // Each layout has its own seed, 31 or 32, so the speckles differ between them but are the same
    // in every build.
    Noise noise(31u + uint32_t(layout));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (noise.Next() % 11 == 0) c.at(x, y) = Code(6, 6);
    // Takes the inclusive corners of the glass. The rim reaches 4 texels beyond it on all sides,
    // so a screen needs that much room to the panel's edge. The glass is filled last because the
    // rim's fill covers it too.
    auto bezel = [&](int x0, int y0, int x1, int y1) {
        c.Fill(x0 - 4, y0 - 4, x1 + 4, y1 + 4, Code(9, 6));
        c.Frame(x0 - 4, y0 - 4, x1 + 4, y1 + 4, Code(9, 3));
        c.Frame(x0 - 1, y0 - 1, x1 + 1, y1 + 1, Code(6, 9));
        c.Fill(x0, y0, x1, y1, 0);
    };
    bezel(45, 5, 185, 148);    // status screen
    bezel(325, 5, 464, 148);   // radar screen
    bezel(184, 175, 327, 238); // target monitor (144 × 64)
    if (layout == 0) {
        c.Fill(4, 6, 23, 27, Code(9, 5));
        c.Frame(4, 6, 23, 27, Code(9, 2));
        c.Fill(7, 9, 20, 24, Code(2, 8));
    }
    // Switch rows and vents between the screens.
    for (int i = 0; i < 6; ++i) {
        // Six switches, the first starting at column 210 and the last ending at 299, between the
        // status and radar screens. Their lamps alternate between hues 18 and 3.
        int x = 210 + i * 16;
        c.Fill(x, 40, x + 9, 52, Code(9, 4));
        c.Fill(x + 2, 43, x + 7, 49, Code(i % 2 ? 3 : 18, 3));
    }
    for (int y = 70; y < 140; y += 6) c.Fill(206, y, 305, y + 2, Code(6, 8));
    for (int x = 30; x < 170; x += 12) c.Fill(x, 200, x + 6, 230, Code(6, 7));
    for (int x = 345; x < 485; x += 12) c.Fill(x, 200, x + 6, 230, Code(6, 7));
    *width = w;
    *height = h;
    *pixels = std::move(c.px);
    return true;
}

namespace {

// --- Sprites and images ------------------------------------------------------------------------

using Painter = std::function<uint8_t(double dx, double dy, double r, double ang)>;

// Fills a size × size sprite by a function of the offset from its centre (in -1 ... 1).
Canvas Radial(int size, const Painter& paint) {
    Canvas c(size, size, kTransparent);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Offsets are taken at pixel centres, which keeps the sprite symmetric: at size 64
            // they run from -0.984 to 0.984. In the corners r reaches about 1.39, so a painter has
            // to deal with values above 1.
            double dx = (x + 0.5) / size * 2 - 1, dy = (y + 0.5) / size * 2 - 1;
            c.at(x, y) = paint(dx, dy, std::sqrt(dx * dx + dy * dy), std::atan2(dy, dx));
        }
    return c;
}

// A fireball frame: t runs 0 (flash) ... 1 (smoke). A ragged ball of tongues over a white
// core, shading through yellow, orange and red to smoke, with holes that open towards the
// edge and as it ages: a close blast fills a large part of the view, and what it leaves
// transparent is not covered, so the sights drawn after it still show through.
Canvas Fireball(double t, uint32_t seed, double maxRadius) {
    return Radial(64, [=](double dx, double dy, double r, double) {
        double shape = FractalNoise(seed, (dx + 1) * 3, (dy + 1) * 3, 0, 0, 3);
        double fine = FractalNoise(seed + 7u, (dx + 1) * 9, (dy + 1) * 9, 0, 0, 3);
        // The square root makes the blast spread fast at first. Before the noise factor the share
        // of maxRadius is 0.3 at t = 0, 0.61 at t = 0.25 and 0.92 at t = 1. The factor with shape
        // then makes the rim ragged.
        double radius = maxRadius * (0.3 + 0.62 * std::sqrt(t)) * (0.7 + 0.55 * shape);
        // rr is the distance as a share of the local radius, 1 at the rim. The lower bound keeps a
        // radius of zero from dividing.
        double rr = r / std::max(radius, 1e-6);
        if (rr > 1) return kTransparent;
        // Holes: more of them towards the rim and as the blast ages into smoke.
        if (fine < 0.12 + 0.42 * t * rr + 0.25 * rr * rr) return kTransparent;
        // Heat falls towards the rim and with age. At the centre with fine at 0.5 it is 1.35 when
        // t is 0, which gives white, and 0.20 when t is 1, which gives the darker shade of hue 2.
        double heat = (1 - rr) * (1.35 - 1.15 * t) + 0.45 * (fine - 0.5);
        // The limits go down from test to test, so each one only needs its lower bound. Whatever
        // is left is smoke, which changes hue halfway through the blast.
        if (heat > 0.95) return Shade(1, 0.95);
        if (heat > 0.8) return Shade(15, 1.0);
        if (heat > 0.65) return Shade(15, 0.8);
        if (heat > 0.5) return Shade(18, 0.9);
        if (heat > 0.38) return Shade(18, 0.7);
        if (heat > 0.27) return Shade(2, 0.75);
        if (heat > 0.17) return Shade(2, 0.5);
        if (heat > 0.08) return Shade(14, 0.4);
        return Shade(t > 0.5 ? 9 : 6, 0.25 + 0.2 * fine);
    });
}

Canvas Galaxy(int index) {
    // Seeded by the index, so a given galaxy looks the same in each build. tilt, twist and rot are
    // drawn in this order; swapping them would change all the galaxies.
    Noise noise(100u + uint32_t(index));
    double tilt = 0.35 + 0.6 * noise.Unit();
    double twist = 2.5 + 3 * noise.Unit();
    // Every third galaxy, with index 2, 5, 8 and so on, is a plain ellipse without arms.
    bool spiral = index % 3 != 2;
    int armHue = std::array<int, 5>{4, 12, 7, 10, 13}[index % 5];
    double rot = noise.Unit() * kPi;
    uint32_t seed = 500u + uint32_t(index);
    return Radial(32, [=](double dx, double dy, double, double) {
        double x = dx * std::cos(rot) - dy * std::sin(rot);
        // Dividing by tilt flattens the disc: with 0.5, a point half way out along the short axis
        // already counts as r = 1. The turn by rot comes first, so the flattening follows the
        // galaxy's own axes.
        double y = (dx * std::sin(rot) + dy * std::cos(rot)) / tilt;
        double r = std::sqrt(x * x + y * y);
        if (r > 1) return kTransparent;
        double core = std::exp(-r * r * 18);
        double arm = 0;
        if (spiral) {
            // Taking twist * r off the angle winds the arms up with distance. cos(2a) peaks twice
            // in a turn, which gives two arms; the third power narrows them and (1 - r) fades them
            // out at the rim.
            double a = std::atan2(y, x) - twist * r;
            arm = std::pow(std::max(0.0, std::cos(2 * a)), 3) * (1 - r) * 0.9;
        } else {
            arm = std::exp(-r * r * 4) * 0.5;
        }
        double n = FractalNoise(seed, (x + 1) * 6, (y + 1) * 6, 0, 0, 2);
        double i = core + arm * (0.6 + 0.6 * n);
        if (i < 0.08) return kTransparent;
        // Colour depends on the core alone at first: white in the middle, hue 5 around it, and the
        // galaxy's own hue for arms and haze.
        if (core > 0.5) return Shade(1, 0.5 + 0.5 * core);
        if (core > 0.2) return Shade(5, 0.5 + core);
        return Shade(armHue, std::min(0.75, 0.15 + i * 0.8));
    });
}

// The sky: a dark map 512 × 256 (longitude across, latitude down) with a faint band of
// stars and dust. The renderer interpolates map coordinates linearly across the screen, which
// bends anything far from the map's equator, so the band keeps near it (tilted by 12 degrees
// and waving a little) and stays straight in the view. Its light is soft and grey-blue with
// a warmer core, its dust lanes fade rather than cut, and its brightest parts stay dim enough
// for the labels drawn over it to read.
Canvas MilkyWay() {
    const int w = 512, h = 256;
    Canvas c(w, h, 0);
    // Used for the stars only. The band takes its noise from FractalNoise with fixed seeds, so
    // changing the star count leaves it alone.
    Noise noise(77u);
    // Brightness steps from the faintest glow to the core: (hue, level).
    static const int kSteps[][2] = {{12, 10}, {8, 10}, {9, 10}, {12, 9}, {9, 9}, {13, 9}, {9, 8}, {17, 9}, {1, 10}, {17, 8}};
    constexpr int kStepCount = int(sizeof kSteps / sizeof kSteps[0]);
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const double tilt = 12 * kPi / 180;
    for (int y = 0; y < h; ++y) {
        double lat = (0.5 - (y + 0.5) / h) * kPi;
        for (int x = 0; x < w; ++x) {
            double lon = (x + 0.5) / w * 2 * kPi;
            // Angular distance from the band's centre line, which waves about the tilted circle.
            double centre = tilt * std::sin(lon) + 0.05 * std::sin(3 * lon + 1.3);
            double d = std::fabs(lat - centre);
            double n = FractalNoise(9u, double(x) / w * 16, double(y) / h * 8, 16, 0, 4);
            // The band's width changes along the sky only: the second coordinate is fixed at 0, so
            // all rows of a column share one width.
            double width = 0.11 + 0.05 * FractalNoise(5u, double(x) / w * 6, 0, 6, 0, 2);
            double band = std::exp(-(d * d) / (width * width)) * (0.55 + 0.6 * n);
            // The galactic core: brighter and wider around one longitude.
            double core = std::exp(-std::pow((lon - 4.2) / 0.55, 2)) * std::exp(-(d * d) / 0.05);
            band += 0.45 * core;
            double dust = FractalNoise(21u, double(x) / w * 32, double(y) / h * 16, 32, 0, 3);
            // Turns dust from 0.52 to 0.72 into 0 to 1. The next line smooths that curve and takes
            // away at most 55 % of the light.
            double lane = std::clamp((dust - 0.52) / 0.2, 0.0, 1.0);
            band *= 1 - 0.55 * lane * lane * (3 - 2 * lane);  // lanes fade in, never cut
            // Ordered dithering between neighbouring steps: no contour lines.
            double level = band * kStepCount - 1.2 + (kBayer[y & 3][x & 3] + 0.5) / 16.0;
            // The dither adds a different share of a step to each of 16 neighbouring pixels. With
            // band = 0.5 the level is 3.8 plus 0.03 to 0.97, so 3 of the 16 pixels get step 3 and
            // 13 get step 4.
            int step = int(std::floor(level));
            // Where the band is too weak the level is negative and the sky keeps its 0. The limit
            // after it keeps the brightest spots inside kSteps.
            if (step < 0) continue;
            step = std::min(step, kStepCount - 1);
            c.at(x, y) = Code(kSteps[step][0], kSteps[step][1]);
        }
    }
    // Stars, thicker along the band.
    for (int i = 0; i < 2600; ++i) {
        int x = noise.Range(0, w - 1), y = noise.Range(0, h - 1);
        double lat = (0.5 - (y + 0.5) / h) * kPi, lon = (x + 0.5) / w * 2 * kPi;
        double d = std::fabs(lat - tilt * std::sin(lon));
        // Away from the band about one star in three is kept. The second noise number is drawn
        // only when d is above 0.35, so changing that limit moves all the stars after the first
        // one affected.
        if (d > 0.35 && noise.Next() % 3 != 0) continue;
        // About one star in five is coloured, hue 17 or 10; the others have hue 1.
        int hue = noise.Next() % 5 == 0 ? (noise.Next() % 2 ? 17 : 10) : 1;
        c.at(x, y) = Code(hue, Clamp(int(4 + noise.Unit() * 6), 3, 9));
    }
    return c;
}

// A planet-surface panorama for the backdrop layers: sky above, hills below.
Canvas Horizon() {
    const int w = 512, h = 256;
    Canvas c(w, h, 0);
    for (int x = 0; x < w; ++x) {
        // Noise over one coordinate gives a height per column. The 12 passed on matches the range
        // of x, so that the skyline meets itself where the panorama closes.
        double hill = FractalNoise(4u, double(x) / w * 12, 0.5, 12, 0, 4);
        // For hill values from 0 to 1 the skyline lies between rows 122 and 146. It stays well
        // above 0, which matters because the sky's shading divides by ground.
        int ground = h / 2 - 6 + int(hill * 24);
        for (int y = 0; y < h; ++y) {
            if (y < ground) {
                // t is 0 at the top edge and close to 1 at the skyline, so the sky brightens
                // downwards from 0.15 to nearly 0.6.
                double t = double(y) / ground;
                c.at(x, y) = Shade(t < 0.6 ? 12 : 10, 0.15 + 0.45 * t);
            } else {
                double n = FractalNoise(6u, double(x) / w * 32, double(y) / h * 16, 32, 0, 2);
                c.at(x, y) = Shade(n > 0.55 ? 17 : 14, 0.45 - 0.3 * double(y - ground) / h + 0.1 * n);
            }
        }
    }
    return c;
}

// A bevelled button face with a label, drawn top-down then turned to bottom-up storage.
Canvas Button(const GlyphFont& font, int w, int h, const std::string& label, int hue = 13) {
    Canvas c(w, h, Code(hue, 3));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c.at(x, y) = Code(hue, Clamp(2 + 3 * y / h, 0, 10));
    // Light lines along the top and left and dark ones along the right and bottom make the face
    // look raised. The background behind them darkens from level 2 to level 4 downwards.
    c.Line(0, 0, w - 1, 0, Code(1, 2));
    c.Line(0, 0, 0, h - 1, Code(1, 2));
    c.Line(1, 1, w - 2, 1, Code(1, 4));
    c.Line(w - 1, 0, w - 1, h - 1, Code(12, 8));
    c.Line(0, h - 1, w - 1, h - 1, Code(12, 8));
    c.Line(w - 2, 1, w - 2, h - 2, Code(12, 6));
    if (!label.empty()) {
        // Letters are doubled only if the doubled text leaves more than 8 pixels of the width free
        // and the button is at least 24 high. Buttons 20 high therefore get the small size.
        int scale = (TextWidth(label, 2) < w - 8 && h >= 24) ? 2 : 1;
        // The dark copy, one pixel to the right and down, goes first so that the bright label
        // covers it and leaves a shadow.
        c.TextCentred(font, label, w / 2 + 1, h / 2 + 1, Code(12, 9), scale);
        c.TextCentred(font, label, w / 2, h / 2, Code(1, 0), scale);
    }
    // Comes last, because everything above counts its rows from the top.
    c.Flip();
    return c;
}

// direction is 1 for right and -1 for left; it mirrors the head about its centre column. A twin
// arrow has two heads, 6 pixels to each side of the middle.
Canvas Arrow(int w, int h, int direction, bool twin) {
    Canvas c = Canvas(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) c.at(x, y) = Code(13, Clamp(2 + 3 * y / h, 0, 10));
    c.Frame(0, 0, w - 1, h - 1, Code(12, 7));
    c.Line(1, 1, w - 2, 1, Code(1, 3));
    int heads = twin ? 2 : 1;
    for (int k = 0; k < heads; ++k) {
        int cx = w / 2 + (twin ? (k ? 6 : -6) : 0);
        // Each pass draws one column of the head, a pixel shorter at both ends than the one
        // before. At height 20 the eight columns run from 5 behind cx to 2 in front of it, and
        // their half heights go from 7 down to 0, the tip.
        for (int i = 0; i < h / 2 - 2; ++i) {
            int x = cx + direction * (i - (h / 4));
            c.Line(x, h / 2 - (h / 2 - 3 - i), x, h / 2 + (h / 2 - 3 - i), Code(1, 1));
        }
    }
    c.Flip();
    return c;
}

Canvas Logo(const GlyphFont& font) {
    const int w = 120, h = 70;
    Canvas c(w, h, 0);
    Noise noise(3u);
    for (int i = 0; i < 90; ++i) c.Set(noise.Range(0, w - 1), noise.Range(0, h - 1), Shade(1, 0.3 + 0.6 * noise.Unit()));
    // A ringed planet behind the name.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double dx = x - 92, dy = y - 46, r = std::sqrt(dx * dx + dy * dy);
            // The planet's light comes from the upper left: brightness falls as dx + dy grows, and
            // a little towards the rim.
            if (r < 20) c.at(x, y) = Shade(14, 0.85 - r / 40 - (dx + dy) / 90);
            double e = std::fabs(dx * 0.35 + dy) ;
            // An ellipse that is much wider than it is high. The band between 22 and 28 is 11 to
            // 14 pixels from the centre vertically and about 49 to 63 horizontally, so the canvas
            // cuts off its right end.
            double ring = std::sqrt(dx * dx * 0.2 + dy * dy * 4);
            // Over the planet's disc the ring is drawn only below a slanted line through the
            // centre. The upper part is left out and seems to pass behind the planet.
            if (ring > 22 && ring < 28 && (r > 20 || dy > -dx * 0.35) && e < 40) c.at(x, y) = Shade(17, 0.6);
        }
    c.Text(font, "ORVEX", 8, 14, Code(12, 6), 3);
    c.Text(font, "ORVEX", 6, 12, Code(15, 0), 3);
    c.Text(font, "SPACE COMBAT", 8, 50, Code(10, 1), 1);
    c.Line(6, 40, 84, 40, Code(18, 1));
    c.Flip();
    return c;
}

// The status template: a fighter seen from above, nose at the top, in region codes 0 ... 18:
// 1 outline, 2 shield ring, 16 hull, 3 / 4 / 5 missile bays, 7 engines (throttle).
Canvas StatusTemplate() {
    Canvas c(128, 128, 0);
    auto polygon = [&](std::vector<std::pair<int, int>> pts, uint8_t v) {
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                bool in = false;
                for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                    auto [xi, yi] = pts[i];
                    auto [xj, yj] = pts[j];
                    // Even-odd test: each edge that crosses this row to the right of the pixel
                    // flips in, and an odd number of crossings means inside. The first comparison
                    // also rules out level edges, for which yj - yi would be zero. j starts at the
                    // last point, which closes the outline.
                    if ((yi > y) != (yj > y) && x < (xj - xi) * double(y - yi) / (yj - yi) + xi) in = !in;
                }
                if (in) c.at(x, y) = v;
            }
    };
    // Shield ring.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // Distances are scaled by 58 across and 60 down, so the ring is a slightly upright
            // ellipse with its rim at r = 1.
            double dx = (x - 63.5) / 58.0, dy = (y - 63.5) / 60.0, r = std::sqrt(dx * dx + dy * dy);
            if (r > 0.92 && r < 1.0) c.at(x, y) = 2;
        }
    // Hull: fuselage and swept wings.
    polygon({{64, 12}, {72, 30}, {74, 60}, {112, 86}, {112, 96}, {74, 90}, {72, 108},
             {56, 108}, {54, 90}, {16, 96}, {16, 86}, {54, 60}, {56, 30}}, 16);
    // Outline along the hull's edge.
    Canvas hull = c;
    // Reads from the copy made above and writes to c. Reading from c itself, pixels already turned
    // into outline would make their neighbours look like the edge, and the whole hull would fill
    // up with code 1.
    for (int y = 1; y < 127; ++y)
        for (int x = 1; x < 127; ++x)
            if (hull.get(x, y) == 16 && (hull.get(x - 1, y) != 16 || hull.get(x + 1, y) != 16 ||
                                         hull.get(x, y - 1) != 16 || hull.get(x, y + 1) != 16))
                c.at(x, y) = 1;
    // Canopy (fixed colour), bays and engines.
    polygon({{64, 24}, {68, 34}, {68, 46}, {60, 46}, {60, 34}}, 12);
    // The bays and engines are filled after the hull and outline, so their codes replace what lies
    // under them.
    c.Fill(59, 56, 68, 72, 3);   // bay 1 under the spine
    c.Fill(30, 84, 40, 90, 4);   // bay 2 under the left wing
    c.Fill(87, 84, 97, 90, 5);   // bay 3 under the right wing
    c.Fill(57, 108, 62, 116, 7); // engines
    c.Fill(66, 108, 71, 116, 7);
    c.Flip();  // stored with the tail in row 0 (the surface's first row is its lowest)
    return c;
}

// The font image: 256 wide, 32 glyphs to a band of 8 rows, rows stored bottom-up.
Canvas FontImage(const GlyphFont& font) {
    Canvas c(256, 16, kTransparent);
    // Two bands of 32 glyphs are all that fits in 16 rows, so glyphs from the 65th on are left
    // out. A shorter font leaves the other cells transparent.
    for (int g = 0; g < 64 && g < int(font.glyphs.size()); ++g) {
        // Glyph 33 is the second in the second band: x0 = 7 and y0 = 8. At 7 columns per glyph, a
        // band uses 224 of the 256 columns.
        int x0 = (g % 32) * 7, y0 = (g / 32) * 8;
        for (int r = 0; r < 8; ++r)
            for (int col = 0; col < 7; ++col)
                if (font.glyphs[g][r][col] == '#') c.at(x0 + col, y0 + 7 - r) = 1;
    }
    return c;
}

Canvas Crosshair(int size, int hue, bool ring) {
    Canvas c(size, size, kTransparent);
    // At size 32, m is 16 and the lines cover 0 to 12 and 20 to 31. That leaves three clear pixels
    // on each side of the centre dot, and the ring has radius 13.
    int m = size / 2;
    uint8_t v = Code(hue, 1);
    c.Line(0, m, m - 4, m, v);
    c.Line(m + 4, m, size - 1, m, v);
    c.Line(m, 0, m, m - 4, v);
    c.Line(m, m + 4, m, size - 1, v);
    if (ring) c.Circle(m, m, m - 3, v);
    c.Set(m, m, v);
    return c;
}

Canvas LaserFlare(int hue) {
    Canvas c(64, 16, kTransparent);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) {
            double across = std::fabs(y - 7.5) / 8.0;
            double along = std::fabs(x - 31.5) / 32.0;
            // Brightness falls with the square of the distance across the beam and the cube of
            // that along it, so the streak stays bright over most of its length and fades near the
            // ends. Below 0.15 the pixel stays transparent.
            double i = (1 - across * across) * (1 - along * along * along);
            if (i < 0.15) continue;
            c.at(x, y) = i > 0.75 ? Shade(1, 0.95) : Shade(hue, 0.3 + i * 0.7);
        }
    return c;
}

// The engine flame, seen from behind: a hot core with flickering tongues.
Canvas Flame(int frame) {
    uint32_t seed = 60u + uint32_t(frame);
    return Radial(64, [=](double dx, double dy, double r, double ang) {
        // The sine gives seven tongues around the rim. Each frame shifts them by 2.1 radians and
        // uses another noise seed, which makes the flame flicker when the frames are played in
        // turn.
        double flicker = 0.75 + 0.25 * std::sin(ang * 7 + frame * 2.1) +
                         0.2 * (FractalNoise(seed, (dx + 1) * 5, (dy + 1) * 5, 0, 0, 2) - 0.5);
        double edge = 0.9 * flicker;
        if (r > edge) return kTransparent;
        // The colour bands are shares of the local edge and not of the sprite, so they follow the
        // tongues outwards.
        double t = r / edge;
        if (t < 0.25) return Shade(1, 1.0);
        if (t < 0.5) return Shade(15, 0.95);
        if (t < 0.75) return Shade(18, 0.9);
        return Shade(2, 0.75);
    });
}

Canvas Pie(double fraction) {
    Canvas c(32, 32, kTransparent);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            double dx = x - 15.5, dy = 15.5 - y, r = std::sqrt(dx * dx + dy * dy);
            if (r > 14) continue;
            // The arguments are swapped on purpose, which puts zero at the top. Adding a full turn
            // to negative angles lets the left half continue from half a turn, so a fraction of
            // 0.5 fills the right half.
            double a = std::atan2(dx, dy);  // 0 at the top, clockwise
            if (a < 0) a += 2 * kPi;
            // The outermost 1.5 pixels are the rim and are drawn whatever the fraction is.
            c.at(x, y) = r > 12.5 ? Code(1, 2) : (a <= fraction * 2 * kPi ? Code(3, 1) : Code(6, 7));
        }
    return c;
}

Canvas HudFrame(int variant) {
    // Kind-14 images hold palette indices in memory: colour code + 10.
    Canvas c(64, 64, kTransparent);
    uint8_t v = uint8_t(Code(variant ? 3 : 11, 1) + 10);
    // Bit 0 of k selects the right side and bit 1 the bottom; sx and sy point inwards from that
    // corner, so one loop draws all four brackets.
    for (int k = 0; k < 4; ++k) {
        int x = (k & 1) ? 63 : 0, y = (k & 2) ? 63 : 0, sx = (k & 1) ? -1 : 1, sy = (k & 2) ? -1 : 1;
        for (int i = 0; i < 14; ++i) {
            c.Set(x + sx * i, y, v);
            c.Set(x, y + sy * i, v);
        }
    }
    if (variant) c.Circle(32, 32, 10, v);
    else {
        c.Line(24, 32, 40, 32, v);
        c.Line(32, 24, 32, 40, v);
    }
    return c;
}

Canvas Sun(int size) {
    return Radial(size, [](double, double, double r, double ang) {
        // Twelve rays: spike runs from 0.70 to 1.0, so the outer glow ends between 0.665 and 0.95
        // of the radius.
        double spike = 0.85 + 0.15 * std::cos(ang * 12);
        if (r < 0.45) return Shade(1, 1.0 - r * 0.3);
        if (r < 0.6) return Shade(15, 0.95);
        if (r < 0.95 * spike) return Shade(18, 1.0 - (r - 0.6) * 1.6);
        return Code(0, 0);
    });
}

}  // namespace

// --- Briefing map marker icons ---------------------------------------------------------------

namespace {

// Odd, so that the icon has a true centre pixel, 7, to mirror its shapes about.
constexpr int kIconSize = 15;
constexpr int kFirstIcon = 2000, kLastIcon = 2044;

// The class of the first object type row that shows icon `id`, 0 for none.
int IconClass(int id) {
    for (int row = 0; row < sim::kObjectTypeCount; ++row)
        if (sim::ObjectTypeTable[row].iconId == id) return sim::ObjectTypeTable[row].objectClass;
    return 0;
}

// A small silhouette of what the marker stands for, drawn in the map's colours.
Canvas MarkerIcon(int id) {
    Canvas c(kIconSize, kIconSize, kTransparent);
    const int m = kIconSize / 2;
    switch (IconClass(id)) {
        case sim::kClassFighter:  // an arrowhead, nose up
            for (int y = 2; y <= 12; ++y) {
                // The arrowhead widens by a pixel on each side every second row, from a single
                // pixel at row 2 to 11 pixels at row 12. The last three rows are darker.
                int half = (y - 2) / 2;
                c.Line(m - half, y, m + half, y, Code(10, y < 10 ? 0 : 3));
            }
            break;
        case sim::kClassCapital:  // a hull with a pointed bow
        case sim::kClassHidden:
            c.Fill(m - 3, 4, m + 3, 13, Code(1, 3));
            // The bow: rows 1, 2 and 3 are 1, 3 and 5 pixels wide and lead into the hull, which is
            // 7 wide.
            for (int y = 1; y < 4; ++y) c.Line(m - y + 1, y, m + y - 1, y, Code(1, 3));
            c.Line(m, 5, m, 12, Code(1, 0));
            break;
        case sim::kClassPlanet:
            c.Disc(m, m, 6, id == 2002 ? Code(15, 0) : id == 2003 ? Code(9, 2) : Code(4, 1));
            break;
        case sim::kClassGround:
            c.Fill(m - 5, m - 3, m + 5, m + 3, Code(17, 2));
            break;
        case sim::kClassOther:
            if (id == 2029) {  // a mine
                c.Line(m - 4, m - 4, m + 4, m + 4, Code(2, 0));
                c.Line(m - 4, m + 4, m + 4, m - 4, Code(2, 0));
            } else {  // a buoy: a diamond
                // Draws the upper and lower halves together from the centre row outwards, 9 pixels
                // wide there and 1 pixel at the tips.
                for (int i = 0; i <= 4; ++i) {
                    c.Line(m - (4 - i), m - i, m + (4 - i), m - i, Code(5, 0));
                    c.Line(m - (4 - i), m + i, m + (4 - i), m + i, Code(5, 0));
                }
            }
            break;
        default:  // a point of the map
            c.Line(m - 4, m, m + 4, m, Code(1, 0));
            c.Line(m, m - 4, m, m + 4, Code(1, 0));
            break;
    }
    return c;
}

}  // namespace

// Fills files with encoded images by name. It stops at the first failure, so after false the map
// can hold the images made up to then.
bool BuildImages(const GlyphFont& font, std::map<std::string, std::vector<uint8_t>>* files,
                 std::string* why) {
    if (font.glyphs.size() < 41) {
        *why = "the font has fewer than 41 glyphs";
        return false;
    }
    // Encodes one canvas and stores it under its name. WriteIab reports into the caller's why, so
    // returning false is enough to pass an error on.
    auto put = [&](const std::string& name, const Canvas& c, int kind) {
        assets::IabImage img;
        img.width = c.width;
        img.height = c.height;
        img.pixels = c.px;
        std::vector<uint8_t> bytes;
        if (!assets::WriteIab(img, kind, &bytes, why)) return false;
        (*files)[name] = std::move(bytes);
        return true;
    };
    std::map<std::string, Canvas> made;
    for (int row = 0; row < assets::kImageTableRows; ++row) {
        std::string name = assets::ImageTable[row].fileName;
        int kind = assets::ImageTable[row].imageKind;
        // Only the comparison uses the lower-case name; the file keeps the spelling of the image
        // table.
        std::string low = name;
        // The cast keeps a char above 127 from reaching tolower as a negative number, which is
        // undefined.
        for (char& ch : low) ch = char(std::tolower(uint8_t(ch)));
        Canvas c;
        int n = 0;
        // sscanf counts conversions and does not show whether the text after the number matched,
        // so any name made of one of these prefixes and a number is taken here. The "ee" fireballs
        // run from t = 0 at n = 1 to t = 1 at n = 7, the "e" ones reach t = 1 at n = 5.
        if (low == "inst1.iab") c = StatusTemplate();
        else if (std::sscanf(low.c_str(), "c%d.iab", &n) == 1) c = Galaxy(n);
        else if (std::sscanf(low.c_str(), "ee%d.iab", &n) == 1) c = Fireball((n - 1) / 6.0, 40u + uint32_t(n), 1.0);
        else if (std::sscanf(low.c_str(), "e%d.iab", &n) == 1) c = Fireball((n - 1) / 4.0, 20u + uint32_t(n), 0.9);
        else if (low == "i1.iab")
            c = Radial(64, [](double dx, double dy, double r, double) {
                // Rays along both axes: the smaller of the two offsets is the distance from the
                // nearest axis, and the light is gone at 1/8. The factor (1 - r) fades the rays
                // towards the edge.
                double star = std::max(0.0, 1 - std::min(std::fabs(dx), std::fabs(dy)) * 8) * (1 - r);
                double i = std::max(star, 1 - r * 1.6);
                if (i < 0.1) return kTransparent;
                return i > 0.7 ? Shade(1, 1.0) : Shade(10, 0.4 + i * 0.6);
            });
        else if (std::sscanf(low.c_str(), "llama%d.iab", &n) == 1) c = Flame(n);
        else if (low == "vialact.iab") c = MilkyWay();
        else if (low == "horz1.iab") c = Horizon();
        else if (low == "laser1.iab") c = LaserFlare(18);
        else if (low == "laser2.iab") c = LaserFlare(5);
        else if (low == "laser3.iab") c = LaserFlare(3);
        else if (low == "buttonr.iab") c = Arrow(60, 20, 1, false);
        else if (low == "buttonl.iab") c = Arrow(60, 20, -1, false);
        else if (low == "darrowr.iab") c = Arrow(80, 20, 1, true);
        else if (low == "darrowl.iab") c = Arrow(80, 20, -1, true);
        else if (low == "cancel.iab") c = Button(font, 80, 24, "CANCEL", 2);
        else if (low == "ok.iab") c = Button(font, 80, 24, "OK", 3);
        else if (low == "info.iab") c = Button(font, 40, 20, "INFO", 12);
        else if (low == "generic.iab") c = Button(font, 120, 20, "");
        else if (low == "sol1.iab") c = Sun(64);
        else if (low == "logo.iab") c = Logo(font);
        else if (low == "first.iab") c = Pie(1.0);
        else if (low == "semi.iab") c = Pie(0.5);
        else if (low == "almost.iab") c = Pie(0.85);
        else if (low == "star.iab")
            c = Radial(16, [](double dx, double dy, double r, double) {
                double i = std::max(1 - r * 2.2, std::max(0.0, 1 - std::min(std::fabs(dx), std::fabs(dy)) * 10) * (1 - r));
                return i < 0.12 ? kTransparent : Shade(1, 0.3 + i * 0.7);
            });
        else if (low == "radar.iab") {
            c = Canvas(64, 64, kTransparent);
            for (int r : {31, 20, 10}) c.Circle(32, 32, r, Code(3, r == 31 ? 1 : 4));
            c.Line(32, 1, 32, 63, Code(3, 5));
            c.Line(1, 32, 63, 32, Code(3, 5));
        } else if (low == "hilight.iab") {
            c = Canvas(16, 16, kTransparent);
            for (int k = 0; k < 4; ++k) {
                int x = (k & 1) ? 15 : 0, y = (k & 2) ? 15 : 0, sx = (k & 1) ? -1 : 1, sy = (k & 2) ? -1 : 1;
                for (int i = 0; i < 5; ++i) {
                    c.Set(x + sx * i, y, Code(15, 0));
                    c.Set(x, y + sy * i, Code(15, 0));
                }
            }
        } else if (low == "mira.iab") c = Crosshair(32, 3, true);
        else if (low == "mirared.iab") c = Crosshair(32, 2, true);
        else if (low == "velmark.iab") {
            c = Canvas(16, 16, kTransparent);
            c.Circle(8, 8, 3, Code(3, 1));
            c.Line(1, 8, 4, 8, Code(3, 1));
            c.Line(12, 8, 15, 8, Code(3, 1));
            c.Line(8, 12, 8, 14, Code(3, 1));
        } else if (low == "wp.iab") {
            c = Canvas(16, 16, kTransparent);
            // Four diagonals form a diamond. It starts at the middle of rows 0 and 15 and is
            // widest at rows 7 and 8.
            for (int i = 0; i < 8; ++i) {
                c.Set(8 + i, i, Code(5, 0));
                c.Set(8 - i, i, Code(5, 0));
                c.Set(8 + i, 15 - i, Code(5, 0));
                c.Set(8 - i, 15 - i, Code(5, 0));
            }
        } else if (low == "expmis.iab") c = Fireball(0.3, 99u, 0.7);
        else if (low == "hud.iab") c = HudFrame(0);
        else if (low == "hud2.iab") c = HudFrame(1);
        else {
            *why = "no drawing for image " + name;
            // A table row without a drawing is an error, not a gap, so a new row in the image
            // table also needs a branch in this chain.
            return false;
        }
        if (!put(name, c, kind)) return false;
    }
    // The marker icons are named by number and written as kind 0, outside the table loop. Each id
    // in the range gets a file; an id that no object type row shows still gets a drawing from
    // MarkerIcon.
    for (int id = kFirstIcon; id <= kLastIcon; ++id)
        if (!put("ico" + std::to_string(id) + ".iab", MarkerIcon(id), 0)) return false;
    return put("char.iab", FontImage(font), 0);
}

// --- The instrument panel bitmap -------------------------------------------------------------

namespace {

// The bitmap's own colour table.
enum PanelColour : uint8_t {
    // The values are positions in kRgb, so the two lists must keep the same order. kColourCount
    // stays last, as it gives the table its size.
    kBlack = 0, kBase, kBaseLight, kBaseDark, kFace, kFaceLight, kFaceDark, kLabel,
    kGreen, kYellow, kRed, kBlue, kOrange, kScreen, kCyan, kWhite, kPadDark, kPadLine,
    kColourCount
};
constexpr uint8_t kRgb[kColourCount][3] = {
    {0, 0, 0},       {58, 66, 78},    {98, 108, 122},  {30, 34, 42},  {84, 96, 112},
    {140, 152, 168}, {44, 50, 60},    {230, 236, 240}, {40, 210, 70}, {235, 220, 40},
    {230, 50, 30},   {70, 120, 240},  {243, 140, 30},  {8, 26, 14},   {120, 220, 230},
    {255, 255, 255}, {36, 44, 54},    {70, 84, 98}};

}  // namespace

// Returns a complete Windows bitmap file in memory. Pixels here are PanelColour values, not the
// hue and level codes used by the other drawings.
std::vector<uint8_t> BuildPanelBitmap(const GlyphFont& font) {
    const int w = 240, h = 100;
    Canvas c(w, h, kBase);  // drawn top-down in panel coordinates
    Noise noise(12u);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (noise.Next() % 13 == 0) c.at(x, y) = kBaseDark;
    c.Line(0, 0, w - 1, 0, kBaseLight);
    c.Line(0, 1, w - 1, 1, kBaseLight);

    // Takes inclusive corners, like Fill. Light upper and left edges against dark lower and right
    // ones make the button stand out.
    auto button = [&](int l, int t, int r, int b, const std::string& label) {
        c.Fill(l, t, r, b, kFace);
        c.Line(l, t, r, t, kFaceLight);
        c.Line(l, t, l, b, kFaceLight);
        c.Line(r, t, r, b, kFaceDark);
        c.Line(l, b, r, b, kFaceDark);
        c.TextCentred(font, label, (l + r + 1) / 2 + 1, (t + b + 1) / 2, kLabel);
    };
    // The yoke pad with the gauges painted on it.
    c.Fill(81, 11, 158, 88, kPadDark);
    c.Frame(81, 11, 158, 88, kPadLine);
    c.Line(119, 13, 119, 86, kPadLine);
    c.Line(83, 49, 156, 49, kPadLine);
    c.Circle(119, 49, 20, kPadLine);
    // Draws a gauge at full scale, with a black frame one pixel outside the given rectangle. Zones
    // are counted from the bottom: with bh = 30, rows 0 to 14 get low, 15 to 23 get mid and 24 to
    // 29 get high.
    auto vbar = [&](int x, int y, int bw, int bh, uint8_t low, uint8_t mid, uint8_t high) {
        c.Frame(x - 1, y - 1, x + bw, y + bh, kBlack);
        for (int r = 0; r < bh; ++r) {
            int fromBottom = bh - 1 - r;
            uint8_t v = fromBottom < bh / 2 ? low : fromBottom < bh * 4 / 5 ? mid : high;
            if (r % 3 == 2) v = kBaseDark;  // segment gaps
            c.Fill(x, y + r, x + bw - 1, y + r, v);
        }
    };
    vbar(87, 51, 7, 30, kGreen, kYellow, kRed);      // speed
    vbar(87, 15, 7, 32, kBlue, kBlue, kCyan);        // shields
    vbar(146, 15, 7, 32, kGreen, kGreen, kYellow);   // hull
    vbar(145, 53, 7, 30, kRed, kOrange, kYellow);    // laser energy
    vbar(162, 10, 9, 80, kGreen, kYellow, kOrange);  // throttle
    c.Text(font, "V", 96, 52, kLabel);
    c.Text(font, "S", 96, 16, kLabel);
    c.Text(font, "H", 137, 16, kLabel);
    c.Text(font, "L", 136, 54, kLabel);
    // Missile count boxes.
    c.Fill(115, 37, 126, 51, kBlack);
    c.Fill(104, 58, 112, 74, kBlack);
    c.Fill(128, 58, 135, 74, kBlack);
    // Target display: health and speed bars, name and speed texts.
    c.Fill(9, 18, 62, 72, kBaseDark);
    c.Fill(11, 30, 61, 70, kScreen);
    // Two bars of 30 columns with a dark gap at every third. The upper one has ten columns each of
    // red, yellow and green. The screen's fill reaches up to row 30, so the bars have to be drawn
    // after it to stay whole.
    for (int x = 0; x < 30; ++x) {
        c.Fill(28 + x, 20, 28 + x, 27, x % 3 == 2 ? kBaseDark : (x < 10 ? kRed : x < 20 ? kYellow : kGreen));
        c.Fill(28 + x, 28, 28 + x, 35, x % 3 == 2 ? kBaseDark : kCyan);
    }
    c.Text(font, "T", 14, 20, kLabel);
    // The engine power strip: the throttle gauge sits inside it.
    c.Frame(160, 7, 173, 92, kFaceDark);
    // Buttons: label, rectangle.
    button(195, 11, 214, 30, "M");
    button(175, 72, 194, 91, "1");
    button(175, 32, 194, 50, "R");
    button(175, 52, 194, 70, "E");
    button(175, 11, 194, 30, "L");
    button(195, 72, 214, 91, "2");
    button(215, 32, 235, 50, "Y");
    button(215, 52, 235, 70, "^Y");
    button(215, 11, 235, 30, "G");
    button(215, 72, 235, 91, "3");
    button(195, 32, 214, 50, "T");
    button(195, 52, 214, 70, "^T");
    button(64, 11, 80, 30, "E");
    button(64, 31, 80, 49, "A");
    button(64, 50, 80, 69, "H");
    button(64, 70, 80, 89, "J");
    button(0, 0, 15, 15, "E");
    c.Text(font, "T", 164, 93, kLabel);

    // Windows bitmap: file header, information header, 256 colours, rows bottom-up.
    const int stride = (w + 3) & ~3;
    // The pixels start after both headers and the colour table: 14 + 40 + 1024 = 1078. With 240 ×
    // 100 = 24,000 bytes of pixels the file is 25,078 bytes long.
    const uint32_t offset = 14 + 40 + 256 * 4, imageSize = uint32_t(stride * h);
    std::vector<uint8_t> out;
    // Writes the low byte first, as the format requires, whatever the byte order of the machine.
    // The header is written field by field, so the order of the calls below is the file layout.
    auto u16 = [&](uint32_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    out.push_back('B');
    out.push_back('M');
    u32(offset + imageSize);
    u32(0);
    u32(offset);
    u32(40);
    u32(uint32_t(w));
    // A positive height declares the rows to be stored from the bottom up, which is why the pixel
    // loop below starts at h - 1.
    u32(uint32_t(h));
    u16(1);
    u16(8);
    u32(0);
    u32(imageSize);
    u32(2835);
    u32(2835);
    u32(256);
    u32(0);
    for (int i = 0; i < 256; ++i) {
        // The file announces 256 colours, so the entries beyond the panel's own are filled with
        // black. Each goes out as blue, green, red and a zero, the reverse of the order in kRgb.
        const uint8_t* rgb = i < kColourCount ? kRgb[i] : kRgb[kBlack];
        out.push_back(rgb[2]);
        out.push_back(rgb[1]);
        out.push_back(rgb[0]);
        out.push_back(0);
    }
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) out.push_back(c.get(x, y));
        // Pads each row to a multiple of four bytes. At a width of 240 there is nothing to add,
        // but another width would need it.
        for (int x = w; x < stride; ++x) out.push_back(0);
    }
    return out;
}

}  // namespace content
