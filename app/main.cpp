// The program's start: the database made ready (a failure is kept for the window to
// show), the book built in the background, then the window shell until the main window
// closes; once its event loop runs, the central bank's data is refreshed in the
// background.
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "base/memory.hpp"
#include "commands/app.hpp"
#include "commands/overview_ahead.hpp"
#include "context/configuration.hpp"
#include "program_updater.hpp"
#include "refresh_at_start.hpp"
#include "router.hpp"
#include "shell/bridge.hpp"
#include "shell/main_window.hpp"
#include "shell/painting.hpp"
#include "shell/pdf_child.hpp"
#include "shell/web_windows.hpp"
#include "startup.hpp"
#include "state/app_state.hpp"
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
    // A child reading one PDF for the program: nothing else of the program is set up.
    if (const std::optional<int> read = shell::reading_mode(argc, argv)) return *read;
    memory::tune_allocator();
    shell::choose_painting();
    // The environment is read here, once: the program's context holds what it said.
    context::Context context = context::read_configuration(context::process_environment());
    context.read_pdf = shell::pdf_child_reader();
    main::start_up(context, stderr);

    // Lives until the process ends, never destroyed: commands may still hold it when the
    // window closes.
    static auto* const state = new state::AppState(context.data.database, state::load_book, context.opener.read);
    commands::App app{.context = context,
                      .state = state,
                      .emit = shell::emit,
                      .updater = main::program_updater(argc, argv),
                      .windows = shell::web_windows(),
                      .bank_timings = {}};
    app.overview_ahead = std::make_shared<commands::OverviewAhead>();
    main::watch_foreign_writes(app);
    main::watch_idle_book(app);
    main::preload_book(app);
    shell::StartOptions options;
    options.data_dir = context.data.root;
    options.writer = context.writer;
    options.router = main::router_for(app);
    options.on_ready = [app] { main::setup_and_reload(app); };
    options.on_close_request = [windows = app.windows] {
        main::on_window_event(windows, "main", main::WindowEvent::CloseRequested);
    };
    if (Status started = shell::start(std::move(options)); !started) {
        std::fprintf(stderr, "приложение не запустилось: %s\n", started.error().c_str());
        leave(kShellFailed);
    }
    shell::run();
    leave(0);
}
