#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hud/instruments.h"
#include "hud/text.h"
#include "assets/images.h"
#include "assets/model.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tests/hud/hud_support.h"
#include "tests/assets/object_file_builder.h"
#include "tests/foundation/test_folder.h"
#include "tests/render/render_support.h"

namespace {

using render_test::At;
using render_test::Count;

constexpr uint8_t kUntouched = 77;

class InstrumentsTest : public hud_test::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        savedTemplate = assets::ImageTable[hud::kStatusTemplateRow];
        surface = render_test::MakeBuffer(512, 256, kUntouched);
        render::FrameBufferBegin(*surface, 0);
    }
    void TearDown() override {
        assets::ImageTable[hud::kStatusTemplateRow] = savedTemplate;
        HudTest::TearDown();
    }

    void Draw(const hud::CockpitLayout& layout = hud::CockpitLayouts[0]) {
        hud::DrawCockpitInstruments(*universe, *surface, layout, player, view());
    }

    // An object of row typeId in `group` with the camera-space position the radar reads.
    sim::SimObject* Contact(int typeId, int group, foundation::Vec3 cameraSpace) {
        sim::SimObject* o = Add(typeId, group, {1, 0, 0});
        view().cameraSpacePos[sim::ObjectIndex(*universe, o)] = cameraSpace;
        return o;
    }

    // A 128 x 128 template of region 0 with the probes of the status test at row 64.
    void InstallTemplate(const std::vector<uint8_t>& probes) {
        assets::ImageEntry& t = assets::ImageTable[hud::kStatusTemplateRow];
        t.width = t.height = 128;
        t.pixels.assign(128 * 128 + 1, 0);
        for (size_t i = 0; i < probes.size(); ++i) t.pixels[64 * 128 + 64 + i] = probes[i];
    }

    assets::ImageEntry savedTemplate;
    std::unique_ptr<render::FrameBuffer> surface;
};

TEST_F(InstrumentsTest, BlankMonitorAndAlarmWithoutTargetOrMissiles) {
    Draw();
    // A 512-column surface puts the monitor at columns 184 ... 327, rows 175 ... 239.
    EXPECT_EQ(At(*surface, 184, 175), 0);
    EXPECT_EQ(At(*surface, 327, 239), 0);
    EXPECT_EQ(At(*surface, 183, 175), kUntouched);
    EXPECT_EQ(At(*surface, 328, 175), kUntouched);
    EXPECT_EQ(At(*surface, 184, 240), kUntouched);
    // The alarm light (7, 9, 20, 24): texel 3 while no missile homes in.
    EXPECT_EQ(At(*surface, 7, 9), 3);
    EXPECT_EQ(At(*surface, 19, 24), 3);
    EXPECT_EQ(At(*surface, 20, 9), kUntouched);
    player->incomingMissiles = 1;
    Draw();
    EXPECT_EQ(At(*surface, 7, 9), 2);
    EXPECT_EQ(At(*surface, 19, 24), 2);
}

TEST_F(InstrumentsTest, MonitorShowsTheLiveTargetModel) {
    testfiles::FileDesc file;
    file.families = {{0, 0, 0}};
    // A plate across the model's z axis, its forward direction, seen from either side, and
    // lying on the model's +x side only.
    testfiles::FacetDesc plate;
    plate.vertices = {{1, -2, 0}, {3, -2, 0}, {3, 2, 0}, {1, 2, 0}};
    plate.normal = {0, 0, 128};
    testfiles::FacetDesc back = plate;
    back.normal = {0, 0, -128};
    file.facets = {plate, back};
    std::vector<uint8_t> bytes = testfiles::Build(file);
    assets::Model3D model;
    ASSERT_EQ(assets::ReadModel3D(bytes.data(), bytes.size(), &model), assets::ObjectFileStatus::Ok);
    auto main = Frame(240, 220);  // the main view's focal length, which the monitor keeps
    surface->focal = main->focal;  // given to the panel surface, as the cockpit layer does
    surface->focalRatioX = main->focalRatioX;
    surface->focalRatioY = main->focalRatioY;
    ASSERT_TRUE(render::FrameBufferCreate(hud::MonitorBuffer, platform::kNoWindow, 144, 64));
    sim::SimObject* t = Add(0, 1, {3000, 0, 0});
    t->model = &model;
    player->target = t;
    Draw();
    EXPECT_EQ(At(*surface, 184, 175), 0);  // the monitor's cleared background
    EXPECT_EQ(At(*surface, 183, 175), kUntouched);
    // Drawn as the main view would draw it: face on, and the model's +x side (world -z for
    // a craft at the reset orientation) on the camera's right; not turned edge-on.
    auto drawnIn = [&](int from, int to) {
        int n = 0;
        for (int c = from; c < to; ++c)
            for (int r = 175; r < 175 + 64; ++r) n += At(*surface, c, r) != 0;
        return n;
    };
    EXPECT_EQ(drawnIn(184, 184 + 72), 0);
    EXPECT_GT(drawnIn(184 + 73, 184 + 144), 0);
    // Moved partly or wholly off a side of the surface, or past its last row, the monitor
    // keeps the columns and rows that land on it, the same picture.
    std::vector<uint8_t> picture;
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 144; ++c) picture.push_back(At(*surface, 184 + c, 175 + r));
    const struct {
        int shift, row;
    } moved[] = {{250, 175}, {327, 175}, {-300, 175}, {-400, 175}, {0, 220}, {-60, 180}};
    for (const auto& m : moved) {
        SCOPED_TRACE(testing::Message() << m.shift << " " << m.row);
        hud::CockpitLayout layout = hud::CockpitLayouts[0];
        layout.monitorShift = m.shift;
        layout.monitorRow = m.row;
        std::fill(surface->bits.begin(), surface->bits.end(), kUntouched);
        Draw(layout);
        const int x0 = 256 - m.shift - 72;
        for (int r = 0; r < 64; ++r) {
            for (int c = 0; c < 144; ++c) {
                const int x = x0 + c, y = m.row + r;
                if (x < 0 || x >= 512 || y >= 256) continue;
                ASSERT_EQ(At(*surface, x, y), picture[r * 144 + c]) << c << ", " << r;
            }
        }
    }
    t->deathPhase = 1;  // exploding, and no explosion image loaded: the background alone
    Draw();
    EXPECT_EQ(drawnIn(184, 184 + 144), 0);
    t->state = sim::kSlotFree;  // no longer live: the blank monitor
    t->deathPhase = 0;
    Draw();
    EXPECT_EQ(drawnIn(184, 184 + 144), 0);
    t->model = nullptr;
    assets::Model3DFree(&model);
    hud::ReleaseCockpits();
}

TEST_F(InstrumentsTest, LayoutOneHasNoAlarmLightAndNonFightersGetNothing) {
    Draw(hud::CockpitLayouts[1]);
    EXPECT_EQ(At(*surface, 0, 0), kUntouched);

    auto fresh = render_test::MakeBuffer(512, 256, kUntouched);
    sim::SimObject* capital = Add(16, 0, {0, 0, 500});
    hud::DrawCockpitInstruments(*universe, *fresh, hud::CockpitLayouts[0], capital, view());
    hud::DrawCockpitInstruments(*universe, *fresh, hud::CockpitLayouts[0], nullptr, view());
    EXPECT_EQ(Count(*fresh, kUntouched), 512 * 256);
}

TEST_F(InstrumentsTest, RadarScreenAxesRingAndRangeLabel) {
    Draw();
    // Screen (325, 5, 464, 148): centre (394, 76), ring radius 34, axes in texel 9.
    EXPECT_EQ(At(*surface, 325, 76), 9);
    EXPECT_EQ(At(*surface, 464, 76), 9);
    EXPECT_EQ(At(*surface, 394, 148), 9);
    int ring = 0;
    for (int y = 5; y <= 148; ++y)
        for (int x = 325; x <= 464; ++x) {
            if (At(*surface, x, y) != 9 || x == 394 || y == 76) continue;
            ++ring;
            double r = std::hypot(x - 394, y - 76);
            EXPECT_NEAR(r, 34, 0.75) << x << "," << y;
        }
    EXPECT_GT(ring, 100);
    EXPECT_EQ(hud_test::ReadText(*surface, 325, 5, 1, 16), "4");  // range 1024 >> 8
    universe->radarRange = 2560;
    Draw();
    EXPECT_EQ(hud_test::ReadText(*surface, 325, 5, 2, 16), "10");
}

TEST_F(InstrumentsTest, RadarMarksAndStalks) {
    struct Probe {
        int x, y;
        uint8_t texel;
    };
    struct Case {
        const char* name;
        int typeId, group;
        foundation::Vec3 pos;
        bool target;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"foe fighter level with the ship: mark at (404, 86), stalk to row 85", 0, 1, {10240, 0, 20480}, false,
         {{403, 86, 2}, {403, 85, 2}, {403, 87, 2}, {404, 87, 2}, {404, 86, 11}, {404, 85, 11},
          {405, 86, 0}}},
        {"above the ship: mark at (404, 88), stalk rows 86 ... 87", 0, 1, {10240, 4096, 20480}, false,
         {{404, 88, 2}, {403, 88, 2}, {404, 89, 2}, {404, 87, 11}, {404, 86, 11}, {404, 85, 0}}},
        {"friendly fighter", 0, 2, {10240, 0, 20480}, false, {{403, 86, 3}}},
        {"capital ship: a disc of radius 2", 16, 1, {10240, 0, 20480}, false,
         {{402, 86, 2}, {405, 86, 2}, {404, 88, 2}, {404, 86, 11}}},
        {"the target is outlined", 0, 1, {10240, 0, 20480}, true,
         {{405, 86, 1}, {403, 85, 1}, {405, 87, 1}, {404, 86, 11}}},
        {"beyond the top: no mark, stalk from the base to row y1 - 3", 0, 1, {10240, 100 * 2048, 0}, false,
         {{404, 76, 11}, {404, 145, 11}, {404, 146, 0}, {403, 145, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimObject* o = Contact(c.typeId, c.group, c.pos);
        player->target = c.target ? o : nullptr;
        Draw();
        for (const Probe& p : c.probes) EXPECT_EQ(At(*surface, p.x, p.y), p.texel) << p.x << "," << p.y;
        sim::RemoveObject(universe.get(), o);
    }
}

TEST_F(InstrumentsTest, ContactsOffTheScreenSidesAreNotShown) {
    Draw();
    std::vector<uint8_t> empty = surface->bits;
    Contact(0, 1, {71 * 1024, 0, 0});      // px = 465 > 462
    Contact(0, 1, {-70 * 1024, 0, 0});     // px = 324 < 327
    sim::SimObject* pod = Contact(37, 1, {10240, 0, 0});
    pod->groupRef = 0xFFFFFFFFu;           // no group at all: never shown
    Draw();
    EXPECT_EQ(surface->bits, empty);
}

TEST_F(InstrumentsTest, StatusTemplateIsPlacedAndRecoloured) {
    // Probes at template row 64, columns 64 on: regions 1, 2 (shields), 16 (hull), 3, 4, 5
    // (bays 1 ... 3), 7 (throttle), 18 (kept) and 200 (outside the regions, kept).
    InstallTemplate({1, 2, 16, 3, 4, 5, 7, 18, 200});
    struct Case {
        int shields, hull;      // of maxima 100
        int bay1, bay2, bay3;
        int throttle;
        std::vector<uint8_t> texels;  // at the probes
    };
    const Case cases[] = {
        {50, 51, 3, 2, 1, 128, {10, 5, 11, 1, 5, 2, 1, 18, 200}},
        {51, 50, 0, 4, -1, 129, {10, 11, 5, 0, 1, 0, 5, 18, 200}},
        {0, 25, 9, 0, 0, 201, {10, 0, 2, 1, 0, 0, 2, 18, 200}},
        {26, -4, 1, 1, 1, 200, {10, 5, 0, 2, 2, 2, 5, 18, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shields << " " << c.hull << " " << c.throttle);
        player->params[10] = player->params[6] = 100;
        player->params[19] = c.shields;
        player->params[20] = c.hull;
        player->params[21] = c.bay1;
        player->params[22] = c.bay2;
        player->params[23] = c.bay3;
        player->throttle = c.throttle;
        Draw();
        // Screen (45, 5, 185, 148): the template covers columns 51 ... 178, rows 12 ... 139.
        for (size_t i = 0; i < c.texels.size(); ++i)
            EXPECT_EQ(At(*surface, 51 + 64 + static_cast<int>(i), 12 + 64), c.texels[i]) << "probe " << i;
        EXPECT_EQ(At(*surface, 178, 139), 0);
        EXPECT_EQ(At(*surface, 50, 64), 0);    // cleared screen beside the template
        EXPECT_EQ(At(*surface, 179, 64), 0);
        EXPECT_EQ(At(*surface, 44, 64), kUntouched);
        // The count of bay 1 in the template's corner (held at 0 ... 9).
        std::string digit(1, static_cast<char>('0' + std::clamp(c.bay1, 0, 9)));
        EXPECT_EQ(hud_test::ReadText(*surface, 51, 12, 1, 16), digit);
    }
}

TEST_F(InstrumentsTest, StatusTemplateClippedAtTheSurfaceSides) {
    // A template of texels 20 ... 219 (past the recoloured regions: drawn as they are), its
    // left column hanging off either side of the 512-wide surface or wholly beyond it.
    assets::ImageEntry& t = assets::ImageTable[hud::kStatusTemplateRow];
    t.width = t.height = 128;
    t.pixels.assign(128 * 128 + 1, 0);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) t.pixels[y * 128 + x] = static_cast<uint8_t>(20 + (x * 3 + y) % 200);
    const int lefts[] = {-50, -127, -128, -400, 0, 384, 440, 511, 512, 900};
    for (int left : lefts) {
        SCOPED_TRACE(left);
        std::fill(surface->bits.begin(), surface->bits.end(), kUntouched);
        // The template is centred on the rectangle: rows 60 ... 187.
        hud::PanelRect rect{left + 10, 70, left + 118, 178};
        hud::DrawStatusScreen(*surface, rect, *player);
        const int row = 60 + 100;  // template row 100, clear of the bay digit
        for (int x = 0; x < 512; ++x) {
            const int c = x - left;
            const uint8_t want = c >= 0 && c < 128 ? static_cast<uint8_t>(20 + (c * 3 + 100) % 200) : kUntouched;
            ASSERT_EQ(At(*surface, x, row), want) << "column " << x;
        }
    }
}

// The instruments clear the status screen but for what its template then covers: the same
// pixels as clearing it whole, wherever the template lands against the screen and surface.
TEST_F(InstrumentsTest, StatusScreenAsAClearedScreenUnderItsTemplate) {
    InstallTemplate({1, 2, 16, 3, 4, 5, 7, 18, 200});
    const hud::PanelRect rects[] = {
        {45, 5, 185, 148},     // the cockpit's: the template inside the screen
        {100, 100, 150, 150},  // a screen smaller than the template
        {-90, 20, 30, 160},    // off the left side
        {440, 30, 520, 130},   // past the right side and its last column
        {200, -70, 330, 40},   // below the first row
        {300, 10, 300, 10},    // an empty screen
    };
    auto reference = render_test::MakeBuffer(512, 256, kUntouched);
    render::FrameBufferBegin(*reference, 0);
    for (const hud::PanelRect& rect : rects) {
        SCOPED_TRACE(testing::Message() << rect.x0 << " " << rect.y0 << " " << rect.x1 << " " << rect.y1);
        hud::CockpitLayout layout = hud::CockpitLayouts[0];
        layout.statusScreen = rect;
        layout.monitorRow = 300;  // the other instruments kept off the rows compared
        layout.radarScreen = {500, 250, 500, 250};
        layout.alarmRect = {};
        std::fill(surface->bits.begin(), surface->bits.end(), kUntouched);
        Draw(layout);
        std::fill(reference->bits.begin(), reference->bits.end(), kUntouched);
        hud::FillRect(*reference, rect.x0, rect.y0, rect.x1, rect.y1, -10);
        hud::DrawStatusScreen(*reference, rect, *player);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 490; ++x) ASSERT_EQ(At(*surface, x, y), At(*reference, x, y)) << x << ", " << y;
    }
}

TEST_F(InstrumentsTest, CockpitChoiceByImageSet) {
    int setOne = -1, setTwo = -1;
    for (int row = 0; row < sim::kObjectTypeCount; ++row) {
        if (sim::ObjectTypeTable[row].imageSet == 1 && setOne < 0) setOne = row;
        if (sim::ObjectTypeTable[row].imageSet == 2 && setTwo < 0) setTwo = row;
    }
    ASSERT_GE(setOne, 0);
    ASSERT_GE(setTwo, 0);
    EXPECT_EQ(hud::CockpitLayoutFor(0), &hud::CockpitLayouts[0]);
    EXPECT_EQ(hud::CockpitFor(0), &hud::Cockpits[0]);
    EXPECT_EQ(hud::CockpitLayoutFor(setOne), &hud::CockpitLayouts[1]);
    EXPECT_EQ(hud::CockpitFor(setOne), &hud::Cockpits[1]);
    for (int row : {setTwo, -1, sim::kObjectTypeCount}) {
        EXPECT_EQ(hud::CockpitFor(row), nullptr) << row;
        EXPECT_EQ(hud::CockpitLayoutFor(row), nullptr) << row;
    }
}

// --- Loading the cockpits --------------------------------------------------------------------

testfiles::FacetDesc PanelFacet(int slotId, int width, int height, uint8_t first) {
    testfiles::FacetDesc f = testfiles::Square(10);
    f.slotId = slotId;
    f.texture = 65536;
    f.size1 = width;
    f.size2 = height;
    for (int i = 0; i < width * height; ++i) f.pixels.push_back(static_cast<uint8_t>(first + i));
    return f;
}

// The cockpit models in a temporary main folder; what is shown is read back from the
// headless backend's boxes.
class LoadCockpitsTest : public testing::Test {
protected:
    void SetUp() override { platform::headless::Reset(); }
    void TearDown() override {
        hud::ReleaseCockpits();
        platform::headless::Reset();
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(platform::WriteWholeFile(folder / name, bytes.data(), bytes.size()));
    }
    MainDataFolder folder;
};

TEST_F(LoadCockpitsTest, TheLastPanelFacetGetsASurfaceWithItsTexels) {
    testfiles::FileDesc file;
    file.families = {{0, 0, 0}};
    file.facets = {PanelFacet(255, 8, 4, 1), PanelFacet(0, 2, 2, 50), PanelFacet(255, 6, 3, 100)};
    Write("cabina.ob3", testfiles::Build(file));
    hud::LoadCockpits();

    const hud::Cockpit& c = hud::Cockpits[0];
    ASSERT_TRUE(c.model);
    EXPECT_EQ(c.layout, &hud::CockpitLayouts[0]);
    EXPECT_EQ(c.panelFacet, 2);
    EXPECT_EQ(c.panelSurface.width, 8);  // 6 rounded up to a multiple of 4
    EXPECT_EQ(c.panelSurface.height, 3);
    EXPECT_EQ(c.panelSurface.orientation, 1);
    EXPECT_EQ(c.panelSurface.bits[0], 100);
    EXPECT_EQ(c.panelSurface.bits[5], 105);
    EXPECT_EQ(c.panelSurface.bits[6], 0);  // the padding
    EXPECT_EQ(c.panelSurface.bits[8], 106);
    EXPECT_EQ(c.panelSurface.bits[2 * 8 + 5], 117);
    // Both panel facets lose their own texels (the cockpit layer supplies the surface);
    // the other facet keeps its.
    EXPECT_TRUE(c.model->facets[0].ownPixels.empty());
    EXPECT_TRUE(c.model->facets[2].ownPixels.empty());
    EXPECT_EQ(c.model->facets[1].ownPixels.size(), 4u);

    // c1.ob3 is missing: reported, no model, but the layout stays for the head-up display.
    const hud::Cockpit& missing = hud::Cockpits[1];
    EXPECT_FALSE(missing.model);
    EXPECT_EQ(missing.layout, &hud::CockpitLayouts[1]);
    EXPECT_EQ(missing.panelFacet, -1);
    const auto& boxes = platform::headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ERROR");
    EXPECT_NE(boxes[0].text.find("c1.ob3"), std::string::npos) << boxes[0].text;

    EXPECT_EQ(hud::MonitorBuffer.width, hud::kMonitorWidth);
    EXPECT_EQ(hud::MonitorBuffer.height, hud::kMonitorHeight);
}

TEST_F(LoadCockpitsTest, PanelFacetWithoutTexelsGetsABlankSurface) {
    testfiles::FileDesc file;
    file.families = {{0, 0, 0}};
    testfiles::FacetDesc f = testfiles::Square(10);
    f.slotId = 255;
    f.size1 = 4;
    f.size2 = 2;
    file.facets = {f};
    Write("cabina.ob3", testfiles::Build(file));
    Write("c1.ob3", testfiles::Build(file));
    hud::LoadCockpits();
    for (const hud::Cockpit& c : hud::Cockpits) {
        EXPECT_EQ(c.panelFacet, 0);
        EXPECT_EQ(c.panelSurface.bits, std::vector<uint8_t>(8, 0));
    }
    EXPECT_TRUE(platform::headless::MessageBoxes().empty());
}

}  // namespace
