/*
 * Orders statements through the bank's window and turns each outcome into a reply. fetch_all_task
 * takes its jobs from the plan, fetch_gap_task takes one planned job and replaces its days, and
 * both hand over to fetch_jobs. There run_jobs calls back on the same thread for each result,
 * import_job_result puts the import's reply into the job's slot, and collect_outcomes answers for
 * the slots left empty. A FetchRun only borrows its connector, site and jobs, so these must
 * outlive it.
 */
#include "bank/fetch.hpp"

#include <fmt/format.h>

#include "bank/plan.hpp"
#include "notation/day.hpp"
#include "import/inbox_import.hpp"
#include "import/reply.hpp"
#include "state/app_state.hpp"
#include "state/own_write.hpp"

namespace korvelin::bank {

std::string login_needed() { return "войдите в банк"; }

bool has_window(const Connector& connector, const BankSite& site) {
    return connector.windows.exists(window_label(site));
}

Result<std::string> statement_file_name(const BankSite& site, const FetchJob& job) {
    KRV_TRY(const Day from, notation::parse_day(job.from));
    KRV_TRY(const Day to, notation::parse_day(job.to));
    return ::fmt::format("{}-{}-{}.pdf", site.id, notation::day_text(from), notation::day_text(to));
}

void import_job_result(FetchRun& run, std::size_t index, Result<std::vector<std::uint8_t>> result) {
    // Jobs, slots and titles are parallel lists under one index; a result outside any of them is
    // dropped without a reply.
    if (index >= run.jobs.size() || index >= run.slots.size() || index >= run.titles.size()) return;
    const std::string& title = run.titles[index];
    std::optional<ImportReply>& slot = run.slots[index];
    if (!result) {
        slot = import::refusal(title, std::move(result).error());
        return;
    }
    Result<std::string> name = statement_file_name(run.site, run.jobs[index]);
    if (!name) {
        slot = import::refusal(title, std::move(name).error());
        return;
    }
    // A write of this program, as the import command's (commands/import.cpp).
    slot = state::import_write(run.connector.state, run.connector.context, [&](const import::Effects& effects) {
               return import::save_to_inbox(effects, title, *name, *result, run.connector.kept);
           }).reply;
}

void import_single_result(FetchRun& run, Result<std::vector<std::uint8_t>> result) {
    import_job_result(run, 0, std::move(result));
}

Result<std::vector<ImportReply>> fetch_jobs(const Connector& connector, const BankSite& site,
                                            const std::vector<FetchJob>& jobs) {
    if (!has_window(connector, site)) return fail(login_needed());
    // Slots start empty, one per job, and the titles are added in the same order, so a job's key
    // finds all three.
    FetchRun run{.connector = connector, .site = site, .jobs = jobs, .titles = {}, .slots = Slots(jobs.size())};
    run.titles.reserve(jobs.size());
    for (const FetchJob& job : jobs) run.titles.push_back(job_title(job));
    const Status ran = run::run_jobs(
        connector.windows, site, jobs,
        [&run](std::size_t key, Result<std::vector<std::uint8_t>> outcome) {
            import_job_result(run, key, std::move(outcome));
        },
        connector.timings);
    // The run's error is passed on, not returned, so finished imports are still reported: if the
    // time runs out after one of three jobs, the answer is one import reply and two refusals with
    // the time-out text.
    return run::collect_outcomes(jobs, std::move(run.slots), ran);
}

Result<std::vector<ImportReply>> fetch_all_task(const Connector& connector, const BankSite& site) {
    KRV_TRY(const plan::BankPlan planned, plan::load(connector.context, site, *connector.numbers));
    if (planned.jobs.empty()) return fail("нет счетов для выписок");
    return fetch_jobs(connector, site, planned.jobs);
}

Result<ImportReply> fetch_gap_task(const Connector& connector, const BankSite& site, std::string_view account,
                                   Day from, Day to) {
    KRV_TRY(const plan::BankPlan planned, plan::load(connector.context, site, *connector.numbers));
    std::optional<FetchJob> job = plan::find_job(planned.jobs, account);
    // A contract the plan skipped, such as one without a file, has no job either and gets this
    // same answer.
    if (!job) return fail("для этого счёта банк выписки не выдаёт");
    job->from = notation::day_text(from);
    job->to = notation::day_text(to);
    KRV_TRY(std::vector<ImportReply> replies, fetch_jobs(connector, site, {*job}));
    // There is one reply per job, so a run of one job has a front.
    return std::move(replies.front());
}

}  // namespace korvelin::bank
