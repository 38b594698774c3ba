// The drawing calls on 8-bit and true-colour canvases, the baked fonts, and a small screen
// of controls compared by hash (its picture is written when it differs).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/files.h"
#include "tests/ui/ui_support.h"
#include "ui/draw.h"
#include "ui/font.h"

namespace {

using namespace ui_test;
using ui::Rgb;

// Draws into small canvases held in memory and reads the pixels back, then does the same with
// whole screens of controls and dialogs. The 8-bit tests compare palette indices, while
// true-colour canvases and the screen are compared as packed 0xRRGGBB values. Whole screens are
// reduced to a hash by Fnv, and a picture is written when the hash differs. The expected hashes
// depend on fonts, layout and colours together, so a change to any of these can move them.
class Drawing : public UiTest {};

// A bitmap whose colour table holds black, white, red, green and blue, grey beyond.
ui::Bitmap8 Small(int w, int h, bool bottomUp) {
    // The indices are what the tests compare: 0 black, 1 white, 2 red, 3 green, 4 blue. Fresh
    // pixels are expected to be 0.
    ui::Bitmap8 b;
    ui::ResizeBitmap(&b, w, h);
    b.bottomUp = bottomUp;
    const Rgb table[] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // All 256 entries are filled, so no leftover entry can win a nearest-colour search by chance.
    for (int i = 0; i < 256; ++i) b.colours[i] = i < 5 ? table[i] : Rgb{100, 100, 100};
    return b;
}

// Takes y from the top whichever way the rows are stored: in a bottom-up bitmap 6 high, y 0 is
// stored row 5. Rows are exactly width bytes long, with no padding.
uint8_t At(const ui::Bitmap8& b, int x, int y) {
    int row = b.bottomUp ? b.height - 1 - y : y;
    return b.pixels[static_cast<size_t>(row) * b.width + x];
}

TEST_F(Drawing, ShapesGoToTheNearestColourAndStayInsideTheClip) {
    for (bool bottomUp : {false, true}) {
        ui::Bitmap8 b = Small(8, 6, bottomUp);
        ui::Canvas c = ui::CanvasFor(&b);
        // The clip is x, y, width, height, so it lets through x 1 to 6 and y 1 to 4. The fill
        // below is far larger, and the corners (0,0) and (7,5) must still keep index 0.
        c.clip = {1, 1, 6, 4};
        ui::FillRect(c, {-5, -5, 50, 50}, Rgb{250, 20, 10});  // nearest: red
        c.pen = ui::Pen{Rgb{0, 0, 240}};
        c.brush = ui::Brush{Rgb{10, 240, 10}};
        // Covers x 2 to 5 and y 1 to 4. The pen takes the edge, so (2,1) and (5,4) are blue, and
        // the brush takes the inside, so (3,2) and (4,3) are green.
        ui::Rectangle(c, {2, 1, 4, 4});
        struct Case {
            int x, y;
            uint8_t index;
        } cases[] = {{0, 0, 0}, {7, 5, 0}, {1, 1, 2}, {6, 4, 2},
                     {2, 1, 4}, {5, 4, 4}, {3, 2, 3}, {4, 3, 3}};
        for (const Case& k : cases)
            EXPECT_EQ(At(b, k.x, k.y), k.index) << k.x << "," << k.y << " bottomUp " << bottomUp;
        // Reading back gives the palette's pure green, not the {10, 240, 10} that was asked for.
        EXPECT_EQ(ui::Packed(ui::GetPixel(c, 3, 2)), 0x00FF00u);
    }
    ui::Bitmap8 line = Small(5, 5, false);
    ui::Canvas c = ui::CanvasFor(&line);
    c.pen = ui::Pen{ui::kWhite};
    ui::MoveTo(c, 0, 0);
    ui::LineTo(c, 4, 4);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(At(line, i, i), i < 4 ? 1 : 0) << "the end point is not drawn";
}

TEST_F(Drawing, BitmapsBringTheirOwnColours) {
    ui::Bitmap8 source = Small(2, 2, true);
    // This green is in the source's table alone, so it shows whose colours were used: 0x00FA00 on
    // a true-colour canvas, but index 3 in the 8-bit target.
    source.colours[7] = Rgb{0, 250, 0};
    source.pixels = {7, 1, 2, 4};  // bottom row first: green white / red blue on screen
    ui::Bitmap32 screen;
    ui::ResizeBitmap(&screen, 4, 4);
    ui::Canvas c = ui::CanvasFor(&screen);
    // Each source pixel becomes a 2 by 2 block, so the four points checked fall one in each block.
    ui::StretchBitmap(c, {0, 0, 4, 4}, source);
    EXPECT_EQ(ui::Packed(ui::GetPixel(c, 0, 0)), 0xFF0000u);
    EXPECT_EQ(ui::Packed(ui::GetPixel(c, 3, 1)), 0x0000FFu);
    EXPECT_EQ(ui::Packed(ui::GetPixel(c, 1, 3)), 0x00FA00u);
    EXPECT_EQ(ui::Packed(ui::GetPixel(c, 2, 2)), 0xFFFFFFu);
    // Into an 8-bit canvas each colour becomes the target's nearest entry.
    ui::Bitmap8 target = Small(2, 2, false);
    ui::Canvas t = ui::CanvasFor(&target);
    ui::CopyBitmap(t, 0, 0, source);
    // The target is stored top row first, so red and blue come before green and white although the
    // source holds them the other way round.
    EXPECT_EQ(target.pixels, (std::vector<uint8_t>{2, 4, 3, 1}));
    ui::CopyBitmap(t, 0, 0, ui::Bitmap8{});  // an empty bitmap draws nothing

    // Straight onto the screen through its own colours, bottom row first.
    platform::Rect at = platform::WindowScreenRect(parent);
    ui::PresentBitmap(parent, 10, 20, source);
    const uint32_t* shown = platform::ScreenPixels();
    EXPECT_EQ(shown[(at.y + 20) * platform::kScreenWidth + at.x + 10], 0xFF0000u);
    EXPECT_EQ(shown[(at.y + 21) * platform::kScreenWidth + at.x + 11], 0xFFFFFFu);
}

TEST_F(Drawing, TextIsOpaqueOrTransparent) {
    const ui::Font& font = ui::StockFont(ui::FontId::Tahoma10);
    ASSERT_EQ(font.height, 10);
    for (bool transparent : {false, true}) {
        ui::Bitmap8 b = Small(60, 14, false);
        ui::Canvas c = ui::CanvasFor(&b);
        ui::FillRect(c, {0, 0, 60, 14}, Rgb{0, 0, 255});
        c.font = &font;
        c.textColour = ui::kWhite;
        // Text, text background and canvas have three different colours, so the pixels of each can
        // be counted apart.
        c.backColour = Rgb{255, 0, 0};
        c.transparent = transparent;
        ui::TextOut(c, 2, 2, "Wave");
        int white = 0, red = 0;
        for (uint8_t p : b.pixels) {
            white += p == 1;
            red += p == 2;
        }
        EXPECT_GT(white, 10) << "the glyphs are drawn";
        // Opaque text fills a box of text width by font height, so whatever is not white in it
        // must be red. This holds only while the whole box fits on the canvas: starting at y 2
        // with height 10, it ends within the 14 rows.
        EXPECT_EQ(red, transparent ? 0 : ui::TextWidth(font, "Wave") * font.height - white);
        EXPECT_EQ(At(b, 0, 0), 4) << "outside the text the background stays";
    }
}

TEST_F(Drawing, TextLaysOutInItsRectangle) {
    const ui::Font& font = ui::StockFont(ui::FontId::Control);
    ui::Bitmap32 b;
    ui::ResizeBitmap(&b, 100, 60);
    ui::Canvas c = ui::CanvasFor(&b);
    // A lines value of 0 means that the exact count depends on the font, and only more than one
    // line is required. An empty text still measures one line, a single-line format ignores the
    // newline, and a word wider than the rectangle is broken.
    struct Case {
        const char* text;
        int width;
        unsigned format;
        int lines;
    } cases[] = {
        {"one line", 100, ui::kTextLeft, 1},
        {"one\ntwo\nthree", 100, ui::kTextLeft, 3},
        {"a few words that will not fit on one line", 80, ui::kTextWordBreak, 0},
        {"one\ntwo", 100, ui::kTextSingleLine, 1},
        {"", 100, ui::kTextWordBreak, 1},
        {"Unbreakablewordthatislongerthantheline", 30, ui::kTextWordBreak, 0},
    };
    for (const Case& k : cases) {
        // With kTextCalcRect the call measures, and its result is the height of the laid out text.
        int h = ui::DrawText(c, k.text, {0, 0, k.width, 60}, k.format | ui::kTextCalcRect);
        if (k.lines > 0)
            EXPECT_EQ(h, k.lines * font.height) << k.text;
        else
            EXPECT_GT(h, font.height) << k.text << " breaks into lines";
    }
    // Centred text has as much room on either side.
    ui::FillRect(c, {0, 0, 100, 60}, ui::kBlack);
    c.transparent = true;
    ui::DrawText(c, "OK", {0, 0, 100, 20},
                 ui::kTextCenter | ui::kTextVCenter | ui::kTextSingleLine);
    int left = 100, right = -1;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x)
            if (ui::Packed(ui::GetPixel(c, x, y)) == 0xFFFFFFu) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // The free columns are left on one side and 99 - right on the other: ink from 43 to 55 leaves
    // 43 and 44. The slack of 2 allows for odd widths and the blank edges of glyphs.
    EXPECT_NEAR(left, 99 - right, 2);
}

TEST_F(Drawing, GlyphSheetsRejectWhatTheyDoNotHold) {
    std::vector<uint8_t> good;
    ASSERT_TRUE(platform::ReadWholeFile(ORVEX_GAME_DIR "/fonts/arial22b.fnt", &good));
    ui::Font font;
    // The cases below are all made by damaging this sheet, so it must be valid to begin with.
    ASSERT_TRUE(ui::ParseFont(good.data(), good.size(), &font));
    EXPECT_EQ(font.height, 22);
    EXPECT_EQ(ui::SerializeFont(font), good) << "a sheet writes back to the same bytes";
    // The cast is needed where char is signed, as '\xF1' would otherwise be a negative index.
    EXPECT_GT(font.glyphs[static_cast<uint8_t>('\xF1')].advance, 0)
        << "the code page's letters are there";
    // The table of glyphs starts at byte 16 with 12 bytes for each, beginning at character 32. For
    // 'W', 87, that gives 16 + 12 * 55 + 11 = 687, the last byte of its entry. A cut to 100 bytes
    // ends inside the table.
    struct Case {
        const char* what;
        size_t at;  // byte to change, or the size to cut to
        int value;  // the new byte, or -1 to cut
    } cases[] = {
        {"no magic", 0, 'X'},
        {"cell height 0", 8, 0},
        {"first below 32", 12, 31},
        {"cut in the table", 100, -1},
        {"cut in the bits", good.size() - 1, -1},
        {"a glyph's bits past the end", 16 + 12 * ('W' - 32) + 11, 0x7F},
        {"baseline below the cell", 10, 200},
    };
    for (const Case& k : cases) {
        // Each case damages a fresh copy, so one fault at a time is what gets rejected.
        std::vector<uint8_t> bad = good;
        if (k.value < 0)
            bad.resize(k.at);
        else
            bad[k.at] = static_cast<uint8_t>(k.value);
        // The height of 5 is a marker: a sheet that fails to parse must leave the caller's font as
        // it was.
        ui::Font untouched;
        untouched.height = 5;
        EXPECT_FALSE(ui::ParseFont(bad.data(), bad.size(), &untouched)) << k.what;
        EXPECT_EQ(untouched.height, 5) << k.what;
    }
    EXPECT_FALSE(ui::ParseFont(nullptr, 0, &font));
}

// Takes the low three bytes of each pixel, blue first, and leaves the top byte out so that it
// cannot affect the result. The constants and the byte order are part of every expected hash here,
// so changing them means renewing those values.
uint64_t Fnv(const uint32_t* pixels, size_t count) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < count; ++i) {
        for (int b = 0; b < 3; ++b) {
            h ^= (pixels[i] >> (8 * b)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    return h;
}

// The background has to be painted before the children, or it would cover them.
intptr_t BlackParent(WindowHandle window, uint32_t message, intptr_t, intptr_t) {
    if (message == platform::kMsgPaint) {
        platform::FillWindowRect(window, platform::WindowRect(window), {0, 0, 0});
        ui::PaintChildren(window);
    }
    return 0;
}

TEST_F(Drawing, AScreenOfControls) {
    WindowHandle screen = platform::CreateWindow("SCREEN", platform::kNoWindow, {0, 0, 240, 320},
                                                 BlackParent, nullptr);
    auto make = [&](const char* cls, const char* text, uint32_t style, platform::Rect r, int id,
                    uint32_t ex = 0) {
        // The child and visible styles are added here, so each call lists only what is special to
        // its control.
        return ui::CreateControl(cls, text, style | ui::WS_CHILD | ui::WS_VISIBLE, ex, r, screen,
                                 id);
    };
    WindowHandle title = make("STATIC", "Select Mission", ui::SS_CENTER, {0, 5, 240, 24}, -1);
    // The font travels as an address, so it must outlive the control; a stock font is taken by
    // reference for that reason.
    platform::SendMessage(title, ui::WM_SETFONT,
                          reinterpret_cast<intptr_t>(&ui::StockFont(ui::FontId::Arial22Bold)));
    WindowHandle list = make("LISTBOX", "", ui::WS_VSCROLL | ui::LBS_NOTIFY, {5, 32, 230, 80}, 1322,
                             ui::WS_EX_CLIENTEDGE);
    for (const char* s :
         {"Patrol", "Convoy", "Platform", "Carrier", "Shuttle", "Frigates", "Factory", "Final"}) {
        platform::SendMessage(list, ui::LB_ADDSTRING, 0, reinterpret_cast<intptr_t>(s));
    }
    // Row 1, the second entry, is chosen, and the pixel check near the end counts on it.
    platform::SendMessage(list, ui::LB_SETCURSEL, 1);
    make("EDIT", "\xD3rbita de la tierra", ui::ES_MULTILINE | ui::ES_READONLY, {5, 116, 230, 40},
         1167, ui::WS_EX_CLIENTEDGE);
    WindowHandle box =
        make("BUTTON", "Constellations", ui::BS_AUTOCHECKBOX, {5, 160, 230, 15}, 1029);
    platform::SendMessage(box, ui::BM_SETCHECK, ui::BST_CHECKED);
    WindowHandle three = make("BUTTON", "Calibrate", ui::BS_AUTO3STATE, {5, 175, 230, 15}, 1030);
    platform::SendMessage(three, ui::BM_SETCHECK, ui::BST_INDETERMINATE);
    WindowHandle radio =
        make("BUTTON", "Dif. Medium", ui::BS_AUTORADIOBUTTON, {5, 190, 230, 15}, 2433);
    platform::SendMessage(radio, ui::BM_SETCHECK, ui::BST_CHECKED);
    WindowHandle tabs = make("SysTabControl32", "", 0, {5, 208, 230, 40}, 9);
    for (const char* t : {"Pilot", "Ship"}) {
        // The item lives on the stack, which is enough because SendMessage returns only after the
        // control has handled it.
        ui::TabItem item{t};
        platform::SendMessage(tabs, ui::TCM_INSERTITEM, 9, reinterpret_cast<intptr_t>(&item));
    }
    // This EDIT must be made directly before the up-down control, which with UDS_AUTOBUDDY takes
    // the control before it as its partner and writes its number there.
    WindowHandle wave = make("EDIT", "", ui::WS_BORDER, {100, 254, 80, 22}, 1073);
    WindowHandle updown =
        make("msctls_updown32", "", ui::UDS_AUTOBUDDY | ui::UDS_SETBUDDYINT | ui::UDS_ALIGNRIGHT,
             {0, 0, 14, 0}, 1241);
    // The low word is the upper limit and the high word the lower one, so the range is 0 to 20 and
    // the position 7 fits.
    platform::SendMessage(updown, ui::UDM_SETRANGE, 0, ui::MakeLong(20, 0));
    platform::SendMessage(updown, ui::UDM_SETPOS, 0, 7);
    make("BUTTON", "OK", ui::BS_DEFPUSHBUTTON, {60, 284, 120, 25}, 1);
    platform::InvalidateWindow(screen);
    // The controls paint when time moves on, so the pixels may be read only after this.
    platform::headless::AdvanceTime(1);
    EXPECT_EQ(ui::GetWindowText(wave), "7");

    const uint32_t* pixels = platform::ScreenPixels();
    uint64_t hash = Fnv(pixels, platform::kScreenWidth * platform::kScreenHeight);
    // After an intended change in looks, check the written picture first and then take the new
    // hash from the failure message.
    constexpr uint64_t kExpected = 0x3f49727120601af7ull;
    if (hash != kExpected) {
        std::string png = testing::TempDir() + "ui-screen.png";
        platform::WriteScreenPng(png);
        ADD_FAILURE() << "the screen of controls changed: hash 0x" << std::hex << hash
                      << ", picture in " << png;
    }
    // Whatever the hash, the look holds: a black screen with white text and the list's
    // chosen row in white.
    EXPECT_EQ(pixels[0], 0u);
    int whiteInTitle = 0;
    // These are the rows of the title, which starts at y 5 and is 24 high.
    for (int y = 5; y < 29; ++y)
        for (int x = 0; x < 240; ++x) whiteInTitle += pixels[y * 240 + x] == 0xFFFFFF;
    EXPECT_GT(whiteInTitle, 100);
    int row = static_cast<int>(platform::SendMessage(list, ui::LB_GETITEMHEIGHT));
    // Counts down from the list's top at 32: 1 for its edge, one row to pass the first entry, and
    // 1 more into the second. With rows 16 high that is y 50. At x 200 the point lies to the right
    // of the text.
    EXPECT_EQ(pixels[(32 + 1 + row + 1) * 240 + 200], 0xFFFFFFu) << "the chosen row is white";
    platform::DestroyWindow(screen);  // its controls go with it
}

}  // namespace

namespace {

// The screen while a dialog runs: its hash, and its picture when it is not the one expected.
void ExpectDialogScreen(WindowHandle parent, const char* name, uint64_t expected,
                        const std::function<void()>& run) {
    // The dialog does not cover the whole screen, so the area around it is made black to keep the
    // hash the same from run to run.
    platform::FillWindowRect(parent, platform::WindowRect(parent), {0, 0, 0});
    uint64_t hash = 0;
    Script script;
    // Hash and picture are both taken in the step, while the dialog is still up; Escape then ends
    // it and lets run() return. If the step never ran, the hash would stay 0 and the check below
    // would fail.
    script.At(30, [&] {
        hash = Fnv(platform::ScreenPixels(), platform::kScreenWidth * platform::kScreenHeight);
        if (hash != expected) platform::WriteScreenPng(testing::TempDir() + name + ".png");
        Press(ui::VK_ESCAPE);
    });
    script.Start();
    run();
    EXPECT_EQ(hash, expected) << name << " changed: hash 0x" << std::hex << hash << ", picture in "
                              << testing::TempDir() << name << ".png";
    EXPECT_FALSE(script.Overran());
}

TEST_F(Drawing, DialogsAsDrawn) {
    ExpectDialogScreen(parent, "ui-keys", 0x33b2810319caf3f1ull, [&] {
        ui::DialogBox(parent, *ui::FindDialogTemplate(ui::kKeysDialog + 1), ui::SplashDialogProc);
    });
    // The box has a Cancel button, which the closing Escape needs. Its answer is not looked at, as
    // only the picture matters here.
    ExpectDialogScreen(parent, "ui-box", 0x2c6181dcdebc1136ull, [&] {
        ui::MessageBoxDialog(parent, "I can't open this scenery. Check the program setup", "Error",
                             platform::kBoxOkCancel | platform::kBoxIconStop);
    });
}

}  // namespace
