/*
 * Ties the interface to the bank windows: lists the banks, opens and closes a window, and prepares
 * fetches through it. Listing, opening and closing act during the call itself. The other four
 * commands look up the bank, check what they were given and hand back a QueuedRun whose closure
 * holds a connector, the site and the parsed values, so nothing is fetched until that run is
 * started. An id that find_site does not know is refused before any window or run exists.
 */
#include "commands/banks.hpp"

#include "bank/accounts.hpp"
#include "bank/fetch.hpp"
#include "bank/run.hpp"
#include "bank/site.hpp"
#include "bank/status.hpp"
#include "bank/window.hpp"
#include "notation/day.hpp"
#include "shell/pools.hpp"

namespace korvelin::commands {
namespace {

// The bank's row by its exact id.
Result<const bank::BankSite*> site_of(std::string_view id) {
    const bank::BankSite* site = bank::find_site(id);
    if (!site) return fail(bank::unsupported_bank(id));
    return site;
}

// Every fetched statement goes through the inbox and the import of a dropped file, and
// empties the cached book as that import does.
bank::Connector connector(const App& app) {
    // `kept` is a bare pointer taken out of the app's own holder, so what it points to has to
    // outlive every queued run that carries this connector.
    return bank::Connector{.context = app.context,
                           .windows = app.windows,
                           .state = app.state,
                           .kept = app.kept_statements.get(),
                           .numbers = app.agreement_numbers};
}

}  // namespace

Result<std::vector<records::BankEntry>> banks(const App& app) {
    // The closure holds `app` by reference, which is sound only while this call waits for the pool
    // to finish with it.
    return shell::wait_blocking<std::vector<records::BankEntry>>(
        [&app] { return bank::banks_task(app.context, app.windows, *app.agreement_numbers); });
}

Status bank_open(const App& app, records::BankIdArgs bank) {
    const bank::BankSite* site = bank::find_site(bank.id);
    if (!site) return fail(bank::unsupported_bank(bank.id));
    KRV_TRY(const bool created, bank::run::open_window(app.windows, app.context.data.root, *site, app.context.writer));
    // Started for a new window only: one already open got its watcher when it was created, and a
    // second call must not add another.
    if (created) bank::start_watcher(app.windows, app.emit, app.bank_timings, *site);
    return {};
}

Status bank_close(const App& app, records::BankIdArgs bank) {
    const bank::BankSite* site = bank::find_site(bank.id);
    if (!site) return fail(bank::unsupported_bank(bank.id));
    bank::close_window(app.windows, *site);
    return {};
}

Result<QueuedRun<std::vector<records::ImportReply>>> bank_fetch(const App& app, records::BankIdArgs bank) {
    KRV_TRY(const bank::BankSite* site, site_of(bank.id));
    return QueuedRun<std::vector<records::ImportReply>>{
        [connected = connector(app), site] { return bank::fetch_all_task(connected, *site); }};
}

Result<QueuedRun<records::ImportReply>> bank_fetch_gap(const App& app, records::BankFetchGapArgs args) {
    KRV_TRY(const bank::BankSite* site, site_of(args.id));
    KRV_TRY(const Day from, notation::parse_day(args.from));
    KRV_TRY(const Day to, notation::parse_day(args.to));
    // Both ends are inclusive here: with today the 10th, a gap from the 10th to the 10th passes,
    // while the 9th to the 11th is refused.
    if (from > to || to > context::today(app.context)) return fail("неверный период пропуска");
    return QueuedRun<records::ImportReply>{[connected = connector(app), site, account = std::move(args.account), from,
                                            to] { return bank::fetch_gap_task(connected, *site, account, from, to); }};
}

Result<QueuedRun<std::vector<records::BankAccount>>> bank_accounts(const App& app, records::BankIdArgs bank) {
    KRV_TRY(const bank::BankSite* site, site_of(bank.id));
    return QueuedRun<std::vector<records::BankAccount>>{
        [connected = connector(app), site] { return bank::accounts::accounts_task(connected, *site); }};
}

Result<QueuedRun<records::ImportReply>> bank_fetch_account(const App& app, records::BankFetchAccountArgs args) {
    KRV_TRY(const bank::BankSite* site, site_of(args.id));
    if (!bank::accounts::is_valid_account(args.account)) return fail("неверный счёт");
    // Taken once and carried into the run as the period's end, so a run that waits in the queue
    // past midnight still fetches up to the day it was asked for. A period starting today passes
    // the check below.
    const Day today = context::today(app.context);
    KRV_TRY(const Day from, notation::parse_day(args.from));
    if (from > today) return fail("начало периода позже сегодня");
    // Only the account's number and name go on; its kind and currency served the check.
    return QueuedRun<records::ImportReply>{
        [connected = connector(app), site, number = std::move(args.account.id), name = std::move(args.account.name),
         from, today] { return bank::accounts::fetch_account_task(connected, *site, number, name, from, today); }};
}

}  // namespace korvelin::commands
