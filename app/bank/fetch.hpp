#pragma once
// Fetching statements through the logged-in bank window: every missing period of the
// plan, or one chosen period of one account. Each statement goes through the inbox into
// the import as soon as the page hands it over; every job ends as one reply.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bank/agreement_numbers.hpp"
#include "bank/outcomes.hpp"
#include "bank/run.hpp"
#include "bank/site.hpp"
#include "base/day.hpp"
#include "base/result.hpp"
#include "context/context.hpp"
#include "records/bank_entry.hpp"
#include "records/import_reply.hpp"
#include "shell/web_windows.hpp"

namespace korvelin::import {
class KeptStatements;
}
namespace korvelin::state {
struct AppState;
}

namespace korvelin::bank {

using records::FetchJob;
using records::ImportReply;

// What a fetch uses of the running program.
struct Connector {
    // The program's: the database, the inbox and today.
    context::Context context;
    shell::Windows windows;
    // The cached book each import empties, and the guard of each import's write.
    state::AppState& state;
    // Where a statement of an unknown contract waits for its adoption, as parsed; none
    // where none are kept.
    import::KeptStatements* kept = nullptr;
    // The agreement numbers the plan reads of filed statements, kept while their files
    // stay as they were read: the program's (App::agreement_numbers), or a connector's own.
    std::shared_ptr<agreement::KeptNumbers> numbers = std::make_shared<agreement::KeptNumbers>();
    run::Timings timings = {};
};

// One run in progress: its jobs, the title of each and their slots.
struct FetchRun {
    const Connector& connector;
    const BankSite& site;
    const std::vector<FetchJob>& jobs;
    std::vector<std::string> titles;
    Slots slots;
};

// "{bank}-{from}-{to}.pdf" from the job's days as parsed, never from the page.
Result<std::string> statement_file_name(const BankSite& site, const FetchJob& job);

// The run's callback: an error is the job's failure reply and writes nothing; a PDF
// goes to the inbox and its import. A later result of a job replaces its reply.
void import_job_result(FetchRun& run, std::size_t index, Result<std::vector<std::uint8_t>> result);
// The same for a run of one job.
void import_single_result(FetchRun& run, Result<std::vector<std::uint8_t>> result);

// The window by its label, else "войдите в банк"; then one run of every job, and a
// reply per job in job order. The run's own error never fails it.
Result<std::vector<ImportReply>> fetch_jobs(const Connector& connector, const BankSite& site,
                                            const std::vector<FetchJob>& jobs);

// Every job of the bank's plan; "нет счетов для выписок" when there is none.
Result<std::vector<ImportReply>> fetch_all_task(const Connector& connector, const BankSite& site);

// The plan's job of `account` over [from, to]; "для этого счёта банк выписки не выдаёт"
// when the plan has none for it.
Result<ImportReply> fetch_gap_task(const Connector& connector, const BankSite& site, std::string_view account,
                                   Day from, Day to);

// "войдите в банк": the answer wherever the bank's window is needed and not open.
std::string login_needed();
bool has_window(const Connector& connector, const BankSite& site);

}  // namespace korvelin::bank
