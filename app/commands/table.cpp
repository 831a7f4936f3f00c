// The one table of the commands, a row each, and the run of one wrapper.
#include <fmt/format.h>

#include <array>
#include <atomic>
#include <memory>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "commands/about.hpp"
#include "commands/banks.hpp"
#include "commands/broker.hpp"
#include "commands/budget.hpp"
#include "commands/edits.hpp"
#include "commands/links.hpp"
#include "commands/marks.hpp"
#include "commands/reading.hpp"
#include "commands/snapshots.hpp"
#include "commands/statements.hpp"
#include "commands/tax.hpp"
#include "commands/update.hpp"
#include "commands/wrap.hpp"
#include "records/bank_account.hpp"
#include "records/bank_entry.hpp"
#include "records/bond_card.hpp"
#include "records/command_args.hpp"
#include "records/import_reply.hpp"
#include "records/invest_view.hpp"
#include "records/update.hpp"

namespace korvelin::commands {
namespace {

using namespace wrap;
using namespace records;

// In the order the interface documents them.
constexpr std::array kCommands{
    row<"about", NoArgs, AboutInfo, about>,
    row<"update_check", NoArgs, std::optional<UpdateInfo>, update_check>,
    row<"update_install", NoArgs, Null, update_install>,
    row<"overview", PeriodArgs, Overview, overview>,
    row<"analytics", PeriodArgs, Analytics, analytics>,
    row<"completeness", NoArgs, Completeness, completeness>,
    row<"history", HistoryArgs, std::vector<BalanceDay>, history>,
    row<"operations", OperationsArgs, OpsPage, operations>,
    row<"directory", NoArgs, Directory, directory>,
    row<"registry_edit", RegistryEditArgs, std::optional<Edit>, registry_edit>,
    row<"mark_suggest", MarkSuggestArgs, std::vector<PatternSuggestion>, mark_suggest>,
    row<"mark_preview", LabelPatternArgs, MarkPreview, mark_preview>,
    row<"untracked_suggest", UntrackedSuggestArgs, std::vector<PatternSuggestion>, untracked_suggest>,
    row<"untracked_preview", LabelPatternArgs, UntrackedPreview, untracked_preview>,
    row<"category_rule_preview", CategoryRulePreviewArgs, RulePreview, category_rule_preview>,
    row<"import_pdf", ImportPdfArgs, ImportReply, import_pdf>,
    row<"adopt_pdf", AdoptPdfArgs, ImportReply, adopt_pdf>,
    row<"banks", NoArgs, std::vector<BankEntry>, banks>,
    row<"bank_open", BankIdArgs, Null, bank_open>,
    row<"bank_close", BankIdArgs, Null, bank_close>,
    row<"bank_fetch", BankIdArgs, std::vector<ImportReply>, bank_fetch>,
    row<"bank_fetch_gap", BankFetchGapArgs, ImportReply, bank_fetch_gap>,
    row<"bank_accounts", BankIdArgs, std::vector<BankAccount>, bank_accounts>,
    row<"bank_fetch_account", BankFetchAccountArgs, ImportReply, bank_fetch_account>,
    row<"snapshots", AccountArgs, std::vector<SnapshotRow>, snapshots>,
    row<"set_snapshot", SetSnapshotArgs, Null, set_snapshot>,
    row<"delete_snapshot", DeleteSnapshotArgs, Null, delete_snapshot>,
    row<"invest", NoArgs, InvestView, invest>,
    row<"invest_token", Secret<InvestTokenArgs>, Null, invest_token>,
    row<"invest_sync", NoArgs, std::string, invest_sync>,
    row<"invest_bond", InvestBondArgs, BondCard, invest_bond>,
    row<"tax_year", TaxYearArgs, TaxYearReport, tax_year>,
    row<"open_link", OpenLinkArgs, Null, open_link>,
    row<"distribution", NoArgs, Distribution, distribution>,
    row<"pay_periods", NoArgs, std::vector<PayPeriod>, pay_periods>,
    row<"budget_edit", BudgetEditArgs, Null, budget_edit>,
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

std::string internal_error(const std::exception& e) { return ::fmt::format("внутренняя ошибка: {}", e.what()); }
std::string internal_error() { return "внутренняя ошибка: неизвестное исключение"; }

void run_wrapper(const Command& command, const App& app, const std::string& args, Respond respond) {
    // However the wrapper ends, the call is answered exactly once.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    const Respond once = [answered, respond = std::move(respond)](Answer answer) {
        if (!answered->exchange(true)) respond(std::move(answer));
    };
    // A command never ends the process: whatever a body throws becomes its answer.
    try {
        command.wrapper(app, args, once);
    } catch (const std::exception& e) {
        once(fail(internal_error(e)));
    } catch (...) {
        once(fail(internal_error()));
    }
}

}  // namespace korvelin::commands
