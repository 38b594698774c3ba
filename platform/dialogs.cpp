#include "platform/dialogs.h"

#include "platform/backend.h"
#include "platform/text.h"

namespace platform {

int MessageBox(WindowHandle owner, std::string_view text, std::string_view caption,
               unsigned flags) {
    return ActiveBackend().messageBox(owner, Cp1252ToUtf8(text), Cp1252ToUtf8(caption), flags);
}

}  // namespace platform
