// The cockpits and their live instruments. Each cockpit of the built-in table is a 3D model
// drawn in front of the scene; one facet of it, the panel facet, carries the instruments,
// and its texture is a surface of its own that is painted every frame before the model is
// drawn: a status screen (a schematic of the ship coloured by shields, hull, missiles and
// throttle), a radar screen (a plan view with a height stalk per contact), a target monitor
// (a small 3D view of the target or its explosion) and a missile-alarm light.
//
// The panel surface holds texels in the renderer's colour numbering (texel t shows as
// palette index t + 10), so the instruments pass shape colours of the wanted texel - 10;
// text colours and copied pixels are stored as they are.
#pragma once

#include <cstdint>
#include <memory>

#include "hud/hud.h"
#include "render/draw_object.h"
#include "render/framebuffer.h"
#include "assets/model.h"
#include "sim/universe.h"
#include "sim/view.h"

namespace hud {

// A rectangle of the panel surface: columns from the left, rows in the surface's order.
struct PanelRect {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Where a cockpit's head-up display and instruments are.
struct CockpitLayout {
    RadarLayout radar;        // the head-up display's radar discs
    int32_t monitorRow = 0;   // first surface row of the target monitor
    int32_t monitorShift = 0; // columns left of the surface's centre the monitor is centred
    PanelRect statusScreen;
    PanelRect radarScreen;
    PanelRect alarmRect;      // the missile-alarm light
};

// One entry of the cockpit table: an object file ("*...": no model, no layout; "" ends it).
struct CockpitEntry {
    const char* fileName = "";
    const CockpitLayout* layout = nullptr;
};

constexpr int kCockpitCount = 2;
constexpr int kMonitorWidth = 144, kMonitorHeight = 64;
constexpr int kPanelSlot = 255;       // slotId of the panel facet
constexpr int kStatusTemplateRow = 0; // image table row of "inst1.iab" (kind 4)
constexpr int kStatusTemplateSize = 128;
constexpr int kStatusRegions = 19;    // region codes 0 ... 18 of the template

extern const CockpitLayout CockpitLayouts[kCockpitCount];
// The cockpits by imageSet, then the entry that ends the table.
extern const CockpitEntry CockpitTable[kCockpitCount + 1];

// A loaded cockpit (filled by LoadCockpits, kept for the whole run).
struct Cockpit {
    std::unique_ptr<assets::Model3D> model;  // none for "*" entries and unreadable files
    int32_t panelFacet = -1;                 // facet of model with slotId 255, -1 none
    render::FrameBuffer panelSurface;        // the panel facet's texels while drawn; row y
                                             // is y rows after the first texel row
    const CockpitLayout* layout = nullptr;
};

extern Cockpit Cockpits[kCockpitCount];
// The 144 x 64 buffer the target monitor is rendered into (created by LoadCockpits).
extern render::FrameBuffer MonitorBuffer;

// Loads every cockpit model of the table with its panel surface, and creates MonitorBuffer.
// The panel facet's own texels are copied into its surface (zero when it has none) and
// taken off the facet: the cockpit layer points the facet at the surface every frame. A
// missing or damaged model is reported by the file layer; its cockpit keeps its layout (so
// the head-up display still shows) but has no model.
void LoadCockpits();

// Frees the cockpit models, their surfaces and MonitorBuffer (end of run, tests).
void ReleaseCockpits();

// The cockpit chosen by the imageSet of object type row typeRow, or none (a row out of
// range, or an imageSet without an entry).
Cockpit* CockpitFor(int32_t typeRow);

// The layout of that cockpit, or none (no cockpit, or a "*" entry): the head-up display and
// instruments are drawn only for types that have one. Works before LoadCockpits too.
const CockpitLayout* CockpitLayoutFor(int32_t typeRow);

// What a frame hands the instruments, which it draws before its objects: the drawing
// parameters of the target monitor (with its model's part lag) and the camera-space
// positions of the slots as the frame found them (kMaxObjects of them; null: the view's).
struct InstrumentFrame {
    render::FrameParams monitor;
    const foundation::Vec3* spacePos = nullptr;
};

// Paints the four instruments into `surface` (begun) for `ship`, the craft the view
// follows, with the view's camera: nothing unless ship is a typed fighter. The surface
// carries the main view's projection (the monitor takes it).
void DrawCockpitInstruments(sim::Universe& universe, render::FrameBuffer& surface,
                            const CockpitLayout& layout, const sim::SimObject* ship,
                            const sim::View& view, const InstrumentFrame& frame = {});

// The status template recoloured for the ship, centred in `rect` (clipped to the surface),
// with the count of missiles in bay 1 in its corner.
void DrawStatusScreen(render::FrameBuffer& surface, const PanelRect& rect,
                      const sim::SimObject& ship);

// Axes, range ring, a mark and a height stalk for every live object seen from the view's
// camera (its positions of the last frame, or spacePos), and the range in units of 256.
void DrawRadarScreen(const sim::Universe& universe, render::FrameBuffer& surface,
                     const PanelRect& rect, const sim::SimObject& ship, const sim::View& view,
                     const foundation::Vec3* spacePos = nullptr);

// The glyph showing a bay's missile count: the digit, held at 0 ... 9.
int32_t BayCountGlyph(int32_t count);

}  // namespace hud
