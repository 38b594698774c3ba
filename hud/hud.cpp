/*
 * Draws a fighter's cockpit display into a frame buffer and, through two separate entry points,
 * the message line and the centre message. DrawHud gathers the frame buffer, universe, view,
 * scale, zoom and label room into one Frame and passes it to each drawing step. BoresightRing has
 * to run before Target and NavigationPoint, because they read the ring position it leaves in the
 * Frame. Frame rows count from the bottom while layout rows count from the top, so layout rows are
 * subtracted from the height. The message line keeps its progress between frames in the Universe.
 */
#include "hud/hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/language.h"
#include "foundation/strings.h"
#include "hud/text.h"
#include "assets/images.h"
#include "assets/object_params.h"
#include "assets/scenery.h"
#include "render/coverage.h"
#include "render/edges.h"
#include "render/raster.h"
#include "sim/master.h"
#include "sim/motion.h"
#include "sim/object_types.h"

namespace hud {

namespace capital = assets::capital;
namespace fighter = assets::fighter;

// Indexed by a missile kind read from an object's parameters; StatusBlock checks for 0 to 5 before
// it looks a name up here.
const char* const MissileTypeNames[6] = {"SRM", "LRM", "PLAM", "PRTM", "ASRM", "DNB"};

// Shared by all drawing calls. The loaded flag tells DrawHud whether the texts have been fetched,
// so after a change of language LoadHudLabels must be called again to replace them.
HudLabels Labels;

namespace {

using foundation::Mat3;
using foundation::ScreenPoint;
using foundation::Vec3;

constexpr int32_t kRingRadius = 60;      // boresight ring, layout units
// For a normalised direction this is a cosine: 14000 / 32767 is about 0.43, so marks are drawn up
// to roughly 65 degrees off the view axis. It also keeps the divisor in BoresightRing well above
// 0.
constexpr int32_t kBoxDepth = 14000;     // Fixed15 depth beyond which a mark is drawn ahead
// About 0.885 as a cosine, or 28 degrees off the axis. Between 14000 and 29000 a target or
// navigation point gets both its mark and a pointer on the ring.
constexpr int32_t kPointerDepth = 29000; // below this the ring points towards the mark
constexpr int32_t kStatusMinWidth = 300;
constexpr double kMetreLimit = 2000.0;
constexpr int32_t kMessageShowTime = 2000;  // ms
constexpr int32_t kCentreCoverWidth = 340, kCentreCoverHeight = 100;

// Saturates instead of wrapping. Positions are summed in 64 bits and pass through here on their
// way to the renderer, so a far-off projection stays on its own side of the frame.
int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A layout length at scale s.
int32_t Scaled(int64_t length, int32_t s) { return Clamp32((length * s) >> 8); }
// A layout length at scale s and zoom z.
int32_t Zoomed(int64_t length, int32_t s, int32_t z) {
    // Scaling first and zooming second rounds down twice. At s = 512 and z = 384 a length of 7
    // becomes 14, then 21.
    return Clamp32((int64_t{Scaled(length, s)} * z) >> 8);
}

// value * 100 / maximum without overflow; maximum must not be 0.
int32_t Percent(int32_t value, int32_t maximum) {
    // The product is formed in 64 bits because a value above about 21 million times 100 no longer
    // fits in 32. A negative value gives a negative percentage, so callers that must not show one
    // clamp it themselves.
    return Clamp32(int64_t{value} * 100 / maximum);
}

// EdgeMoveTo sets the start point and DrawLine draws from there to its own point.
void Line(render::FrameBuffer& fb, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t colour) {
    render::EdgeMoveTo(fb, Clamp32(x0), Clamp32(y0));
    render::DrawLine(fb, Clamp32(x1), Clamp32(y1), colour);
}

// A filled square of half size h about (x, y).
void Square(render::FrameBuffer& fb, int64_t x, int64_t y, int64_t h, int32_t colour) {
    FillRect(fb, Clamp32(x - h), Clamp32(y - h), Clamp32(x + h), Clamp32(y + h), colour);
}

// An outlined square of half size h about (x, y).
void Outline(render::FrameBuffer& fb, int64_t x, int64_t y, int64_t h, int32_t colour) {
    DrawRect(fb, Clamp32(x - h), Clamp32(y - h), Clamp32(x + h), Clamp32(y + h), colour);
}

// A diamond through (x - b, y), (x, y - b), (x + b, y), (x, y + b).
void Diamond(render::FrameBuffer& fb, int64_t x, int64_t y, int64_t b, int32_t colour) {
    render::EdgeMoveTo(fb, Clamp32(x - b), Clamp32(y));
    // Each DrawLine continues from the end of the previous one, so the four sides need a single
    // EdgeMoveTo and must stay in this order.
    render::DrawLine(fb, Clamp32(x), Clamp32(y - b), colour);
    render::DrawLine(fb, Clamp32(x + b), Clamp32(y), colour);
    render::DrawLine(fb, Clamp32(x), Clamp32(y + b), colour);
    render::DrawLine(fb, Clamp32(x - b), Clamp32(y), colour);
}

// The background is transparent, so the 3D picture shows between the strokes.
void Text(render::FrameBuffer& fb, const char* text, int64_t x, int64_t y, uint8_t colour) {
    DrawText(fb, text, Clamp32(x), Clamp32(y), colour, kTransparent, assets::FontImage);
}

// The scenery group an object reference names, or none.
const assets::Group* GroupOf(const sim::Universe& u, uint32_t groupRef) {
    if (!u.scenery) return nullptr;
    // The low 16 bits are the group index and the high 16 bits the ship within the group:
    // 0x00020005 is ship index 2 of group 5.
    uint32_t index = groupRef & 0xFFFFu;
    // The index is compared as a signed 64-bit number against the signed count, so a negative
    // count yields no group, and a count above the array's capacity is cut to it.
    if (static_cast<int64_t>(index) >= std::min(u.scenery->groupCount, assets::kMaxGroups))
        return nullptr;
    return &u.scenery->groups[index];
}

// Whether `object`'s group is on the side of `own`'s group.
bool SameSide(const sim::Universe& u, const sim::SimObject& object, const sim::SimObject& own) {
    // If either object has no group the answer is false, so such a contact is drawn in the hostile
    // colour.
    const assets::Group* a = GroupOf(u, object.groupRef);
    const assets::Group* b = GroupOf(u, own.groupRef);
    return a && b && a->side == b->side;
}

double Distance(Vec3 a, Vec3 b) {
    // The difference of two 32-bit coordinates can need 33 bits, so it is taken in 64 bits before
    // it becomes a double.
    double dx = static_cast<double>(int64_t{a.x} - b.x);
    double dy = static_cast<double>(int64_t{a.y} - b.y);
    double dz = static_cast<double>(int64_t{a.z} - b.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// "D: n M" up to 2000 units, else "D: n HM" in hectometres; the text written into `text`.
const char* DistanceFormat(double d, char* text, size_t size) {
    // A distance of 1500 reads "D: 1500 M" and 2500 reads "D: 25 HM". DistanceText tests the same
    // limit, so the colour changes together with the unit.
    if (d <= kMetreLimit)
        std::snprintf(text, size, "D: %.0f M", d);
    else
        std::snprintf(text, size, "D: %.0f HM", d / 100.0);
    return text;
}

// The distance text, in the name colour in metres, else in the value colour.
void DistanceText(render::FrameBuffer& fb, double d, int64_t x, int64_t y) {
    char text[48];
    Text(fb, DistanceFormat(d, text, sizeof text), x, y, d <= kMetreLimit ? kHudNameText : kHudValueText);
}

// The frame of one HUD drawing.
struct Frame {
    render::FrameBuffer& fb;
    sim::Universe& u;
    const sim::View& view;
    const sim::SimObject& player;
    int32_t s = 256;          // layout scale
    int32_t z = 256;          // view zoom
    LabelRoom room = {};      // where labels may go
    // BoresightRing sets this together with ringX and ringY. While it is false those two hold no
    // position, so the pointer code tests it first.
    bool ring = false;        // the boresight ring is on screen
    int64_t ringX = 0, ringY = 0;
};

// Camera coordinates of a Fixed15 world direction through the view's basis.
Vec3 ToCamera(const sim::View& view, Vec3 d) {
    return {foundation::Dot3(view.right, d), foundation::Dot3(view.up, d),
            foundation::Dot3(view.forward, d)};
}

void RadarDisc(Frame& f, int32_t x, int32_t y, int32_t radius) {
    int64_t cx = Scaled(x, f.s), cy = int64_t{f.fb.height} - Scaled(y, f.s);
    int64_t r = Scaled(radius, f.s);
    DrawCircle(f.fb, Clamp32(cx), Clamp32(cy), Clamp32(r), kHudLines);
    Line(f.fb, cx, cy - r, cx, cy + r, kHudLines);
    Line(f.fb, cx - r, cy, cx + r, cy, kHudLines);
}

void RadarContacts(Frame& f, const RadarLayout& layout) {
    const int32_t s = f.s;
    // Mark sizes have a floor of 1 for small marks and 2 for capital ships, so contacts remain
    // distinguishable in frames narrower than 320 columns.
    const int64_t h1 = (s >> 8) < 2 ? 1 : (s >> 8);
    const int64_t h2 = ((int64_t{s} * 2) >> 8) < 3 ? 2 : ((int64_t{s} * 2) >> 8);
    const int64_t targetHalf = (int64_t{s} * 3) >> 8;
    // The squared disc radius that contacts are tested against: 512 at s = 256, about 22.6 pixels,
    // and 2048 at s = 512, about 45. It grows with the square of the scale and does not depend on
    // the radii in the layout.
    const int64_t limit = (((int64_t{512} * s) >> 8) * s) >> 8;
    for (const sim::SimObject& o : f.u.objects) {
        if (&o == &f.player || o.state != sim::kSlotLive) continue;
        Vec3 d = foundation::Sub3(o.pos, f.view.cameraPos);
        auto big = [](int32_t c) { return c >= 32768 || c <= -32768; };
        // Halving all three components together keeps the direction, up to rounding, and brings
        // each one within 16 bits. For example (100000, 20000, 0) becomes (25000, 5000, 0) after
        // two rounds. Only the direction matters for the radar, so the lost range does no harm.
        while (big(d.x) || big(d.y) || big(d.z)) {
            d.x >>= 1;
            d.y >>= 1;
            d.z >>= 1;
        }
        // Turned into the player's own axes, not the camera's, so the discs stay fixed to the ship
        // when the pilot's head turns.
        Vec3 r = foundation::MatVec(f.player.orientReversed, d);
        bool front = r.z >= 1;
        // Contacts behind are projected with their depth made positive, so both hemispheres use
        // the same projection and differ only in the disc they are drawn on.
        int32_t depth = r.z < 0 ? Clamp32(-int64_t{r.z}) : r.z;
        ScreenPoint p = foundation::ProjectScaled({r.x, r.y, depth}, f.fb.focal);
        // At s = 256 this divides the projected offset by 128: 1280 becomes 20 after the shift,
        // then 10 pixels from the disc's centre.
        int64_t ox = ((int64_t{p.x >> 6}) * (s / 2)) >> 8;
        int64_t oy = ((int64_t{p.y >> 6}) * (s / 2)) >> 8;
        int64_t discX = Scaled(front ? layout.frontX : layout.rearX, s);
        int64_t discY = int64_t{f.fb.height} - Scaled(front ? layout.frontY : layout.rearY, s);
        int32_t colour = SameSide(f.u, o, f.player) ? kHudFriendly : kHudHostile;
        bool isTarget = f.player.target == &o;
        // A contact outside the disc is left out unless it is the player's target, which is moved
        // to the rim below.
        if (ox * ox + oy * oy < limit) {
            int64_t mx = discX + ox, my = discY + oy;
            switch (sim::ObjectClass(o)) {
                case sim::kClassFighter: Square(f.fb, mx, my, h1, colour); break;
                case sim::kClassCapital: Square(f.fb, mx, my, h2, colour); break;
                case sim::kClassMissile: Square(f.fb, mx, my, h1, kHudMissile); break;
                case sim::kClassOther: Square(f.fb, mx, my, h1, kHudOther); break;
                default: break;
            }
            if (isTarget) Outline(f.fb, mx, my, targetHalf, kHudTargetBox);
        } else if (isTarget) {
            // A target off the disc sits on its rim, in its direction.
            Vec3 n = foundation::Normalize15(r);
            int32_t radius = Scaled(front ? layout.frontRadius : layout.rearRadius, s);
            // Only the sideways part of the direction counts here; CirclePoint stretches it to the
            // full radius whatever its length.
            ScreenPoint q = CirclePoint(radius, n.x, n.y);
            int64_t mx = discX + q.x, my = discY + q.y;
            Outline(f.fb, mx, my, targetHalf, kHudTargetBox);
            Square(f.fb, mx, my, s >> 8, colour);
        }
    }
}

void BoresightRing(Frame& f, const Mat3& pose) {
    // The pose includes a quarter turn of heading, which puts the forward part of the boresight in
    // the first row of the third column. That is why depth comes from m[2] and the sideways part
    // from m[8].
    int64_t depth = (int64_t{pose.m[2]} * 32767) >> 15;
    int64_t x = (int64_t{pose.m[8]} * 32767) >> 15;
    int64_t y = (int64_t{pose.m[5]} * 32767) >> 15;
    // Leaving here keeps f.ring false, so no pointers are drawn either when the pilot looks far
    // away from the nose.
    if (depth <= kBoxDepth) return;
    f.ring = true;
    // With x = 3000 and depth = 30000 the ring sits 32 columns right of the centre.
    f.ringX = f.fb.centreX + x * 320 / depth;
    f.ringY = f.fb.centreY + y * 320 / depth;
    DrawCircle(f.fb, Clamp32(f.ringX), Clamp32(f.ringY), Zoomed(kRingRadius, f.s, f.z), kHudLines);
}

// Where the ring points for a direction (x, y) off to the side.
ScreenPoint RingPointer(const Frame& f, int32_t x, int32_t y) {
    // The radius matches the circle drawn by BoresightRing, so pointers lie exactly on the ring;
    // change both together.
    ScreenPoint q = CirclePoint(Zoomed(kRingRadius, f.s, f.z), x, y);
    return {Clamp32(f.ringX + q.x), Clamp32(f.ringY + q.y)};
}

void HealthBar(render::FrameBuffer& fb, int64_t tx, int64_t ty, int32_t h) {
    // Above 50 all three segments show, from 26 to 50 the middle and left ones, from 11 to 25 only
    // the left one, and at 10 or less none. A health of 30 therefore gives two segments in the
    // kHudMissile colour.
    int32_t colour = h > 50 ? kHudLines : (h > 25 ? kHudMissile : kHudHostile);
    auto segment = [&](int64_t x0, int64_t x1, int32_t c) {
        FillRect(fb, Clamp32(tx + x0), Clamp32(ty + 15), Clamp32(tx + x1), Clamp32(ty + 18), c);
    };
    if (h > 50) segment(5, 10, kHudLines);
    if (h > 25) segment(-3, 3, colour);
    if (h > 10) segment(-10, -5, colour);
}

void Target(Frame& f) {
    const sim::SimObject* t = f.player.target;
    if (!t || t->state != sim::kSlotLive) return;
    // The slot number is the key into the view's camera-space table, so a target that does not
    // resolve to a valid slot is not drawn.
    int32_t slot = sim::ObjectIndex(f.u, t);
    if (slot < 0 || slot >= sim::kMaxObjects) return;
    Vec3 n = foundation::Normalize15(f.view.cameraSpacePos[slot]);
    const int32_t s = f.s;
    if (n.z > kBoxDepth) {
        ScreenPoint p = foundation::ProjectScaled(n, f.fb.focal);
        int64_t tx = int64_t{f.fb.centreX} + p.x, ty = int64_t{f.fb.centreY} + p.y;
        int64_t a = (int64_t{7} * s) >> 8;
        Outline(f.fb, tx, ty, a, kHudLines);
        int64_t k = 0;
        // The test keeps a zero lock time out of the division. The diamond grows in twelfths: half
        // way through the lock at s = 512 it is 6 * 512 / 256 = 12 pixels from centre to corner,
        // and 24 at the end.
        if (f.player.lockTime > 0)
            k = ((int64_t{f.player.lockProgress} * 12 / f.player.lockTime) * s) >> 8;
        if (k > 0) Diamond(f.fb, tx, ty, k, kHudLines);
        // A cross through the box marks a target on the player's own side.
        if (SameSide(f.u, *t, f.player)) {
            Line(f.fb, tx - a, ty - a, tx + a, ty + a, kHudLines);
            Line(f.fb, tx - a, ty + a, tx + a, ty - a, kHudLines);
        }
        HealthBar(f.fb, tx, ty, HealthPercent(*t));
        char name[64] = "";
        if (const assets::Group* g = GroupOf(f.u, t->groupRef)) {
            // The length is bounded by the array, and the name is printed with that precision, so
            // a name that fills its field without a terminator is still read correctly.
            int nameLength = static_cast<int>(strnlen(g->name, sizeof g->name));
            if (sim::ObjectClass(*t) == sim::kClassFighter)
                std::snprintf(name, sizeof name, "%.*s-%d", nameLength, g->name,
                              static_cast<int>(t->groupRef >> 16) + 1);
            else
                std::snprintf(name, sizeof name, "%.*s", nameLength, g->name);
        }
        char distance[48];
        const double d = Distance(t->pos, f.view.cameraPos);
        // The block is as wide as its longer line, so moving it clear of the discs works for the
        // name and the distance together. The 10 passed to PlaceLabel is the row offset of the
        // distance line below.
        const int64_t width = std::max(TextWidth(name, assets::FontImage),
                                       TextWidth(DistanceFormat(d, distance, sizeof distance), assets::FontImage));
        ScreenPoint at = PlaceLabel(f.room, tx, ty, (int64_t{12} * s) >> 8, width, 10);
        Text(f.fb, name, at.x, at.y, kHudLabelText);
        DistanceText(f.fb, d, at.x, int64_t{at.y} - 10);
    }
    // Also true for a target behind the view, where n.z is negative; the pointer then still shows
    // the side to turn to.
    if (n.z < kPointerDepth && f.ring) {
        int64_t a2 = Zoomed(3, s, f.z);
        ScreenPoint c = RingPointer(f, n.x, n.y);
        Line(f.fb, c.x - a2, c.y - a2, c.x + a2, c.y + a2, kHudLines);
        Line(f.fb, c.x - a2, c.y + a2, c.x + a2, c.y - a2, kHudLines);
    }
}

void NavigationPoint(Frame& f) {
    const assets::Group* g = GroupOf(f.u, f.player.groupRef);
    if (!g) return;
    int32_t i = f.player.routeIndex;
    // A route index outside the group's points means there is no current point, and nothing is
    // drawn.
    if (i < 0 || i >= std::min(g->navPointCount, assets::kMaxNavPoints)) return;
    Vec3 point = g->navPoints[i];
    // Direction and distance are both measured from the player's ship, while the target's distance
    // is measured from the camera.
    Vec3 d = foundation::Normalize15(foundation::Sub3(point, f.player.pos));
    Vec3 c = ToCamera(f.view, d);
    if (c.z > kBoxDepth) {
        ScreenPoint p = foundation::ProjectScaled(c, f.fb.focal);
        int64_t wx = int64_t{f.fb.centreX} + p.x, wy = int64_t{f.fb.centreY} + p.y;
        int64_t b = Zoomed(7, f.s, f.z);
        Diamond(f.fb, wx, wy, b, kHudLines);
        char distance[48];
        const double d = Distance(point, f.player.pos);
        ScreenPoint at = PlaceLabel(f.room, wx, wy, b, TextWidth(DistanceFormat(d, distance, sizeof distance),
                                                                  assets::FontImage), 0);
        DistanceText(f.fb, d, at.x, at.y);
    }
    if (c.z < kPointerDepth && f.ring) {
        int64_t a2 = Zoomed(3, f.s, f.z);
        ScreenPoint q = RingPointer(f, c.x, c.y);
        Line(f.fb, q.x - a2, q.y, q.x + a2, q.y, kHudLines);
        Line(f.fb, q.x, q.y - a2, q.x, q.y + a2, kHudLines);
    }
}

void StatusBlock(Frame& f) {
    render::FrameBuffer& fb = f.fb;
    if (fb.width < kStatusMinWidth) return;
    const sim::SimObject& p = f.player;
    const int64_t labelX = int64_t{fb.width} - 115, valueX = int64_t{fb.width} - 30;
    char value[32];
    // Offsets in this block are plain pixels and are not scaled. A null text draws the label
    // alone, which happens for shields and hull when their maximum is not above 0.
    auto row = [&](int32_t y, const std::string& label, const char* text) {
        Text(fb, label.c_str(), labelX, y, kHudLabelText);
        if (text) Text(fb, text, valueX, y, kHudValueText);
    };
    // Returns the shared buffer `value`, so each row must be drawn before the next number is
    // formatted; holding two results at once would show the later one twice.
    auto percent = [&](int32_t v) {
        std::snprintf(value, sizeof value, "%d%%", std::max(v, 0));
        return value;
    };
    std::snprintf(value, sizeof value, "%d", p.params[fighter::kSpeedNow]);
    row(105, Labels.speed, value);
    std::snprintf(value, sizeof value, "%d%%", Clamp32(int64_t{p.throttle} * 100 / 255));
    row(95, Labels.power, value);
    // LaserEnergyMax replaces 0 by 20000, which meets Percent's rule that the maximum must not be
    // 0.
    std::snprintf(value, sizeof value, "%d%%", Percent(p.params[fighter::kEnergyNow], LaserEnergyMax(p)));
    row(85, Labels.lasers, value);
    auto ofMost = [&](int now, int most) {
        return p.params[most] > 0 ? percent(Percent(p.params[now], p.params[most])) : nullptr;
    };
    row(75, Labels.shields, ofMost(fighter::kShieldsNow, fighter::kShields));
    row(65, Labels.hull, ofMost(fighter::kHullNow, fighter::kHull));

    Text(fb, Labels.missile.c_str(), labelX, 55, kHudLabelText);
    // The three bays have consecutive parameters, so the clamped bay number is added to the first
    // bay's index for both the kind and the count.
    int32_t bay = std::clamp(p.missileBay, 0, 2);
    int32_t kind = p.params[fighter::kBay1Kind + bay];
    Text(fb, kind >= 0 && kind < 6 ? MissileTypeNames[kind] : "---", int64_t{fb.width} - 50, 55,
         kHudNameText);
    std::snprintf(value, sizeof value, "%d", p.params[fighter::kBay1Now + bay]);
    Text(fb, value, int64_t{fb.width} - 15, 55, kHudValueText);

    const sim::SimObject* t = p.target;
    if (!t) return;
    Text(fb, Labels.target.c_str(), labelX, 45, kHudTargetLabelText);
    if (t->typeId >= 0 && t->typeId < sim::kObjectTypeCount) {
        Text(fb, foundation::PickLanguageText(sim::ObjectTypeTable[t->typeId].displayName), labelX,
             35, kHudNameText);
    }
    const int32_t cls = sim::ObjectClass(*t);
    const char* none = "---";
    const char* speed = none;
    if (cls == sim::kClassFighter || cls == sim::kClassCapital) {
        // Fighters and capital ships keep their speed at different parameter indices, so the class
        // must be known before reading; other classes show "---".
        int at = cls == sim::kClassFighter ? fighter::kSpeedNow : capital::kSpeedNow;
        std::snprintf(value, sizeof value, "%d", t->params[at]);
        speed = value;
    }
    row(25, Labels.targetSpeed, speed);
    auto share = [&](int32_t now, int32_t maximum) -> const char* {
        // A zero maximum shows "---" for a target, which also avoids the division by zero.
        if (maximum == 0) return none;
        return percent(Percent(now, maximum));
    };
    const char* shield = none;
    if (cls == sim::kClassFighter) 
        shield = share(t->params[fighter::kShieldsNow], t->params[fighter::kShields]);
    if (cls == sim::kClassCapital) 
        shield = share(t->params[capital::kShieldsNow], t->params[capital::kShields]);
    row(15, Labels.targetShield, shield);
    const char* hull = none;
    if (cls == sim::kClassFighter) hull = share(t->params[fighter::kHullNow], t->params[fighter::kHull]);
    if (cls == sim::kClassCapital) hull = share(t->params[capital::kHullNow], t->params[capital::kHull]);
    row(5, Labels.targetHull, hull);
}

void FlightPathMarker(Frame& f) {
    // The mask wraps the running count onto four history slots, so the index stays between 0 and 3
    // however long the view has been active.
    Vec3 heading = f.view.headingHistory[f.view.historyCount & 3];
    Vec3 c = ToCamera(f.view, heading);
    // A heading at or behind the camera plane has no point on the screen.
    if (c.z <= 0) return;
    ScreenPoint p = foundation::ProjectScaled(c, f.fb.focal);
    int64_t vx = int64_t{f.fb.centreX} + p.x, vy = int64_t{f.fb.centreY} + p.y;
    int64_t c1 = Zoomed(3, f.s, f.z), c2 = Zoomed(6, f.s, f.z);
    DrawCircle(f.fb, Clamp32(vx), Clamp32(vy), Clamp32(c1), kHudLines);
    Line(f.fb, vx - c2, vy, vx - c1, vy, kHudLines);
    Line(f.fb, vx + c1, vy, vx + c2, vy, kHudLines);
}

// A string id's text with its "%d" filled in by n ("%%" gives "%"); other directives are
// shown as they stand, so a text can never read arguments that are not there.
std::string FormatShipNumber(const char* format, int32_t n) {
    std::string out;
    bool filled = false;
    for (const char* p = format; *p != '\0'; ++p) {
        // This pair is tested first, so "%%d" comes out as "%d" and is not filled. With n = 3,
        // "Ship %d at 50%%" gives "Ship 3 at 50%", and a second "%d" would stay as written.
        if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else if (p[0] == '%' && p[1] == 'd' && !filled) {
            out += std::to_string(n);
            filled = true;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace

void LoadHudLabels() {
    Labels.speed = foundation::LanguageText(945);
    Labels.power = foundation::LanguageText(950);
    Labels.shields = foundation::LanguageText(955);
    Labels.hull = foundation::LanguageText(960);
    Labels.missile = foundation::LanguageText(965);
    Labels.target = foundation::LanguageText(970);
    Labels.targetSpeed = foundation::LanguageText(975);
    Labels.targetShield = foundation::LanguageText(980);
    Labels.targetHull = foundation::LanguageText(985);
    Labels.lasers = foundation::LanguageText(4030);
    // Set after all the texts, and tested by DrawHud to load the labels just once.
    Labels.loaded = true;
}

// A 640-column frame gives 512, twice the layout size. Height plays no part in the scale.
int32_t HudScale(int32_t width) { return Clamp32(int64_t{width} * 256 / 320); }

int32_t HealthPercent(const sim::SimObject& object) {
    int hullMax, shieldMax, hullNow, shieldNow;
    switch (sim::ObjectClass(object)) {
        case sim::kClassFighter:
            hullMax = fighter::kHull;
            shieldMax = fighter::kShields;
            hullNow = fighter::kHullNow;
            shieldNow = fighter::kShieldsNow;
            break;
        case sim::kClassCapital:
            hullMax = capital::kHull;
            shieldMax = capital::kShields;
            hullNow = capital::kHullNow;
            shieldNow = capital::kShieldsNow;
            break;
        default: return 0;
    }
    int32_t hm = object.params[hullMax], sm = object.params[shieldMax];
    // Both maxima are divisors below, and an object lacking either one reads as 0.
    if (hm <= 0 || sm <= 0) return 0;
    // Each half is floored at 0 so that a negative current value does not eat into the other. Hull
    // 80 of 100 gives 40 and shields 30 of 60 give 25, so the health is 65.
    int64_t hull = std::max<int64_t>(0, int64_t{50} * object.params[hullNow] / hm);
    int64_t shields = std::max<int64_t>(0, int64_t{50} * object.params[shieldNow] / sm);
    // A strong hull makes up for spent shields; the sum still reads as at most full health.
    return static_cast<int32_t>(std::min<int64_t>(hull + shields, 100));
}

int32_t LaserEnergyMax(const sim::SimObject& object) {
    return object.params[fighter::kEnergyStore] != 0 ? object.params[fighter::kEnergyStore] : 20000;
}

ScreenPoint CirclePoint(int32_t radius, int32_t dx, int32_t dy) {
    int64_t xx = (int64_t{dx} * dx) >> 15, yy = (int64_t{dy} * dy) >> 15;
    int64_t q = xx + yy;
    // The shift drops small squares, so components of up to 181 either way also count as zero and
    // end here instead of dividing by 0.
    if (q == 0) return {radius, 0};
    int64_t ci = std::clamp<int64_t>(xx * 32767 / q, 0, 32767);
    int64_t c = foundation::SqrtTable[ci];
    int64_t ti = std::clamp<int64_t>(32767 - ((c * c) >> 15), 0, 32767);
    int64_t t = foundation::SqrtTable[ti];
    int64_t x = int64_t{radius} * c / 32768, y = int64_t{radius} * t / 32768;
    // Squaring lost the signs, so they are put back from the input.
    return {Clamp32(dx < 0 ? -x : x), Clamp32(dy < 0 ? -y : y)};
}

LabelRoom LabelRoomFor(const RadarLayout& layout, int32_t width, int32_t height) {
    LabelRoom room;
    room.width = std::max(width, 0);
    room.height = std::max(height, 0);
    const int32_t s = HudScale(width);
    // Turns a row counted from the top into one counted from the bottom. With a dashboard at 150
    // in a 640 x 400 frame, s is 512 and the floor becomes 400 - 300 = 100.
    if (layout.dashboardTop > 0) room.floor = std::max<int64_t>(int64_t{height} - Scaled(layout.dashboardTop, s), 0);
    const int32_t xs[2] = {layout.frontX, layout.rearX}, ys[2] = {layout.frontY, layout.rearY};
    const int32_t rs[2] = {layout.frontRadius, layout.rearRadius};
    for (int i = 0; i < 2; ++i) {
        room.discX[i] = Scaled(xs[i], s);
        room.discY[i] = int64_t{height} - Scaled(ys[i], s);
        room.discR[i] = std::max<int64_t>(Scaled(rs[i], s), 0);
    }
    return room;
}

ScreenPoint PlaceLabel(const LabelRoom& room, int64_t x, int64_t y, int64_t gap, int64_t width,
                       int64_t below) {
    // Cutting the block to the room keeps the later limits in order, since std::clamp needs its
    // lower bound not to exceed the upper one.
    width = std::clamp<int64_t>(width, 0, room.width);
    below = std::clamp<int64_t>(below, 0, room.height);
    constexpr int64_t kAbove = kGlyphHeight - 1;  // rows of the top line above its row
    // Beside the marker, on the side with room for it.
    int64_t left = x + gap;
    // In a frame 320 wide, a marker at 300 with gap 12 and width 50 would end at 362, so the block
    // starts at 300 - 12 - 50 = 238 instead.
    if (left + width > room.width) left = x - gap - width;
    left = std::clamp<int64_t>(left, 0, std::max<int64_t>(room.width - width, 0));
    // Over the dashboard, under the top of the frame.
    const int64_t lowest = std::min(room.floor, room.height) + below;
    // If the space above the dashboard is too low for the block, the lower limit wins and the
    // block rises past the top of the frame rather than covering the dashboard.
    const int64_t highest = std::max(room.height - 1 - kAbove, lowest);
    int64_t top = std::clamp<int64_t>(y, lowest, highest);
    // Off the radar discs: the block goes under or over a disc it meets, whichever is
    // nearer and has room.
    for (int i = 0; i < 2; ++i) {
        // One extra pixel keeps text from touching the circle. The second disc is tested against
        // the row the first one left.
        const int64_t r = room.discR[i] + 1;
        if (room.discR[i] <= 0) continue;
        const bool across = left <= room.discX[i] + r && left + width >= room.discX[i] - r;
        const bool meets = top - below <= room.discY[i] + r && top + kAbove >= room.discY[i] - r;
        if (!across || !meets) continue;
        // These are the nearest rows that clear the disc. For a disc at row 60 with radius 20, 8
        // rows above and 10 below, r is 21, so under is 30 and over is 92.
        const int64_t under = room.discY[i] - r - 1 - kAbove;
        const int64_t over = room.discY[i] + r + 1 + below;
        const bool underFits = under >= lowest, overFits = over <= highest;
        // Distances are taken from the marker's own row y, not from the row already shifted, and a
        // tie goes under. If neither place fits, the block stays where it is.
        if (underFits && (!overFits || y - under <= over - y))
            top = under;
        else if (overFits)
            top = over;
    }
    return {Clamp32(left), Clamp32(top)};
}

Mat3 CockpitPose(const sim::View& view) {
    // A scratch object, used just to build up an orientation; it never enters the universe.
    sim::SimObject pose;
    sim::ResetObject(&pose);
    sim::RotateObject(&pose, 0, 0, foundation::Wrap32(int64_t{view.lookAngles[1]} - 8192));
    // Pitch must follow heading in a separate call, because turns about different axes give
    // another result in another order.
    sim::RotateObject(&pose, 0, view.lookAngles[0], 0);
    return pose.orient;
}

void DrawHud(sim::Universe& u, render::FrameBuffer& fb, const RadarLayout& layout,
             const sim::View& view) {
    DrawHud(u, fb, layout, view, CockpitPose(view));
}

void DrawHud(sim::Universe& u, render::FrameBuffer& fb, const RadarLayout& layout,
             const sim::View& view, const Mat3& cockpitPose) {
    // Set before the checks below, so the mode changes even when nothing is drawn.
    u.hudMode = 3;
    const sim::SimObject* player = view.followed;
    // The steps below read fighter parameters from the player without checking its class again, so
    // this test must stay ahead of them.
    if (!player || !player->type || sim::ObjectClass(*player) != sim::kClassFighter) return;
    if (fb.pixels == nullptr || fb.noDraw) return;
    if (!Labels.loaded) LoadHudLabels();
    Frame f{fb, u, view, *player};
    f.s = HudScale(fb.width);
    f.z = view.zoom;
    // Must be filled before Target and NavigationPoint, which place their labels with it.
    f.room = LabelRoomFor(layout, fb.width, fb.height);
    RadarDisc(f, layout.frontX, layout.frontY, layout.frontRadius);
    RadarDisc(f, layout.rearX, layout.rearY, layout.rearRadius);
    RadarContacts(f, layout);
    BoresightRing(f, cockpitPose);
    Target(f);
    NavigationPoint(f);
    StatusBlock(f);
    FlightPathMarker(f);
}

void DrawMessageLine(sim::Universe& u, render::FrameBuffer& fb) {
    if (u.messageRead == u.messageWrite) return;
    // Brings the read position into the ring even if it is negative, since % keeps the sign of its
    // left operand.
    int32_t read = ((u.messageRead % sim::kMessageRingSize) + sim::kMessageRingSize) % sim::kMessageRingSize;
    // A timer of -1 means the head message has not been prepared yet. Its text is built once and
    // kept in the universe for the following frames.
    if (u.messageTimer == -1) {
        const sim::HudMessage& m = u.messageQueue[read];
        if (m.textId == 0) {
            u.hudMessageText = foundation::PickLanguageText(m.text);
        } else {
            // The cast to unsigned keeps the shift from copying the sign bit. A filter of
            // 0x00020005 gives ship number 3.
            int32_t ship = static_cast<int32_t>(static_cast<uint32_t>(m.filter) >> 16) + 1;
            u.hudMessageText = FormatShipNumber(foundation::StringText(m.textId), ship);
        }
        u.messageTimer = kMessageShowTime;
    }
    Text(fb, u.hudMessageText.c_str(), 10, int64_t{fb.height} - 20, kHudValueText);
    // Aged after drawing, so every message appears in at least one frame however long that frame
    // took. At 16 ms per frame the timer reaches 0 after 125 frames, and the message leaves after
    // the 126th.
    u.messageTimer = foundation::Wrap32(int64_t{u.messageTimer} - u.frameTime);
    if (u.messageTimer < 0) {
        u.messageRead = (read + 1) % sim::kMessageRingSize;
        // Marks the next message as not yet prepared; without it the old text would stay on
        // screen.
        u.messageTimer = -1;
    }
}

void DrawCentreMessage(sim::Universe& u, render::FrameBuffer& fb) {
    if (!u.bigMessageShown) return;
    // While coverage is on, a fixed 340 x 100 block around the centre, cut to the frame, is
    // entered row by row. Its size does not follow the text: with the centre at column 160 of 320
    // it spans columns 0 to 320.
    if (fb.coverOn && fb.pixels != nullptr) {
        int64_t x0 = int64_t{fb.centreX} - kCentreCoverWidth / 2;
        int64_t y0 = int64_t{fb.centreY} - kCentreCoverHeight / 2;
        int a = static_cast<int>(std::max<int64_t>(x0, 0));
        int b = static_cast<int>(std::min<int64_t>(x0 + kCentreCoverWidth, fb.width));
        for (int64_t row = std::max<int64_t>(y0, 0);
             row < std::min<int64_t>(y0 + kCentreCoverHeight, fb.height); ++row)
            render::CoverAdd(fb, static_cast<int>(row), a, b);
    }
    // Centred, and kept inside the view when the centre lies off to one side.
    const int64_t width = TextWidth(u.bigMessage.c_str(), assets::FontImage);
    // A text wider than the frame starts at column 0, because the upper limit is held at 0.
    const int64_t x = std::clamp<int64_t>(int64_t{fb.centreX} - width / 2, 0,
                                          std::max<int64_t>(int64_t{fb.width} - width, 0));
    Text(fb, u.bigMessage.c_str(), x, int64_t{fb.centreY} - 4, kHudValueText);
}

}  // namespace hud
