// The program's start: the steps before the window, then the window shell until the
// main window closes.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/version.hpp"
#include "router.hpp"
#include "shell/main_window.hpp"

namespace {

// KORVELIN_DATA when set, else the identifier under APPDATA, XDG_DATA_HOME or
// ~/.local/share (the current folder when none of them is known).
std::filesystem::path data_folder() {
    auto env = [](const char* name) -> std::string {
        const char* value = std::getenv(name);
        return value ? value : "";
    };
    if (std::string data = env("KORVELIN_DATA"); !data.empty()) return data;
    std::filesystem::path base;
    if (std::string appdata = env("APPDATA"); !appdata.empty())
        base = appdata;
    else if (std::string xdg = env("XDG_DATA_HOME"); !xdg.empty())
        base = xdg;
    else if (std::string home = env("HOME"); !home.empty())
        base = std::filesystem::path(home) / ".local" / "share";
    return base / korvelin::kIdentifier;
}

constexpr int kShellFailed = 101;

}  // namespace

int main() {
    using namespace korvelin;
    const std::filesystem::path data = data_folder();

    // Start-up steps before the window (the database) go here.

    shell::StartOptions options;
    options.data_dir = data;
    options.router = main::route_command;
    if (Status started = shell::start(std::move(options)); !started) {
        std::fprintf(stderr, "приложение не запустилось: %s\n", started.error().c_str());
        return kShellFailed;
    }
    shell::run();
    // Leave without static destructors: a worker may still be busy with a command, and
    // SQLite rolls back whatever it left unfinished.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);
}
