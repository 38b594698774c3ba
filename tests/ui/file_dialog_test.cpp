// The file open and save dialogs on a folder of films: listing by pattern, choosing, going
// into folders, and the question before a film is saved over another.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "tests/platform/test_support.h"
#include "tests/ui/ui_support.h"
#include "ui/file_dialog.h"

namespace {

using namespace ui_test;

// Runs the open and save dialogs on a temporary folder of films and checks the path they give
// back, their lists and their message boxes. The dialog calls are modal, so a test first loads a
// Script with timed steps and starts it, then makes the call, and the steps work on
// ui::ActiveDialog() while the call waits. Taps and keys are only queued by a step, so what they
// cause is read in a later step or after the call returns. Results are checked once the dialog has
// closed.
class FileDialogs : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // The two film extensions differ in case and notes.txt is no film, so the listing shows
        // both that the pattern ignores case and that it leaves other files out.
        for (const char* name : {"a.fli", "B.FLI", "notes.txt"}) Write(folder / name);
        ASSERT_TRUE(platform::CreateFolders(folder / "sub"));
        Write(folder / "sub/d.fli");
    }
    static void Write(const std::string& path) {
        ASSERT_TRUE(platform::WriteWholeFile(path, "x", 1));
    }

    ui::FileDialog Films(unsigned flags) const {
        ui::FileDialog d;
        // Descriptions and patterns alternate between the bars. The first pair is the one the
        // tests see in force.
        d.filter = std::string("Combat films (*.fli)|*.fli|All|*.*|");
        d.folder = folder.path();
        // Added to a name typed without an extension: "fresh" comes back as fresh.fli.
        d.defaultExtension = "fli";
        // The 150 letters typed in the cancel test are over this limit, while the short names of
        // the other tests must stay under it together with the temporary folder's path.
        d.maxLength = 128;
        d.flags = flags;
        return d;
    }

    // The lists as they stand while the dialog runs.
    static std::string Lists() {
        // Folders come first, then files, with a space after each row and a bar after each list. A
        // folder holding only d.fli gives "[..] | d.fli | ".
        WindowHandle d = ui::ActiveDialog();
        std::string out;
        for (int id : {ui::kFileFolderList, ui::kFileList}) {
            WindowHandle list = ui::DialogItem(d, id);
            for (int i = 0; i < ListCount(list); ++i) out += ListText(list, i) + " ";
            out += "| ";
        }
        return out;
    }

    // Taps the row of a list that holds `text`.
    static void TapRow(int listId, const std::string& text, bool twice = false) {
        WindowHandle list = ui::DialogItem(ui::ActiveDialog(), listId);
        // The search starts at -1, before the first row, and wants the whole text, so a folder
        // must be named with its brackets, as in "[sub]".
        int row = static_cast<int>(platform::SendMessage(list, ui::LB_FINDSTRINGEXACT, -1,
                                                         reinterpret_cast<intptr_t>(text.c_str())));
        int h = static_cast<int>(platform::SendMessage(list, ui::LB_GETITEMHEIGHT));
        int top = static_cast<int>(platform::SendMessage(list, ui::LB_GETTOPINDEX));
        platform::Rect r = platform::WindowScreenRect(list);
        // The top index is taken off because the list may be scrolled, and half a row aims at the
        // middle. With row 1, top 0 and a height of 16, y is r.y + 1 + 16 + 8 = r.y + 25.
        int y = r.y + 1 + (row - top) * h + h / 2;
        platform::headless::Pointer(platform::PointerEvent::Down, r.x + 10, y);
        platform::headless::Pointer(platform::PointerEvent::Up, r.x + 10, y);
        // The second press of a double tap is a DoubleClick event instead of another Down, and it
        // needs its own Up.
        if (twice) {
            platform::headless::Pointer(platform::PointerEvent::DoubleClick, r.x + 10, y);
            platform::headless::Pointer(platform::PointerEvent::Up, r.x + 10, y);
        }
    }

    static void TypeName(const std::string& name) {
        WindowHandle edit = ui::DialogItem(ui::ActiveDialog(), ui::kFileName);
        ui::SetFocus(edit);
        // Selecting from 0 to -1 takes in the whole text, so the first character typed replaces a
        // name already there, such as camera.fli.
        platform::SendMessage(edit, ui::EM_SETSEL, 0, -1);
        for (char c : name) platform::DeliverChar(c);
    }

    // Turns backslashes into slashes, so that a chosen path can be compared with one made by
    // TempFolder.
    std::string Native(const std::string& chosen) const {
        std::string path = chosen;
        for (char& c : path)
            if (c == '\\') c = '/';
        return path;
    }

    testing_support::TempFolder folder;
};

TEST_F(FileDialogs, OpenListsTheFilmsAndGivesTheOneChosen) {
    std::string lists, name;
    Script script;
    script.At(20, [&] { lists = Lists(); });
    script.At(30, [] { TapRow(ui::kFileList, "B.FLI"); });
    // A step of its own, because the tap queued at 30 must first be delivered by the dialog's loop
    // before the edit shows the name.
    script.At(40, [&] { name = ui::GetDialogItemText(ui::ActiveDialog(), ui::kFileName); });
    script.At(50, [] { Press(ui::VK_RETURN); });
    script.Start();
    ui::FileDialog d = Films(ui::OFN_FILEMUSTEXIST | ui::OFN_PATHMUSTEXIST);
    ASSERT_TRUE(ui::GetOpenFileName(parent, &d));
    EXPECT_EQ(lists, "[..] [sub] | a.fli B.FLI | ");
    EXPECT_EQ(name, "B.FLI");
    EXPECT_EQ(Native(d.file), folder / "B.FLI");
    // Overran is true when the script had to close the dialog itself, more than 500 ms after the
    // last step.
    EXPECT_FALSE(script.Overran());
}

TEST_F(FileDialogs, OpenGoesIntoFoldersAndWantsAFileThatExists) {
    std::string inside;
    Script script;
    script.At(20, [] { TapRow(ui::kFileFolderList, "[sub]", true); });
    script.At(40, [&] { inside = Lists(); });
    script.At(50, [] { TypeName("missing"); });
    script.At(60, [] { Press(ui::VK_RETURN); });  // not there: a box, and it stays
    script.At(80, [] { TapRow(ui::kFileFolderList, "[..]", true); });
    script.At(100, [] { TypeName("sub"); });  // a folder's name goes into it
    script.At(110, [] { Press(ui::VK_RETURN); });
    script.At(130, [] { TapRow(ui::kFileList, "d.fli", true); });  // a double tap chooses
    script.Start();
    ui::FileDialog d = Films(ui::OFN_FILEMUSTEXIST);
    ASSERT_TRUE(ui::GetOpenFileName(parent, &d));
    EXPECT_EQ(inside, "[..] | d.fli | ");
    // The one box belongs to "missing". Typing "sub" names a folder, so it is entered without a
    // box.
    ASSERT_EQ(platform::headless::MessageBoxes().size(), 1u);
    EXPECT_NE(platform::headless::MessageBoxes()[0].text.find("not found"), std::string::npos);
    EXPECT_EQ(Native(d.file), folder / "sub/d.fli");
}

TEST_F(FileDialogs, SavingOverAFilmAsksFirst) {
    struct Case {
        const char* name;
        std::vector<int> answers;  // to the overwrite question, in turn
        std::string typedLater;    // typed after a No
        bool ok;
        std::string file;
        size_t questions;
    } cases[] = {
        {"a", {platform::kAnswerYes}, "", true, "a.fli", 1},
        {"a.fli", {platform::kAnswerNo}, "new", true, "new.fli", 1},
        {"fresh", {}, "", true, "fresh.fli", 0},
        {"b.fli", {platform::kAnswerYes}, "", true, "b.fli", 1},  // names match without regard to
                                                                  // case
    };
    for (const Case& c : cases) {
        // Each case counts its own boxes, so the window system starts clean, and the parent has to
        // be made again after the reset.
        platform::headless::Reset();
        parent = platform::CreateWindow("PARENT", platform::kNoWindow, {0, 0, 240, 320}, ParentProc,
                                        nullptr);
        // Queued before the dialog runs, since the question comes up inside the modal call.
        for (int a : c.answers) platform::headless::QueueBoxAnswer(a);
        Script script;
        script.At(20, [&] { TypeName(c.name); });
        script.At(30, [] { Press(ui::VK_RETURN); });
        if (!c.typedLater.empty()) {
            script.At(50, [&] { TypeName(c.typedLater); });
            script.At(60, [] { Press(ui::VK_RETURN); });
        }
        script.Start();
        ui::FileDialog d = Films(ui::OFN_OVERWRITEPROMPT | ui::OFN_PATHMUSTEXIST);
        d.file = "camera.fli";
        EXPECT_EQ(ui::GetSaveFileName(parent, &d), c.ok) << c.name;
        EXPECT_EQ(Native(d.file), folder / c.file) << c.name;
        const auto& boxes = platform::headless::MessageBoxes();
        ASSERT_EQ(boxes.size(), c.questions) << c.name;
        if (!boxes.empty()) {
            EXPECT_NE(boxes[0].text.find("already exists"), std::string::npos);
            // The low four bits hold the choice of buttons, so the other flags of the box do not
            // matter here.
            EXPECT_EQ(boxes[0].flags & 0x0F, unsigned{platform::kBoxYesNo});
        }
        EXPECT_FALSE(script.Overran()) << c.name;
    }
}

// The overlong name brings one box and leaves the dialog open, so Escape is needed to end it. The
// name given beforehand must then still be in d.file.
TEST_F(FileDialogs, CancelLeavesTheNameAndAPathTooLongIsRefused) {
    Script script;
    script.At(20, [] { TypeName(std::string(150, 'n')); });
    script.At(30, [] { Press(ui::VK_RETURN); });
    script.At(50, [] { Press(ui::VK_ESCAPE); });
    script.Start();
    ui::FileDialog d = Films(ui::OFN_OVERWRITEPROMPT);
    d.file = "camera.fli";
    EXPECT_FALSE(ui::GetSaveFileName(parent, &d));
    EXPECT_EQ(d.file, "camera.fli");
    ASSERT_EQ(platform::headless::MessageBoxes().size(), 1u);
    EXPECT_NE(platform::headless::MessageBoxes()[0].text.find("too long"), std::string::npos);
    EXPECT_FALSE(ui::GetSaveFileName(parent, nullptr));
}

}  // namespace
