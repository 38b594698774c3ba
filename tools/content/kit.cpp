#include "tools/content/kit.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "assets/object_params.h"
#include "foundation/math.h"
#include "platform/text.h"
#include "tools/content/art.h"
#include "tools/content/canvas.h"

namespace content {
namespace {

using nlohmann::json;
using foundation::Vec3;

constexpr double kPi = 3.14159265358979323846;
constexpr int kMaskFull = 2, kMaskReduced = 1, kMaskLowest = 4;
constexpr int kExhaustSlot = 250;
constexpr int kCockpitHiddenSlot = 251;  // left out when the craft is drawn around its own cockpit
constexpr int kFirstPlatingSlot = 1;  // one slot per plated colour from here on
constexpr uint32_t kOwnPixels = 65536;
constexpr uint32_t kFlameImage = 255 | (5u << 8);  // any engine flame, animated
constexpr int kMaxMounts = 19;
constexpr int kUnlitColour = 256;   // a flat facet's colour from here on is a palette index, unshaded
constexpr int kFirstHueIndex = 10;  // the palette's first shaded row starts here

struct P {
    double x = 0, y = 0, z = 0;
};
P operator+(P a, P b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P operator*(P a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(P a, P b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Len(P a) { return std::sqrt(Dot(a, a)); }

int Round(double v) { return int(std::lround(v)); }
Vec3 ToVec(P p) { return {Round(p.x), Round(p.y), Round(p.z)}; }

// What a part makes before it becomes facets: polygons with their drawing attributes.
struct Poly {
    std::vector<P> pts;
    int colour = 0;
    int mask = kMaskFull | kMaskReduced;
    int kind = 0;
    int slot = 0;
    uint32_t texture = 0;
    int size1 = 0, size2 = 0;
    std::vector<uint8_t> pixels;
    bool textured = false;  // quad textured from the plating slot
    int flags = 0;
    bool keepWinding = false;  // special facets (spheres, glows) keep their vertex order
    P texO, texU, texV;
    bool ownAxes = false;
    std::shared_ptr<const json> decor;  // the part, when it is drawn but not solid
};

struct PartOut {
    std::vector<Poly> polys;
    P centre;  // for the family reference point
};

struct Ctx {
    std::string* why;
    bool ok = true;
    bool Fail(const std::string& m) {
        if (ok) *why = m;
        ok = false;
        return false;
    }
};

// A member of an object, or null when it has none: [] on a const json must never miss.
const json& Field(const json& j, const char* key) {
    static const json kNone;
    auto it = j.find(key);
    return it == j.end() ? kNone : *it;
}

P ReadP(const json& j, P def = {}) {
    if (!j.is_array() || j.size() < 3) return def;
    return {j[0].get<double>(), j[1].get<double>(), j[2].get<double>()};
}

int ReadColour(const json& part, const char* key, int def, Ctx& c) {
    if (!part.contains(key)) return def;
    const json& v = part[key];
    if (v.is_number_integer()) return v.get<int>();
    bool unlit = v.is_array() && v.size() == 3 && v[2].is_string() && v[2].get<std::string>() == "unlit";
    if (!v.is_array() || (v.size() != 2 && !unlit)) {
        c.Fail(std::string("\"") + key + "\" must be [hue, level], [hue, level, \"unlit\"] or a colour code");
        return def;
    }
    int hue = AsInt(v[0]), level = AsInt(v[1]);
    if (unlit) {
        // Drawn at its own level whatever the light and the distance: a marking that still
        // reads on a craft a few pixels across, which the shading would dim with range.
        if (hue < 0 || hue > 18 || level < 0 || level > 11) {
            c.Fail(std::string("\"") + key + "\": an unlit colour is hue 0 ... 18 and level 0 ... 11");
            return def;
        }
        return kUnlitColour + kFirstHueIndex + hue + 19 * level;
    }
    // Lighting adds up to ten levels to a flat facet's own, and the sum must stay inside
    // the palette's shaded rows: a facet's own level is 0 ... 2 (0 ... 1 for hue 18).
    if (hue < 0 || hue > 18 || level < 0 || level > (hue == 18 ? 1 : 2)) {
        c.Fail(std::string("\"") + key + "\": hue 0 ... 18 and level 0 ... 2 (1 for hue 18)");
        return def;
    }
    return hue + 19 * level;
}

int ReadMask(const json& part) {
    std::string lod = part.value("lod", "mid");
    if (lod == "all") return kMaskFull | kMaskReduced | kMaskLowest;
    if (lod == "high") return kMaskFull;
    if (lod == "lowest") return kMaskLowest;
    return kMaskFull | kMaskReduced;
}

// Newell's normal of a polygon (not normalised).
P Newell(const std::vector<P>& v) {
    P n;
    for (size_t i = 0; i < v.size(); ++i) {
        const P& a = v[i];
        const P& b = v[(i + 1) % v.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

P Centroid(const std::vector<P>& v) {
    P c;
    for (const P& p : v) c = c + p;
    return v.empty() ? c : c * (1.0 / double(v.size()));
}

// Drops repeated neighbouring points (a loft that closes to a tip gives triangles).
std::vector<P> Dedupe(const std::vector<P>& v) {
    std::vector<P> out;
    for (const P& p : v) {
        if (!out.empty() && Len(p - out.back()) < 0.01) continue;
        out.push_back(p);
    }
    while (out.size() > 1 && Len(out.front() - out.back()) < 0.01) out.pop_back();
    return out;
}

// Makes the polygon face away from `inside`.
void FaceOutward(std::vector<P>& v, P inside) {
    P n = Newell(v);
    if (Dot(n, Centroid(v) - inside) < 0) std::reverse(v.begin(), v.end());
}

void AddPoly(PartOut& out, std::vector<P> pts, P inside, const Poly& style) {
    pts = Dedupe(pts);
    if (pts.size() < 3) return;
    if (Len(Newell(pts)) < 1e-6) return;
    FaceOutward(pts, inside);
    Poly p = style;
    p.pts = std::move(pts);
    out.polys.push_back(std::move(p));
}

// --- Parts ---------------------------------------------------------------------------------

// A lofted body: cross-sections along z, each an n-gon of half width w and half height h.
void Hull(const json& part, PartOut& out, Ctx& c, bool proxy) {
    const json& secs = Field(part, "sections");
    if (!secs.is_array() || secs.size() < 2) {
        c.Fail("a hull needs at least two sections [z, halfWidth, halfHeight, y?, x?]");
        return;
    }
    int sides = proxy ? 4 : IntMember(part, "sides", 6);
    if (sides < 3 || sides > 16) {
        c.Fail("a hull has 3 ... 16 sides");
        return;
    }
    P at = ReadP(part.value("at", json()));
    struct Sec { double z, w, h, y, x; };
    std::vector<Sec> s;
    for (const json& e : secs) {
        if (!e.is_array() || e.size() < 3) {
            c.Fail("a hull section is [z, halfWidth, halfHeight, y?, x?]");
            return;
        }
        s.push_back({e[0].get<double>(), e[1].get<double>(), e[2].get<double>(),
                     e.size() > 3 ? e[3].get<double>() : 0.0, e.size() > 4 ? e[4].get<double>() : 0.0});
    }
    if (proxy && s.size() > 3) {
        // The lowest detail level keeps the ends and the widest section.
        size_t widest = 1;
        for (size_t i = 1; i + 1 < s.size(); ++i)
            if (s[i].w * s[i].h > s[widest].w * s[widest].h) widest = i;
        s = {s.front(), s[widest], s.back()};
    }
    Poly style;
    style.colour = ReadColour(part, "colour", 9 + 19 * 1, c);
    int belly = ReadColour(part, "belly", style.colour, c);
    int capColour = ReadColour(part, "cap", style.colour, c);
    // A colour per band between sections, tail first: a hull painted in rings keeps the
    // facets, and their order, of one part.
    std::vector<int> bands(s.size() - 1, style.colour);
    if (part.contains("bands") && !proxy) {
        const json& b = part["bands"];
        if (!b.is_array() || b.size() != bands.size()) {
            c.Fail("\"bands\" gives one colour for each gap between sections");
            return;
        }
        for (size_t i = 0; i < bands.size(); ++i) {
            json one = {{"band", b[i]}};
            bands[i] = ReadColour(one, "band", style.colour, c);
        }
        if (!c.ok) return;
    }
    style.mask = proxy ? kMaskLowest : ReadMask(part);
    bool textured = !proxy && part.value("textured", false);
    double phase = kPi / 2 + kPi / sides;
    auto ring = [&](const Sec& q) {
        std::vector<P> r;
        for (int k = 0; k < sides; ++k) {
            double t = phase + 2 * kPi * k / sides;
            r.push_back(P{q.x + q.w * std::cos(t), q.y + q.h * std::sin(t), q.z} + at);
        }
        return r;
    };
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        auto a = ring(s[i]), b = ring(s[i + 1]);
        for (int k = 0; k < sides; ++k) {
            int k1 = (k + 1) % sides;
            std::vector<P> q = {a[k], a[k1], b[k1], b[k]};
            double midY = (a[k].y + a[k1].y) / 2 - (s[i].y + at.y);
            Poly st = style;
            st.colour = bands[i];
            if (midY < -0.3 * s[i].h && part.contains("belly")) st.colour = belly;
            // Plating is lit: an unlit band is drawn flat, a marking that keeps its brightness.
            st.textured = textured && st.colour < kUnlitColour;
            P axis{s[i].x + at.x, s[i].y + at.y, (s[i].z + s[i + 1].z) / 2 + at.z};
            AddPoly(out, q, axis, st);
        }
    }
    Poly cap = style;
    cap.colour = capColour;
    auto front = ring(s.back()), back = ring(s.front());
    P inside = P{s.front().x, s.front().y, (s.front().z + s.back().z) / 2} + at;
    if (part.value("capFront", true)) AddPoly(out, front, inside, cap);
    if (part.value("capBack", true)) {
        Poly rear = cap;
        rear.colour = ReadColour(part, "rear", capColour, c);
        AddPoly(out, back, inside, rear);
    }
    out.centre = P{0, (s.front().y + s.back().y) / 2, (s.front().z + s.back().z) / 2} + at;
    if (proxy || !part.contains("engine")) return;
    // Engine: a flame cone behind the rear section (the exhaust facets the scene shows with
    // the throttle) and a glow sprite at the nozzle.
    const json& eng = part["engine"];
    const Sec& r = s.front();
    P nozzle = P{r.x, r.y, r.z} + at;
    double flame = eng.value("flame", r.w * 2.5);
    double shrink = eng.value("shrink", 0.7);
    Sec inner{r.z - 1, r.w * shrink, r.h * shrink, r.y, r.x};
    auto base = ring(inner);
    P tip = nozzle + P{0, 0, -flame - 1};
    Poly ex;
    ex.colour = 18;
    ex.slot = kExhaustSlot;
    ex.mask = kMaskFull | kMaskReduced;
    for (int k = 0; k < sides; ++k)
        AddPoly(out, {base[k], base[(k + 1) % sides], tip}, nozzle + P{0, 0, -flame * 0.3}, ex);
    double glow = eng.value("glow", std::max(r.w, r.h) * 1.6);
    if (glow > 0) {
        Poly g;
        g.kind = 3;
        g.keepWinding = true;
        g.pts = {nozzle + P{0, 0, -2}};
        g.size2 = Round(glow);
        g.texture = kFlameImage;
        g.colour = 18;
        g.mask = kMaskFull | kMaskReduced | kMaskLowest;
        out.polys.push_back(g);
    }
}

// Six faces of a hexahedron given by 8 corners (bit 0 x, bit 1 y, bit 2 z).
void Hexa(const P (&k)[8], PartOut& out, const Poly& style, const Poly* top = nullptr) {
    static const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                    {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    P centre;
    for (const P& p : k) centre = centre + p * 0.125;
    for (int f = 0; f < 6; ++f) {
        std::vector<P> q = {k[faces[f][0]], k[faces[f][1]], k[faces[f][2]], k[faces[f][3]]};
        AddPoly(out, q, centre, (f == 3 && top) ? *top : style);
    }
    out.centre = centre;
}

// A wing slab from a root chord to a tip chord: [x, y, zFront, zBack] each.
void Wing(const json& part, PartOut& out, Ctx& c) {
    const json& r = Field(part, "root");
    const json& t = Field(part, "tip");
    if (!r.is_array() || r.size() < 4 || !t.is_array() || t.size() < 4) {
        c.Fail("a wing needs \"root\" and \"tip\" as [x, y, zFront, zBack]");
        return;
    }
    double th = part.value("thick", 4.0), tt = part.value("tipThick", th * 0.5);
    P at = ReadP(part.value("at", json()));
    bool vertical = part.value("vertical", false);  // a fin: thickness across x
    auto rd = [](const json& a, int i) { return a[i].get<double>(); };
    P k[8];
    // x: root (0) / tip (1); y: below / above; z: back / front.
    for (int i = 0; i < 8; ++i) {
        const json& e = (i & 1) ? t : r;
        double thick = (i & 1) ? tt : th;
        double side = (i & 2) ? thick : -thick;
        k[i] = P{rd(e, 0) + (vertical ? side : 0), rd(e, 1) + (vertical ? 0 : side),
                 (i & 4) ? rd(e, 2) : rd(e, 3)} + at;
    }
    Poly style;
    style.colour = ReadColour(part, "colour", 9 + 19 * 1, c);
    style.mask = ReadMask(part);
    Poly top = style;
    top.colour = ReadColour(part, "top", style.colour, c);
    Hexa(k, out, style, &top);
}

void Box(const json& part, PartOut& out, Ctx& c) {
    P lo = ReadP(part.value("min", json())), hi = ReadP(part.value("max", json()));
    double taper = part.value("taper", 1.0);  // scale of the front (+z) face
    P mid{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0};
    P k[8];
    for (int i = 0; i < 8; ++i) {
        P p{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        if (i & 4) p = P{mid.x + (p.x - mid.x) * taper, mid.y + (p.y - mid.y) * taper, p.z};
        k[i] = p;
    }
    Poly style;
    style.colour = ReadColour(part, "colour", 9 + 19 * 1, c);
    style.mask = ReadMask(part);
    style.textured = part.value("textured", false);
    Poly top = style;
    top.colour = ReadColour(part, "top", style.colour, c);
    Hexa(k, out, style, &top);
}

// Maps a point given in ring space (a along the ring's axis) onto the named axis.
P AxisPoint(char axis, double u, double v, double a) {
    if (axis == 'x') return {a, u, v};
    if (axis == 'y') return {u, a, v};
    return {u, v, a};
}

// A ring of quad tubes about an axis: outer and inner faces and both sides.
void Ring(const json& part, PartOut& out, Ctx& c) {
    double r = part.value("r", 60.0), tube = part.value("tube", 6.0), depth = part.value("depth", 6.0);
    int n = IntMember(part, "segments", 12);
    if (n < 3 || n > 48) {
        c.Fail("a ring has 3 ... 48 segments");
        return;
    }
    char axis = part.value("axis", std::string("z"))[0];
    P at = ReadP(part.value("at", json()));
    Poly style;
    style.colour = ReadColour(part, "colour", 9 + 19 * 1, c);
    style.mask = ReadMask(part);
    Poly inner = style;
    inner.colour = ReadColour(part, "inner", style.colour, c);
    for (int i = 0; i < n; ++i) {
        double t0 = 2 * kPi * i / n, t1 = 2 * kPi * (i + 1) / n;
        auto pt = [&](double t, double rad, double a) {
            return AxisPoint(axis, rad * std::cos(t), rad * std::sin(t), a) + at;
        };
        double ro = r + tube, ri = r - tube;
        P mid = pt((t0 + t1) / 2, r, 0);
        AddPoly(out, {pt(t0, ro, -depth), pt(t1, ro, -depth), pt(t1, ro, depth), pt(t0, ro, depth)}, mid, style);
        AddPoly(out, {pt(t0, ri, -depth), pt(t1, ri, -depth), pt(t1, ri, depth), pt(t0, ri, depth)}, mid, inner);
        AddPoly(out, {pt(t0, ri, depth), pt(t1, ri, depth), pt(t1, ro, depth), pt(t0, ro, depth)}, mid, style);
        AddPoly(out, {pt(t0, ri, -depth), pt(t1, ri, -depth), pt(t1, ro, -depth), pt(t0, ro, -depth)}, mid, style);
    }
    out.centre = at;
}

// A rough rock: an icosahedron (optionally split once) with every corner pushed in or out.
void Rock(const json& part, PartOut& out, Ctx& c) {
    double r = part.value("r", 60.0), rough = part.value("rough", 0.3);
    P stretch = ReadP(part.value("stretch", json()), P{1, 1, 1});
    P at = ReadP(part.value("at", json()));
    Noise noise(SeedMember(part, "seed", 1u));
    const double g = (1 + std::sqrt(5.0)) / 2;
    std::vector<P> v = {{-1, g, 0}, {1, g, 0}, {-1, -g, 0}, {1, -g, 0}, {0, -1, g}, {0, 1, g},
                        {0, -1, -g}, {0, 1, -g}, {g, 0, -1}, {g, 0, 1}, {-g, 0, -1}, {-g, 0, 1}};
    std::vector<std::array<int, 3>> f = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11},
                                         {1, 5, 9}, {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                         {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8}, {3, 8, 9},
                                         {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
    if (part.value("split", false)) {
        std::map<std::pair<int, int>, int> mids;
        auto mid = [&](int a, int b) {
            auto key = std::minmax(a, b);
            auto it = mids.find(key);
            if (it != mids.end()) return it->second;
            v.push_back((v[a] + v[b]) * 0.5);
            return mids[key] = int(v.size()) - 1;
        };
        std::vector<std::array<int, 3>> nf;
        for (auto& t : f) {
            int ab = mid(t[0], t[1]), bc = mid(t[1], t[2]), ca = mid(t[2], t[0]);
            nf.push_back({t[0], ab, ca});
            nf.push_back({t[1], bc, ab});
            nf.push_back({t[2], ca, bc});
            nf.push_back({ab, bc, ca});
        }
        f = nf;
    }
    for (P& p : v) {
        double k = r * (1 - rough / 2 + rough * noise.Unit()) / Len(p);
        p = P{p.x * k * stretch.x, p.y * k * stretch.y, p.z * k * stretch.z} + at;
    }
    Poly style;
    style.colour = ReadColour(part, "colour", 17 + 19 * 1, c);
    style.mask = ReadMask(part);
    int alt = ReadColour(part, "alt", style.colour, c);
    int alt2 = ReadColour(part, "alt2", style.colour, c);
    for (size_t i = 0; i < f.size(); ++i) {
        Poly st = style;
        uint32_t pick = noise.Next() % 3;
        if (pick == 0) st.colour = alt;
        else if (pick == 1) st.colour = alt2;
        AddPoly(out, {v[f[i][0]], v[f[i][1]], v[f[i][2]]}, at, st);
    }
    out.centre = at;
}

// A textured sphere (kind 2): vertex 0 on the pole, vertex 1 the centre, vertex 2 on the
// meridian of longitude 0; the map is width × width/2.
void Sphere(const json& part, PartOut& out, Ctx& c) {
    double r = part.value("r", 100.0);
    P at = ReadP(part.value("at", json()));
    json map = part.value("map", json::object());
    int width = IntMember(map, "width", 128);
    if (width < 16 || width > 512 || (width & (width - 1))) {
        c.Fail("a sphere map is 16 ... 512 wide, a power of two");
        return;
    }
    Poly s;
    s.kind = 2;
    s.keepWinding = true;
    s.pts = {at + P{0, r, 0}, at, at + P{r, 0, 0}};
    s.size1 = width;
    s.size2 = Round(r);
    s.texture = kOwnPixels;
    std::string why;
    if (!PlanetMap(map, width, &s.pixels, &s.colour, &why)) {
        c.Fail(why);
        return;
    }
    s.colour = ReadColour(part, "colour", s.colour, c);
    s.mask = kMaskFull | kMaskReduced | kMaskLowest;
    out.polys.push_back(s);
    out.centre = at;
}

// A disc facet at the part's "at"; a light's colour must be one the light shades.
void DiscFacet(const json& part, int size, bool light, PartOut& out, Ctx& c) {
    Poly d;
    d.kind = 6;
    d.keepWinding = true;
    d.pts = {ReadP(part.value("at", json()))};
    d.size2 = size;
    d.colour = ReadColour(part, "colour", 1, c);
    if (light && d.colour >= kUnlitColour) return void(c.Fail("a light's colour is [hue, level]"));
    d.mask = kMaskFull | kMaskReduced | kMaskLowest;
    out.polys.push_back(d);
    out.centre = d.pts[0];
}

void Disc(const json& part, PartOut& out, Ctx& c) { DiscFacet(part, Round(part.value("r", 100.0)), false, out, c); }

// A navigation light: a dot with a halo that the renderer keeps at least a pixel in radius at
// any range, so a craft too far to show its shape still shows where it is and whose it is.
void Light(const json& part, PartOut& out, Ctx& c) {
    DiscFacet(part, Round(part.value("size", 0.0)), true, out, c);
}

void Glow(const json& part, PartOut& out, Ctx&) {
    Poly g;
    g.kind = 3;
    g.keepWinding = true;
    g.pts = {ReadP(part.value("at", json()))};
    g.size2 = Round(part.value("size", 8.0));
    g.texture = kFlameImage;
    g.colour = 18;
    g.mask = ReadMask(part) | kMaskLowest;
    out.polys.push_back(g);
    out.centre = g.pts[0];
}

// A free polygon; "slot" 255 with "texture" makes the cockpit's panel facet, whose texels
// are the surface the instruments are painted on (row 0 at its first two corners).
void Polygon(const json& part, PartOut& out, Ctx& c) {
    std::vector<P> pts;
    for (const json& e : part.value("points", json::array())) pts.push_back(ReadP(e));
    if (pts.size() < 3 || pts.size() > 16) {
        c.Fail("a polygon has 3 ... 16 points");
        return;
    }
    Poly p;
    p.colour = ReadColour(part, "colour", 9 + 19 * 1, c);
    p.mask = ReadMask(part);
    p.slot = IntMember(part, "slot", 0);
    p.flags = IntMember(part, "flags", 0);
    if (part.contains("texture")) {
        std::string why;
        if (!PanelTexture(part["texture"], &p.size1, &p.size2, &p.pixels, &why)) {
            c.Fail(why);
            return;
        }
        p.kind = 4;
        p.texture = kOwnPixels;
        p.ownAxes = true;
        // Texel row 0 along the first edge, rows growing toward the last point.
        p.texO = pts[0];
        p.texU = pts[1];
        p.texV = pts.back();
    }
    if (part.value("facing", std::string("given")) == "given") {
        p.keepWinding = true;
        p.pts = pts;
        out.polys.push_back(p);
    } else {
        AddPoly(out, pts, ReadP(Field(part, "inside")), p);
    }
    out.centre = Centroid(pts);
}

void MirrorX(PartOut& part) {
    for (Poly& p : part.polys) {
        for (P& v : p.pts) v.x = -v.x;
        if (!p.keepWinding || p.kind == 0 || p.kind == 4) std::reverse(p.pts.begin(), p.pts.end());
        p.texO.x = -p.texO.x;
        p.texU.x = -p.texU.x;
        p.texV.x = -p.texV.x;
    }
    part.centre.x = -part.centre.x;
}

bool BuildPart(const json& part, std::vector<PartOut>* parts, Ctx& c) {
    std::string type = part.value("type", "");
    PartOut o;
    if (type == "hull") {
        Hull(part, o, c, false);
        if (part.value("proxy", false)) {
            PartOut px;
            Hull(part, px, c, true);
            for (Poly& p : px.polys) o.polys.push_back(std::move(p));
        }
    } else if (type == "wing") {
        Wing(part, o, c);
    } else if (type == "box") {
        Box(part, o, c);
    } else if (type == "ring") {
        Ring(part, o, c);
    } else if (type == "rock") {
        Rock(part, o, c);
    } else if (type == "sphere") {
        Sphere(part, o, c);
    } else if (type == "disc") {
        Disc(part, o, c);
    } else if (type == "glow") {
        Glow(part, o, c);
    } else if (type == "light") {
        Light(part, o, c);
    } else if (type == "polygon") {
        Polygon(part, o, c);
    } else {
        return c.Fail("unknown part type \"" + type + "\"");
    }
    if (!c.ok) return false;
    // Aerials, panels and fins that must not change what the object collides with: their
    // facets are drawn with a texture of their own, which the inside test passes over.
    if (!part.value("solid", true)) {
        if (part.value("textured", false)) return c.Fail("a part that is not solid cannot be plated");
        auto look = std::make_shared<const json>(part);
        for (Poly& p : o.polys)
            if (p.kind == 0 && p.slot == 0) p.decor = look;
    }
    // A canopy around the eye would fill the view from inside; the cockpit model stands for it.
    if (part.value("cockpitHidden", false))
        for (Poly& p : o.polys)
            if (p.slot == 0) p.slot = kCockpitHiddenSlot;
    parts->push_back(o);
    if (part.value("mirror", false)) {
        MirrorX(o);
        parts->push_back(std::move(o));
    }
    return true;
}

Vec3 NormalOf(const std::vector<P>& pts) {
    P n = Newell(pts);
    double l = Len(n);
    if (l < 1e-9) return {};
    n = n * (90.0 / l);
    return ToVec(n);
}

// "fit": the design grows (or shrinks) evenly until its farthest vertex lies that many units
// from the origin on some axis, so a design keeps its proportions while filling the model range.
bool FitParts(const json& design, std::vector<PartOut>* parts, double* grow, Ctx& c) {
    *grow = 1.0;
    if (!design.contains("fit")) return true;
    const json& f = design["fit"];
    if (!f.is_number() || f.get<double>() < 8 || f.get<double>() > 127) return c.Fail("\"fit\" is 8 ... 127");
    double extent = 0;
    for (const PartOut& part : *parts)
        for (const Poly& p : part.polys)
            for (const P& v : p.pts) extent = std::max({extent, std::abs(v.x), std::abs(v.y), std::abs(v.z)});
    if (extent < 1) return c.Fail("\"fit\" needs a design with some extent");
    *grow = f.get<double>() / extent;
    for (PartOut& part : *parts) {
        part.centre = part.centre * *grow;
        for (Poly& p : part.polys) {
            for (P& v : p.pts) v = v * *grow;
            p.texO = p.texO * *grow;
            p.texU = p.texU * *grow;
            p.texV = p.texV * *grow;
            if (p.kind == 2 || p.kind == 3 || p.kind == 6) p.size2 = Round(p.size2 * *grow);
        }
    }
    return true;
}

int MountKind(const json& m, Ctx& c) {
    static const std::map<std::string, int> kinds = {{"eye", 0}, {"approach", 2}, {"hangar", 3},
                                                     {"gun", 4}, {"launcher", 5}, {"camera", 6}};
    const json& k = Field(m, "kind");
    if (k.is_number_integer()) return k.get<int>();
    auto it = kinds.find(k.is_string() ? k.get<std::string>() : std::string());
    if (it == kinds.end()) {
        c.Fail("a mount's kind is eye, approach, hangar, gun, launcher or camera");
        return 0;
    }
    return it->second;
}

}  // namespace

bool BuildModel(const json& design, assets::Model3D* model, std::string* why) {
    Ctx c{why};
    assets::Model3DInit(model);
    std::vector<PartOut> parts;
    for (const json& part : design.value("parts", json::array()))
        if (!BuildPart(part, &parts, c)) return false;
    if (parts.empty()) return c.Fail("a design needs at least one part");
    double grow = 1.0;
    if (!FitParts(design, &parts, &grow, c)) return false;

    // Families: the first part is the core (reference point at the origin); the others
    // point toward their centre; past 15, a part joins the family nearest in direction.
    std::vector<Vec3> familyPoints;
    std::vector<int> familyOf;
    for (size_t i = 0; i < parts.size(); ++i) {
        Vec3 dir = i == 0 ? Vec3{} : foundation::NormalizeByte90(ToVec(parts[i].centre * 4));
        if (familyPoints.size() < size_t(assets::kMaxFamilies)) {
            familyOf.push_back(int(familyPoints.size()));
            familyPoints.push_back(dir);
            continue;
        }
        int best = 0;
        long long bestDot = -1LL << 60;
        for (size_t f = 1; f < familyPoints.size(); ++f) {
            long long d = 1LL * dir.x * familyPoints[f].x + 1LL * dir.y * familyPoints[f].y +
                          1LL * dir.z * familyPoints[f].z;
            if (d > bestDot) bestDot = d, best = int(f);
        }
        familyOf.push_back(best);
    }
    bool useFamilies = design.value("families", true) && parts.size() > 1;
    model->familyCount = useFamilies ? int(familyPoints.size()) : 0;
    for (size_t f = 0; f < familyPoints.size() && useFamilies; ++f) model->familyPoints[f] = familyPoints[f];

    // Plated facets of one colour share a slot whose plating is drawn in that colour: the
    // texels are colour codes as they are, so one texture would paint every part alike.
    std::vector<int> platingColours;
    auto platingSlot = [&](int colour) {
        auto it = std::find(platingColours.begin(), platingColours.end(), colour);
        if (it == platingColours.end()) it = platingColours.insert(it, colour);
        return kFirstPlatingSlot + int(it - platingColours.begin());
    };
    std::vector<assets::Facet> facets;
    for (size_t i = 0; i < parts.size(); ++i) {
        for (const Poly& p : parts[i].polys) {
            if (p.pts.size() > size_t(assets::kMaxFacetVertices))
                return c.Fail("a polygon has more than 16 corners");
            assets::Facet f;
            f.kind = p.kind;
            f.vertexCount = uint8_t(p.pts.size());
            for (size_t k = 0; k < p.pts.size(); ++k) f.vertices[k] = ToVec(p.pts[k]);
            f.centre = ToVec(Centroid(p.pts));
            if (p.kind == 0 || p.kind == 1 || p.kind == 4) f.normal = NormalOf(p.pts);
            f.colour = p.colour;
            f.family = useFamilies ? uint8_t(familyOf[i]) : 0;
            f.slotId = uint8_t(p.slot);
            f.texture = p.texture;
            f.ownPixels = p.pixels;
            f.size1 = p.size1;
            f.size2 = p.size2;
            f.detailMask = uint8_t(p.mask);
            f.flags = uint8_t(p.flags);
            if (p.decor) {
                std::string w;
                if (!DecorTexture(*p.decor, p.colour, &f.size1, &f.size2, &f.ownPixels, &w)) return c.Fail(w);
                f.kind = 4;
                f.texture = kOwnPixels;
                f.texAxes[0] = f.vertices[0];
                f.texAxes[1] = f.vertices[1];
                f.texAxes[2] = f.vertices[p.pts.size() - 1];
            } else if (p.ownAxes) {
                f.texAxes[0] = ToVec(p.texO);
                f.texAxes[1] = ToVec(p.texU);
                f.texAxes[2] = ToVec(p.texV);
            } else if (p.textured && p.pts.size() == 4) {
                if (p.colour < 0 || p.colour >= 209)
                    return c.Fail("a plated part's colours are [hue, level]");
                f.kind = 1;
                f.slotId = uint8_t(platingSlot(p.colour));
                f.texAxes[0] = f.vertices[0];
                f.texAxes[1] = f.vertices[1];
                f.texAxes[2] = f.vertices[3];
            }
            facets.push_back(std::move(f));
        }
    }
    if (facets.size() > 1000) return c.Fail("more than 1000 facets");
    if (platingColours.size() > size_t(assets::kTextureSlots))
        return c.Fail("plated parts in more than " + std::to_string(assets::kTextureSlots) + " colours");
    const json plating = design.value("plating", json::object());
    if (!plating.is_object()) return c.Fail("\"plating\" is an object");
    for (size_t i = 0; i < platingColours.size(); ++i) {
        assets::TextureSlot& s = model->textureSlots[i];
        s.slotId = kFirstPlatingSlot + int(i);
        s.width = 32;
        s.height = 32;
        std::string w;
        if (!PlatingTexture(plating, platingColours[i], &s.pixels, &w)) return c.Fail(w);
    }
    model->facetCount = int(facets.size());
    facets.resize(facets.size() + assets::kSpareFacets);
    model->facets = std::move(facets);

    int scale = IntMember(design, "scale", 0);
    if (scale < 0 || scale > 15) return c.Fail("\"scale\" is 0 ... 15");
    model->scaleShift = scale;
    int mounts = 0;
    for (const json& m : design.value("mounts", json::array())) {
        int kind = MountKind(m, c);
        if (!c.ok) return false;
        P at = ReadP(m.value("at", json())) * grow;
        std::vector<P> points = {at};
        if (m.value("mirror", false)) points.push_back(P{-at.x, at.y, at.z});
        for (const P& p : points) {
            if (mounts >= kMaxMounts) return c.Fail("more than 19 mount points");
            Vec3 v = ToVec(p);
            int32_t* r = model->mountPoints[mounts++];
            r[0] = kind;
            r[1] = v.x;
            r[2] = v.y;
            r[3] = v.z;
        }
    }
    model->mountCount = mounts;
    model->appliedShift = 0;
    model->scale = 1.0f;
    return true;
}

bool BuildHeader(const json& design, assets::ObjectTypeHeader* header, std::string* why) {
    Ctx c{why};
    assets::ObjectTypeHeader h;
    // The sources are UTF-8; the game's texts are Windows-1252.
    h.name = platform::Utf8ToCp1252(design.value("name", ""));
    h.secondName = platform::Utf8ToCp1252(design.value("role", ""));
    h.description = platform::Utf8ToCp1252(design.value("description", ""));
    h.objectClass = IntMember(design, "class", 0);
    if (h.name.empty() || h.name.size() > 99 || h.secondName.size() > 99)
        return c.Fail("\"name\" is 1 ... 99 bytes, \"role\" at most 99");
    if (h.description.size() > 30000) return c.Fail("the description is too long");
    if (h.objectClass < 1 || h.objectClass > 6) return c.Fail("\"class\" is 1 ... 6");
    const auto names = assets::ParameterNames(h.objectClass);
    json stats = design.value("stats", json::object());
    for (auto it = stats.begin(); it != stats.end(); ++it) {
        auto pos = std::find_if(names.begin(), names.end(),
                                [&](const assets::ParameterName& n) { return n.name == it.key(); });
        if (pos == names.end())
            return c.Fail("class " + std::to_string(h.objectClass) + " has no parameter \"" + it.key() + "\"");
        int v = AsInt(it.value());
        if (v < -32768 || v > 32767) return c.Fail("\"" + it.key() + "\" does not fit 16 bits");
        h.params[pos->index] = v;
    }
    // The run-time fields start as the design's maxima unless given.
    auto derive = [&](int now, int from) {
        auto pos = std::find_if(names.begin(), names.end(),
                                [&](const assets::ParameterName& n) { return n.index == now; });
        if (pos != names.end() && !stats.contains(std::string(pos->name))) h.params[now] = h.params[from];
    };
    if (h.objectClass == 1) {
        namespace f = assets::fighter;
        derive(f::kFuelNow, f::kAutonomy);
        derive(f::kShieldsNow, f::kShields);
        derive(f::kHullNow, f::kHull);
        derive(f::kBay1Now, f::kBay1);
        derive(f::kBay2Now, f::kBay2);
        derive(f::kBay3Now, f::kBay3);
    } else if (h.objectClass == 2) {
        namespace k = assets::capital;
        derive(k::kShieldsNow, k::kShields);
        derive(k::kHullNow, k::kHull);
        derive(k::kFuelNow, k::kAutonomy);
        derive(k::kMissilesNow, k::kMissiles);
        derive(k::kTorpedoesNow, k::kTorpedoes);
    }
    *header = std::move(h);
    return true;
}

bool BuildObject(const json& design, BuiltObject* out, std::string* why) {
    BuiltObject b;
    for (const json& f : design.value("files", json::array())) b.files.push_back(f.get<std::string>());
    if (b.files.empty()) {
        *why = "a design needs \"files\"";
        return false;
    }
    assets::Model3D model;
    if (!BuildModel(design, &model, why)) return false;
    for (int i = 0; i < model.facetCount; ++i) {
        ++b.facets;
        if (model.facets[i].detailMask & kMaskLowest) ++b.facetsLowest;
    }
    std::string w;
    if (design.value("bare", false)) {
        if (!assets::WriteModel3D(model, &b.bytes, &w)) {
            *why = "cannot write the model: " + w;
            return false;
        }
    } else {
        assets::ObjectTypeHeader header;
        if (!BuildHeader(design, &header, why)) return false;
        b.objectClass = header.objectClass;
        if (!assets::WriteObjectFile(header, &model, &b.bytes, &w)) {
            *why = "cannot write the object file: " + w;
            return false;
        }
    }
    *out = std::move(b);
    return true;
}

}  // namespace content
