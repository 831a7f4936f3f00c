// The one table from command name to wrapper, and the run of one wrapper.
#include <fmt/format.h>

#include <array>
#include <exception>

#include "commands/wrap.hpp"
#include "commands/wrappers.hpp"

namespace korvelin::commands {
namespace {

namespace w = wrapper;

constexpr std::array kCommands{
    Command{"about", w::about},
    Command{"update_check", w::update_check},
    Command{"update_install", w::update_install},
    Command{"overview", w::overview},
    Command{"analytics", w::analytics},
    Command{"completeness", w::completeness},
    Command{"history", w::history},
    Command{"operations", w::operations},
    Command{"directory", w::directory},
    Command{"registry_edit", w::registry_edit},
    Command{"mark_suggest", w::mark_suggest},
    Command{"mark_preview", w::mark_preview},
    Command{"untracked_suggest", w::untracked_suggest},
    Command{"untracked_preview", w::untracked_preview},
    Command{"category_rule_preview", w::category_rule_preview},
    Command{"import_pdf", w::import_pdf},
    Command{"adopt_pdf", w::adopt_pdf},
    Command{"banks", w::banks},
    Command{"bank_open", w::bank_open},
    Command{"bank_close", w::bank_close},
    Command{"bank_fetch", w::bank_fetch},
    Command{"bank_fetch_gap", w::bank_fetch_gap},
    Command{"bank_accounts", w::bank_accounts},
    Command{"bank_fetch_account", w::bank_fetch_account},
    Command{"snapshots", w::snapshots},
    Command{"set_snapshot", w::set_snapshot},
    Command{"delete_snapshot", w::delete_snapshot},
    Command{"invest", w::invest},
    Command{"invest_token", w::invest_token},
    Command{"invest_sync", w::invest_sync},
    Command{"invest_bond", w::invest_bond},
    Command{"tax_year", w::tax_year},
    Command{"open_link", w::open_link},
    Command{"distribution", w::distribution},
    Command{"pay_periods", w::pay_periods},
    Command{"budget_edit", w::budget_edit},
};

// The shortest and longest names: anything outside is no command, unread.
constexpr std::size_t kShortestName = 5;
constexpr std::size_t kLongestName = 21;

}  // namespace

std::span<const Command> command_table() { return kCommands; }

const Command* find_command(std::string_view name) {
    if (name.size() < kShortestName || name.size() > kLongestName) return nullptr;
    for (const Command& command : kCommands)
        if (command.name.size() == name.size() && command.name == name) return &command;
    return nullptr;
}

Answer run_wrapper(const Command& command, const App& app, const std::string& args) {
    // A command never ends the process: whatever a body throws becomes its answer.
    try {
        return command.wrapper(app, args);
    } catch (const std::exception& e) {
        return fail(::fmt::format("внутренняя ошибка: {}", e.what()));
    } catch (...) {
        return fail("внутренняя ошибка: неизвестное исключение");
    }
}

Answer not_connected(std::string_view command) {
    return fail(::fmt::format("команда {} ещё не подключена", command));
}

}  // namespace korvelin::commands
