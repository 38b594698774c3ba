/*
 * Runs the open and save file dialogs, with a folder list, a file list, a name field and a file
 * type that a button steps through. Run fills a Session on its stack, builds the template and
 * passes the session's address to DialogBox; FileDialogProc picks it up again for each message.
 * Refresh rebuilds the lists from the session's folder and filter, so it has to follow a change to
 * either. Confirm is the one way to success: it checks the typed name, stores the path in the
 * caller's request and closes the dialog.
 */
#include "ui/file_dialog.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/data_files.h"
#include "foundation/language.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/text.h"
#include "ui/dialog.h"

namespace ui {
namespace {

// The dialog's own texts: Spanish, English.
struct Text {
    const char* words[2];
};
constexpr Text kOpen{{"Abrir", "Open"}};
constexpr Text kSave{{"Guardar", "Save"}};
constexpr Text kSaveAs{{"Guardar como", "Save as"}};
constexpr Text kCancel{{"Cancelar", "Cancel"}};
constexpr Text kName{{"Nombre:", "Name:"}};
constexpr Text kType{{"Tipo:", "Type:"}};
constexpr Text kNotFound{
    {"No se encuentra el archivo.\nCompruebe el nombre.", "File not found.\nCheck the name."}};
constexpr Text kNoFolder{{"La carpeta no existe.", "The folder does not exist."}};
constexpr Text kTooLong{{"El nombre es demasiado largo.", "The name is too long."}};
// The Spanish text is in two pieces because a hex escape runs on over any hex digits that follow,
// and the D and e of the next word are such digits. The file name goes in front, hence the leading
// spaces.
constexpr Text kReplace{
    {" ya existe.\n\xBF"
     "Desea reemplazarlo?",
     " already exists.\nDo you want to replace it?"}};

const char* Say(const Text& text) {
    return text.words[foundation::LanguageIndex() == 1 ? 1 : 0];
}

struct Session {
    FileDialog* request = nullptr;
    bool save = false;
    std::string folder;                                        // with a trailing '\'
    std::vector<std::pair<std::string, std::string>> filters;  // description, patterns
    size_t filter = 0;
    std::string title;
};

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}
bool IsAbsolute(std::string_view path) {
    return !path.empty() && (IsSeparator(path[0]) || path.find(':') != std::string_view::npos);
}

// Names are appended straight to the result, so it must end in a backslash: "C:/Data" becomes
// "C:\Data\", and an empty folder becomes "\".
std::string WithSeparator(std::string folder) {
    std::replace(folder.begin(), folder.end(), '/', '\\');
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

std::vector<std::string> Split(std::string_view text, char by) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(by, start);
        if (end == std::string_view::npos) end = text.size();
        parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Takes descriptions and patterns in turn, parted by NUL characters or '|'. "Text|*.txt|All|*.*|"
// splits into five parts, the last empty, and gives two pairs; a description with no pattern is
// dropped. The list returned is never empty, which Refresh and the type button need to index it.
std::vector<std::pair<std::string, std::string>> ParseFilter(std::string filter) {
    std::replace(filter.begin(), filter.end(), '\0', '|');
    std::vector<std::string> parts = Split(filter, '|');
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (!parts[i + 1].empty()) pairs.emplace_back(parts[i], parts[i + 1]);
    }
    if (pairs.empty()) pairs.emplace_back("*.*", "*");
    return pairs;
}

// The folder above, or "" at the top.
std::string Parent(const std::string& folder) {
    // "\Data\Maps\" gives "\Data\", "\Data\" gives "\", and both "\" and "C:\" give the empty
    // string.
    std::string f = folder;
    while (!f.empty() && f.back() == '\\') f.pop_back();
    size_t cut = f.find_last_of('\\');
    if (cut == std::string::npos) return "";
    return f.substr(0, cut + 1);
}

// The end of a long path, so the label shows where one is.
std::string Shortened(const std::string& path, int width) {
    const Font& font = StockFont(FontId::Control);
    if (TextWidth(font, path) <= width) return path;
    // Drops one more leading character at a time until the tail fits. If not even the last
    // character fits after the dots, the whole path is returned.
    for (size_t cut = 1; cut < path.size(); ++cut) {
        std::string tail = "..." + path.substr(cut);
        if (TextWidth(font, tail) <= width) return tail;
    }
    return path;
}

void Refresh(WindowHandle dialog, Session* s) {
    // Shown as the user's system writes paths, whatever separators the folder was given with.
    SetDialogItemText(dialog, kFileFolderLabel, Shortened(platform::Utf8ToCp1252(platform::ShownPath(s->folder)), 230));
    WindowHandle folders = DialogItem(dialog, kFileFolderList);
    platform::SendMessage(folders, LB_RESETCONTENT);
    auto add = [](WindowHandle list, const std::string& text) {
        platform::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<intptr_t>(text.c_str()));
    };
    // The folder list has no LBS_SORT, so this entry stays first. It is left out where there is no
    // folder above.
    if (!Parent(s->folder).empty()) add(folders, "[..]");
    for (const std::string& name : platform::ListSubfolders(s->folder))
        add(folders, "[" + name + "]");
    WindowHandle files = DialogItem(dialog, kFileList);
    platform::SendMessage(files, LB_RESETCONTENT);
    // A file matching two patterns, as "a.txt" does for "*.txt;a.*", is listed once.
    std::set<std::string> names;
    for (const std::string& pattern : Split(s->filters[s->filter].second, ';')) {
        if (pattern.empty()) continue;
        for (const std::string& name : platform::ListFolder(s->folder, pattern)) names.insert(name);
    }
    for (const std::string& name : names) add(files, name);
    SetDialogItemText(dialog, kFileType, s->filters[s->filter].first);
}

void EnterFolder(WindowHandle dialog, Session* s, const std::string& item) {
    if (item == "[..]") {
        std::string up = Parent(s->folder);
        if (!up.empty()) s->folder = up;
    } else if (item.size() > 2) {
        // Strips the brackets Refresh put on: "[Maps]" adds "Maps\" to the folder, which so keeps
        // its trailing backslash. An empty item, as when nothing is selected, leaves the folder as
        // it was.
        s->folder += item.substr(1, item.size() - 2) + "\\";
    }
    Refresh(dialog, s);
}

std::string ListText(WindowHandle list, int index) {
    intptr_t length = platform::SendMessage(list, LB_GETTEXTLEN, index);
    if (length < 0) return "";
    // One byte more than the length, for the NUL that LB_GETTEXT writes; the resize below takes it
    // off again.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    platform::SendMessage(list, LB_GETTEXT, index, reinterpret_cast<intptr_t>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

void Complain(WindowHandle dialog, const Session* s, const Text& text) {
    platform::MessageBox(dialog, Say(text), s->title, platform::kBoxOk | platform::kBoxIconWarning);
}

void Confirm(WindowHandle dialog, Session* s) {
    std::string name = GetDialogItemText(dialog, kFileName);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    if (name.empty()) return;
    std::string full = IsAbsolute(name) ? name : s->folder + name;
    // Tested before the extension is added, so typing the name of a folder opens it here and
    // doesn't end the dialog.
    if (platform::FolderExists(full)) {
        s->folder = WithSeparator(full);
        SetDialogItemText(dialog, kFileName, "");
        Refresh(dialog, s);
        return;
    }
    const FileDialog& r = *s->request;
    size_t slash = full.find_last_of("\\/");
    std::string base = slash == std::string::npos ? full : full.substr(slash + 1);
    // Only the last part is searched, so a dot in a folder name doesn't count: with the extension
    // "txt", "\v1.2\map" becomes "\v1.2\map.txt". Appending at the end leaves slash valid for the
    // uses below.
    if (base.find('.') == std::string::npos && !r.defaultExtension.empty())
        full += "." + r.defaultExtension;
    // The extra 1 is room for a terminating NUL: with maxLength 260, 259 characters pass and 260
    // are refused.
    if (full.size() + 1 > r.maxLength) return Complain(dialog, s, kTooLong);
    std::string folder = slash == std::string::npos ? s->folder : full.substr(0, slash + 1);
    if ((r.flags & OFN_PATHMUSTEXIST) && !platform::FolderExists(folder))
        return Complain(dialog, s, kNoFolder);
    bool exists = platform::FileExists(full);
    if (!s->save && (r.flags & OFN_FILEMUSTEXIST) && !exists) return Complain(dialog, s, kNotFound);
    if (s->save && (r.flags & OFN_OVERWRITEPROMPT) && exists) {
        std::string question =
            full.substr(slash == std::string::npos ? 0 : slash + 1) + Say(kReplace);
        int answer = platform::MessageBox(dialog, question, s->title,
                                          platform::kBoxYesNo | platform::kBoxIconWarning);
        // Any answer but yes goes back to the open dialog, with the name still in its field.
        if (answer != platform::kAnswerYes) return;
    }
    // Written only here, after the checks, so a cancelled dialog leaves the request's file as it
    // was.
    s->request->file = full;
    EndDialog(dialog, IDOK);
}

intptr_t FileDialogProc(WindowHandle dialog, uint32_t message, intptr_t wParam, intptr_t lParam) {
    // The session arrives in lParam with WM_INITDIALOG and is fetched through DialogParameter for
    // other messages. A message that finds none is left unhandled.
    auto* s =
        reinterpret_cast<Session*>(message == WM_INITDIALOG ? lParam : DialogParameter(dialog));
    if (!s) return 0;
    switch (message) {
        case WM_INITDIALOG:
            SetDialogItemText(dialog, kFileName, s->request->file);
            if (s->filters.size() < 2) ShowControl(DialogItem(dialog, kFileNextType), false);
            Refresh(dialog, s);
            return 1;
        case WM_COMMAND: {
            int id = CommandId(wParam), code = CommandCode(wParam);
            if (id == kFileList && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
                WindowHandle list = DialogItem(dialog, kFileList);
                std::string name =
                    ListText(list, static_cast<int>(platform::SendMessage(list, LB_GETCURSEL)));
                // The field is set first because Confirm reads the name from it, not from the
                // list.
                if (!name.empty()) SetDialogItemText(dialog, kFileName, name);
                if (code == LBN_DBLCLK) Confirm(dialog, s);
                return 1;
            }
            if (id == kFileFolderList && code == LBN_DBLCLK) {
                WindowHandle list = DialogItem(dialog, kFileFolderList);
                EnterFolder(
                    dialog, s,
                    ListText(list, static_cast<int>(platform::SendMessage(list, LB_GETCURSEL))));
                return 1;
            }
            if (id == kFileNextType && code == BN_CLICKED) {
                s->filter = (s->filter + 1) % s->filters.size();
                Refresh(dialog, s);
                return 1;
            }
            if (id == IDOK) {
                // With the focus on the folder list and a folder selected, OK opens that folder
                // and doesn't confirm the name.
                WindowHandle folders = DialogItem(dialog, kFileFolderList);
                int chosen = static_cast<int>(platform::SendMessage(folders, LB_GETCURSEL));
                if (platform::Focus() == folders && chosen >= 0)
                    EnterFolder(dialog, s, ListText(folders, chosen));
                else
                    Confirm(dialog, s);
                return 1;
            }
            if (id == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
                return 1;
            }
            return 0;
        }
        default:
            return 0;
    }
}

bool Run(WindowHandle owner, FileDialog* request, bool save) {
    if (!request) return false;
    Session s;
    s.request = request;
    s.save = save;
    s.filters = ParseFilter(request->filter);
    // An empty folder falls back to the main folder, then to the program's; a relative one is
    // joined to the main folder.
    std::string folder = request->folder;
    if (folder.empty()) folder = foundation::MainFolder();
    if (folder.empty()) folder = platform::ProgramFolder();
    if (!IsAbsolute(folder)) folder = foundation::MainFolder() + folder;
    s.folder = WithSeparator(folder);
    s.title = !request->title.empty() ? request->title : Say(save ? kSaveAs : kOpen);

    constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
    auto item = [](const char* cls, const char* text, uint32_t style, int x, int y, int w, int h,
                   int id) {
        return TemplateItem{ControlRow{cls, text, style, x, y, w, h, id}};
    };
    DialogTemplate t;
    t.caption = s.title.c_str();
    t.x = 0;
    t.y = 10;
    t.width = 240;
    t.height = 300;
    // The folder label is 230 wide, the same number Refresh passes to Shortened, so change both
    // together. The items with id -1 are fixed captions that nothing here looks up.
    t.items = {
        item("EDIT", "", kChild | WS_TABSTOP | ES_AUTOHSCROLL, 56, 199, 178, 22, kFileName),
        item("LISTBOX", "", kChild | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_SORT, 108, 18, 126,
             176, kFileList),
        item("LISTBOX", "", kChild | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY, 4, 18, 100, 176,
             kFileFolderList),
        item("BUTTON", ">", kChild | WS_TABSTOP, 210, 225, 24, 20, kFileNextType),
        item("BUTTON", Say(save ? kSave : kOpen), kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 4, 252,
             110, 24, IDOK),
        item("BUTTON", Say(kCancel), kChild | WS_TABSTOP, 124, 252, 110, 24, IDCANCEL),
        item("STATIC", "", kChild, 4, 2, 230, 14, kFileFolderLabel),
        item("STATIC", Say(kName), kChild | SS_CENTERIMAGE, 4, 200, 50, 20, -1),
        item("STATIC", Say(kType), kChild | SS_CENTERIMAGE, 4, 225, 50, 20, -1),
        item("STATIC", "", kChild | SS_CENTERIMAGE, 56, 225, 150, 20, kFileType),
    };
    // The dialog works on the local session through this pointer, so it must not be used after the
    // call returns. Any result but IDOK gives false.
    return DialogBox(owner, t, FileDialogProc, reinterpret_cast<intptr_t>(&s)) == IDOK;
}

}  // namespace

bool GetOpenFileName(WindowHandle owner, FileDialog* dialog) {
    return Run(owner, dialog, false);
}
bool GetSaveFileName(WindowHandle owner, FileDialog* dialog) {
    return Run(owner, dialog, true);
}

}  // namespace ui
