#include "program_start.hpp"

#include <cstdio>
#include <string>
#include <string_view>

#include "base/memory.hpp"
#include "base/version.hpp"
#include "commands/first_figures.hpp"
#include "commands/overview_ahead.hpp"
#include "shell/pdf_child.hpp"
#include "state/app_state.hpp"

namespace korvelin::main {

// The start's key to a writing connection (store/write_key.hpp): the start prepares the
// database before any command runs, so before any own-write guard can.
struct ProgramStart {
    static store::WriteKey write_key() { return store::WriteKey(); }
};

void begin_process() { memory::tune_allocator(); }

commands::App start_program(Front front) {
    // The environment is read here, once: the program's context holds what it said.
    context::Context context = context::read_configuration(front.env, shell::pdf_child_reader(), shell::table_child_reader());
    context.today = front.today;
    start_up(context, ProgramStart::write_key(), stderr);
    // Lives until the process ends, never destroyed: commands may still hold it when the
    // window closes or the input ends.
    auto* const state = new state::AppState(context.data.database, state::load_book, context.opener);
    commands::App app{.context = std::move(context),
                      .state = *state,
                      .emit = std::move(front.emit),
                      .updater = std::move(front.updater),
                      .windows = std::move(front.windows),
                      .bank_timings = {},
                      .broker = std::move(front.broker)};
    app.save_dialog = std::move(front.save_dialog);
    app.export_quiet = front.export_quiet;
    if (front.ahead == Ahead::book_and_history) app.overview_ahead = std::make_shared<commands::OverviewAhead>();
    app.first_figures = std::make_shared<commands::FirstFigures>();
    commands::read_kept(app);
    app.state.on_book_kept([app](const std::shared_ptr<const ledger::Book>& book) { commands::book_kept(app, book); });
    watch_foreign_writes(app);
    watch_idle_book(app);
    preload_book(app, front.ahead);
    return app;
}

namespace {

// The options, and the data folder named without making it.
std::string help_text() {
    const std::string folder = context::data_root(context::process_environment()).string();
    std::string text = std::string(kDescription) + ", версия " + kVersion + ".\n\n";
    text += "Запуск: korvelin [--help | --version]\n";
    text += "Без параметров открывает окно программы.\n\n";
    text += "Параметры:\n";
    text += "  --help     показать эту справку и выйти\n";
    text += "  --version  показать версию и выйти\n\n";
    text += "Папка данных: " + folder + "\n";
    text += "  (KORVELIN_DATA, если задана; иначе " + std::string(kIdentifier) +
            " в APPDATA, XDG_DATA_HOME или ~/.local/share)\n";
    text += "KORVELIN_ANON=1 скрывает имена, номера карт и телефоны.\n";
    return text;
}

}  // namespace

std::optional<int> answer_command_line(int argc, char** argv) {
    std::string_view asked;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument != "--help" && argument != "--version") {
            std::fprintf(stderr, "неизвестный параметр: %s\n\n%s", argv[i], help_text().c_str());
            return 2;
        }
        if (asked.empty()) asked = argument;
    }
    if (asked.empty()) return std::nullopt;
    if (asked == "--version")
        std::printf("%s %s\n", kProductName, kVersion);
    else
        std::fputs(help_text().c_str(), stdout);
    return 0;
}

}  // namespace korvelin::main
