/*
 * Finds the accounts that a bank's page lists but no filed statement names yet, and fetches the
 * first statement of a chosen one. accounts_task runs the site's account script, refuses the whole
 * list if one entry is malformed, and then takes away the numbers read from the latest filed
 * statements. fetch_account_task needs no plan: it builds a run of one job and lets the run's
 * callback fill its single slot. Both stop at once when the bank's window is not open.
 */
#include "bank/accounts.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "bank/plan.hpp"
#include "notation/day.hpp"
#include "import/reply.hpp"
#include "records/page_answer.hpp"
#include "store/schema.hpp"

namespace korvelin::bank::accounts {
namespace {

constexpr std::size_t kMaxName = 100;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_capital(char c) { return c >= 'A' && c <= 'Z'; }

// Unicode scalar values of a text the JSON reader has already checked as UTF-8.
std::size_t scalar_count(std::string_view text) {
    // In UTF-8 each byte after a character's first has the form 10xxxxxx, so counting the other
    // bytes counts characters: a Cyrillic letter of two bytes adds 1.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

bool is_valid_account(const BankAccount& account) {
    // all_of is true for no characters at all, so it is the length test that refuses an empty id.
    if (account.id.size() < 6 || account.id.size() > 20 || !std::all_of(account.id.begin(), account.id.end(), is_digit))
        return false;
    if (scalar_count(account.name) > kMaxName) return false;
    if (!account.currency.empty() &&
        (account.currency.size() != 3 || !std::all_of(account.currency.begin(), account.currency.end(), is_capital)))
        return false;
    return account.kind == "Saving" || account.kind == "Current";
}

std::vector<BankAccount> drop_known(std::vector<BankAccount> accounts, const std::set<std::string>& known) {
    std::erase_if(accounts, [&](const BankAccount& account) { return known.contains(account.id); });
    return accounts;
}

Result<std::vector<BankAccount>> read_page_list(const nlohmann::json& answer) {
    Result<std::vector<BankAccount>> list = records::read_account_list(answer);
    if (!list) return fail(::fmt::format("список счетов: {}", list.error()));
    // An empty list passes this check and is returned as a success.
    if (!std::all_of(list->begin(), list->end(), is_valid_account))
        return fail("банк вернул список счетов в неожиданном виде");
    return list;
}

Result<std::vector<BankAccount>> accounts_task(const Connector& connector, const BankSite& site) {
    if (!has_window(connector, site)) return fail(login_needed());
    // The page is asked first: the database and the statement files are touched only once its list
    // has proved valid.
    KRV_TRY(const nlohmann::json answer, run::query(connector.windows, site, site.accounts_script, connector.timings));
    KRV_TRY(std::vector<BankAccount> listed, read_page_list(answer));
    KRV_TRY(store::Connection db, context::open_read(connector.context));
    // A statement whose number can't be read adds nothing to this set, so its account is still
    // offered as new.
    KRV_TRY(const std::set<std::string> known,
            plan::known_numbers(db, site.id,
                                plan::StatementFiles{.data_root = connector.context.data.root,
                                                     .read = connector.context.read_pdf,
                                                     .kept = *connector.numbers}));
    return drop_known(std::move(listed), known);
}

Result<ImportReply> fetch_account_task(const Connector& connector, const BankSite& site, std::string_view number,
                                       std::string_view name, Day from, Day today) {
    if (!has_window(connector, site)) return fail(login_needed());
    // Kept in a named local because the run below holds only a reference to it. The account folder
    // stays empty: the page is sent just the number and the days.
    const std::vector<FetchJob> jobs{FetchJob{.account = {},
                                              .name = std::string(name),
                                              .from = notation::day_text(from),
                                              .to = notation::day_text(today),
                                              .number = std::string(number)}};
    FetchRun run{.connector = connector,
                 .site = site,
                 .jobs = jobs,
                 .titles = {::fmt::format("{} · с {}", name, day::dotted(from))},
                 .slots = Slots(1)};
    const Status ran = run::run_jobs(
        connector.windows, site, jobs,
        [&run](std::size_t, Result<std::vector<std::uint8_t>> outcome) { import_single_result(run, std::move(outcome)); },
        connector.timings);
    // The callback fills the slot whether the statement was imported or refused, so an empty slot
    // means no result came and the run's own error is answered.
    if (run.slots[0]) return std::move(*run.slots[0]);
    return import::refusal(run.titles[0], run::missing_message(ran));
}

}  // namespace korvelin::bank::accounts
