#pragma once
// The start the program and the test stand share: the configuration,
// the database made ready, the cached book and its watchers, and the running program
// built over them. Each hands only what differs: the window, or the standard streams.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "base/day.hpp"
#include "commands/app.hpp"
#include "context/configuration.hpp"
#include "invest/api.hpp"
#include "shell/save_dialog.hpp"
#include "shell/web_windows.hpp"
#include "startup.hpp"

namespace korvelin::shell {
struct Updater;
}

namespace korvelin::main {

// First thing in main(): the allocator tuned.
void begin_process();

// What the program and the stand hand the start.
struct Front {
    // Where the configuration is read from: the process's environment, or the stand's
    // with its own data folder.
    context::Lookup env;
    // A day fixed for every command (the stand's --today); none: the calendar.
    std::optional<Day> today;
    // Delivers an event to the page: the window's bridge, or a line on standard output.
    std::function<void(std::string_view event, std::string_view payload_json)> emit;
    // The windows beside the main one; none on the stand.
    shell::Windows windows;
    // The self-update; none without a feed.
    std::shared_ptr<shell::Updater> updater;
    // Where broker requests go.
    invest::api::Endpoint broker;
    // With a page of its own the first overview is worked out at start as well.
    Ahead ahead;
    // Where the user's files go; on the stand the place a call names.
    shell::SaveDialog save_dialog = {};
    // How long an export runs before its progress is told.
    std::chrono::milliseconds export_quiet = std::chrono::seconds(1);
};

// The configuration read from `front.env`, statement PDFs read in the reading child
// (shell::pdf_child_reader), the database made ready (start_up, failures to
// standard error), the cached book (alive until the process ends), the page told of
// another program's writes, the idle check, and the book built in the background.
// Gives the running program; the central bank's refresh is the caller's to start.
commands::App start_program(Front front);

// The program's own command line, read right after the reading mode: `--version` and
// `--help` print to standard output and give 0, anything else is refused on standard
// error with the help and gives 2; none of them opens a window or touches the data folder,
// the database or the network. No argument: none is given, and the window opens.
std::optional<int> answer_command_line(int argc, char** argv);

}  // namespace korvelin::main
