// Modal dialogs run by scripted input: their results, focus, the game's templates, and
// message boxes drawn as dialogs.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/strings.h"
#include "platform/dialogs.h"
#include "platform/sdl.h"
#include "tests/ui/ui_support.h"

namespace {

using namespace ui_test;

// Runs dialogs under scripted input. ui::DialogBox does not return until its dialog ends, so the
// modal tests queue timed steps on a Script, start it, and only then make the blocking call. The
// steps run inside that call, find the live dialog through ui::ActiveDialog() and copy what they
// see into locals, which are checked after the call returns. A step that ends the dialog must be
// part of each such script.
class Dialogs : public UiTest {};

// WS_VISIBLE is added to each row, so callers pass only the styles that differ.
ui::TemplateItem Item(const char* cls, const char* text, uint32_t style, int x, int y, int w, int h,
                      int id) {
    return ui::TemplateItem{ui::ControlRow{cls, text, style | ui::WS_VISIBLE, x, y, w, h, id}};
}

// The order of the items is the tab order the cases count on: the EDIT, OK, Cancel, Other. The
// STATIC has no WS_TABSTOP, so focus starts on the EDIT and three Tabs reach Other. Moving a row
// changes what those cases press.
ui::DialogTemplate Form() {
    ui::DialogTemplate t;
    t.caption = "Form";
    t.width = 200;
    t.height = 100;
    t.items = {Item("STATIC", "Name", 0, 4, 4, 40, 20, -1),
               Item("EDIT", "", ui::WS_TABSTOP, 48, 4, 140, 20, 10),
               Item("BUTTON", "OK", ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON, 4, 40, 60, 22, ui::IDOK),
               Item("BUTTON", "Cancel", ui::WS_TABSTOP, 70, 40, 60, 22, ui::IDCANCEL),
               Item("BUTTON", "Other", ui::WS_TABSTOP, 136, 40, 60, 22, 3)};
    return t;
}

// FormProc is a plain function and can capture nothing, so the text travels through this global.
// It is written on OK alone, so after a cancel it holds whatever was there before the run.
std::string gTyped;

intptr_t FormProc(WindowHandle dialog, uint32_t message, intptr_t wParam, intptr_t) {
    if (message == ui::WM_INITDIALOG) return 1;  // the focus goes to the first input control
    // The text has to be copied here, while the dialog and its EDIT still exist.
    if (message == ui::WM_COMMAND && ui::CommandId(wParam) == ui::IDOK)
        gTyped = ui::GetDialogItemText(dialog, 10);
    return 0;  // the dialog's own handling ends it on OK and Cancel
}

// Keys and taps for a script, one step each, so every key goes to the focus it finds.
using Steps = std::vector<std::function<void()>>;
// The key is captured by value because the step runs long after this call has returned.
std::function<void()> Pressing(int vk) {
    return [vk] { Press(vk); };
}

// Steps land 10 apart: three steps from 40 run at 40, 50 and 60. The gap lets a Tab move the focus
// before the next key looks for it.
void Schedule(Script& script, uint32_t from, const Steps& steps) {
    for (size_t i = 0; i < steps.size(); ++i)
        script.At(from + 10 * static_cast<uint32_t>(i), steps[i]);
}

TEST_F(Dialogs, EnterPressesTheDefaultButtonAndEscapeCancels) {
    // The item is looked up when the step runs, since no dialog exists yet while the table below
    // is built.
    auto tap = [](int id) {
        return [id] { Touch(ui::DialogItem(ui::ActiveDialog(), id), 10, 10); };
    };
    // Enter presses the focused button if there is one, and the default button from the EDIT: two
    // Tabs and Enter give IDCANCEL, not IDOK. In the Other case Enter presses a button that does
    // not end the dialog, so the Escape after it decides the result.
    struct Case {
        const char* name;
        Steps steps;
        int result;
        const char* typed;
    } cases[] = {
        {"Enter in the EDIT", {Pressing(ui::VK_RETURN)}, ui::IDOK, "abc"},
        {"Escape", {Pressing(ui::VK_ESCAPE)}, ui::IDCANCEL, ""},
        {"Tab to OK, Enter", {Pressing(ui::VK_TAB), Pressing(ui::VK_RETURN)}, ui::IDOK, "abc"},
        {"Tab to Cancel, Enter",
         {Pressing(ui::VK_TAB), Pressing(ui::VK_TAB), Pressing(ui::VK_RETURN)},
         ui::IDCANCEL,
         ""},
        {"Tab to Cancel, Space",
         {Pressing(ui::VK_TAB), Pressing(ui::VK_TAB), Pressing(ui::VK_SPACE)},
         ui::IDCANCEL,
         ""},
        {"Tab to Other, Enter, Escape",
         {Pressing(ui::VK_TAB), Pressing(ui::VK_TAB), Pressing(ui::VK_TAB), Pressing(ui::VK_RETURN),
          Pressing(ui::VK_ESCAPE)},
         ui::IDCANCEL,
         ""},
        {"a tap on Cancel", {tap(ui::IDCANCEL)}, ui::IDCANCEL, ""},
        {"a tap on OK", {tap(ui::IDOK)}, ui::IDOK, "abc"},
    };
    for (const Case& c : cases) {
        // Without this, a cancelled case would still see the "abc" of an earlier OK.
        gTyped.clear();
        std::string focusAtStart;
        Script script;
        // Typing happens at 20, before the first step at 40, while the focus is still where the
        // dialog put it. An empty result in a cancel case therefore means the text was dropped,
        // not that none was typed.
        script.At(20, [&] {
            focusAtStart = platform::WindowClass(platform::Focus());
            for (char ch : std::string("abc")) platform::DeliverChar(ch);
        });
        Schedule(script, 40, c.steps);
        script.Start();
        int result = ui::DialogBox(parent, Form(), FormProc);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_FALSE(script.Overran()) << c.name;
        EXPECT_EQ(gTyped, c.typed) << c.name;
        EXPECT_EQ(focusAtStart, "EDIT") << "opens on the first input control";
        EXPECT_EQ(ui::ActiveDialog(), platform::kNoWindow);
    }
}

TEST_F(Dialogs, TheStylusReachesOnlyTheDialog) {
    WindowHandle behind = Make("BUTTON", "Behind", 0, {0, 0, 240, 40}, 50);
    WindowHandle before = Make("EDIT", "", ui::WS_TABSTOP, {0, 280, 100, 20}, 51);
    // The focus needs a known place before the dialog opens, so that its return there can be
    // checked at the end.
    ui::SetFocus(before);
    Script script;
    script.At(20, [&] { Touch(behind, 10, 10); });
    script.At(40, [] { Press(ui::VK_ESCAPE); });
    script.Start();
    EXPECT_EQ(ui::DialogBox(parent, Form(), FormProc), ui::IDCANCEL);
    // Time moves on once more after the dialog has closed, so a tap that was merely delayed would
    // show up too.
    platform::headless::AdvanceTime(1);
    for (const Told& t : Log().told)
        EXPECT_NE(t.id, 50) << "the button behind the dialog heard a tap";
    EXPECT_EQ(platform::Focus(), before) << "the focus goes back where it was";
}

// The edit's text is written back on Escape as well as on Enter, and only the returned bool tells
// the two apart. Typing over "Old" gives "New" because the selected text is replaced. The last
// case types 200 characters and gets 128 back, the most the edit takes.
TEST_F(Dialogs, AskTextGivesBackTheEditEitherWay) {
    struct Case {
        const char* initial;
        std::string typed;
        int key;
        bool ok;
        std::string text;
    } cases[] = {
        {"", "Maverick", ui::VK_RETURN, true, "Maverick"},
        {"", "Goose", ui::VK_ESCAPE, false, "Goose"},
        {"Old", "New", ui::VK_RETURN, true, "New"},  // it opens with the text selected
        {"", std::string(200, 'x'), ui::VK_RETURN, true, std::string(128, 'x')},
    };
    for (const Case& c : cases) {
        // The string is both the initial text and the result, so each case starts from its own
        // copy.
        std::string text = c.initial;
        std::string caption, label, ok;
        Script script;
        // Caption, label and button class are read in the step because the dialog's windows are
        // there only while AskText runs.
        script.At(20, [&] {
            WindowHandle d = ui::ActiveDialog();
            caption = ui::GetWindowText(d);
            label = ui::GetDialogItemText(d, 1198);
            ok = platform::WindowClass(ui::DialogItem(d, ui::IDOK));
            for (char ch : c.typed) platform::DeliverChar(ch);
        });
        script.At(40, [&] { Press(c.key); });
        script.Start();
        EXPECT_EQ(ui::AskText(parent, "Pilot name:", &text), c.ok);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(caption, "Pilot name:");
        EXPECT_EQ(label, "Pilot name:");
        EXPECT_EQ(ok, "BUTTON") << "without image buttons, a plain OK";
        EXPECT_FALSE(script.Overran());
    }
}

// Does nothing, since the test looks only at the class and text of the button and never at its
// picture or its clicks.
intptr_t FakeImageButton(WindowHandle, uint32_t, intptr_t, intptr_t) {
    return 0;
}

TEST_F(Dialogs, TemplatesUseRegisteredClassesWhenThereAreSome) {
    // The class must be registered before AskText builds its dialog, because the choice between
    // image button and plain button is made per dialog.
    ASSERT_TRUE(ui::RegisterWindowClass("IABBUTTON", FakeImageButton));
    std::string okClass, okText;
    Script script;
    script.At(20, [&] {
        WindowHandle ok = ui::DialogItem(ui::ActiveDialog(), ui::IDOK);
        okClass = platform::WindowClass(ok);
        okText = ui::GetWindowText(ok);
        Press(ui::VK_ESCAPE);
    });
    script.Start();
    std::string text;
    EXPECT_FALSE(ui::AskText(parent, "?", &text));
    EXPECT_EQ(okClass, "IABBUTTON");
    EXPECT_EQ(okText, "ok.iab");
    EXPECT_FALSE(ui::RegisterWindowClass("button", FakeImageButton)) << "a standard class stays";
    // The name is given in lower case on purpose: class names match without regard to case, and
    // the second run below proves that the class really went.
    ui::UnregisterWindowClass("iabbutton");
    Script again;
    again.At(20, [&] {
        okClass = platform::WindowClass(ui::DialogItem(ui::ActiveDialog(), ui::IDOK));
        Press(ui::VK_ESCAPE);
    });
    again.Start();
    EXPECT_FALSE(ui::AskText(parent, "?", &text));
    EXPECT_EQ(okClass, "BUTTON") << "back to the fallback once the class is gone";
}

TEST_F(Dialogs, TheKeySheetShiftsItsLetterButtons) {
    ASSERT_NE(ui::FindDialogTemplate(ui::kKeysDialog), nullptr);
    ASSERT_NE(ui::FindDialogTemplate(ui::kSplashDialog), nullptr);
    EXPECT_EQ(ui::FindDialogTemplate(4242), nullptr);
    std::vector<std::string> seen;
    bool pressed = false;
    // Items 100, 101 and 103 are joined into one string such as "A/E/J/", so a single comparison
    // covers them. Item 102 is left out because it is the key that does the shifting.
    auto captions = [&] {
        WindowHandle d = ui::ActiveDialog();
        std::string all;
        for (int id : {100, 101, 103}) all += ui::GetDialogItemText(d, id) + "/";
        seen.push_back(all);
    };
    Script script;
    script.At(20, captions);
    script.At(30, [] { Touch(ui::DialogItem(ui::ActiveDialog(), 102), 10, 10); });
    // The tap at 30 is over by now, so a set bit shows that the button stays down by itself. The
    // bool takes any nonzero result of the mask, so 4 becomes true.
    script.At(50, [&] {
        captions();
        pressed =
            platform::SendMessage(ui::DialogItem(ui::ActiveDialog(), 102), ui::BM_GETSTATE) & 4;
    });
    script.At(60, [] { Touch(ui::DialogItem(ui::ActiveDialog(), 102), 10, 10); });
    script.At(80, captions);
    script.At(90, [] { Touch(ui::DialogItem(ui::ActiveDialog(), ui::IDOK), 10, 10); });
    script.Start();
    EXPECT_EQ(
        ui::DialogBox(parent, *ui::FindDialogTemplate(ui::kKeysDialog + 1), ui::SplashDialogProc),
        ui::IDOK);
    EXPECT_FALSE(script.Overran());
    // The shifted captions are built from the language texts, 2990 for item 100, 2995 for 101 and
    // 3000 for 103, so the check follows the loaded language.
    std::string shifted = std::string(foundation::LanguageText(2990)) + "/" +
                          foundation::LanguageText(2995) + "/" + foundation::LanguageText(3000) +
                          "/";
    // Stops the test here if a step did not run, as the lines below index three entries.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "A/E/J/");
    EXPECT_EQ(seen[1], shifted);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(seen[2], "A/E/J/");
}

TEST_F(Dialogs, TheSplashStandsModeless) {
    // CreateDialog returns at once, so no script is needed and the test itself moves time on.
    WindowHandle splash =
        ui::CreateDialog(parent, *ui::FindDialogTemplate(ui::kSplashDialog), ui::SplashDialogProc);
    ASSERT_TRUE(platform::IsWindow(splash));
    platform::headless::AdvanceTime(1);
    // The message is looked for in the last child, which ties this line to the order of the
    // template's items.
    EXPECT_NE(ui::GetWindowText(ui::ChildControls(splash).back()).find("Please wait"),
              std::string::npos);
    ui::EndDialog(splash, ui::IDOK);
    platform::headless::AdvanceTime(1);
    EXPECT_FALSE(platform::IsWindow(splash));
}

// Whether the screen shows a pixel of this colour.
bool OnScreen(uint32_t colour) {
    // The whole 32-bit value is compared, so a near shade does not count.
    const uint32_t* p = platform::ScreenPixels();
    for (int i = 0; i < platform::kScreenWidth * platform::kScreenHeight; ++i)
        if (p[i] == colour) return true;
    return false;
}

// Escape cancels only where there is a Cancel button: in the third case the box ignores it and the
// Enter after it answers Yes. With 0x100 in the flags the second button is the default, so a bare
// Enter answers No.
TEST_F(Dialogs, MessageBoxesAreDrawnWithTheirButtons) {
    struct Case {
        unsigned flags;
        Steps keys;
        int answer;
        uint32_t iconColour;  // a pixel of the icon, or 0
    } cases[] = {
        {platform::kBoxYesNo | platform::kBoxIconQuestion,
         {Pressing(ui::VK_RETURN)},
         ui::IDYES,
         0x0080FF},
        {platform::kBoxYesNo, {Pressing(ui::VK_TAB), Pressing(ui::VK_RETURN)}, ui::IDNO, 0},
        {platform::kBoxYesNo, {Pressing(ui::VK_ESCAPE), Pressing(ui::VK_RETURN)}, ui::IDYES, 0},
        {platform::kBoxYesNo | 0x100, {Pressing(ui::VK_RETURN)}, ui::IDNO, 0},
        {platform::kBoxOkCancel | platform::kBoxIconStop,
         {Pressing(ui::VK_ESCAPE)},
         ui::IDCANCEL,
         0xFF0000},
        {platform::kBoxYesNoCancel | platform::kBoxIconWarning,
         {Pressing(ui::VK_ESCAPE)},
         ui::IDCANCEL,
         0xFFFF00},
        {platform::kBoxOk, {Pressing(ui::VK_RETURN)}, ui::IDOK, 0},
    };
    for (const Case& c : cases) {
        bool icon = false;
        Script script;
        // The icon is sampled at 20, before the first key at 30 can close the box. The test for 0
        // matters, since 0 is also black and would be found on the screen.
        script.At(20, [&] { icon = c.iconColour && OnScreen(c.iconColour); });
        Schedule(script, 30, c.keys);
        script.Start();
        EXPECT_EQ(ui::MessageBoxDialog(parent, "Delete the pilot?", "Pilots", c.flags), c.answer)
            << c.flags;
        EXPECT_EQ(icon, c.iconColour != 0) << c.flags;
        EXPECT_FALSE(script.Overran());
    }
    // On the headless backend platform::MessageBox is still recorded and answered.
    ui::InstallMessageBoxes();
    // No script runs here, so a drawn box would have nobody to answer it. The count of one also
    // shows that the boxes drawn above were not recorded.
    EXPECT_EQ(platform::MessageBox(parent, "text", "caption", platform::kBoxYesNo),
              platform::kAnswerYes);
    EXPECT_EQ(platform::headless::MessageBoxes().size(), 1u);
    // The presenter outlives this test's windows, so it is taken out again.
    platform::SetMessageBoxPresenter(nullptr);
}

// On a backend with a screen (SDL's dummy drivers here) platform::MessageBox shows the drawn
// box, whose loop turns on the wall clock.
TEST_F(Dialogs, OnAScreenMessageBoxesAreDialogs) {
    // SDL reads these variables when it starts, so they have to be set before Start.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::headless::Reset();
    platform::sdl::StartOptions start;
    start.title = "test";
    start.scale = 1;
    if (!platform::sdl::Start(start)) GTEST_SKIP() << "no SDL video driver";
    // The windows are set up afresh after the reset, so the parent is made again on the new
    // backend.
    parent = platform::CreateWindow("PARENT", platform::kNoWindow, {0, 0, 240, 320}, ParentProc,
                                    nullptr);
    ui::InstallMessageBoxes();
    std::string caption;
    Script script;
    script.At(20, [&] { caption = ui::GetWindowText(ui::ActiveDialog()); });
    script.At(40, Pressing(ui::VK_TAB));
    script.At(60, Pressing(ui::VK_RETURN));
    script.Start();
    int answer = platform::MessageBox(parent, "Save the film?", "Films", platform::kBoxYesNo);
    // The presenter and SDL are both put back before the checks, so a failed check leaves neither
    // behind.
    platform::SetMessageBoxPresenter(nullptr);
    platform::sdl::Stop();
    EXPECT_EQ(answer, platform::kAnswerNo);
    EXPECT_EQ(caption, "Films");
    // An empty record proves that the answer came from the drawn box and not from the headless
    // stand-by answer.
    EXPECT_TRUE(platform::headless::MessageBoxes().empty());
    EXPECT_FALSE(script.Overran());
}

}  // namespace
