/*
 * Joins two independent sources for each site, the live state of its window and the plan loaded
 * from the user's data, into one entry for the interface. The window's state does not affect the
 * plan: a closed window still gets its jobs and skipped list.
 */
#include "bank/status.hpp"

#include <utility>

#include "bank/plan.hpp"
#include "bank/window.hpp"

namespace korvelin::bank {

Result<std::vector<records::BankEntry>> banks_task(const context::Context& context, const shell::Windows& windows,
                                                   agreement::KeptNumbers& kept) {
    return bank_entries(context, SITES, windows, kept);
}

Result<std::vector<records::BankEntry>> bank_entries(const context::Context& context, std::span<const BankSite> sites,
                                                     const shell::Windows& windows, agreement::KeptNumbers& kept) {
    std::vector<records::BankEntry> entries;
    for (const BankSite& site : sites) {
        // Read before the plan loads, so the state can be slightly older than the jobs beside it.
        const BankWindowState state = window_state(windows, site);
        // A failed load returns from here, dropping the entries already gathered.
        KRV_TRY(plan::BankPlan planned, plan::load(context, site, kept));
        entries.push_back(records::BankEntry{.id = site.id,
                                             .title = site.name,
                                             .state = state,
                                             .jobs = std::move(planned.jobs),
                                             .skipped = std::move(planned.skipped)});
    }
    return entries;
}

}  // namespace korvelin::bank
