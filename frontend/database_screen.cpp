/*
 * Browses the object type table one row at a time in a dialog. The tabs, the arrow buttons and the
 * show-row message lead to ShowRow, which loads the row's type, records row and category in the
 * view state and fills the controls. SearchTypeRow picks the row for a tab or an arrow, starting
 * from what ShowRow last recorded. The state is made on the init message, belongs to the screen's
 * data, and is dropped on destroy after the held type is released.
 */
#include "frontend/database_screen.h"

#include <memory>
#include <vector>

#include "foundation/data_files.h"
#include "foundation/language.h"
#include "platform/log.h"
#include "foundation/strings.h"
#include "frontend/main_window.h"
#include "frontend/object_views.h"
#include "frontend/screens.h"
#include "ui/controls.h"

namespace frontend {
namespace {

// Text numbers of the tabs, index for index with kDatabaseTabClasses, so the two arrays must
// change together; the fourth tab takes 560 and the fifth 555.
constexpr int kTabTexts[5] = {540, 545, 550, 560, 555};

// Closes the screen once the button's message has returned.
constexpr uint32_t kMsgCloseDatabase = platform::kMsgUser + 0x7E1;

constexpr uint32_t kVisible = ui::WS_VISIBLE;
constexpr ui::ControlRow kDatabase[] = {
    {"STATIC", "Database", kVisible | ui::SS_CENTER, 5, 5, 220, 15, -1},
    {"SysTabControl32", "", kVisible, 0, 20, 240, 30, kDatabaseTabs},
    {"CONSULTANAVE", "", kVisible, 5, 80, 220, 100, kDatabaseBrowser},
    {"STATIC", "Name", kVisible | ui::SS_CENTER, 5, 55, 220, 20, kDatabaseName},
    {"EDIT", "", kVisible | ui::ES_MULTILINE | ui::ES_READONLY, 5, 180, 220, 80, kDatabaseText},
    {"IABBUTTON", "BUTTONL.IAB", kVisible, 20, 260, 60, 20, kDatabasePrevious},
    {"IABBUTTON", "BUTTONR.IAB", kVisible, 80, 260, 60, 20, kDatabaseNext},
    {"IABBUTTON", "OK.IAB", kVisible, 140, 260, 60, 20, ui::IDOK},
    {},
};

constexpr const char* kTextsFile = "database.txt";

struct DatabaseScreen {
    DatabaseView view;
    sim::ObjectType* shown = nullptr;  // the shown row's type, held while shown
    std::map<int32_t, RowTexts> texts;  // of the rows without a file of their own
};

std::span<const sim::ObjectTypeRow> Table() { return {sim::ObjectTypeTable, sim::kObjectTypeCount + 1}; }

DatabaseScreen* StateOf(platform::WindowHandle screen) {
    return static_cast<DatabaseScreen*>(ScreenData(screen));
}

int TabOfClass(int32_t objectClass) {
    for (int i = 0; i < 5; ++i)
        if (kDatabaseTabClasses[i] == objectClass) return i;
    return -1;
}

// The type is given back by row number, so this must run while view.row still names the row that
// was loaded. Clearing `shown` makes a second call harmless.
void Release(DatabaseScreen& d) {
    if (d.shown) sim::ReleaseObjectType(d.view.row);
    d.shown = nullptr;
}

void ShowRow(platform::WindowHandle screen, DatabaseScreen& d, int32_t row) {
    Release(d);
    // Out-of-range rows wrap: -1 becomes the last row, kObjectTypeCount becomes 0. The bound is
    // tested before the table is read at that index.
    if (row < 0)
        row = sim::kObjectTypeCount - 1;
    else if (row >= sim::kObjectTypeCount || sim::ObjectTypeTable[row].objectClass == sim::kClassEnd)
        row = 0;
    d.view.row = row;
    d.shown = sim::LoadObjectType(row);
    // The category follows the row now shown, so after a jump to another class the arrows go on
    // within that class.
    d.view.category = d.shown ? d.shown->objectClass : sim::ObjectTypeTable[row].objectClass;
    ui::SendDialogItemMessage(screen, kDatabaseBrowser, kMsgViewSetType, row);
    std::string name, description;
    if (d.shown) {
        name = d.shown->displayName;
        description = d.shown->description;
    } else if (auto it = d.texts.find(row); it != d.texts.end()) {
        name = foundation::PickLanguageText(it->second.name);
        description = foundation::PickLanguageText(it->second.description);
    }
    // The table's own name is the last resort, for a loaded type with an empty name as well as for
    // a row without any text.
    if (name.empty()) name = foundation::PickLanguageText(sim::ObjectTypeTable[row].displayName);
    ui::SetDialogItemText(screen, kDatabaseName, name);
    ui::SetDialogItemText(screen, kDatabaseText, description);
    const int tab = TabOfClass(d.view.category);
    if (tab >= 0) ui::SendDialogItemMessage(screen, kDatabaseTabs, ui::TCM_SETCURSEL, tab);
}

void Step(platform::WindowHandle screen, DatabaseScreen& d, int step) {
    // When no other row of the category turns up, the search gives back the current row, and the
    // type is not released and loaded again for nothing.
    const int32_t row = SearchTypeRow(Table(), d.view.row, d.view.category, step);
    if (row != d.view.row) ShowRow(screen, d, row);
}

intptr_t DatabaseProc(GameSession& session, platform::WindowHandle screen, uint32_t message, intptr_t wParam,
                      intptr_t lParam) {
    DatabaseScreen* d = StateOf(screen);
    if (message == ui::WM_INITDIALOG) {
        if (!d) {
            auto owned = std::make_shared<DatabaseScreen>();
            d = owned.get();
            // The screen's data takes over ownership here; `d` still points to the same object and
            // stays valid until the destroy message.
            SetScreenData(screen, std::move(owned));
        }
        std::vector<uint8_t> bytes;
        if (foundation::ReadDataFile(kTextsFile, &bytes))
            d->texts = ParseDatabaseTexts(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        else
            platform::LogWarning("database: %s cannot be read; the rows without a file of their own go untold",
                                 kTextsFile);
        // The tabs have to be in place before ShowRow below selects one of them.
        for (int i = 0; i < 5; ++i) {
            ui::TabItem item{foundation::LanguageText(kTabTexts[i])};
            ui::SendDialogItemMessage(screen, kDatabaseTabs, ui::TCM_INSERTITEM, i, reinterpret_cast<intptr_t>(&item));
        }
        int32_t row = static_cast<int32_t>(lParam);
        if (row < 0 || row >= sim::kObjectTypeCount) row = 0;
        d->view.category = sim::ObjectTypeTable[row].objectClass;
        d->view.row = row;
        // With step 0 a row inside the table is its own match and is returned unchanged. One
        // beyond the closing row is replaced by the first match from row 0, if there is one.
        ShowRow(screen, *d, SearchTypeRow(Table(), row, d->view.category, 0));
        return 0;
    }
    if (!d) return 0;
    switch (message) {
        case kMsgDatabaseShowRow:
            ShowRow(screen, *d, static_cast<int32_t>(wParam));
            return 0;
        case ui::WM_NOTIFY: {
            const auto* header = reinterpret_cast<const ui::NotifyHeader*>(lParam);
            if (!header || header->id != kDatabaseTabs || header->code != ui::TCN_SELCHANGE) return 0;
            const int tab = static_cast<int>(ui::SendDialogItemMessage(screen, kDatabaseTabs, ui::TCM_GETCURSEL));
            if (tab < 0 || tab >= 5) return 0;
            d->view.category = kDatabaseTabClasses[tab];
            // The current row stays if it already has the tab's class. If the class has no rows,
            // the same row is shown again, and ShowRow puts category and tab back to that row's
            // class.
            ShowRow(screen, *d, SearchTypeRow(Table(), d->view.row, d->view.category, 0));
            return 0;
        }
        case ui::WM_COMMAND:
            if (ui::CommandCode(wParam) != ui::BN_CLICKED) return 0;
            switch (ui::CommandId(wParam)) {
                case kDatabaseNext: Step(screen, *d, 1); break;
                case kDatabasePrevious: Step(screen, *d, -1); break;
                case ui::IDOK:
                case ui::IDCANCEL: platform::PostMessage(screen, kMsgCloseDatabase); break;
                default: break;
            }
            return 0;
        case kMsgCloseDatabase:
            session.currentScreen = platform::kNoWindow;
            platform::DestroyWindow(screen);
            platform::PostMessage(session.mainWindow, kMsgShowMenu);
            return 0;
        case platform::kMsgDestroy:
            // The type must be released first, because clearing the screen's data drops its hold
            // on the state `d` points to.
            Release(*d);
            SetScreenData(screen, nullptr);
            return 0;
        default:
            return 0;
    }
}

}  // namespace

// Reads line by line, with or without a final newline. For example
// "12<tab>Nave|Ship<tab>Texto|Text" has its tabs at 2 and 12, giving row 12, name "Nave|Ship" and
// description "Texto|Text". Further tabs stay in the description, and a later line for the same
// row replaces the earlier one.
std::map<int32_t, RowTexts> ParseDatabaseTexts(std::string_view text) {
    std::map<int32_t, RowTexts> out;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t tab1 = line.find('\t');
        const size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        // The number must have one to four characters, which also keeps the sum below from
        // overflowing.
        if (tab2 == std::string_view::npos || tab1 == 0 || tab1 > 4) continue;
        int32_t row = 0;
        bool digits = true;
        for (char c : line.substr(0, tab1)) {
            digits = digits && c >= '0' && c <= '9';
            row = row * 10 + (c - '0');
        }
        if (!digits || row >= sim::kObjectTypeCount) continue;
        out[row] = {std::string(line.substr(tab1 + 1, tab2 - tab1 - 1)), std::string(line.substr(tab2 + 1))};
    }
    return out;
}

// With classes A, B, A in rows 0 to 2, class A from row 2 with step 1 passes 3, wraps to 0 and
// returns 0. Class B from row 0 with step -1 wraps to 2, then returns 1.
int32_t SearchTypeRow(std::span<const sim::ObjectTypeRow> table, int32_t start, int32_t objectClass, int step) {
    int32_t count = 0;
    while (count < static_cast<int32_t>(table.size()) && table[count].objectClass != sim::kClassEnd) ++count;
    if (count == 0) return start;
    // Answers kClassEnd for a row outside the table, so a `start` such as -1 can be passed without
    // reading out of bounds.
    auto classOf = [&](int32_t row) { return row >= 0 && row < count ? table[row].objectClass : sim::kClassEnd; };
    if (step == 0 && classOf(start) == objectClass) return start;
    const int direction = step < 0 ? -1 : 1;
    int32_t row = start;
    for (int i = 0; i < kRowSearchSteps; ++i) {
        row += direction;
        if (row >= count) row = 0;
        if (row < 0) row = count - 1;
        if (classOf(row) == objectClass) return row;
    }
    return start;
}

void ShowDatabaseScreen(GameSession& session) {
    if (platform::IsWindow(session.currentScreen) && ScreenProcOf(session.currentScreen) == DatabaseProc) return;
    // The backdrop is Database just while ShowScreen runs, then goes back to Main.
    session.backdrop = Backdrop::Database;
    ShowScreen(session, kDatabase, DatabaseProc, 0);
    session.backdrop = Backdrop::Main;
}

const DatabaseView* DatabaseViewOf(platform::WindowHandle screen) {
    // Comparing the procedure first ensures that the screen's data really is a DatabaseScreen
    // before StateOf casts it.
    if (ScreenProcOf(screen) != DatabaseProc) return nullptr;
    const DatabaseScreen* d = StateOf(screen);
    return d ? &d->view : nullptr;
}

}  // namespace frontend
