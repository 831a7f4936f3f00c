// The router's table of the commands, built from their rows, and the run of one wrapper.
#include <fmt/format.h>

#include <array>
#include <atomic>
#include <memory>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "commands/table.hpp"

namespace korvelin::commands {
namespace {

// The rows' commands in the table's order.
template <class... Rows>
constexpr std::array<Command, sizeof...(Rows)> commands_of(std::tuple<Rows...>*) {
    return {Rows::command...};
}

constexpr auto kCommands = commands_of(static_cast<CommandRows*>(nullptr));

}  // namespace

std::span<const Command> command_table() { return kCommands; }

const Command* find_command(std::span<const Command> table, std::string_view name) {
    for (const Command& command : table)
        if (command.name == name) return &command;
    return nullptr;
}

const Command* find_command(std::string_view name) { return find_command(kCommands, name); }

std::string internal_error(const std::exception& e) { return ::fmt::format("внутренняя ошибка: {}", e.what()); }
std::string internal_error() { return "внутренняя ошибка: неизвестное исключение"; }

void run_wrapper(const Command& command, const App& app, std::string args, Respond respond) {
    // However the wrapper ends, the call is answered exactly once.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    const Respond once = [answered, respond = std::move(respond)](Answer answer) {
        if (!answered->exchange(true)) respond(std::move(answer));
    };
    // A command never ends the process: whatever a body throws becomes its answer.
    try {
        command.wrapper(app, std::move(args), once);
    } catch (const std::exception& e) {
        once(fail(internal_error(e)));
    } catch (...) {
        once(fail(internal_error()));
    }
}

}  // namespace korvelin::commands
