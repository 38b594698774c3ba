// The model views of the front end: the trackball's stylus maths and drags, the browser's
// layout, the object view's window text and turning, the link from trackball to view, and
// the database's category search; the views read the game folder the build made.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/math.h"
#include "frontend/database_screen.h"
#include "frontend/object_views.h"
#include "platform/headless.h"
#include "sim/object_types.h"
#include "tests/support/game_folder.h"
#include "ui/controls.h"

namespace {

using platform::WindowHandle;

// A point's u and v are its offset from the centre (30, 30) scaled by 256 over a radius of 22
// pixels. At px 41 that is 11 × 256 / 22 = 128, and d = 256 - 128 × 128 / 256 = 192. A point
// counts as on the sphere only while d is above zero.
TEST(TrackballMaths, StylusPointsOnAndOffTheSphere) {
    // The tables have to exist before the cases below are built, because their initialisers read
    // SqrtTable.
    foundation::BuildMathTables();
    struct Case {
        int px, py;
        int32_t u, v, d;
        bool on;
        // On the sphere this is the square root table's entry at d × 128. The centre's 256 × 128 =
        // 32768 would be one past 32767, hence the clamp. Off the sphere it is 0.
        int32_t height;  // the sphere vector's z
    };
    const Case cases[] = {
        {30, 30, 0, 0, 256, true, foundation::SqrtTable[32767]},  // the centre: d × 128 clamped
        {29, 30, -11, 0, 256, true, foundation::SqrtTable[32767]},  // -11.6 truncates towards zero
        {41, 30, 128, 0, 192, true, foundation::SqrtTable[192 * 128]},
        {30, 19, 0, -128, 192, true, foundation::SqrtTable[192 * 128]},
        {52, 30, 256, 0, 0, false, 0},                                // the rim is not on it
        {0, 0, -349, -349, 256 - 475 - 475, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.px << "," << c.py);
        frontend::SpherePoint p = frontend::TrackballPoint(c.px, c.py);
        EXPECT_EQ(p.u, c.u);
        EXPECT_EQ(p.v, c.v);
        EXPECT_EQ(p.d, c.d);
        EXPECT_EQ(p.onSphere(), c.on);
        // x and y of the vector are u and v unchanged, even off the sphere; only z depends on d.
        foundation::Vec3 s = frontend::SphereVector(p);
        EXPECT_EQ(s.x, c.u);
        EXPECT_EQ(s.y, c.v);
        EXPECT_EQ(s.z, c.height);
    }
    // Stylus positions far outside the window give no overflow.
    EXPECT_FALSE(frontend::TrackballPoint(32767, -32768).onSphere());
}

// A drag works on differences from the last point: on the sphere a change in u gives pitch and a
// change in v gives yaw, while outside it a change of polar angle gives roll.
TEST(TrackballMaths, DragsTurnTheBall) {
    foundation::BuildMathTables();
    struct Move {
        int x, y;
        // The value TrackballMove must return: true when the move turned the ball, false when
        // there was no press, after a release, or when the move crossed the sphere's edge.
        bool step;  // a drag step
    };
    struct Case {
        const char* what;
        int downX, downY;  // -1: no press
        std::vector<Move> moves;
        bool releaseFirst;
        int32_t roll, pitch, yaw;  // turnAngles after the moves
    };
    // Worked through for "out and back": 30 to 35 takes u from 0 to 58 and pitch to -116. The move
    // to 60 is ignored, and 36 gives u 69, so 2 × (58 - 69) = -22 is added, making -138. Going
    // round outside and back over the same arc cancels to 0.
    const Case cases[] = {
        // u 0 -> 58: pitch 2 × (0 - 58).
        {"sideways on the sphere", 30, 30, {{35, 30, true}}, false, 0, -116, 0},
        // v 0 -> 69: yaw 2 × 69.
        {"down on the sphere", 30, 30, {{30, 36, true}}, false, 0, 0, 138},
        // Off the sphere nothing turns and the last point stays; back on, it turns from there.
        {"out and back", 30, 30, {{35, 30, true}, {60, 30, false}, {36, 30, true}}, false, 0, -138, 0},
        // Off the sphere the polar angle turns it: 0 -> π/2 is -8196 units.
        {"around outside", 60, 30, {{30, 60, true}}, false, -8196, 0, 0},
        {"around outside, back inside", 60, 30, {{30, 60, true}, {60, 30, true}}, false, 0, 0, 0},
        {"no press", -1, -1, {{35, 30, false}}, false, 0, 0, 0},
        {"released", 30, 30, {{35, 30, false}}, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new ball with a reset object, so the angles read afterwards come from
        // this case's moves alone.
        frontend::Trackball ball;
        sim::ResetObject(&ball.object);
        if (c.downX >= 0) frontend::TrackballPress(ball, c.downX, c.downY);
        // The release comes before the moves, so a move after it must neither report a step nor
        // change an angle.
        if (c.releaseFirst) frontend::TrackballRelease(ball);
        for (const Move& m : c.moves) EXPECT_EQ(frontend::TrackballMove(ball, m.x, m.y), m.step) << m.x << "," << m.y;
        EXPECT_EQ(ball.object.turnAngles[0], c.roll);
        EXPECT_EQ(ball.object.turnAngles[1], c.pitch);
        EXPECT_EQ(ball.object.turnAngles[2], c.yaw);
    }
}

// The first view takes the width right of the 60 pixel trackball column and is 120 high. Below it
// the width and the remaining height are halved, and the right and bottom parts take the odd
// pixel: 221 wide splits into 110 and 111, and 21 high into 10 and 11.
TEST(BrowserLayout, FollowsTheFormulas) {
    struct Case {
        int w, h;
        platform::Rect views[4];
    };
    const Case cases[] = {
        {240, 320, {{60, 0, 180, 120}, {0, 120, 120, 200}, {120, 120, 120, 100}, {120, 220, 120, 100}}},
        {221, 141, {{60, 0, 161, 120}, {0, 120, 110, 21}, {110, 120, 111, 10}, {110, 130, 111, 11}}},
        // Shorter than the first view: the lower views come out empty or negative.
        {220, 100, {{60, 0, 160, 120}, {0, 120, 110, -20}, {110, 120, 110, -10}, {110, 110, 110, -10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
        frontend::BrowserLayout l = frontend::LayoutBrowser(c.w, c.h);
        auto same = [](platform::Rect a, platform::Rect b) {
            return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
        };
        EXPECT_TRUE(same(l.trackball, {0, 0, 60, 60}));
        EXPECT_TRUE(same(l.zoom, {0, 60, 60, 25}));
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(same(l.views[i], c.views[i])) << "view " << i;
    }
}

// Step 0 tests the start row itself first and then goes forward; steps 1 and -1 begin with the
// neighbour and come back to the start row last. The search wraps at both ends, so from row 2 a
// step of 1 for class 1 passes rows 3 and 4 and finds row 0.
TEST(DatabaseSearch, FindsTheRowOfACategory) {
    // Rows 0 ... 4, then the end of the table.
    sim::ObjectTypeRow table[6];
    // Class 0 marks the end, so the sixth entry is never a result and wrapping runs over five
    // rows.
    const int32_t classes[6] = {1, 2, 1, 4, 2, 0};
    for (int i = 0; i < 6; ++i) table[i].objectClass = classes[i];
    struct Case {
        int32_t start, objectClass;
        int step;
        int32_t found;
    };
    // The start rows outside the table fit wrapping by five: 9 acts as row 4, and -3 acts as row
    // 2, from where a step of 1 passes row 3 and finds class 2 in row 4.
    const Case cases[] = {
        {0, 1, 0, 0},   {1, 1, 0, 2},   {2, 1, 1, 0},   {0, 1, -1, 2},  {4, 2, 1, 1},
        {1, 2, -1, 4},  {3, 4, 1, 3},   {3, 4, -1, 3},
        {1, 3, 0, 1},   {1, 3, 1, 1},   {4, 5, -1, 4},  // no such class: the row stays
        {9, 4, 0, 3},   {-3, 2, 1, 4},                   // rows outside the table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " class " << c.objectClass << " step " << c.step);
        EXPECT_EQ(frontend::SearchTypeRow(table, c.start, c.objectClass, c.step), c.found);
    }
    // With no rows there is nothing to wrap over, so the start row comes back as it was given.
    EXPECT_EQ(frontend::SearchTypeRow({}, 7, 1, 1), 7);
}

// A line is a row number, a tab, the name, a tab and the description. Only the first two tabs
// separate, and a line whose number is malformed or outside the table, or which lacks the second
// tab, is dropped without an entry.
TEST(DatabaseTexts, ReadsALinePerRow) {
    struct Case {
        const char* what;
        const char* text;
        std::map<int32_t, std::pair<std::string, std::string>> rows;
    };
    const Case cases[] = {
        {"two rows", "46\tA|B\tC.|D.\n72\tE|F\tG|H", {{46, {"A|B", "C.|D."}}, {72, {"E|F", "G|H"}}}},
        {"carriage returns", "46\tA|B\tC|D\r\n", {{46, {"A|B", "C|D"}}}},
        {"an empty description", "7\tA|B\t\n", {{7, {"A|B", ""}}}},
        {"a tab in the description stays", "7\tA\tB\tC", {{7, {"A", "B\tC"}}}},
        {"not a number", "x7\tA\tB\n7x\tA\tB\n-7\tA\tB\n\tA\tB", {}},
        {"outside the table", "76\tA\tB\n99999\tA\tB\n123456789012\tA\tB", {}},
        {"one tab only", "7\tA|B", {}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<int32_t, std::pair<std::string, std::string>> got;
        // Collecting into a map keyed by row makes the comparison independent of the order in
        // which the parser returns its rows.
        for (const auto& [row, t] : frontend::ParseDatabaseTexts(c.text)) got[row] = {t.name, t.description};
        EXPECT_EQ(got, c.rows);
    }
}

// The views with the game folder as their main folder.
class ObjectViewTest : public ::testing::Test {
protected:
    // The headless platform is reset first so no window or timer of an earlier test remains, and
    // the game folder must be open before a view is made, since views load their object files from
    // it.
    void SetUp() override {
        platform::headless::Reset();
        game_.emplace();
        ASSERT_TRUE(game_->opened());
        foundation::BuildMathTables();
        frontend::RegisterObjectViewClasses();
    }
    void TearDown() override {
        // Windows go before their classes are released and before the game folder closes. The list
        // also holds windows a test has already destroyed, so their handles are passed here a
        // second time.
        for (WindowHandle w : made_) platform::DestroyWindow(w);
        frontend::ReleaseObjectViewClasses();
        game_.reset();
        platform::headless::Reset();
    }
    WindowHandle Make(const char* cls, const char* text, platform::Rect r) {
        made_.push_back(ui::CreateControl(cls, text, ui::WS_VISIBLE, 0, r, platform::kNoWindow, 1));
        return made_.back();
    }
    std::optional<test_support::OpenGameFolder> game_;
    std::vector<WindowHandle> made_;
};

// Text starting with '#' names an object file, matched without regard to case. Text without the
// '#', or empty text, gives row 0, and a name that matches no file gives row -1 with no model.
TEST_F(ObjectViewTest, TheWindowTextNamesTheObjectFile) {
    struct Case {
        const char* text;
        int32_t row;
    };
    const Case cases[] = {
        {"#NAV1.SPO", 10}, {"#nav1.spo", 10}, {"#fragata.spo", 15}, {"NAV1.SPO", 0}, {"", 0}, {"#NOSUCH.SPO", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WindowHandle w = Make("VIEWNAVE", c.text, {0, 0, 100, 100});
        const frontend::ObjectView* v = frontend::ObjectViewOf(w);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->row, c.row);
        EXPECT_EQ(v->object.model != nullptr, c.row >= 0);
        EXPECT_EQ(reinterpret_cast<const frontend::ObjectView*>(platform::SendMessage(w, frontend::kMsgViewState)), v);
        // The starting orientation is the same in every case, including the one that has no model.
        EXPECT_EQ(v->object.turnAngles[0], 1792);
        EXPECT_EQ(v->object.turnAngles[1], -3600);
        EXPECT_EQ(v->object.turnAngles[2], 14400);
        platform::DestroyWindow(w);
        // Row -1 has no type to look up. For the others the view held the only use, so destroying
        // it must unload the type.
        if (c.row >= 0) {
            EXPECT_EQ(sim::LoadedObjectType(c.row), nullptr) << "the view gave its type back";
        }
    }
}

TEST_F(ObjectViewTest, TurnsByItsTimerUntilLinked) {
    WindowHandle w = Make("VIEWNAVE", "#fragata.spo", {0, 0, 100, 100});
    frontend::ObjectView* v = frontend::ObjectViewOf(w);
    ASSERT_NE(v, nullptr);
    // Roll travels in the first parameter, pitch and yaw as the low and high halves of the second.
    // The negative pitch checks that the low half is read back with its sign.
    platform::SendMessage(w, frontend::kMsgViewOrient, 100, ui::MakeLong(-200, 300));
    EXPECT_EQ(v->object.turnAngles[0], 100);
    EXPECT_EQ(v->object.turnAngles[1], -200);
    EXPECT_EQ(v->object.turnAngles[2], 300);
    platform::SendMessage(w, frontend::kMsgViewStartTurning);
    // Earlier messages may have drawn the view already, so redraws are counted from here.
    const int before = v->redraws;
    for (int i = 0; i < 5; ++i) {
        platform::headless::AdvanceTime(200);
        platform::FireDueTimers();
    }
    // Each pass of 200 adds 200 to yaw and draws once: 300 + 5 × 200 = 1300.
    EXPECT_EQ(v->object.turnAngles[2], 300 + 5 * 200);
    EXPECT_EQ(v->redraws, before + 5);
    // A trackball's orientation replaces the view's and the turning stops.
    frontend::Trackball ball;
    sim::ResetObject(&ball.object);
    frontend::TrackballPress(ball, 30, 30);
    // This drag leaves pitch at -116 and yaw at 138, which differ from the view's -200 and 1300,
    // so the equalities below can only hold if the orientation was taken over.
    ASSERT_TRUE(frontend::TrackballMove(ball, 35, 36));
    platform::SendMessage(w, frontend::kMsgViewLinked, reinterpret_cast<intptr_t>(&ball.object));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(v->object.orient.m[i], ball.object.orient.m[i]) << i;
    EXPECT_EQ(v->object.turnAngles[1], ball.object.turnAngles[1]);
    // Enough time for several turns; yaw would move away from the ball's 138 if the timer still
    // acted.
    platform::headless::AdvanceTime(1000);
    platform::FireDueTimers();
    EXPECT_EQ(v->object.turnAngles[2], ball.object.turnAngles[2]) << "still turning";
    // Rows outside the table show nothing and do not crash.
    for (intptr_t row : {-5, 76, 100000}) {
        // The view still shows a real type on the first pass, so this also checks that the old
        // model is dropped rather than kept.
        platform::SendMessage(w, frontend::kMsgViewSetType, row);
        EXPECT_EQ(v->row, -1);
        EXPECT_EQ(v->object.model, nullptr);
    }
}

// At 220 × 100 the layout asks for a first view 120 high and lower views of negative height. The
// browser cuts the first to 100 and gives the others height 0.
TEST_F(ObjectViewTest, TheBrowserLinksItsTrackballToTheFirstViewAndKeepsItsChildrenInside) {
    WindowHandle b = Make("CONSULTANAVE", "", {0, 0, 220, 100});
    frontend::ObjectBrowser* browser = frontend::ObjectBrowserOf(b);
    ASSERT_NE(browser, nullptr);
    const platform::Rect first = platform::WindowRect(browser->views[0]);
    EXPECT_EQ(first.height, 100) << "cut to the browser";
    for (int i = 1; i < 4; ++i) EXPECT_EQ(platform::WindowRect(browser->views[i]).height, 0) << i;
    // The browser passes the type on to its four views.
    platform::SendMessage(b, frontend::kMsgViewSetType, 15);
    for (WindowHandle view : browser->views) EXPECT_EQ(frontend::ObjectViewOf(view)->row, 15);
    const frontend::ObjectView* v0 = frontend::ObjectViewOf(browser->views[0]);
    // The first view has to be turning here, or the check after the drag would prove nothing.
    EXPECT_TRUE(v0->turning);
    frontend::Trackball* ball = frontend::TrackballOf(browser->trackball);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(reinterpret_cast<frontend::Trackball*>(platform::SendMessage(browser->trackball, frontend::kMsgTrackballState)),
              ball);
    platform::SendMessage(browser->trackball, platform::kMsgPointerDown, 0, platform::PackPoint(30, 30));
    // From the centre to (38, 26) stays on the sphere: u is 93, so pitch becomes 2 × (0 - 93) =
    // -186, which the check for a non-zero pitch below relies on.
    platform::SendMessage(browser->trackball, platform::kMsgPointerMove, 0, platform::PackPoint(38, 26));
    platform::SendMessage(browser->trackball, platform::kMsgPointerUp, 0, platform::PackPoint(38, 26));
    EXPECT_FALSE(v0->turning);
    EXPECT_NE(ball->object.turnAngles[1], 0);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(v0->object.orient.m[i], ball->object.orient.m[i]) << i;
    const frontend::ObjectView* v1 = frontend::ObjectViewOf(browser->views[1]);
    EXPECT_EQ(v1->object.turnAngles[0], 16384) << "the other views keep their own";
}

}  // namespace
