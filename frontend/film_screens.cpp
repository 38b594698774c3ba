#include "frontend/film_screens.h"

#include "frontend/paintplane.h"
#include "sim/master.h"

namespace frontend {

void PlayFilm(GameSession& s, const std::string& path) {
    CloseScreen(s);
    if (platform::IsWindow(s.simWindow)) platform::DestroyWindow(s.simWindow);
    s.simWindow = platform::kNoWindow;
    platform::WindowHandle film = sim::OpenFilmWindow(s.mainWindow, path, MissionHost());
    sim::SimWindow* sw = sim::SimWindowOf(film);
    if (!sw) return;
    s.simWindow = film;
    s.currentScreen = film;
    platform::Rect r = platform::WindowRect(s.mainWindow);
    platform::SendMessage(s.mainWindow, platform::kMsgSize, 0, platform::PackPoint(r.width, r.height));
    sim::StartSimTimer(sw, 1);
    platform::ShowWindow(film, true);
    platform::SetFocus(film);
}

}  // namespace frontend
