// The program's start (program_start.hpp, shared with the test stand) with the window's
// parts, then the window shell until the main window closes; once its event loop runs,
// the central bank's data is refreshed in the background.
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "commands/app.hpp"
#include "program_start.hpp"
#include "program_updater.hpp"
#include "refresh_at_start.hpp"
#include "router.hpp"
#include "shell/bridge.hpp"
#include "shell/main_window.hpp"
#include "shell/painting.hpp"
#include "shell/save_dialog.hpp"
#include "shell/web_windows.hpp"
#include "window_events.hpp"

namespace {

constexpr int kShellFailed = 101;

// Leave without static destructors: a worker may still be busy with a command or with
// the book built at start, and SQLite rolls back whatever it left unfinished.
[[noreturn]] void leave(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace korvelin;
    main::begin_process();
    if (const std::optional<int> answered = main::answer_command_line(argc, argv)) return *answered;
    shell::choose_painting();
    const commands::App app = main::start_program({.env = context::process_environment(),
                                                   .today = std::nullopt,
                                                   .emit = shell::emit,
                                                   .windows = shell::web_windows(),
                                                   .updater = main::program_updater(argc, argv),
                                                   .broker = {},
                                                   .ahead = main::Ahead::book_and_history,
                                                   .save_dialog = shell::save_dialog()});
    shell::StartOptions options{.data_dir = app.context.data.root,
                                .writer = app.context.writer,
                                .router = main::router_for(app),
                                .on_ready = [app] { main::setup_and_reload(app); },
                                .on_close_request = [windows = app.windows] {
                                    main::on_window_event(windows, "main", main::WindowEvent::CloseRequested);
                                }};
    if (Status started = shell::start(std::move(options)); !started) {
        std::fprintf(stderr, "приложение не запустилось: %s\n", started.error().c_str());
        leave(kShellFailed);
    }
    shell::run();
    leave(0);
}
