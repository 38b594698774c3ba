/*
 * Keeps the paths of up to eight folders in fixed slots and, when a stop signal arrives, empties
 * and removes each from inside the handler. Registering a folder fills a free slot and makes sure
 * the handlers are installed; forgetting it only lowers the slot's flag. The handler reads a path
 * only while that flag is up.
 */
#include "platform/stop_cleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace platform {

namespace {

constexpr int kSlots = 8;
constexpr size_t kPathBytes = 4096;

struct Slot {
    std::atomic<bool> used{false};
    char path[kPathBytes] = {};
};

Slot gSlots[kSlots];
std::atomic<bool> gInstalled{false};

// Only system calls from here on: the handler runs wherever the program was stopped.
void EmptyAndRemove(const char* folder) {
    int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        alignas(8) char buffer[4096];
        for (;;) {
            long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (long at = 0; at < n;) {
                auto* entry = reinterpret_cast<struct dirent64*>(buffer + at);
                const char* name = entry->d_name;
                bool dots = name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
                // Flag 0 unlinks files and links but not directories, so a folder that holds a
                // subfolder loses its files and stays, because rmdir then fails.
                if (!dots) ::unlinkat(fd, name, 0);
                at += entry->d_reclen;
            }
        }
        ::close(fd);
    }
    ::rmdir(folder);
}

// The signal is blocked while its handler runs, so the one raised at the end takes effect on
// return; with the default action restored, the program then ends by that signal and its parent
// sees so.
extern "C" void OnStop(int signal) {
    for (Slot& s : gSlots)
        if (s.used.load()) EmptyAndRemove(s.path);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void InstallOnce() {
    if (gInstalled.exchange(true)) return;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGABRT}) {
        struct sigaction now {};
        if (::sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) continue;
        struct sigaction mine {};
        mine.sa_handler = OnStop;
        sigemptyset(&mine.sa_mask);
        ::sigaction(signal, &mine, nullptr);
    }
}

std::string_view Trimmed(std::string_view folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    return folder;
}

}  // namespace

bool RemoveOnStopSignal(std::string_view folder) {
    folder = Trimmed(folder);
    if (folder.empty() || folder.size() >= kPathBytes) return false;
    for (Slot& s : gSlots) {
        // A folder removed some other way frees its slot.
        if (s.used.load() && ::access(s.path, F_OK) == 0) continue;
        // The flag goes down before the path is overwritten and up after the terminator, so a
        // signal in between skips the slot instead of acting on a half-written path.
        s.used.store(false);
        std::memcpy(s.path, folder.data(), folder.size());
        s.path[folder.size()] = '\0';
        s.used.store(true);
        InstallOnce();
        return true;
    }
    return false;
}

void ForgetOnStopSignal(std::string_view folder) {
    folder = Trimmed(folder);
    for (Slot& s : gSlots)
        if (s.used.load() && folder == s.path) s.used.store(false);
}

}  // namespace platform
