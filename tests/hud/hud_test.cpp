#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sim/events.h"
#include "foundation/strings.h"
#include "hud/hud.h"
#include "hud/text.h"
#include "platform/windows.h"
#include "render/coverage.h"
#include "sim/master.h"
#include "tests/hud/hud_support.h"
#include "tests/render/render_support.h"

namespace {

using foundation::Vec3;
using hud_test::ReadText;
using render_test::At;
using render_test::Count;

const hud::RadarLayout kCockpit0{70, 100, 250, 100, 20, 20};

class DrawHudTest : public hud_test::HudTest {
protected:
    // Widths that are not a multiple of 4 are narrowed by hand: the buffer rounds them up.
    std::unique_ptr<render::FrameBuffer> Draw(int width, int height) {
        auto fb = Frame(width, height);
        fb->width = width;
        hud::DrawHud(*universe, *fb, kCockpit0, view());
        return fb;
    }

    // An enemy fighter of group 1 (ship index 0) `distance` units straight ahead.
    sim::SimObject* TargetAhead(int distance) {
        sim::SimObject* t = Add(0, 1, {distance, 0, 0});
        player->target = t;
        return t;
    }
};

TEST_F(DrawHudTest, LayoutScalesWithTheWidthAndTheStatusBlockNeedsThreeHundredColumns) {
    struct Case {
        int width;
        int scale;
        bool status;
    };
    const Case cases[] = {{240, 192, false}, {299, 239, false}, {300, 240, true}, {320, 256, true}};
    view().lookAngles[1] = 8192;  // the boresight ring would cross the labels
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(hud::HudScale(c.width), c.scale);
        auto fb = Draw(c.width, 300);  // tall enough to keep the discs clear of the status block
        int cx = 70 * c.scale / 256, cy = 300 - 100 * c.scale / 256, r = 20 * c.scale / 256;
        EXPECT_EQ(At(*fb, cx, cy), 13);      // the disc's cross
        EXPECT_EQ(At(*fb, cx + r, cy), 13);  // its rim
        EXPECT_EQ(At(*fb, cx + r + 1, cy), 0);
        EXPECT_EQ(At(*fb, cx, cy - r - 1), 0);
        EXPECT_EQ(Count(*fb, 11) > 0, c.status) << "value texts";
        if (c.status) {
            EXPECT_EQ(ReadText(*fb, fb->width - 115, 105, 6, 13), "SPEED:");
            EXPECT_EQ(ReadText(*fb, fb->width - 30, 105, 2, 11), "14");   // parameter 14
            EXPECT_EQ(ReadText(*fb, fb->width - 30, 95, 3, 11), "70%");   // throttle 180
            EXPECT_EQ(ReadText(*fb, fb->width - 30, 85, 2, 11), "0%");    // no laser energy
            EXPECT_EQ(ReadText(*fb, fb->width - 50, 55, 3, 12), "LRM");   // bay 0 holds kind 1
            EXPECT_EQ(ReadText(*fb, fb->width - 15, 55, 2, 11), "21");
        }
    }
    // The 240-column frame of the first cockpit: disc at column 52, row height - 75, radius 15.
    auto fb = Draw(240, 200);
    EXPECT_EQ(At(*fb, 52 + 15, 125), 13);
    EXPECT_EQ(At(*fb, 52 - 15, 125), 13);
}

TEST_F(DrawHudTest, NothingWithoutAFollowedTypedFighter) {
    universe->hudMode = 1;
    view().followed = nullptr;
    auto none = Draw(320, 200);
    EXPECT_EQ(Count(*none, 0), 320 * 200);
    EXPECT_EQ(universe->hudMode, 3);

    sim::SimObject* capital = Add(16, 0, {0, 0, 100});
    view().followed = capital;
    auto other = Draw(320, 200);
    EXPECT_EQ(Count(*other, 0), 320 * 200);
}

TEST_F(DrawHudTest, HealthBarSegmentsByHealth) {
    struct Case {
        int health;
        int hullNow, shieldsNow;  // of maxima 100
        uint8_t right, middle, left;
    };
    const Case cases[] = {
        {51, 100, 2, 13, 13, 13}, {50, 100, 0, 0, 15, 15}, {26, 52, 0, 0, 15, 15},
        {25, 50, 0, 0, 0, 12},    {11, 22, 0, 0, 0, 12},   {10, 20, 0, 0, 0, 0},
        // a hull above its maximum (player strength) makes up for spent shields
        {60, 120, 0, 13, 13, 13}, {100, 300, 100, 13, 13, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        sim::SimObject* t = TargetAhead(3000);
        t->params[6] = t->params[10] = 100;
        t->params[20] = c.hullNow;
        t->params[19] = c.shieldsNow;
        EXPECT_EQ(hud::HealthPercent(*t), c.health);
        auto fb = Draw(320, 200);
        // The target is at the centre (160, 100); the segments span rows 115 ... 118.
        EXPECT_EQ(At(*fb, 167, 116), c.right);
        EXPECT_EQ(At(*fb, 160, 116), c.middle);
        EXPECT_EQ(At(*fb, 152, 116), c.left);
        EXPECT_EQ(At(*fb, 160, 119), 0);
        sim::RemoveObject(universe.get(), t);
    }
}

TEST_F(DrawHudTest, HealthOfEachClass) {
    sim::SimObject* fighter = Add(0, 1, {10, 0, 0});
    sim::SimObject* capital = Add(16, 1, {20, 0, 0});
    sim::SimObject* pod = Add(37, 1, {30, 0, 0});
    capital->params[1] = 200;   // hull maximum
    capital->params[7] = 400;   // shields maximum
    capital->params[15] = 100;  // hull now
    capital->params[14] = -50;  // shields now: negative counts as nothing
    EXPECT_EQ(hud::HealthPercent(*capital), 25);
    fighter->params[6] = 0;
    EXPECT_EQ(hud::HealthPercent(*fighter), 0);  // no hull maximum
    EXPECT_EQ(hud::HealthPercent(*pod), 0);
    EXPECT_EQ(hud::LaserEnergyMax(*fighter), 20000);
    fighter->params[41] = 900;
    EXPECT_EQ(hud::LaserEnergyMax(*fighter), 900);
}

TEST_F(DrawHudTest, TargetNameAndDistanceInMetresOrHectometres) {
    struct Case {
        int distance;
        const char* text;
        uint8_t colour;
    };
    const Case cases[] = {{2000, "D: 2000 M", 12}, {2400, "D: 24 HM", 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        sim::SimObject* t = TargetAhead(c.distance);
        auto fb = Draw(320, 200);
        std::string want = c.text;
        EXPECT_EQ(ReadText(*fb, 172, 90, static_cast<int>(want.size()), c.colour), want);
        EXPECT_EQ(ReadText(*fb, 172, 100, 6, 13), "ALFA-1");
        EXPECT_EQ(At(*fb, 160 + 7, 100), 13);  // the box, half size 7
        sim::RemoveObject(universe.get(), t);
    }
}

// Labels beside a marker stay inside the view, above the dashboard and off the radar
// discs: the 240 x 220 view of the first cockpit (dashboard from row 84 down, discs of
// radius 15 about (52, 145) and (187, 145)), a block of `width` columns reaching 10 rows
// under its top line and 7 over it, 9 columns from the marker.
TEST(LabelPlacement, InsideTheViewAboveTheDashboardAndOffTheRadar) {
    const hud::RadarLayout cockpit{70, 100, 250, 100, 20, 20, 182};
    const hud::LabelRoom room = hud::LabelRoomFor(cockpit, 240, 220);
    EXPECT_EQ(room.floor, 84);
    struct Case {
        const char* name;
        int64_t x, y, width;
        int32_t left, top;
    } cases[] = {
        {"open sky: right of the marker", 100, 120, 50, 109, 120},
        {"no room on the right: left of it", 220, 120, 50, 161, 120},
        {"marker off the right edge", 300, 120, 50, 190, 120},
        {"marker off the left edge", -20, 120, 40, 0, 120},
        {"wider than the view", 100, 120, 300, 0, 120},
        {"over the dashboard: lifted", 100, 60, 40, 109, 94},
        {"at the top: lowered", 100, 219, 40, 109, 212},
        {"on the front disc: under it, nearer", 30, 145, 40, 39, 121},
        {"just over the front disc: over it", 30, 160, 40, 39, 172},
        {"on the rear disc from the right edge", 230, 150, 30, 191, 172},
    };
    for (const Case& c : cases) {
        foundation::ScreenPoint at = hud::PlaceLabel(room, c.x, c.y, 9, c.width, 10);
        EXPECT_EQ(at.x, c.left) << c.name;
        EXPECT_EQ(at.y, c.top) << c.name;
    }
    // Without a dashboard or discs only the frame bounds the block.
    hud::LabelRoom bare;
    bare.width = 240;
    bare.height = 220;
    foundation::ScreenPoint at = hud::PlaceLabel(bare, 100, 5, 9, 40, 10);
    EXPECT_EQ(at.x, 109);
    EXPECT_EQ(at.y, 10);
    // A frame too small for the block still gives a point inside it.
    hud::LabelRoom tiny;
    tiny.width = 8;
    tiny.height = 6;
    at = hud::PlaceLabel(tiny, 4, 3, 9, 40, 10);
    EXPECT_EQ(at.x, 0);
    EXPECT_GE(at.y, 0);
}

TEST_F(DrawHudTest, LockDiamondGrowsWithTheLockAndFriendsAreCrossed) {
    sim::SimObject* t = TargetAhead(3000);
    player->lockTime = 1200;
    player->lockProgress = 600;  // k = 6
    auto fb = Draw(320, 200);
    EXPECT_EQ(At(*fb, 154, 100), 13);
    EXPECT_EQ(At(*fb, 160, 94), 13);
    EXPECT_EQ(At(*fb, 165, 105), 0);  // no diagonal for a foe
    EXPECT_EQ(At(*fb, 155, 105), 0);
    player->lockTime = 0;            // no lock time: no diamond rather than a division by zero
    auto none = Draw(320, 200);
    EXPECT_EQ(At(*none, 154, 100), 0);
    t->groupRef = 2;  // group 2 is on the player's side
    auto friendly = Draw(320, 200);
    EXPECT_EQ(At(*friendly, 165, 105), 13);
    EXPECT_EQ(At(*friendly, 155, 105), 13);
}

TEST_F(DrawHudTest, UntypedTargetShowsDashes) {
    sim::SimObject* t = sim::CreateObject(universe.get(), 0, 0, 3000, -1);
    ASSERT_NE(t, nullptr);
    t->state = sim::kSlotLive;
    t->groupRef = 1;
    player->target = t;
    auto fb = Draw(320, 200);
    EXPECT_EQ(ReadText(*fb, 320 - 115, 45, 7, 15), "TARGET:");
    for (int row : {25, 15, 5}) EXPECT_EQ(ReadText(*fb, 320 - 30, row, 3, 11), "---") << row;
}

TEST_F(DrawHudTest, RadarContactsByHemisphereSideAndClass) {
    Add(0, 1, {-3000, 0, 0});  // foe behind: rear disc
    Add(0, 2, {3000, 0, 0});   // friend ahead: front disc
    auto fb = Draw(320, 200);
    EXPECT_EQ(At(*fb, 250, 100), 12);
    EXPECT_EQ(At(*fb, 249, 101), 12);
    EXPECT_EQ(At(*fb, 70, 100), 14);
    EXPECT_EQ(At(*fb, 70, 102), 13);  // the cross again beyond the one-pixel square
}

TEST_F(DrawHudTest, ContactFarToTheSideShowsOnlyAsTheTargetOnTheRim) {
    auto empty = Draw(320, 200);
    sim::SimObject* side = Add(0, 1, {100, 0, -5000});  // camera space (5000, 0, 100)
    auto fb = Draw(320, 200);
    EXPECT_EQ(fb->bits, empty->bits);
    player->target = side;
    auto rim = Draw(320, 200);
    EXPECT_EQ(At(*rim, 89, 100), 12);  // the square on the front disc's rim
    EXPECT_EQ(At(*rim, 92, 100), 11);  // and the target's outline around it
}

TEST_F(DrawHudTest, BoresightRingFollowsTheHeadLook) {
    auto fb = Draw(320, 200);
    EXPECT_EQ(At(*fb, 160, 100 + 75), 13);  // 60 at scale 1 and zoom 320/256
    EXPECT_EQ(At(*fb, 160, 100 - 75), 13);
    view().lookAngles[1] = 8192;  // looking a quarter turn aside: the ring is gone
    auto aside = Draw(320, 200);
    EXPECT_EQ(At(*aside, 160, 100 + 75), 0);
}

TEST(CirclePoint, PointsAtTheRadiusInTheDirection) {
    foundation::BuildMathTables();
    struct Case {
        int dx, dy;
        int x, y;  // expected within one
    };
    const Case cases[] = {
        {0, 0, 60, 0}, {32767, 0, 60, 0}, {-32767, 0, -60, 0}, {0, 32767, 0, 60},
        {0, -32767, 0, -60}, {23170, 23170, 42, 42}, {-23170, 23170, -42, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        foundation::ScreenPoint p = hud::CirclePoint(60, c.dx, c.dy);
        EXPECT_LE(std::abs(p.x - c.x), 1);
        EXPECT_LE(std::abs(p.y - c.y), 1);
    }
    EXPECT_EQ(hud::CirclePoint(60, 0, 0), (foundation::ScreenPoint{60, 0}));
}

TEST_F(DrawHudTest, GoldenFrames) {
    sim::SimObject* t = Add(0, 1, {4000, 300, -500});
    t->params[6] = t->params[10] = 100;
    t->params[20] = 80;
    t->params[19] = 30;
    player->target = t;
    player->lockTime = 1000;
    player->lockProgress = 500;
    Add(16, 2, {-6000, 1000, 2500});
    Add(1, 1, {2500, -400, 900});
    scenery->groups[0].navPointCount = 1;
    scenery->groups[0].navPoints[0] = {9000, -2000, 6000};
    view().headingHistory[0] = foundation::Normalize15({32767, 2000, -3000});
    auto wide = Draw(320, 200);
    render_test::ExpectFrame(*wide, "hud-320x200", 0xcd1eb91bb69f2bafull);
    auto narrow = Draw(240, 220);
    render_test::ExpectFrame(*narrow, "hud-240x220", 0x43ea82536effb846ull);
}

// --- Message line and centre message -------------------------------------------------------

class HudMessagesTest : public hud_test::HudTest {};

TEST_F(HudMessagesTest, MessagesShowInTurnForTwoSecondsEach) {
    universe->frameTime = 700;
    hud::PostHudMessage(*universe, 0, "Hola|Hello", -1);
    hud::PostHudMessage(*universe, 996, "", 0 | (2 << 16));  // "%d has been destroyed", ship 3
    std::unique_ptr<render::FrameBuffer> fb;
    std::vector<std::string> shown;
    for (int frame = 0; frame < 6; ++frame) {
        fb = Frame(320, 200);
        hud::DrawMessageLine(*universe, *fb);
        shown.push_back(universe->hudMessageText);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Hello", "Hello", "Hello", "3 has been destroyed",
                                               "3 has been destroyed", "3 has been destroyed"}));
    EXPECT_EQ(universe->messageRead, universe->messageWrite);
    EXPECT_EQ(ReadText(*fb, 10, 180, 4, 11), "3 HA");

    auto after = Frame(320, 200);
    hud::DrawMessageLine(*universe, *after);  // nothing waits: nothing drawn
    EXPECT_EQ(Count(*after, 0), 320 * 200);
}

TEST_F(HudMessagesTest, MessagesOfAnotherGroupAreNotShown) {
    hud::PostHudMessage(*universe, 0, "to group 1", 1);
    auto fb = Frame(320, 200);
    hud::DrawMessageLine(*universe, *fb);
    EXPECT_TRUE(universe->hudMessageText.empty());
    EXPECT_EQ(Count(*fb, 0), 320 * 200);
}

intptr_t gMissionOver = 0;
intptr_t RecordMissionOver(platform::WindowHandle, uint32_t message, intptr_t, intptr_t) {
    if (message == sim::kMsgMissionOver) ++gMissionOver;
    return 0;
}

TEST_F(HudMessagesTest, CentreMessageTimersHideItAndEndTheMission) {
    platform::WindowHandle w =
        platform::CreateWindow("TEST", platform::kNoWindow, {0, 0, 240, 320}, RecordMissionOver, nullptr);
    universe->window = w;
    gMissionOver = 0;
    universe->frameTime = 500;
    hud::ShowCentreMessage(*universe, 735, -1, 1000);
    std::string text = foundation::LanguageText(735);
    EXPECT_EQ(universe->bigMessage, text);
    auto fb = Frame(320, 200);
    fb->coverOn = 1;
    // A painted frame: the timers age, then the message is drawn.
    auto frame = [&](render::FrameBuffer& target) {
        sim::AgeCentreMessage(*universe, universe->frameTime);
        hud::DrawCentreMessage(*universe, target);
    };
    frame(*fb);
    platform::DeliverMessages();
    EXPECT_EQ(gMissionOver, 0);
    int length = static_cast<int>(text.size());
    EXPECT_EQ(ReadText(*fb, 160 - hud::TextWidth(text.c_str(), assets::FontImage) / 2, 96, length, 11), text);
    EXPECT_TRUE(render::IsCovered(*fb, 100, 160));
    EXPECT_TRUE(render::IsCovered(*fb, 50, 0));
    EXPECT_FALSE(render::IsCovered(*fb, 150, 160));
    // The action timer reaches exactly 0 on the second frame: the mission ends once.
    frame(*fb);
    frame(*fb);
    platform::DeliverMessages();
    EXPECT_EQ(gMissionOver, 1);
    EXPECT_EQ(universe->bigMessageShown, 1);  // shown until cleared

    hud::ShowCentreMessage(*universe, 755, 1000, -1);
    frame(*fb);
    EXPECT_EQ(universe->bigMessageShown, 1);
    frame(*fb);
    EXPECT_EQ(universe->bigMessageShown, 0);
    auto hidden = Frame(320, 200);
    hud::DrawCentreMessage(*universe, *hidden);
    EXPECT_EQ(Count(*hidden, 0), 320 * 200);
    platform::DestroyWindow(w);
}

}  // namespace
