#pragma once
// What the connector does to the bank's window: bringing it up, checking that it is
// still on the bank's site, and driving the two page scripts in it. Scripts run one at a
// time in the whole process, each on the bank queue's thread (the commands hand their
// runs there), never on the main one (which delivers the answers).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bank/site.hpp"
#include "base/writer.hpp"
#include "base/result.hpp"
#include "records/bank_entry.hpp"
#include "records/page_answer.hpp"
#include "shell/web_windows.hpp"

namespace korvelin::bank::run {

using std::chrono::milliseconds;

// Brings the site's window to the front, or makes it on the start page: true when a new
// window was made.
Result<bool> open_window(const shell::Windows& windows, const std::filesystem::path& data_root, const BankSite& site,
                         const files::Writer& writer);

// Passes while the window's page is an https page of the site's host, whatever its path
// (the login pages too); otherwise "окно банка ушло с {host} — вернитесь на сайт банка",
// or window_closed_error() when the window is gone.
Status check_on_bank_site(const shell::Windows& windows, const BankSite& site);

// Takes one result off the page's queue; null when the page lost the script's object.
inline constexpr std::string_view JOBS_POLL =
    "(() => { const g = window.__korvelin; if (!g) return null; const result = g.results.shift() || null; "
    "return { done: g.done && !g.results.length && !result, result, error: g.error }; })()";
inline constexpr std::string_view QUERY_POLL =
    "(() => { const q = window.__korvelinQuery; return q ? { done: q.done, value: q.value, error: q.error } : null; "
    "})()";

struct Timings {
    milliseconds start_wait{10'000};   // the answer to the injection
    milliseconds jobs_poll_wait{30'000};
    milliseconds query_poll_wait{10'000};
    milliseconds budget_per_job{240'000};
    milliseconds query_budget{30'000};
    milliseconds jobs_pause{700};
    milliseconds query_pause{400};
};

// The largest base64 text of a statement: 50 MiB of PDF, rounded up to whole groups.
inline constexpr std::size_t kMaxPdfBase64 = 69'905'070;

// Evaluates `script` in the window's page and waits up to `timeout` for its value. An
// answer that is not JSON, and a script that threw, count as null; an answer after the
// time-out is dropped. A window closed before it answered is window_closed_error().
Result<nlohmann::json> eval_json(const shell::Windows& windows, std::string_view label, std::string script,
                                 milliseconds timeout);

// The statements script's argument: [{"key":0,"id":…,"from":…,"to":…}], compact.
std::string jobs_json(const std::vector<records::FetchJob>& jobs);

// A statement's PDF bytes from its base64 text (taken out of the result), or why there
// are none.
Result<std::vector<std::uint8_t>> decode_pdf(records::JobResult&& result);

std::string incomplete_error();               // "скрипт завершился, не вернув всех справок"
std::string window_closed_error();            // "окно банка закрыто — откройте банк снова"
std::string no_answer_error();                // "скрипт не вернул ответа"
std::string script_error(std::string_view reason);  // "ответ скрипта: {reason}"

// The outcome of one job: its PDF, or the reason it has none.
using JobCallback = std::function<void(std::size_t key, Result<std::vector<std::uint8_t>> outcome)>;

// Runs the site's statements script over `jobs`, handing each statement to `on_result`
// as it arrives (on this thread, before the next poll).
Status run_jobs(const shell::Windows& windows, const BankSite& site, const std::vector<records::FetchJob>& jobs,
                const JobCallback& on_result, const Timings& timings = {});

// Runs a script of no argument that fills window.__korvelinQuery; its value.
Result<nlohmann::json> query(const shell::Windows& windows, const BankSite& site, std::string_view script,
                             const Timings& timings = {});

}  // namespace korvelin::bank::run
