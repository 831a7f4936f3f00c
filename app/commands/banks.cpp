#include "commands/banks.hpp"

#include "bank/run.hpp"
#include "bank/site.hpp"
#include "bank/status.hpp"
#include "bank/window.hpp"
#include "shell/pools.hpp"

namespace korvelin::commands {

Result<std::vector<records::BankEntry>> banks(const App& app) {
    return shell::wait_blocking<std::vector<records::BankEntry>>([&app] { return bank::banks_task(app.windows); });
}

Status bank_open(const App& app, records::BankIdArgs bank) {
    const bank::BankSite* site = bank::find_site(bank.id);
    if (!site) return fail(bank::unsupported_bank(bank.id));
    KRV_TRY(const bool created, bank::run::open_window(app.windows, *site));
    if (created) bank::start_watcher(app.windows, app.emit, app.bank_timings, *site);
    return {};
}

Status bank_close(const App& app, records::BankIdArgs bank) {
    const bank::BankSite* site = bank::find_site(bank.id);
    if (!site) return fail(bank::unsupported_bank(bank.id));
    bank::close_window(app.windows, *site);
    return {};
}

}  // namespace korvelin::commands
