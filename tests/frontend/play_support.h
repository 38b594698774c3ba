// The whole game run inside a test: the message loop's work is the test's own body, after
// which the program quits; and a tap of the stylus on the screen, delivered at once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "foundation/data_files.h"
#include "frontend/main_window.h"
#include "platform/headless.h"
#include "platform/windows.h"

namespace frontend_test {

using PlayBody = std::function<void(platform::WindowHandle main, frontend::GameSession& session)>;

// `scripted` runs the game as a scripted run does (nothing written into the program's
// folder); `trace`, when given, receives the start-up steps; `folders` chooses the data and
// the player's folders. The program's exit code.
inline int PlayGame(const PlayBody& body, bool scripted = false, std::vector<std::string>* trace = nullptr,
                    const foundation::FolderChoice& folders = {}) {
    struct Context {
        const PlayBody* body;
        platform::WindowHandle main = platform::kNoWindow;
    } context{&body};
    frontend::GameStart start;
    start.folders = folders;
    start.trace = trace;
    start.mainWindow = &context.main;
    auto run = [](void* c) {
        auto& ctx = *static_cast<Context*>(c);
        platform::DeliverMessages();
        if (frontend::GameSession* s = frontend::SessionOf(ctx.main)) (*ctx.body)(ctx.main, *s);
        if (!platform::QuitPosted()) platform::PostQuit(0);
        platform::DeliverMessages();
        return platform::QuitCode();
    };
    return frontend::RunGame(start, frontend::MessageLoop{run, &context, scripted});
}

inline void TapScreen(int x, int y) {
    platform::headless::Pointer(platform::PointerEvent::Down, x, y);
    platform::DeliverMessages();
    platform::headless::Pointer(platform::PointerEvent::Up, x, y);
    platform::DeliverMessages();
}

}  // namespace frontend_test
