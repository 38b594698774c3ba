/*
 * Paints a cockpit's live instruments and owns the models and surfaces they need. LoadCockpits
 * fills Cockpits from CockpitTable and creates MonitorBuffer; CockpitFor and CockpitLayoutFor then
 * pick an entry by the imageSet of an object type. In a frame, DrawCockpitInstruments takes a
 * surface that is already begun and paints the target monitor, status screen, radar and alarm
 * light in turn, blanking the background of each as it goes. The monitor is rendered into the
 * shared MonitorBuffer and copied across, while the status screen comes from a recoloured template
 * that is kept between calls.
 */
#include "hud/instruments.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hud/text.h"
#include "assets/images.h"
#include "assets/scenery.h"
#include "platform/log.h"
#include "render/camera.h"
#include "render/draw_object.h"
#include "render/edges.h"
#include "render/raster.h"
#include "sim/object_types.h"

namespace hud {

// Both layouts start the 64-row monitor at row 175, so it fills rows 175 to 238, clear of the
// status and radar screens, which end at row 148.
const CockpitLayout CockpitLayouts[kCockpitCount] = {
    {{70, 100, 250, 100, 20, 20, 182}, 175, 0, {45, 5, 185, 148}, {325, 5, 464, 148}, {7, 9, 20, 24}},
    {{130, 30, 190, 30, 25, 25, 186}, 175, 0, {45, 5, 185, 148}, {325, 5, 464, 148}, {0, 0, 0, 0}},
};

// The row number is the imageSet that CockpitFor compares with, so reordering the rows would give
// object types another cockpit.
const CockpitEntry CockpitTable[kCockpitCount + 1] = {
    {"cabina.ob3", &CockpitLayouts[0]},
    {"c1.ob3", &CockpitLayouts[1]},
    {"", nullptr},
};

Cockpit Cockpits[kCockpitCount];
render::FrameBuffer MonitorBuffer;

namespace {

// Shape colours of the instruments: the texel wanted, less 10.
constexpr int32_t kTexel0 = -10;     // blank screen
// The shape calls take the wanted texel less 10, so -7 asks for texel 3 and -8 for texel 2.
constexpr int32_t kTexelAlarmOff = -7;
constexpr int32_t kTexelAlarmOn = -8;
constexpr int32_t kRadarFriend = -7;
constexpr int32_t kRadarFoe = -8;
constexpr int32_t kRadarTargetBox = -9;
constexpr int32_t kRadarLines = -1;
constexpr int32_t kRadarStalk = 1;
// Text colours are stored as they are, so this is texel 16 itself, without the 10 taken off the
// shape colours above.
constexpr uint8_t kInstrumentText = 16;

// Brings a cockpit back to its unloaded state, and works on one that was never loaded. The model
// goes through Model3DFree while the object still exists; reset then deletes the object itself.
void ClearCockpit(Cockpit& c) {
    if (c.model) assets::Model3DFree(c.model.get());
    c.model.reset();
    c.panelFacet = -1;
    render::FrameBufferDestroy(c.panelSurface);
    c.panelSurface = render::FrameBuffer{};
    c.layout = nullptr;
}

// The panel surface of facet f: its texture's size, its own texels copied in (0 without).
void MakePanelSurface(Cockpit& c, const assets::Facet& f) {
    render::FrameBuffer& s = c.panelSurface;
    // The caller has set panelFacet before this can fail, so a valid facet index does not prove
    // that there is a surface.
    if (!render::FrameBufferCreate(s, platform::kNoWindow, f.size1, f.size2)) {
        platform::LogWarning("cockpit: the panel facet has no usable texture size");
        return;
    }
    s.orientation = 1;
    render::FrameBufferBegin(s, 0);
    // Zeroing first covers a facet without texels of its own and the padding columns that the row
    // copy below does not reach.
    std::fill(s.bits.begin(), s.bits.end(), uint8_t{0});
    if (f.size1 > 0 && f.size2 > 0 &&
        f.ownPixels.size() >= static_cast<size_t>(f.size1) * static_cast<size_t>(f.size2)) {
        // The surface width is rounded up to a multiple of 4: copy row by row.
        int width = std::min(f.size1, s.width), height = std::min(f.size2, s.height);
        // Source rows are size1 bytes apart, surface rows are found by PixelAt. A texture 250 wide
        // gets a surface 252 wide, so a single block copy would shift each row by two more texels.
        for (int y = 0; y < height; ++y)
            std::memcpy(render::PixelAt(s, 0, y), f.ownPixels.data() + static_cast<size_t>(y) * f.size1,
                        static_cast<size_t>(width));
    }
    render::FrameBufferEnd(s);
}

// Compares the sides of two group references, whose low 16 bits are the group number. Without
// scenery, or with a number out of range, the answer is false, and the radar then paints the
// contact as a foe.
bool SameSide(const sim::Universe& u, uint32_t a, uint32_t b) {
    if (!u.scenery) return false;
    int32_t count = std::min(u.scenery->groupCount, assets::kMaxGroups);
    uint32_t ga = a & 0xFFFFu, gb = b & 0xFFFFu;
    // The widened comparison keeps a negative count from turning into a huge unsigned one: with
    // it, each group number is refused.
    if (static_cast<int64_t>(ga) >= count || static_cast<int64_t>(gb) >= count) return false;
    return u.scenery->groups[ga].side == u.scenery->groups[gb].side;
}

// Shields or hull: 0 gone, 11 above half, 5 above a quarter, else 2.
int32_t StrengthColour(int32_t now, int32_t maximum) {
    // The tests use integer halves and quarters and are strict. With a maximum of 100, 51 gives
    // 11, 50 and 26 give 5, 25 gives 2.
    if (now <= 0) return 0;
    if (now > maximum / 2) return 11;
    if (now > maximum / 4) return 5;
    return 2;
}

// Three or more missiles share one colour; a negative count is treated like an empty bay.
int32_t BayColour(int32_t n) {
    if (n >= 3) return 1;
    if (n == 2) return 5;
    if (n == 1) return 2;
    return 0;
}

// The upper bounds belong to the lower band: 128 still gives 1 and 200 still gives 5.
int32_t ThrottleColour(int32_t t) {
    if (t <= 128) return 1;
    if (t <= 200) return 5;
    return 2;
}

// Where the status template lands for `rect`: its corner (left, bottom) and the surface
// columns [col0, col1) and rows [row0, row1) it covers, none without a usable template.
struct StatusArea {
    // These stay unclipped and may be negative: subtracting them from a clipped column or row
    // gives the template column or row to read.
    int64_t left = 0, bottom = 0;
    int64_t col0 = 0, col1 = 0, row0 = 0, row1 = 0;
    bool haveTemplate = false;
};

// Centres the template in the rectangle, then clips it to the surface. The rectangle 45, 5, 185,
// 148 has its centre at 115, 76, so left is 51 and bottom is 12; on a surface large enough the
// columns are 51 to 178 and the rows 12 to 139.
StatusArea StatusAreaOf(const render::FrameBuffer& surface, const PanelRect& rect) {
    StatusArea a;
    const int64_t cx = (int64_t{rect.x0} + rect.x1) / 2, cy = (int64_t{rect.y0} + rect.y1) / 2;
    a.left = cx - kStatusTemplateSize / 2;
    a.bottom = cy - kStatusTemplateSize / 2;
    const assets::ImageEntry& t = assets::ImageTable[kStatusTemplateRow];
    a.haveTemplate = t.width >= kStatusTemplateSize && t.height >= kStatusTemplateSize &&
                     t.pixels.size() >= static_cast<size_t>(t.width) * t.height;
    // With left at -20 the clamp adds 20 and col0 becomes 0. A template wholly off either side
    // ends with col0 equal to col1, an empty range.
    a.col0 = a.left + std::clamp<int64_t>(-a.left, 0, kStatusTemplateSize);
    a.col1 = std::max(a.col0, a.left + std::clamp<int64_t>(int64_t{surface.width} - a.left, 0, kStatusTemplateSize));
    a.row0 = std::clamp<int64_t>(a.bottom, 0, surface.height);
    a.row1 = std::clamp<int64_t>(a.bottom + kStatusTemplateSize, a.row0, surface.height);
    // Empty ranges make FillStatusScreen blank the whole rectangle instead of leaving a gap that
    // no template would cover.
    if (!a.haveTemplate) a.col1 = a.col0, a.row1 = a.row0;
    return a;
}

// The status template through `map`, kept with the map and the template rows it was made
// from: a ship's colours change a few times a mission, so most frames copy it.
const uint8_t* RecolouredTemplate(const uint8_t map[256]) {
    constexpr int kSize = kStatusTemplateSize;
    // One copy serves all callers: the returned pointer stays valid, but its contents change as
    // soon as a call comes with another map or template.
    static struct {
        bool made = false;
        uint8_t map[256];
        uint8_t from[kSize * kSize];
        uint8_t out[kSize * kSize];
    } kept;
    const assets::ImageEntry& t = assets::ImageTable[kStatusTemplateRow];
    // The map and the template texels must both match, since either one changes the result. The
    // rows are read without a size check, so the caller must have seen haveTemplate first.
    bool same = kept.made && std::memcmp(kept.map, map, sizeof kept.map) == 0;
    for (int r = 0; same && r < kSize; ++r)
        same = std::memcmp(kept.from + r * kSize, t.pixels.data() + static_cast<size_t>(r) * t.width, kSize) == 0;
    if (!same) {
        std::memcpy(kept.map, map, sizeof kept.map);
        for (int r = 0; r < kSize; ++r) {
            const uint8_t* in = t.pixels.data() + static_cast<size_t>(r) * t.width;
            std::memcpy(kept.from + r * kSize, in, kSize);
            for (int c = 0; c < kSize; ++c) kept.out[r * kSize + c] = map[in[c]];
        }
        kept.made = true;
    }
    return kept.out;
}

// FillRect of the status screen but for the area its template then overwrites whole.
void FillStatusScreen(render::FrameBuffer& surface, const PanelRect& rect) {
    // Must be followed by DrawStatusScreen with the same rectangle, which paints the gap left
    // here. For the area of columns 51 to 178 and rows 12 to 139, the four fills take rows 5 to
    // 11, rows 140 to 148, and the strips up to column 51 and from column 179.
    const StatusArea a = StatusAreaOf(surface, rect);
    if (a.col0 >= a.col1 || a.row0 >= a.row1) {
        FillRect(surface, rect.x0, rect.y0, rect.x1, rect.y1, kTexel0);
        return;
    }
    // Saturates instead of wrapping, so an extreme rectangle cannot come back with its sign
    // flipped.
    auto i32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    // Below the template, above it, then left and right of it on its rows.
    FillRect(surface, rect.x0, rect.y0, rect.x1, i32(std::min<int64_t>(rect.y1, a.row0 - 1)), kTexel0);
    FillRect(surface, rect.x0, i32(std::max<int64_t>(rect.y0, a.row1)), rect.x1, rect.y1, kTexel0);
    const int32_t y0 = i32(std::max<int64_t>(rect.y0, a.row0)), y1 = i32(std::min<int64_t>(rect.y1, a.row1 - 1));
    // The strip ends at col0 itself; a texel painted there is covered by the template afterwards.
    FillRect(surface, rect.x0, y0, i32(std::min<int64_t>(rect.x1, a.col0)), y1, kTexel0);
    FillRect(surface, i32(std::max<int64_t>(rect.x0, a.col1)), y0, rect.x1, y1, kTexel0);
}

using U8x16 = uint8_t __attribute__((vector_size(16)));

// Renders the target into MonitorBuffer and copies that into the panel surface, or blanks the
// monitor's rectangle when there is nothing to show.
void TargetMonitor(render::FrameBuffer& surface, const CockpitLayout& layout,
                   const sim::SimObject& ship, const sim::View& view, const render::FrameParams& frame) {
    render::FrameBuffer& m = MonitorBuffer;
    // Without a created buffer the constants still give the size of the rectangle to blank.
    const int32_t mw = m.width > 0 ? m.width : kMonitorWidth;
    const int32_t mh = m.height > 0 ? m.height : kMonitorHeight;
    // Centres the monitor, less the shift: a surface 512 wide with shift 0 and a monitor 144 wide
    // gives 256 - 72 = 184.
    const int64_t x0 = int64_t{surface.width / 2} - layout.monitorShift - mw / 2;
    const int64_t row0 = layout.monitorRow;
    const sim::SimObject* t = ship.target;
    // FrameBufferBegin stands last so that it runs only for a target worth drawing; the
    // FrameBufferEnd at the bottom is its counterpart on the path that goes on.
    if (!t || !t->model || t->state != sim::kSlotLive || !render::FrameBufferBegin(m, 0)) {
        FillRect(surface, static_cast<int32_t>(std::clamp<int64_t>(x0, INT32_MIN, INT32_MAX)),
                 layout.monitorRow,
                 static_cast<int32_t>(std::clamp<int64_t>(x0 + mw, INT32_MIN, INT32_MAX)),
                 static_cast<int32_t>(std::clamp<int64_t>(row0 + mh, INT32_MIN, INT32_MAX)), kTexel0);
        return;
    }
    // The copy below takes 10 off each pixel, so index 10 arrives as texel 0, the same as the
    // blank screen.
    render::ClearToIndex(m, 10);
    m.focal = surface.focal;  // the main view's, which the panel surface was given
    m.focalRatioX = surface.focalRatioX;
    m.focalRatioY = surface.focalRatioY;
    if (t->deathPhase == 0) {
        // The model is shared by the type; drawing only turns its moving parts.
        auto* model = const_cast<assets::Model3D*>(t->model);
        // The position is fixed at 400 in front of the camera and only the orientation comes from
        // the target, so its real distance does not change its size here.
        render::DrawObject(m, frame, *model, render::ObjectToCamera(view, t->orientReversed), {0, 0, 400}, nullptr,
                           nullptr);
    } else {
        // A target in its death phase is shown as a sprite turned by the viewing ship's own angle.
        // If the image is absent or too small, the monitor stays blank.
        const assets::ImageEntry* image = assets::imageByRef(-1, assets::kImageExplosion);
        if (image && image->pixels.size() >= 64 * 64)
            render::DrawSprite(m, m.centreX, m.centreY, 40, ship.turnAngles[0] >> 7, 6,
                               image->pixels.data());
    }
    // The monitor's columns that land on the surface, found once for every row.
    const int64_t first = std::clamp<int64_t>(-x0, 0, m.width);
    const int64_t last = std::clamp<int64_t>(int64_t{surface.width} - x0, first, m.width);
    for (int r = 0; r < m.height; ++r) {
        int64_t y = row0 + r;
        if (y < 0 || y >= surface.height) continue;
        const uint8_t* in = render::PixelAt(m, 0, r);
        uint8_t* out = render::PixelAt(surface, 0, static_cast<int>(y));
        // Sixteen at a time: the two buffers never overlap, but the compiler cannot know it.
        int64_t c = first;
        for (; c + 16 <= last; c += 16) {
            U8x16 v;
            std::memcpy(&v, in + c, sizeof v);
            // Subtracts in each byte separately and wraps: index 10 becomes 0 and index 9 becomes
            // 255, which the renderer's added 10 turns back into 9.
            v -= 10;
            std::memcpy(out + (x0 + c), &v, sizeof v);
        }
        // Takes the fewer than 16 columns left over, so that no block reaches past the clipped
        // range.
        for (; c < last; ++c) out[x0 + c] = static_cast<uint8_t>(in[c] - 10);
    }
    render::FrameBufferEnd(m);
}

}  // namespace

void LoadCockpits() {
    // Clearing first lets this be called again without leaking the models and surfaces of an
    // earlier load.
    for (Cockpit& c : Cockpits) ClearCockpit(c);
    for (int i = 0; i < kCockpitCount && CockpitTable[i].fileName[0] != '\0'; ++i) {
        const CockpitEntry& entry = CockpitTable[i];
        Cockpit& c = Cockpits[i];
        if (entry.fileName[0] == '*') continue;
        c.layout = entry.layout;
        c.model = std::make_unique<assets::Model3D>();
        if (!assets::Model3DLoad(c.model.get(), entry.fileName)) {
            c.model.reset();
            continue;
        }
        // Takes the smaller of the stated and the stored facet count, so the loops below cannot
        // index past the vector.
        int32_t facets = std::min<int32_t>(c.model->facetCount, static_cast<int32_t>(c.model->facets.size()));
        int32_t last = -1;
        // If several facets carry the panel slot, the last one gets the surface.
        for (int32_t f = 0; f < facets; ++f)
            if (c.model->facets[f].slotId == kPanelSlot) last = f;
        // A model without a panel facet is kept and simply has no instruments surface.
        if (last < 0) continue;
        c.panelFacet = last;
        MakePanelSurface(c, c.model->facets[last]);
        // Has to come after MakePanelSurface, which reads these texels. Each facet with the panel
        // slot gives up its own, not just the chosen one.
        for (int32_t f = 0; f < facets; ++f) {
            assets::Facet& facet = c.model->facets[f];
            if (facet.slotId != kPanelSlot) continue;
            facet.ownPixels.clear();
            // clear alone would keep the memory reserved.
            facet.ownPixels.shrink_to_fit();
        }
    }
    // A buffer left from an earlier load is kept. Failure is only logged, since TargetMonitor can
    // do without it.
    if (MonitorBuffer.kind == render::kSurfaceNone &&
        !render::FrameBufferCreate(MonitorBuffer, platform::kNoWindow, kMonitorWidth, kMonitorHeight))
        platform::LogWarning("cockpit: no target monitor buffer");
}

void ReleaseCockpits() {
    for (Cockpit& c : Cockpits) ClearCockpit(c);
    render::FrameBufferDestroy(MonitorBuffer);
    // Resetting the buffer to its starting state lets the kind test in LoadCockpits create it
    // anew.
    MonitorBuffer = render::FrameBuffer{};
}

// The result points into the fixed Cockpits array and can be a cockpit whose model failed to load,
// so callers must look at model before using it.
Cockpit* CockpitFor(int32_t typeRow) {
    if (typeRow < 0 || typeRow >= sim::kObjectTypeCount) return nullptr;
    int32_t set = sim::ObjectTypeTable[typeRow].imageSet;
    for (int i = 0; i < kCockpitCount && CockpitTable[i].fileName[0] != '\0'; ++i)
        if (i == set) return &Cockpits[i];
    return nullptr;
}

const CockpitLayout* CockpitLayoutFor(int32_t typeRow) {
    if (!CockpitFor(typeRow)) return nullptr;
    // A cockpit found above proves that both typeRow and its imageSet are in range, so neither
    // index is checked again.
    const CockpitEntry& entry = CockpitTable[sim::ObjectTypeTable[typeRow].imageSet];
    return entry.fileName[0] == '*' ? nullptr : entry.layout;
}

int32_t BayCountGlyph(int32_t count) { return kGlyphDigit0 + std::clamp(count, 0, 9); }

void DrawStatusScreen(render::FrameBuffer& surface, const PanelRect& rect, const sim::SimObject& ship) {
    if (surface.pixels == nullptr) return;
    uint8_t map[256];
    // Starts as the identity, so region codes not set below keep their own value as their colour.
    for (int k = 0; k < 256; ++k) map[k] = static_cast<uint8_t>(k);
    const int32_t* p = ship.params;
    map[1] = 10;
    map[2] = static_cast<uint8_t>(StrengthColour(p[19], p[10]));
    map[16] = static_cast<uint8_t>(StrengthColour(p[20], p[6]));
    map[3] = static_cast<uint8_t>(BayColour(p[21]));
    map[4] = static_cast<uint8_t>(BayColour(p[22]));
    map[5] = static_cast<uint8_t>(BayColour(p[23]));
    map[7] = static_cast<uint8_t>(ThrottleColour(ship.throttle));
    const StatusArea area = StatusAreaOf(surface, rect);
    if (area.haveTemplate) {
        const uint8_t* recoloured = RecolouredTemplate(map);
        for (int64_t y = area.row0; y < area.row1; ++y) {
            // Counting from the unclipped bottom skips the template rows that fall off the
            // surface; the column offset does the same with left.
            const int64_t r = y - area.bottom;
            std::memcpy(render::PixelAt(surface, static_cast<int>(area.col0), static_cast<int>(y)),
                        recoloured + r * kStatusTemplateSize + (area.col0 - area.left),
                        static_cast<size_t>(area.col1 - area.col0));
        }
    }
    // Comes after the template, which would otherwise cover it, and is drawn even when there is no
    // template.
    DrawGlyph(surface, BayCountGlyph(p[21]), static_cast<int32_t>(area.left), static_cast<int32_t>(area.bottom),
              kInstrumentText, kTransparent, assets::FontImage);
}

// Plots contacts in camera space: x goes across, z up the screen at half scale, and y as a stalk
// from that base. With a range of 1024 and a centre of 394, 76, a contact at x 20480, y 4096, z
// 40960 has its base at 414, 96 and its mark at 414, 98.
void DrawRadarScreen(const sim::Universe& u, render::FrameBuffer& surface, const PanelRect& rect,
                     const sim::SimObject& ship, const sim::View& view, const foundation::Vec3* spacePos) {
    const int32_t x0 = rect.x0, y0 = rect.y0, x1 = rect.x1, y1 = rect.y1;
    const int32_t cx = static_cast<int32_t>((int64_t{x0} + x1) >> 1);
    const int32_t cy = static_cast<int32_t>((int64_t{y0} + y1) >> 1);
    render::EdgeMoveTo(surface, x0, cy);
    render::DrawLine(surface, x1, cy, kRadarLines);
    render::EdgeMoveTo(surface, cx, y0);
    render::DrawLine(surface, cx, y1, kRadarLines);
    DrawCircle(surface, cx, cy, static_cast<int32_t>((int64_t{x1} - x0) >> 2), kRadarLines);

    // The range never goes below 256; anything less would only divide by zero.
    const int64_t range = std::max(u.radarRange, 1);
    const int64_t top = int64_t{y1} - 2, floor = int64_t{y0} + 2;
    const int32_t count = std::min<int32_t>(static_cast<int32_t>(u.objects.size()), sim::kMaxObjects);
    for (int32_t i = 0; i < count; ++i) {
        const sim::SimObject& o = u.objects[i];
        // Skips the ship itself, slots that are not live and objects whose group reference is all
        // ones.
        if (&o == &ship || o.state != sim::kSlotLive || o.groupRef == 0xFFFFFFFFu) continue;
        const foundation::Vec3 p = spacePos != nullptr ? spacePos[i] : view.cameraSpacePos[i];
        const int64_t px = cx + p.x / range;
        int64_t base = cy + p.z / (2 * range);
        int64_t py = base + p.y / (2 * range);
        // A contact too far to the side is dropped whole. One too high or low loses just its mark;
        // its stalk is clamped to the edge below.
        if (px < int64_t{x0} + 2 || px > int64_t{x1} - 2) continue;
        const int32_t mx = static_cast<int32_t>(px);
        if (py >= floor && py <= top) {
            const int32_t my = static_cast<int32_t>(py);
            const int32_t colour = SameSide(u, o.groupRef, ship.groupRef) ? kRadarFriend : kRadarFoe;
            const int32_t cls = sim::ObjectClass(o);
            // Fighters get a square and capital ships a disc; other classes show by their stalk
            // alone.
            if (cls == sim::kClassFighter) FillRect(surface, mx - 1, my - 1, mx + 1, my + 1, colour);
            if (cls == sim::kClassCapital) render::FillDisc(surface, mx, my, 2, colour);
            // Drawn after the mark so that the box is not painted over.
            if (ship.target == &o) DrawRect(surface, mx - 1, my - 1, mx + 1, my + 1, kRadarTargetBox);
        }
        // The inner max keeps the upper bound from falling below the lower one in a very small
        // rectangle, which std::clamp does not allow.
        base = std::clamp(base, floor, std::max(floor, top));
        py = std::clamp(py, floor, std::max(floor, top));
        render::EdgeMoveTo(surface, mx, static_cast<int32_t>(base));
        render::DrawLine(surface, mx, static_cast<int32_t>(py - 1), kRadarStalk);
    }

    char label[16];
    // Shows a range of 1024 as 4.
    std::snprintf(label, sizeof label, "%d", u.radarRange >> 8);
    DrawText(surface, label, x0, y0, kInstrumentText, kTransparent, assets::FontImage);
}

void DrawCockpitInstruments(sim::Universe& u, render::FrameBuffer& surface, const CockpitLayout& layout,
                            const sim::SimObject* ship, const sim::View& view, const InstrumentFrame& frame) {
    if (!ship || !ship->type || sim::ObjectClass(*ship) != sim::kClassFighter) return;
    if (surface.pixels == nullptr) return;
    TargetMonitor(surface, layout, *ship, view, frame.monitor);
    const PanelRect& st = layout.statusScreen;
    // Leaves the template's area unpainted, so the next call must use the same rectangle.
    FillStatusScreen(surface, st);
    DrawStatusScreen(surface, st, *ship);
    const PanelRect& rs = layout.radarScreen;
    FillRect(surface, rs.x0, rs.y0, rs.x1, rs.y1, kTexel0);
    DrawRadarScreen(u, surface, rs, *ship, view, frame.spacePos);
    const PanelRect& a = layout.alarmRect;
    FillRect(surface, a.x0, a.y0, a.x1, a.y1, ship->incomingMissiles <= 0 ? kTexelAlarmOff : kTexelAlarmOn);
}

}  // namespace hud
