// Shared fixtures of the controls' tests: a clean headless window system with the baked
// fonts, a parent window that logs what its controls tell it, scripted input for modal
// loops, and taps and keys in screen coordinates.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/language.h"
#include "platform/headless.h"
#include "platform/windows.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/font.h"

namespace ui_test {

using platform::WindowHandle;

// What the parent was told: WM_COMMAND (id, code, control) and WM_NOTIFY (id, code).
struct Told {
    uint32_t message;
    int id;
    int code;
    intptr_t control;
};

struct ParentLog {
    std::vector<Told> told;
    intptr_t notifyAnswer = 0;  // what WM_NOTIFY answers (non-zero refuses)
};

inline ParentLog& Log() {
    static ParentLog log;
    return log;
}

inline intptr_t ParentProc(WindowHandle, uint32_t message, intptr_t wParam, intptr_t lParam) {
    if (message == ui::WM_COMMAND) {
        Log().told.push_back({message, ui::CommandId(wParam), ui::CommandCode(wParam), lParam});
    } else if (message == ui::WM_NOTIFY) {
        auto* header = reinterpret_cast<const ui::NotifyHeader*>(lParam);
        Log().told.push_back(
            {message, header->id, header->code, static_cast<intptr_t>(header->from)});
        return Log().notifyAnswer;
    }
    return 0;
}

// Steps run by a timer at their virtual times, so they act while a modal loop runs.
class Script {
  public:
    Script() = default;
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;
    ~Script() {
        if (platform::IsWindow(window_)) platform::DestroyWindow(window_);
    }
    void At(uint32_t ms, std::function<void()> step) { steps_.push_back({ms, std::move(step)}); }
    // Starts the timer; steps are due relative to now.
    void Start() {
        start_ = platform::TickCount();
        window_ = platform::CreateWindow("SCRIPT", platform::kNoWindow, {}, Proc, this);
        platform::ShowWindow(window_, false);
        platform::SetTimer(window_, 1, 5);
    }
    // A modal loop still running after the last step is ended, so a fault fails the test
    // instead of hanging it.
    bool Overran() const { return overran_; }

  private:
    struct Step {
        uint32_t at;
        std::function<void()> run;
    };
    static intptr_t Proc(WindowHandle window, uint32_t message, intptr_t, intptr_t) {
        auto* self = static_cast<Script*>(platform::WindowData(window));
        if (message != platform::kMsgTimer || !self) return 0;
        uint32_t now = platform::TickCount() - self->start_;
        while (self->next_ < self->steps_.size() && self->steps_[self->next_].at <= now) {
            self->steps_[self->next_++].run();
        }
        if (self->next_ == self->steps_.size() && now > self->last() + 500 &&
            ui::ActiveDialog() != platform::kNoWindow) {
            self->overran_ = true;
            ui::EndDialog(ui::ActiveDialog(), -2);
        }
        return 0;
    }
    uint32_t last() const { return steps_.empty() ? 0 : steps_.back().at; }
    std::vector<Step> steps_;
    size_t next_ = 0;
    uint32_t start_ = 0;
    WindowHandle window_ = platform::kNoWindow;
    bool overran_ = false;
};

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::headless::Reset();
        Log() = ParentLog{};
        foundation::SetLanguageIndex(1);  // the tests read the English texts
        ASSERT_EQ(ui::LoadStockFonts(ORVEX_GAME_DIR "/fonts/"), ui::kFontCount)
            << "the build bakes the fonts into " ORVEX_GAME_DIR "/fonts";
        parent = platform::CreateWindow("PARENT", platform::kNoWindow,
                                        {0, 0, platform::kScreenWidth, platform::kScreenHeight},
                                        ParentProc, nullptr);
    }
    void TearDown() override {
        platform::DestroyWindow(parent);
        platform::headless::Reset();
    }

    WindowHandle Make(const char* cls, const char* text, uint32_t style, platform::Rect rect,
                      int id, uint32_t exStyle = 0) {
        return ui::CreateControl(cls, text, style | ui::WS_CHILD | ui::WS_VISIBLE, exStyle, rect,
                                 parent, id);
    }

    WindowHandle parent = platform::kNoWindow;
};

// Input for script steps: queued, delivered by the loop that runs.
inline void Touch(WindowHandle window, int x, int y) {
    platform::Rect r = platform::WindowScreenRect(window);
    platform::headless::Pointer(platform::PointerEvent::Down, r.x + x, r.y + y);
    platform::headless::Pointer(platform::PointerEvent::Up, r.x + x, r.y + y);
}
inline void Press(int vk) {
    platform::headless::PressKey(vk);
    platform::headless::ReleaseKey(vk);
}

// A tap at a point of a window, delivered.
inline void TapIn(WindowHandle window, int x, int y) {
    Touch(window, x, y);
    platform::headless::AdvanceTime(1);
}

inline void DoubleTapIn(WindowHandle window, int x, int y) {
    platform::Rect r = platform::WindowScreenRect(window);
    platform::headless::Pointer(platform::PointerEvent::Down, r.x + x, r.y + y);
    platform::headless::Pointer(platform::PointerEvent::Up, r.x + x, r.y + y);
    platform::headless::Pointer(platform::PointerEvent::DoubleClick, r.x + x, r.y + y);
    platform::headless::Pointer(platform::PointerEvent::Up, r.x + x, r.y + y);
    platform::headless::AdvanceTime(1);
}

// A key pressed and released, delivered.
inline void Key(int vk) {
    Press(vk);
    platform::headless::AdvanceTime(1);
}

inline void Type(const std::string& text) {
    for (char c : text) platform::DeliverChar(c);
    platform::headless::AdvanceTime(1);
}

inline int ListCount(WindowHandle list) {
    return static_cast<int>(platform::SendMessage(list, ui::LB_GETCOUNT));
}

inline std::string ListText(WindowHandle list, int index) {
    intptr_t n = platform::SendMessage(list, ui::LB_GETTEXTLEN, index);
    if (n < 0) return "<none>";
    std::string text(static_cast<size_t>(n) + 1, '\0');
    platform::SendMessage(list, ui::LB_GETTEXT, index, reinterpret_cast<intptr_t>(text.data()));
    text.resize(static_cast<size_t>(n));
    return text;
}

}  // namespace ui_test
