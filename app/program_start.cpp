#include "program_start.hpp"

#include <cstdio>

#include "base/memory.hpp"
#include "commands/overview_ahead.hpp"
#include "shell/pdf_child.hpp"
#include "state/app_state.hpp"

namespace korvelin::main {

std::optional<int> begin_process(int argc, char** argv) {
    // A child reading one PDF: nothing else of the program is set up.
    if (const std::optional<int> read = shell::reading_mode(argc, argv)) return read;
    memory::tune_allocator();
    return std::nullopt;
}

commands::App start_program(Front front) {
    // The environment is read here, once: the program's context holds what it said.
    context::Context context = context::read_configuration(front.env, shell::pdf_child_reader());
    context.today = front.today;
    start_up(context, stderr);
    // Lives until the process ends, never destroyed: commands may still hold it when the
    // window closes or the input ends.
    auto* const state = new state::AppState(context.data.database, state::load_book, context.opener.read);
    commands::App app{.context = std::move(context),
                      .state = state,
                      .emit = std::move(front.emit),
                      .updater = std::move(front.updater),
                      .windows = std::move(front.windows),
                      .bank_timings = {},
                      .broker = std::move(front.broker)};
    app.save_dialog = std::move(front.save_dialog);
    app.export_quiet = front.export_quiet;
    if (front.ahead == Ahead::book_and_history) app.overview_ahead = std::make_shared<commands::OverviewAhead>();
    watch_foreign_writes(app);
    watch_idle_book(app);
    preload_book(app, front.ahead);
    return app;
}

}  // namespace korvelin::main
