// Message boxes drawn as dialogs: the caption, an icon by the flags, the text broken into
// lines, and a row of buttons, the first of them the default.
#include <algorithm>
#include <string>

#include "foundation/language.h"
#include "platform/dialogs.h"
#include "ui/dialog.h"

namespace ui {
namespace {

// The id is both the control's id in the dialog and the answer the caller receives.
struct Button {
    int id;
    const char* text[2];  // Spanish, English
};

constexpr Button kOk{IDOK, {"Aceptar", "OK"}};
constexpr Button kCancel{IDCANCEL, {"Cancelar", "Cancel"}};
constexpr Button kYes{IDYES, {"S\xED", "Yes"}};
constexpr Button kNo{IDNO, {"No", "No"}};

// The low four bits choose the set, and a value not listed gives OK alone. The order here is the
// order on screen from left to right, and the default button's index counts along it.
std::vector<Button> ButtonsFor(unsigned flags) {
    switch (flags & 0x0F) {
        case platform::kBoxOkCancel:
            return {kOk, kCancel};
        case platform::kBoxYesNoCancel:
            return {kYes, kNo, kCancel};
        case platform::kBoxYesNo:
            return {kYes, kNo};
        default:
            return {kOk};
    }
}

// Null means no icon, which also moves the text to the left edge and widens it.
const char* IconName(unsigned flags) {
    switch (flags & 0xF0) {
        case platform::kBoxIconStop:
            return "stop";
        case platform::kBoxIconQuestion:
            return "question";
        case platform::kBoxIconWarning:
            return "warning";
        case platform::kBoxIconInformation:
            return "information";
        default:
            return nullptr;
    }
}

// Escape answers Cancel only where there is a Cancel button; a Yes/No box wants an answer.
intptr_t BoxProc(WindowHandle dialog, uint32_t message, intptr_t wParam, intptr_t) {
    if (message == WM_INITDIALOG) {
        // The focus starts on the default button, so Enter answers with it.
        intptr_t def = platform::SendMessage(dialog, DM_GETDEFID);
        // The default button's id is in the low word of the reply. Returning 0 follows the Windows
        // convention that the procedure has set the focus itself.
        SetFocus(DialogItem(dialog, LowWord(def)));
        return 0;
    }
    if (message != WM_COMMAND) return 0;
    int id = CommandId(wParam);
    // Returning 1 marks the command as handled without ending the dialog, so the box stays open.
    // This holds for a box with only OK as well.
    if (id == IDCANCEL && DialogItem(dialog, IDCANCEL) == platform::kNoWindow) return 1;
    if (id == IDOK || id == IDCANCEL || id == IDYES || id == IDNO) {
        EndDialog(dialog, id);
        return 1;
    }
    return 0;
}

// Measures by asking DrawText to calculate only, so a bitmap of one pixel is enough to get a
// canvas.
int TextHeight(std::string_view text, int width) {
    Bitmap32 scratch;
    ResizeBitmap(&scratch, 1, 1);
    Canvas canvas = CanvasFor(&scratch);
    return DrawText(canvas, text, Rect{0, 0, width, 1}, kTextWordBreak | kTextCalcRect);
}

}  // namespace

int MessageBoxDialog(WindowHandle owner, std::string_view text, std::string_view caption,
                     unsigned flags) {
    constexpr int kWidth = 224, kIcon = 24, kButtonW = 62, kButtonH = 22, kGap = 6;
    const char* icon = IconName(flags);
    int textX = icon ? 8 + kIcon + 8 : 8;
    // With an icon the text starts at 40 and is 224 - 2 - 40 - 8 = 174 wide; without one it starts
    // at 8 and is 206 wide.
    int textW = kWidth - 2 - textX - 8;
    int lineHeight = std::max(StockFont(FontId::Control).height, 1);
    // At least one line and at most 200 rows, so a long text cannot stretch the box without limit.
    int textH = std::clamp(TextHeight(text, textW), lineHeight, 200);
    int bodyH = std::max(textH, icon ? kIcon : 0);
    int captionH = lineHeight + 5;
    // A string_view need not end in a zero, but the template is given C strings. These copies live
    // until DialogBox has returned.
    std::string captionText(caption), bodyText(text);
    DialogTemplate t;
    t.caption = captionText.c_str();
    t.width = kWidth;
    t.height = 2 + captionH + 8 + bodyH + 10 + kButtonH + 8;
    if (icon) t.items.push_back({ControlRow{"BoxIcon", icon, WS_VISIBLE, 8, 8, kIcon, kIcon, -1}});
    t.items.push_back({ControlRow{"STATIC", bodyText.c_str(), WS_VISIBLE, textX,
                                  8 + (bodyH - textH) / 2, textW, textH, -1}});
    std::vector<Button> buttons = ButtonsFor(flags);
    int count = static_cast<int>(buttons.size());
    // Bits 8 to 11 hold the default button's index from zero. With two buttons, flags of 0x200 ask
    // for index 2 and get 1, the last.
    int defaultIndex = std::min(static_cast<int>((flags >> 8) & 0x0F), count - 1);
    int rowW = count * kButtonW + (count - 1) * kGap;
    // Three buttons take 3 * 62 + 2 * 6 = 198 pixels, so the row starts at (222 - 198) / 2 = 12
    // and the buttons stand at 12, 80 and 148.
    int x = (kWidth - 2 - rowW) / 2, y = 8 + bodyH + 10;
    int language = foundation::LanguageIndex() == 1 ? 1 : 0;
    for (int i = 0; i < count; ++i) {
        uint32_t style =
            WS_VISIBLE | WS_TABSTOP | (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        t.items.push_back({ControlRow{"BUTTON", buttons[static_cast<size_t>(i)].text[language],
                                      style, x + i * (kButtonW + kGap), y, kButtonW, kButtonH,
                                      buttons[static_cast<size_t>(i)].id}});
    }
    int answer = DialogBox(owner, t, BoxProc);
    // A negative result is no button's id, so the caller gets the default button's answer instead.
    return answer < 0 ? buttons[static_cast<size_t>(defaultIndex)].id : answer;
}

void InstallMessageBoxes() {
    platform::SetMessageBoxPresenter(MessageBoxDialog);
}

}  // namespace ui
