// The standard controls driven by scripted stylus and keys on the headless backend.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "tests/ui/ui_support.h"

namespace {

using namespace ui_test;
using ui::CommandCode;

// Controls are made as children of one parent window and driven by taps and keys on the headless
// backend. Their state is read back with window messages, and what they told the parent is read
// from `Log()`. That log grows through a test until it is cleared, so expected counts are running
// totals. Setting `notifyAnswer` to 1 makes the parent refuse a change it is asked about. Keys go
// to the focused control, which is why a tap or `SetFocus` comes before them.
class Controls : public UiTest {};

// The WM_COMMAND notifications with code `code` from control `id`.
int CountTold(int id, int code) {
    int n = 0;
    // Goes through everything logged since the last clear, so callers expect totals or compare
    // with a count taken earlier.
    for (const Told& t : Log().told)
        n += t.message == ui::WM_COMMAND && t.id == id && t.code == code;
    return n;
}

// A sorted list must keep each item's data with its text, report taps and double taps to the
// parent, and move its selection by keys once it has the focus.
TEST_F(Controls, ListBoxTapsNotifyTheParentWithTheItem) {
    WindowHandle list = Make("LISTBOX", "", ui::LBS_NOTIFY | ui::LBS_SORT, {10, 10, 100, 60}, 1322,
                             ui::WS_EX_CLIENTEDGE);
    const char* names[] = {"Cherry", "apple", "Banana"};
    for (int k = 0; k < 3; ++k) {
        intptr_t at =
            platform::SendMessage(list, ui::LB_ADDSTRING, 0, reinterpret_cast<intptr_t>(names[k]));
        // `at` is where sorting placed the string, not the order of adding. The order ignores
        // case, so apple (101) comes first, then Banana (102) and Cherry (100).
        platform::SendMessage(list, ui::LB_SETITEMDATA, at, 100 + k);
    }
    ASSERT_EQ(ListText(list, 0), "apple");
    ASSERT_EQ(ListText(list, 1), "Banana");
    ASSERT_EQ(ListText(list, 2), "Cherry");
    // The row height comes from the control, so the taps below hit the middle of a row whatever
    // the font: row k is at 1 + k * row + row / 2.
    int row = static_cast<int>(platform::SendMessage(list, ui::LB_GETITEMHEIGHT));
    struct Case {
        int y;          // inside the list
        int selected;   // afterwards
        intptr_t data;  // of the selected item
        int notices;    // LBN_SELCHANGE so far
    } cases[] = {
        {1 + row + row / 2, 1, 102, 1},      // Banana
        {1 + row / 2, 0, 101, 2},            // apple
        {1 + 2 * row + row / 2, 2, 100, 3},  // Cherry
        {1 + 2 * row + row / 2, 2, 100, 4},  // Cherry again still tells
        {58, 2, 100, 4},                     // below the last item: nothing
    };
    for (const Case& c : cases) {
        TapIn(list, 20, c.y);
        int selected = static_cast<int>(platform::SendMessage(list, ui::LB_GETCURSEL));
        EXPECT_EQ(selected, c.selected) << "tap at y " << c.y;
        EXPECT_EQ(platform::SendMessage(list, ui::LB_GETITEMDATA, selected), c.data);
        EXPECT_EQ(CountTold(1322, ui::LBN_SELCHANGE), c.notices);
    }
    ASSERT_FALSE(Log().told.empty());
    EXPECT_EQ(Log().told.back().control, static_cast<intptr_t>(list));

    // The double tap lands on the first row, so the keys that follow start from item 0: Down gives
    // 1 and End gives 2.
    DoubleTapIn(list, 20, 1 + row / 2);
    EXPECT_EQ(CountTold(1322, ui::LBN_DBLCLK), 1);
    EXPECT_EQ(platform::Focus(), list);
    Key(ui::VK_DOWN);
    EXPECT_EQ(platform::SendMessage(list, ui::LB_GETCURSEL), 1);
    Key(ui::VK_END);
    EXPECT_EQ(platform::SendMessage(list, ui::LB_GETCURSEL), 2);
    Key(ui::VK_DOWN);  // at the end already: no change, no notice
    int before = CountTold(1322, ui::LBN_SELCHANGE);
    Key(ui::VK_DOWN);
    EXPECT_EQ(CountTold(1322, ui::LBN_SELCHANGE), before);

    // Choices made by the program tell nothing; a list without LBS_NOTIFY tells nothing.
    Log().told.clear();
    // The log was just cleared, so it would show a notice from this message or from the tap on the
    // second list.
    platform::SendMessage(list, ui::LB_SETCURSEL, 0);
    WindowHandle quiet = Make("LISTBOX", "", 0, {120, 10, 100, 60}, 7);
    platform::SendMessage(quiet, ui::LB_ADDSTRING, 0, reinterpret_cast<intptr_t>("one"));
    TapIn(quiet, 20, 3);
    EXPECT_EQ(platform::SendMessage(quiet, ui::LB_GETCURSEL), 0);
    EXPECT_TRUE(Log().told.empty());
}

// Follows the selection through edits of an unsorted list. Item e is selected at 4; deleting b
// above it moves it to 3, and inserting z at the top moves it back to 4. Deleting and inserting
// answer with the remaining count and the new index.
TEST_F(Controls, ListBoxKeepsItemsAndSelectionInStep) {
    WindowHandle list = Make("LISTBOX", "", ui::WS_VSCROLL, {0, 0, 100, 40}, 5);
    auto add = [&](const char* s) {
        return platform::SendMessage(list, ui::LB_ADDSTRING, 0, reinterpret_cast<intptr_t>(s));
    };
    for (const char* s : {"a", "b", "c", "d", "e", "f"}) add(s);
    EXPECT_EQ(platform::SendMessage(list, ui::LB_SETCURSEL, 4), 4);
    EXPECT_GT(platform::SendMessage(list, ui::LB_GETTOPINDEX), 0)
        << "the selection is scrolled into view";
    EXPECT_EQ(platform::SendMessage(list, ui::LB_DELETESTRING, 1), 5);
    EXPECT_EQ(platform::SendMessage(list, ui::LB_GETCURSEL), 3) << "follows its item";
    EXPECT_EQ(platform::SendMessage(list, ui::LB_INSERTSTRING, 0, reinterpret_cast<intptr_t>("z")),
              0);
    EXPECT_EQ(platform::SendMessage(list, ui::LB_GETCURSEL), 4);
    // Starting at -1 searches from the top, and "E" finds e, so an exact match still ignores case.
    EXPECT_EQ(
        platform::SendMessage(list, ui::LB_FINDSTRINGEXACT, -1, reinterpret_cast<intptr_t>("E")),
        4);
    // Here the selected item itself goes, and the list is left with no selection instead of
    // passing it to a neighbour.
    EXPECT_EQ(platform::SendMessage(list, ui::LB_DELETESTRING, 4), 5);
    EXPECT_EQ(platform::SendMessage(list, ui::LB_GETCURSEL), ui::LB_ERR);
    // Bad indices answer LB_ERR and change nothing.
    EXPECT_EQ(platform::SendMessage(list, ui::LB_SETCURSEL, 99), ui::LB_ERR);
    EXPECT_EQ(platform::SendMessage(list, ui::LB_GETITEMDATA, -5), ui::LB_ERR);
    // Five items remain, so 5 is the first index past the end.
    EXPECT_EQ(platform::SendMessage(list, ui::LB_DELETESTRING, 5), ui::LB_ERR);
    EXPECT_EQ(ListText(list, 7), "<none>");
    platform::SendMessage(list, ui::LB_RESETCONTENT);
    EXPECT_EQ(ListCount(list), 0);
    Key(ui::VK_DOWN);  // nothing to choose
}

// An up-down control finds its edit by itself, shares its space and keeps number and text in step.
// The edit has to be made first, because the auto-buddy style takes the control made before it.
TEST_F(Controls, UpDownSetsTheNumberOfItsEdit) {
    WindowHandle edit = Make("EDIT", "", ui::WS_BORDER, {100, 125, 80, 22}, 1073);
    WindowHandle updown =
        Make("msctls_updown32", "",
             ui::UDS_AUTOBUDDY | ui::UDS_SETBUDDYINT | ui::UDS_ALIGNRIGHT | ui::UDS_ARROWKEYS,
             {0, 0, 14, 0}, 1241);
    platform::Rect e = platform::WindowRect(edit), u = platform::WindowRect(updown);
    // The edit spans 100 to 180. The arrows take their place inside that span and the edit gives
    // up their width, so the pair still covers 80 pixels. The height of 0 they were made with is
    // replaced by the edit's 22.
    EXPECT_EQ(u.x + u.width, 180) << "on the right edge of its buddy";
    EXPECT_EQ(u.height, 22);
    EXPECT_EQ(e.width, 80 - u.width);
    EXPECT_EQ(platform::SendMessage(updown, ui::UDM_GETBUDDY), static_cast<intptr_t>(edit));

    // The low word is the upper limit and the high word the lower one, so the range is 0 to 5.
    platform::SendMessage(updown, ui::UDM_SETRANGE, 0, ui::MakeLong(5, 0));
    platform::SendMessage(updown, ui::UDM_SETPOS, 0, 1);
    EXPECT_EQ(ui::GetWindowText(edit), "1");
    // Starting from 1, the steps climb to 5; the seventh tap stays there, since this control has
    // no wrap style, and the last one comes down to 4.
    struct Step {
        bool up;
        const char* text;
    } steps[] = {{true, "2"}, {true, "3"}, {false, "2"}, {true, "3"},
                 {true, "4"}, {true, "5"}, {true, "5"},  {false, "4"}};
    for (const Step& s : steps) {
        // The control is 22 high: y 3 hits the upper arrow and y 19 the lower.
        TapIn(updown, 5, s.up ? 3 : 19);
        EXPECT_EQ(ui::GetWindowText(edit), s.text);
    }
    // A number typed into the EDIT is where the next step starts.
    ui::SetWindowText(edit, "1");
    TapIn(updown, 5, 3);
    EXPECT_EQ(ui::GetWindowText(edit), "2");
    // The arrow keys in the EDIT step it too.
    ui::SetFocus(edit);
    Key(ui::VK_UP);
    EXPECT_EQ(ui::GetWindowText(edit), "3");

    // The parent hears of each step first and may refuse it.
    int asked = 0;
    for (const Told& t : Log().told)
        asked += t.message == ui::WM_NOTIFY && t.code == ui::UDN_DELTAPOS;
    // Eight taps from the table, one after the typed number and one arrow key make 10. The tap
    // held at the limit is counted too, so the parent is asked even when the number cannot move.
    EXPECT_EQ(asked, 10);
    // From here the parent refuses. Both the edit's text and the control's own position must stay
    // at 3, or the two would drift apart.
    Log().notifyAnswer = 1;
    TapIn(updown, 5, 3);
    EXPECT_EQ(ui::GetWindowText(edit), "3");
    EXPECT_EQ(ui::LowWord(platform::SendMessage(updown, ui::UDM_GETPOS)), 3);
}

// With the wrap style a step past 3 continues at 0. The range here is passed as lower and upper
// limit in separate parameters, unlike the packed form.
TEST_F(Controls, UpDownWrapsAndHoldsRepeat) {
    WindowHandle edit = Make("EDIT", "", 0, {0, 0, 60, 20}, 1);
    WindowHandle updown =
        Make("msctls_updown32", "", ui::UDS_AUTOBUDDY | ui::UDS_SETBUDDYINT | ui::UDS_WRAP,
             {60, 0, 12, 20}, 2);
    platform::SendMessage(updown, ui::UDM_SETRANGE32, 0, 3);
    platform::SendMessage(updown, ui::UDM_SETPOS32, 0, 3);
    TapIn(updown, 5, 3);
    EXPECT_EQ(ui::GetWindowText(edit), "0") << "past the top it wraps";
    // Held down, it steps on after 400 ms and every 100 ms after that.
    platform::Rect r = platform::WindowScreenRect(updown);
    platform::headless::Pointer(platform::PointerEvent::Down, r.x + 5, r.y + 3);
    // 650 ms cover the repeats at 400, 500 and 600, so with the press itself there are four steps
    // from 0: 1, 2, 3 and back to 0.
    platform::headless::AdvanceTime(650);
    platform::headless::Pointer(platform::PointerEvent::Up, r.x + 5, r.y + 3);
    // Time runs on after the release to show that the repeating has stopped; five more steps would
    // otherwise fit in here.
    platform::headless::AdvanceTime(500);
    EXPECT_EQ(ui::GetWindowText(edit), "0") << "1 on the press, then 2, 3, 0 by repeats";
}

// `WS_GROUP` starts a new group and the buttons after it belong to it, which gives three radio
// buttons, one check box and two more radio buttons. A tap may clear only buttons of its own
// group.
TEST_F(Controls, RadioGroupsAreExclusive) {
    const uint32_t radio = ui::BS_AUTORADIOBUTTON | ui::WS_TABSTOP;
    std::array<WindowHandle, 6> b = {
        Make("BUTTON", "Normal", radio | ui::WS_GROUP, {0, 210, 240, 15}, 2432),
        Make("BUTTON", "Medium", radio, {0, 225, 240, 15}, 2433),
        Make("BUTTON", "Easy", radio, {0, 240, 240, 15}, 2434),
        Make("BUTTON", "Sound", ui::BS_AUTOCHECKBOX | ui::WS_GROUP, {0, 255, 240, 15}, 1112),
        Make("BUTTON", "Left", radio | ui::WS_GROUP, {0, 270, 240, 15}, 10),
        Make("BUTTON", "Right", radio, {0, 285, 240, 15}, 11),
    };
    // `checks` lists all six buttons after the tap, and the state carries over from case to case.
    // Tapping Left (4), for example, leaves Easy (2) checked in the first group.
    struct Case {
        int tap;
        std::array<int, 6> checks;
    } cases[] = {
        {1, {0, 1, 0, 0, 0, 0}}, {2, {0, 0, 1, 0, 0, 0}}, {4, {0, 0, 1, 0, 1, 0}},
        {3, {0, 0, 1, 1, 1, 0}}, {0, {1, 0, 0, 1, 1, 0}}, {0, {1, 0, 0, 1, 1, 0}},
        {5, {1, 0, 0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        TapIn(b[static_cast<size_t>(c.tap)], 5, 7);
        for (size_t i = 0; i < b.size(); ++i) {
            EXPECT_EQ(platform::SendMessage(b[i], ui::BM_GETCHECK), c.checks[i])
                << "after tapping " << c.tap << ", button " << i;
        }
    }
    // The first button was tapped twice in a row. The second tap changed no check mark but was
    // still reported.
    EXPECT_EQ(CountTold(2432, ui::BN_CLICKED), 2);
    // Checks one button by id and clears the others in the range from 2432 to 2434, without any
    // tap.
    ui::CheckRadioButton(parent, 2432, 2434, 2433);
    EXPECT_EQ(ui::IsDialogButtonChecked(parent, 2433), ui::BST_CHECKED);
    EXPECT_EQ(ui::IsDialogButtonChecked(parent, 2432), ui::BST_UNCHECKED);
}

// The automatic kinds change on a tap, through three states or two. The plain kinds stay
// unchecked, yet the number of clicks reported is the same for all four.
TEST_F(Controls, CheckBoxesCycleByTheirKind) {
    struct Case {
        uint32_t style;
        std::array<int, 4> afterTaps;
    } cases[] = {
        {ui::BS_AUTO3STATE, {1, 2, 0, 1}},
        {ui::BS_AUTOCHECKBOX, {1, 0, 1, 0}},
        {ui::BS_3STATE, {0, 0, 0, 0}},  // the parent decides; the box only tells
        {ui::BS_CHECKBOX, {0, 0, 0, 0}},
    };
    // Each box gets its own id, so its count of clicks starts from zero although the log is never
    // cleared.
    int id = 1030;
    for (const Case& c : cases) {
        WindowHandle box = Make("BUTTON", "Calibrate", c.style, {0, 30, 240, 15}, id);
        for (int k = 0; k < 4; ++k) {
            TapIn(box, 5, 7);
            EXPECT_EQ(platform::SendMessage(box, ui::BM_GETCHECK),
                      c.afterTaps[static_cast<size_t>(k)])
                << "style " << c.style << " tap " << k;
        }
        EXPECT_EQ(CountTold(id, ui::BN_CLICKED), 4);
        // Space on the focused box is a tap too; a press that leaves the box is none.
        Key(ui::VK_SPACE);
        EXPECT_EQ(CountTold(id, ui::BN_CLICKED), 5);
        platform::Rect r = platform::WindowScreenRect(box);
        platform::headless::Pointer(platform::PointerEvent::Down, r.x + 5, r.y + 7);
        // The box is 15 high, so letting go at 40 is outside it and cancels the press.
        platform::headless::Pointer(platform::PointerEvent::Up, r.x + 5, r.y + 40);
        platform::headless::AdvanceTime(1);
        EXPECT_EQ(CountTold(id, ui::BN_CLICKED), 5);
        platform::DestroyWindow(box);
        ++id;
    }
}

// Covers the caret, deletion, selection, the styles that restrict input, several lines and the
// length limit. The first edit keeps its text while others are made and used, and returns at the
// end.
TEST_F(Controls, TypingIntoAnEdit) {
    WindowHandle edit =
        Make("EDIT", "", ui::WS_TABSTOP, {10, 10, 120, 22}, 1144, ui::WS_EX_CLIENTEDGE);
    TapIn(edit, 5, 5);
    ASSERT_EQ(platform::Focus(), edit);
    Type("Hello");
    EXPECT_EQ(ui::GetWindowText(edit), "Hello");
    Key(ui::VK_BACK);
    Key(ui::VK_BACK);
    EXPECT_EQ(ui::GetWindowText(edit), "Hel");
    Key(ui::VK_HOME);
    // A single byte above the ASCII range counts as one character, so one Right afterwards passes
    // the H and Delete removes the e.
    Type("\xA1");
    EXPECT_EQ(ui::GetWindowText(edit), "\xA1Hel");
    Key(ui::VK_RIGHT);
    Key(ui::VK_DELETE);
    EXPECT_EQ(ui::GetWindowText(edit), "\xA1Hl");
    // From 0 to -1 selects everything, so the first letter typed replaces the old text and the
    // next two are added to it.
    platform::SendMessage(edit, ui::EM_SETSEL, 0, -1);
    Type("Ana");
    EXPECT_EQ(ui::GetWindowText(edit), "Ana") << "typing replaces the whole selection";
    // Five letters, two backspaces, one inserted character, one deletion and three letters make
    // 12. Moving the caret or setting the selection tells nothing.
    EXPECT_EQ(CountTold(1144, ui::EN_CHANGE), 12);
    Type("\t\x7F");  // control characters come as keys, not as text
    EXPECT_EQ(ui::GetWindowText(edit), "Ana");

    struct Case {
        uint32_t style;
        const char* typed;
        const char* result;
    } cases[] = {
        {ui::ES_NUMBER, "12a3", "123"},
        {ui::ES_READONLY, "abc", "start"},
        {ui::ES_MULTILINE | ui::ES_WANTRETURN, "ab", "startab"},
    };
    for (const Case& c : cases) {
        WindowHandle e = Make("EDIT", "start", c.style, {10, 40, 120, 40}, 9);
        ui::SetFocus(e);
        // The number case selects "start" so that the digits replace it, with the letter a dropped
        // from "12a3". The other cases put the caret after its five letters, so accepted text is
        // appended.
        if (c.style & ui::ES_NUMBER)
            platform::SendMessage(e, ui::EM_SETSEL, 0, -1);
        else
            platform::SendMessage(e, ui::EM_SETSEL, 5, 5);
        Type(c.typed);
        EXPECT_EQ(ui::GetWindowText(e), c.result) << "style " << c.style;
        Key(ui::VK_BACK);
        platform::DestroyWindow(e);
    }
    WindowHandle lines =
        Make("EDIT", "", ui::ES_MULTILINE | ui::ES_WANTRETURN, {10, 40, 120, 60}, 10);
    ui::SetFocus(lines);
    Type("one");
    // Return adds a single newline character to the text, and the line count becomes 2.
    Key(ui::VK_RETURN);
    Type("two");
    EXPECT_EQ(ui::GetWindowText(lines), "one\ntwo");
    EXPECT_EQ(platform::SendMessage(lines, ui::EM_GETLINECOUNT), 2);
    // Up and End bring the caret to the end of the first line, so the mark goes before the
    // newline.
    Key(ui::VK_UP);
    Key(ui::VK_END);
    Type("!");
    EXPECT_EQ(ui::GetWindowText(lines), "one!\ntwo");

    // The text is "Ana", three characters, so a limit of 4 lets x in and drops y and z.
    platform::SendMessage(edit, ui::EM_LIMITTEXT, 4);
    ui::SetFocus(edit);
    Key(ui::VK_END);
    Type("xyz");
    EXPECT_EQ(ui::GetWindowText(edit), "Anax");
}

// Widths are computed from the font's own advances, so each case breaks where it is meant to in
// any font size. Typing a mark after the tap reveals the exact character at which the second line
// begins.
TEST_F(Controls, WrappedLinesStartAtTheirWord) {
    const ui::Font& font = ui::StockFont(ui::FontId::Control);
    auto advance = [&](char ch) { return static_cast<int>(font.glyphs[static_cast<uint8_t>(ch)].advance); };
    // The width of "aaaa". The cases use exactly this, or add one space and one pixel so that the
    // space fits but the next word does not.
    const int four = 4 * advance('a');
    // A tap at the start of the second line puts the caret where that line begins.
    struct Case {
        const char* text;
        int inner;  // pixels of text a line holds
        const char* typed;
    } cases[] = {
        {"aaaa bbbb", four, "aaaa !bbbb"},                       // the space is what does not fit
        {"aaaa bbbb", four + advance(' ') + 1, "aaaa !bbbb"},  // the space fits, the word not
        {"aaaa  bbbb", four + advance(' ') + 1, "aaaa  !bbbb"},  // two spaces: the second starts no line
        {"aaaaaaaa", four, "aaaa!aaaa"},                         // a word too long breaks inside
    };
    for (const Case& c : cases) {
        // The window is 2 pixels wider than the text area, one for each side, and four lines high
        // so that the second line is in view.
        WindowHandle e = Make("EDIT", c.text, ui::ES_MULTILINE, {10, 10, c.inner + 2, 4 * font.height}, 7);
        EXPECT_EQ(platform::SendMessage(e, ui::EM_GETLINECOUNT), 2) << c.text << " in " << c.inner;
        // The tap is at the left edge, halfway down the second line.
        TapIn(e, 1, 1 + font.height + font.height / 2);
        Type("!");
        EXPECT_EQ(ui::GetWindowText(e), c.typed) << "in " << c.inner;
        platform::DestroyWindow(e);
    }
}

// Each of the 20 lines ends in a newline, which leaves an empty 21st line. The last possible first
// line is therefore 21 - `rows`, and neither paging nor typing may go beyond what the text holds.
TEST_F(Controls, LongTextScrollsByItsBarAndKeys) {
    std::string text;
    for (int i = 0; i < 20; ++i) text += "line " + std::to_string(i) + "\n";
    WindowHandle about =
        Make("EDIT", text.c_str(), ui::ES_MULTILINE | ui::ES_READONLY | ui::WS_VSCROLL,
             {5, 110, 220, 140}, 1264, ui::WS_EX_CLIENTEDGE);
    auto first = [&] { return platform::SendMessage(about, ui::EM_GETFIRSTVISIBLELINE); };
    // The 4 pixels are the edges, two above and two below. The expected values hold for 7 to 10
    // rows: with fewer, the second page would not reach the end, and with more, the first would
    // already be cut short.
    int rows = (140 - 4) / ui::StockFont(ui::FontId::Control).height;
    platform::Rect r = platform::WindowRect(about);
    // The steps build on each other, each starting from the line where the previous one left the
    // view.
    struct Step {
        std::function<void()> act;
        intptr_t first;
    } steps[] = {
        {[&] { TapIn(about, r.width - 6, r.height - 6); }, 1},  // the down arrow
        {[&] { TapIn(about, r.width - 6, r.height - 6); }, 2},
        {[&] { TapIn(about, r.width - 6, 6); }, 1},  // the up arrow
        {[&] { Key(ui::VK_NEXT); }, 1 + rows},
        {[&] { Key(ui::VK_NEXT); }, 21 - rows},  // not past the last page
        {[&] { Key(ui::VK_UP); }, 20 - rows},
        {[&] { TapIn(about, 20, 20); }, 20 - rows},  // a tap in the text stays
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(first(), s.first);
    }
    EXPECT_EQ(ui::GetWindowText(about), text);

    // Typing follows the caret down.
    WindowHandle notes =
        Make("EDIT", "", ui::ES_MULTILINE | ui::ES_WANTRETURN, {5, 10, 100, 40}, 2);
    ui::SetFocus(notes);
    // Six entered lines do not fit in 40 pixels, so the view must have moved to keep the caret
    // visible.
    for (int i = 0; i < 6; ++i) {
        Type("x");
        Key(ui::VK_RETURN);
    }
    EXPECT_GT(platform::SendMessage(notes, ui::EM_GETFIRSTVISIBLELINE), 0);
}

// Writes and reads whole numbers through an edit's text. Blanks around the number are accepted;
// other characters after it, an empty text, a lone minus sign and values outside 32 bits are
// refused.
TEST_F(Controls, NumbersInDialogItems) {
    Make("EDIT", "", 0, {0, 0, 50, 20}, 1073);
    ui::SetDialogItemInt(parent, 1073, -42);
    int value = 0;
    EXPECT_TRUE(ui::GetDialogItemInt(parent, 1073, &value));
    EXPECT_EQ(value, -42);
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {{"12", true, 12},
                 {"  7 ", true, 7},
                 {"-0", true, 0},
                 {"3a", false, 0},
                 {"", false, 0},
                 {"-", false, 0},
                 {"99999999999", false, 0},
                 {"2147483647", true, 2147483647},
                 {"-2147483648", true, -2147483647 - 1}};
    for (const Case& c : cases) {
        ui::SetDialogItemText(parent, 1073, c.text);
        // 555 is a marker: a refused text must leave the caller's variable as it was.
        int got = 555;
        EXPECT_EQ(ui::GetDialogItemInt(parent, 1073, &got), c.ok) << c.text;
        EXPECT_EQ(got, c.ok ? c.value : 555) << c.text;
    }
    // No control has this id, so the reading fails.
    EXPECT_FALSE(ui::GetDialogItemInt(parent, 9999, &value));
}

// A change of tab is announced twice, first as a question the parent can refuse and then as a
// fact. The keyboard moves between tabs as well.
TEST_F(Controls, TabControlTellsOfTheNewTab) {
    WindowHandle tabs = Make("SysTabControl32", "", 0, {0, 0, 240, 100}, 77);
    for (const char* t : {"Pilot", "Ship", "Video"}) {
        ui::TabItem item{t};
        // Index 99 lies past the end, so each tab is appended and the order of the loop is kept.
        // The first one becomes the current tab by itself.
        platform::SendMessage(tabs, ui::TCM_INSERTITEM, 99, reinterpret_cast<intptr_t>(&item));
    }
    EXPECT_EQ(platform::SendMessage(tabs, ui::TCM_GETITEMCOUNT), 3);
    EXPECT_EQ(platform::SendMessage(tabs, ui::TCM_GETCURSEL), 0);
    const ui::Font& font = ui::StockFont(ui::FontId::Control);
    // The first tab is as wide as its text plus 12, so 4 pixels more is just inside the second.
    int second = ui::TextWidth(font, "Pilot") + 12 + 4;
    TapIn(tabs, second, 5);
    EXPECT_EQ(platform::SendMessage(tabs, ui::TCM_GETCURSEL), 1);
    // Exactly two entries also show that adding the tabs told the parent nothing.
    ASSERT_EQ(Log().told.size(), 2u);
    EXPECT_EQ(Log().told[0].code, ui::TCN_SELCHANGING);
    EXPECT_EQ(Log().told[1].code, ui::TCN_SELCHANGE);
    EXPECT_EQ(Log().told[1].id, 77);
    TapIn(tabs, second, 5);  // the same tab again: nothing
    EXPECT_EQ(Log().told.size(), 2u);
    // With this answer the tap on the first tab is refused and the second stays current.
    Log().notifyAnswer = 1;  // the parent keeps the tab
    TapIn(tabs, 3, 5);
    EXPECT_EQ(platform::SendMessage(tabs, ui::TCM_GETCURSEL), 1);
    Log().notifyAnswer = 0;
    Key(ui::VK_RIGHT);
    EXPECT_EQ(platform::SendMessage(tabs, ui::TCM_GETCURSEL), 2);
    // Answers with the tab that was current before, here 2. An index out of range gives -1.
    EXPECT_EQ(platform::SendMessage(tabs, ui::TCM_SETCURSEL, 0), 2);
    EXPECT_EQ(platform::SendMessage(tabs, ui::TCM_SETCURSEL, 5), -1);
}

// Tabs wider than their control slide so that the next one can always be tapped, and back.
TEST_F(Controls, TabsWiderThanTheControlCanAllBeReached) {
    WindowHandle tabs = Make("SysTabControl32", "", 0, {0, 0, 160, 30}, 78);
    for (const char* t : {"Fighters", "Cruisers and stations", "Planets", "Missiles", "Special objects"}) {
        ui::TabItem item{t};
        platform::SendMessage(tabs, ui::TCM_INSERTITEM, 99, reinterpret_cast<intptr_t>(&item));
    }
    for (int expected = 1; expected <= 4; ++expected) {
        // The same spot is tapped each time, so the row of tabs must have moved after the previous
        // choice for the next tab to lie under it.
        TapIn(tabs, 157, 5);  // the right edge
        EXPECT_EQ(platform::SendMessage(tabs, ui::TCM_GETCURSEL), expected);
    }
    TapIn(tabs, 157, 5);
    EXPECT_EQ(platform::SendMessage(tabs, ui::TCM_GETCURSEL), 4) << "the last stays";
    // Back by the left edge: an earlier tab each time, down to the first.
    for (intptr_t shown = 4; shown > 0;) {
        TapIn(tabs, 2, 5);
        const intptr_t now = platform::SendMessage(tabs, ui::TCM_GETCURSEL);
        // Ends the test when a tap brings no earlier tab; the loop would otherwise never finish.
        ASSERT_LT(now, shown);
        shown = now;
    }
}

// A table of rows becomes a set of child controls. An unknown class is skipped and the row with an
// empty class name ends the table, so the button after it is not made.
TEST_F(Controls, ControlTablesMakeChildrenAndTabMovesAmongThem) {
    const ui::ControlRow rows[] = {
        {"STATIC", "Wave", ui::WS_VISIBLE, 10, 125, 80, 22, -1},
        {"EDIT", "1", ui::WS_VISIBLE | ui::WS_TABSTOP, 100, 125, 80, 22, 1073},
        {"NOSUCHCLASS", "", ui::WS_VISIBLE, 0, 0, 10, 10, 5},
        {"LISTBOX", "", ui::WS_VISIBLE | ui::WS_TABSTOP | ui::LBS_NOTIFY, 10, 185, 200, 60, 1192},
        {"BUTTON", "Hidden", ui::WS_TABSTOP, 10, 260, 100, 20, 3},
        {"BUTTON", "OK", ui::WS_VISIBLE | ui::WS_TABSTOP, 120, 260, 100, 20, 1},
        {"", "", 0, 0, 0, 0, 0, 0},
        {"BUTTON", "after the end", ui::WS_VISIBLE, 0, 0, 10, 10, 4},
    };
    // Eight rows minus the unknown class, the end row and the one behind it leave 5. The hidden
    // button is among them.
    EXPECT_EQ(ui::CreateControls(parent, rows), 5);
    EXPECT_EQ(ui::DialogItem(parent, 5), platform::kNoWindow);
    EXPECT_EQ(ui::DialogItem(parent, 4), platform::kNoWindow);
    WindowHandle edit = ui::DialogItem(parent, 1073), list = ui::DialogItem(parent, 1192);
    WindowHandle hidden = ui::DialogItem(parent, 3), ok = ui::DialogItem(parent, 1);
    // The rows name no extended style: the edit and the list receive a sunken edge by their class,
    // and the button does not.
    EXPECT_EQ(ui::ControlExStyle(edit), ui::WS_EX_CLIENTEDGE);
    EXPECT_EQ(ui::ControlExStyle(list), ui::WS_EX_CLIENTEDGE);
    EXPECT_EQ(ui::ControlExStyle(ok), 0u);
    EXPECT_TRUE(ui::ControlStyle(ok) & ui::WS_CHILD);
    // Its row lacks `WS_VISIBLE`, so it exists but is not shown. Tab passes over it below although
    // it is a tab stop.
    EXPECT_FALSE(platform::IsWindowVisible(hidden));
    EXPECT_EQ(platform::WindowParent(edit), parent);

    EXPECT_EQ(ui::FirstInputControl(parent), edit);
    ui::SetFocus(edit);
    // Forward from the edit goes to the list, OK and round to the edit again; with Shift it wraps
    // the other way, from the edit to OK.
    struct Step {
        bool shift;
        WindowHandle focus;
    } steps[] = {{false, list}, {false, ok}, {false, edit}, {true, ok}, {true, list}};
    for (const Step& s : steps) {
        // Shift is held down around the key and released before the next step, so that it does not
        // turn a later Tab backward.
        if (s.shift) platform::headless::PressKey(ui::VK_SHIFT);
        Key(ui::VK_TAB);
        if (s.shift) platform::headless::ReleaseKey(ui::VK_SHIFT);
        EXPECT_EQ(platform::Focus(), s.focus);
    }
    // From the list, both the hidden button and the disabled OK are passed over, and the search
    // wraps to the edit.
    ui::EnableWindow(ok, false);
    EXPECT_EQ(ui::NextTabStop(parent, list, false), edit) << "a disabled control is passed over";
    // Enter and Escape outside a dialog are nobody's business.
    Log().told.clear();
    Key(ui::VK_RETURN);
    Key(ui::VK_ESCAPE);
    EXPECT_TRUE(Log().told.empty());
}

}  // namespace
