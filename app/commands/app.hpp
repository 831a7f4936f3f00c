#pragma once
// What every command wrapper works with: the handle of the running program and the shape
// of a wrapper. The table of all commands is in table.hpp.
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "bank/agreement_numbers.hpp"
#include "bank/window.hpp"
#include "base/result.hpp"
#include "commands/kept_files.hpp"
#include "context/context.hpp"
#include "import/kept_statements.hpp"
#include "invest/api.hpp"
#include "shell/save_dialog.hpp"
#include "shell/web_windows.hpp"

namespace korvelin::state {
struct AppState;
}
namespace korvelin::shell {
struct Updater;
}

namespace korvelin::commands {

struct OverviewAhead;
struct FirstFigures;

// The running program as a command sees it: its context, the cached book, the page's
// listeners and the windows beside the main one.
struct App {
    // The program's effects, settled at start.
    context::Context context;
    // The cached book, and the only way to a writing connection (state::OwnWriteGuard):
    // a program is never built without it.
    state::AppState& state;
    // Delivers an event to the page: its name and its payload as JSON text.
    std::function<void(std::string_view event, std::string_view payload_json)> emit;
    // The self-update; none where the program has no feed (window tests, the stand).
    std::shared_ptr<shell::Updater> updater = nullptr;
    // The shell's windows in the program; none on the test stand.
    shell::Windows windows = {};
    // The bank window watcher's pace.
    bank::WatchTimings bank_timings = {};
    // Where broker requests go. Made by its constructor, not copied from `{}`: GCC 12
    // takes that copy for a read of its text before the text is made
    // (-Wmaybe-uninitialized) wherever a program is built without naming it.
    invest::api::Endpoint broker = invest::api::Endpoint();
    // The first overview worked out at start (overview_ahead.hpp); none where the start
    // does not work it out.
    std::shared_ptr<OverviewAhead> overview_ahead = nullptr;
    // Where a month's overview and feed asked for before the first book is built are
    // answered from the month's own operations (first_figures.hpp): set where the start
    // builds the book behind them; elsewhere (none) they build it.
    std::shared_ptr<FirstFigures> first_figures = nullptr;
    // Statements of unknown contracts as their import parsed them, until their file is
    // adopted or the program ends.
    std::shared_ptr<import::KeptStatements> kept_statements = std::make_shared<import::KeptStatements>();
    // The files the page previews, by the key each preview answered, until imported or
    // let go (kept_files.hpp).
    std::shared_ptr<KeptFiles> kept_files = std::make_shared<KeptFiles>();
    // The agreement numbers the bank plan read from filed statements, while their files
    // stay as they were read (bank/agreement_numbers.hpp).
    std::shared_ptr<bank::agreement::KeptNumbers> agreement_numbers = std::make_shared<bank::agreement::KeptNumbers>();
    // Where the user's files go: the save dialog in the program; on the test stand the
    // place a call names.
    shell::SaveDialog save_dialog = {};
    // How long an export runs before the page is told its progress ("export-progress").
    std::chrono::milliseconds export_quiet = std::chrono::seconds(1);
};

// A command's answer: its result as JSON text ("null" for none), or the user's message.
using Answer = Result<std::string>;

// Takes a command's answer once, on whichever thread has it.
using Respond = std::function<void(Answer)>;

// Decodes the call's JSON arguments, runs the body and answers its outcome. Runs on a
// worker of the command pool or the reading queue; a bank run is answered later, from
// the bank queue. The call's text is its own: let go once read, so that a file's bytes
// sent as numbers are not held twice while the command works.
using Wrapper = void (*)(const App& app, std::string args, const Respond& respond);

// What the body of a bank command gives once it has checked its arguments: the run,
// handed to the bank queue, whose outcome is the command's answer.
template <class T>
struct QueuedRun {
    std::function<Result<T>()> run;
};

// What the body of a command that may read a statement file gives, run on the command
// pool: its answer when it needed no read, else the run that reads, handed to the
// reading queue, whose outcome is the command's answer.
template <class T>
struct ReadingRun {
    std::optional<T> answered;
    std::function<T()> run;
};

// Where a command runs: on the command pool, or, when it reads statement files, on the
// reading queue, so that its wait for a reading child never holds a worker of the pool.
enum class Runs { on_pool, on_reading_queue };

struct Command {
    std::string_view name;
    Wrapper wrapper;
    Runs runs = Runs::on_pool;
};

// Every command, in the order the interface documents them.
std::span<const Command> command_table();
// The command whose name is exactly `name` (bytes, case and blanks count), or nullptr.
const Command* find_command(std::string_view name);
// The same in any table of rows: a name of any length is found.
const Command* find_command(std::span<const Command> table, std::string_view name);

// The wrapper run so that nothing escapes it: an exception out of a body becomes
// "внутренняя ошибка: {what}". `respond` is called once, now or later.
void run_wrapper(const Command& command, const App& app, std::string args, Respond respond);

// The same text for an exception caught anywhere a command's work runs.
std::string internal_error(const std::exception& e);
std::string internal_error();

}  // namespace korvelin::commands
