// The game's dialog templates and the procedures that go with them.
#include <map>
#include <string>

#include "foundation/strings.h"
#include "ui/dialog.h"

namespace ui {
namespace {

constexpr uint32_t kVisible = WS_CHILD | WS_VISIBLE;
constexpr uint32_t kPush = kVisible | WS_TABSTOP | BS_PUSHBUTTON;
constexpr int kSmall = static_cast<int>(FontId::Tahoma10);

// Sets only the control row; a font or a fallback is filled in afterwards on the returned item.
TemplateItem Item(const char* cls, const char* text, uint32_t style, int x, int y, int w, int h,
                  int id) {
    return TemplateItem{ControlRow{cls, text, style, x, y, w, h, id}};
}

// The splash shown while the program loads: the logo above a two-line label.
DialogTemplate Splash() {
    DialogTemplate t;
    t.caption = "";
    t.style = 0;
    t.width = 200;
    t.height = 120;
    t.items = {Item("IABBUTTON", "LOGO.IAB", kVisible, 39, 4, 120, 70, -1),
               Item("STATIC", "Orvex\nPlease wait while the program is loading......",
                    kVisible | SS_CENTER, 4, 80, 190, 34, -1)};
    return t;
}

// The key reference sheet: keys on the left, what they do on the right, and the three
// letter keys whose meaning Shift changes.
DialogTemplate Keys(bool english) {
    // Keys and actions are two separate labels matched only by line number, 21 lines each in both
    // languages. A line added to one must be added at the same place in the other.
    const char* keys =
        english
            ? "Arrows\nSpace\nBackspace\n1 2 3\n4 5\n6 ... 0\nR\nT / Y\nF1 ... F5\nF6 ... F9\n"
              "Home / End\nDelete\nH\nP\nV\nEscape\nShift+A E J\nShift+H C W\nShift+Esc\nF1 (hold)\n"
              "Spc K F Q"
            : "Flechas\nEspacio\nRetroceso\n1 2 3\n4 5\n6 ... 0\nR\nT / Y\nF1 ... F5\nF6 ... F9\n"
              "Inicio / Fin\nSupr\nH\nP\nV\nEsc\nMay\xFAs+A E J\nMay\xFAs+H C W\nMay\xFAs+Esc\nF1 "
              "(mantener)\nEsp K F Q";
    // Some Spanish literals are split after a hex escape because the escape takes in every hex
    // digit that follows: \xED directly before the "a" of "a de misiles" would be read as one
    // longer number.
    const char* actions =
        english
            ? "steer\nfire the lasers\nmissile at the target\nmissile bay\nthrottle down / up\n"
              "throttle 0 ... full\nnearest enemy fighter\nnext / previous enemy\n"
              "look ahead, back, left, right, up\noutside cameras\nnext / previous ship\n"
              "camera mode\nhead-up display\npause\nframe rate\nabandon the mission\n"
              "attack, engage, join\nhome, continue, wait\neject\nthis sheet\n"
              "film: pause, step, fast, +10 s"
            : "dirigir la nave\ndisparar los l\xE1seres\nmisil al objetivo\nbah\xED"
              "a de misiles\n"
              "menos / m\xE1s gas\ngas de 0 a m\xE1ximo\ncaza enemigo m\xE1s cercano\n"
              "enemigo siguiente / anterior\nmirar delante, atr\xE1s, izq., der., arriba\n"
              "c\xE1maras exteriores\nnave siguiente / anterior\nmodo de c\xE1mara\n"
              "visor\npausa\nim\xE1genes por segundo\nabandonar la misi\xF3n\n"
              "atacar, enfrentar, formaci\xF3n\na casa, continuar, esperar\neyectarse\nesta hoja\n"
              "v\xED" "deo: pausa, paso, r\xE1pido, +10 s";
    DialogTemplate t;
    t.caption = english ? "Keys" : "Teclas";
    t.x = 0;
    t.y = 0;
    t.width = 240;
    t.height = 320;
    TemplateItem left = Item("STATIC", keys, kVisible, 3, 2, 66, 222, -1);
    TemplateItem right = Item("STATIC", actions, kVisible, 70, 2, 166, 222, -1);
    // Both columns need the same font for their lines to stay level. At a cell height of 10, the
    // 21 lines take 210 of the label's 222 rows.
    left.font = right.font = kSmall;
    // OK comes first, so the sheet opens with the focus on it.
    t.items = {Item("BUTTON", "OK", kPush | BS_DEFPUSHBUTTON, 69, 262, 100, 26, IDOK),
               left,
               right,
               Item("BUTTON", "A", kPush, 3, 232, 55, 22, 100),
               Item("BUTTON", "E", kPush, 61, 232, 55, 22, 101),
               Item("BUTTON", english ? "Shift" : "May\xFAs", kPush, 119, 232, 55, 22, 102),
               Item("BUTTON", "J", kPush, 177, 232, 55, 22, 103)};
    return t;
}

// The text input: a label above an EDIT, OK and Cancel beside it.
DialogTemplate TextInput() {
    // Caption, label and edit field start empty because AskTextProc fills them when the dialog
    // opens. It finds the label as 1198 and the field as 1144, so those ids must agree in both
    // places.
    DialogTemplate t;
    t.caption = "";
    t.x = 5;
    t.y = 60;
    t.width = 230;
    t.height = 80;
    TemplateItem ok = Item("IABBUTTON", "ok.iab", kVisible | WS_TABSTOP, 168, 4, 56, 22, IDOK);
    // Names a plain button with a caption as the substitute for the picture button, under the same
    // id, so AskTextProc need not know which of them is shown.
    ok.fallbackClass = "BUTTON";
    ok.fallbackText = "OK";
    TemplateItem cancel =
        Item("IABBUTTON", "cancel.iab", kVisible | WS_TABSTOP, 168, 30, 56, 22, IDCANCEL);
    cancel.fallbackClass = "BUTTON";
    cancel.fallbackText = "Cancel";
    t.items = {Item("STATIC", "", kVisible, 4, 4, 158, 16, 1198),
               Item("EDIT", "", kVisible | WS_TABSTOP | ES_AUTOHSCROLL, 4, 24, 158, 22, 1144), ok,
               cancel};
    return t;
}

// Both languages of the key sheet are built together, and the id given to FindDialogTemplate picks
// one.
struct Templates {
    DialogTemplate splash = Splash();
    DialogTemplate keysSpanish = Keys(false);
    DialogTemplate keysEnglish = Keys(true);
    DialogTemplate textInput = TextInput();
};

const Templates& AllTemplates() {
    // Built on the first call and kept until the program ends, so the pointers FindDialogTemplate
    // returns stay valid between calls.
    static const Templates templates;
    return templates;
}

// The key sheet's Shift flag and the captions it hid, per open dialog.
struct ShiftState {
    bool on = false;
    // Holds the plain captions while `on` is true, in the order of kShiftedButtons.
    std::string saved[3];
};
std::map<WindowHandle, ShiftState>& ShiftStates() {
    static std::map<WindowHandle, ShiftState> states;
    return states;
}

// The two arrays and ShiftState::saved run in parallel: button 103 takes text 3000 and keeps its
// plain caption in saved[2]. Id 102 is left out because it is the Shift button itself.
constexpr int kShiftedButtons[3] = {100, 101, 103};
constexpr int kShiftedTexts[3] = {2990, 2995, 3000};

// Both members refer to the caller's data, which must outlast the dialog.
struct AskTextCall {
    std::string_view prompt;
    std::string* text;
};

// Counts bytes and is applied when the text is read back, not to the text first put into the
// field.
constexpr size_t kAskTextLimit = 128;

intptr_t AskTextProc(WindowHandle dialog, uint32_t message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            // With WM_INITDIALOG, lParam carries the pointer AskText gave to DialogBox; later
            // messages have to fetch it through DialogParameter.
            auto* call = reinterpret_cast<AskTextCall*>(lParam);
            SetWindowText(dialog, call->prompt);
            SetDialogItemText(dialog, 1198, call->prompt);
            SetDialogItemText(dialog, 1144, *call->text);
            return 1;
        }
        case WM_COMMAND: {
            int id = CommandId(wParam);
            // The call lives on AskText's stack for as long as the dialog runs.
            auto* call = reinterpret_cast<AskTextCall*>(DialogParameter(dialog));
            // Kept as it is typed, so a dialog ended by the program's quit gives it back too.
            if (id == 1144 && CommandCode(wParam) == EN_CHANGE && call) {
                *call->text = GetDialogItemText(dialog, 1144).substr(0, kAskTextLimit);
                return 1;
            }
            if (id != IDOK && id != IDCANCEL) return 0;
            // Cancel stores the text too, so only the id passed to EndDialog tells the two answers
            // apart.
            if (call) *call->text = GetDialogItemText(dialog, 1144).substr(0, kAskTextLimit);
            EndDialog(dialog, id);
            return 1;
        }
        default:
            return 0;
    }
}

}  // namespace

// The English key sheet has the id after the Spanish one. An unknown id gives null, which a caller
// must test for unless it passes one of the ids listed here.
const DialogTemplate* FindDialogTemplate(int id) {
    const Templates& t = AllTemplates();
    switch (id) {
        case kSplashDialog:
            return &t.splash;
        case kKeysDialog:
            return &t.keysSpanish;
        case kKeysDialog + 1:
            return &t.keysEnglish;
        case kTextInputDialog:
            return &t.textInput;
        default:
            return nullptr;
    }
}

// Ends the dialog on OK or Cancel and runs the Shift button, id 102, which among these templates
// only the key sheet has. Each open dialog has its own ShiftState, made at WM_INITDIALOG and
// dropped at destruction.
intptr_t SplashDialogProc(WindowHandle dialog, uint32_t message, intptr_t wParam, intptr_t lParam) {
    (void)lParam;
    switch (message) {
        case WM_INITDIALOG:
            // Assigning replaces anything stored under the same handle, so a dialog starts
            // unshifted.
            ShiftStates()[dialog] = ShiftState{};
            return 1;
        case platform::kMsgDestroy:
            // Done on destruction rather than beside EndDialog, so the entry also goes when the
            // window is closed some other way.
            ShiftStates().erase(dialog);
            return 0;
        case WM_COMMAND: {
            int id = CommandId(wParam);
            if (id == IDOK || id == IDCANCEL) {
                EndDialog(dialog, id);
                return 1;
            }
            if (id != 102) return 0;
            ShiftState& shift = ShiftStates()[dialog];
            shift.on = !shift.on;
            for (int i = 0; i < 3; ++i) {
                if (shift.on) {
                    // The caption has to be saved before the next call overwrites it. The first
                    // press stores "A" in saved[0] and shows text 2990; the second press puts "A"
                    // back.
                    shift.saved[i] = GetDialogItemText(dialog, kShiftedButtons[i]).substr(0, 32);
                    SetDialogItemText(dialog, kShiftedButtons[i],
                                      foundation::LanguageText(kShiftedTexts[i]));
                } else {
                    SetDialogItemText(dialog, kShiftedButtons[i], shift.saved[i]);
                }
            }
            // Keeps the Shift button drawn as pressed for as long as the shifted captions show.
            SendDialogItemMessage(dialog, 102, BM_SETSTATE, shift.on ? 1 : 0);
            return 1;
        }
        default:
            return 0;
    }
}

bool AskText(WindowHandle owner, std::string_view prompt, std::string* text) {
    // The dialog gets this local's address, which works because DialogBox returns only once the
    // dialog is over. Any result other than IDOK gives false, though the text may have changed by
    // then.
    AskTextCall call{prompt, text};
    return DialogBox(owner, *FindDialogTemplate(kTextInputDialog), AskTextProc,
                     reinterpret_cast<intptr_t>(&call)) == IDOK;
}

}  // namespace ui
