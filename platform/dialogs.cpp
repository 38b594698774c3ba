/*
 * Routes message boxes to an installed presenter or to the active backend, which receives its
 * strings in UTF-8.
 */
#include "platform/dialogs.h"

#include "platform/backend.h"
#include "platform/text.h"

namespace platform {
namespace {
MessageBoxPresenter gPresenter = nullptr;
}  // namespace

void SetMessageBoxPresenter(MessageBoxPresenter presenter) { gPresenter = presenter; }

int MessageBox(WindowHandle owner, std::string_view text, std::string_view caption,
               unsigned flags) {
    // The headless backend bypasses the presenter; its address, not its name, decides this.
    if (gPresenter && &ActiveBackend() != &HeadlessBackend()) {
        return gPresenter(owner, text, caption, flags);
    }
    return ActiveBackend().messageBox(owner, Cp1252ToUtf8(text), Cp1252ToUtf8(caption), flags);
}

}  // namespace platform
