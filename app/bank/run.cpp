/*
 * Runs a bank's scripts inside its web window and brings their answers back to the calling thread.
 * run_jobs and query each start a script once, then sleep and poll the page until it has a result,
 * ends, fails or runs out of time. Both go through eval_json, where a shared Waiter joins the
 * shell's callback to the blocked thread, so they must not be called on the thread that has to
 * deliver that callback. Before the start and before each poll the window's address is checked,
 * since the user may have moved on.
 */
#include "bank/run.hpp"

#include <fmt/format.h>
#include <sodium.h>

#include <condition_variable>
#include <memory>
#include <string>
#include <thread>

#include "net/url.hpp"
#include "records/json.hpp"

namespace korvelin::bank::run {
namespace {

constexpr int kWindowWidth = 1180;
constexpr int kWindowHeight = 860;

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

// Where an evaluation's answer meets the thread waiting for it. The waiter outlives
// either side, so an answer after the time-out lands here and is dropped.
struct Waiter {
    // Guards `answer` and `closed`, which both the callback's side and the waiting thread touch.
    std::mutex mutex;
    std::condition_variable changed;
    // Empty means nothing has come; a held error means the evaluation did answer, but with a
    // failure. eval_json treats the two differently.
    std::optional<Result<std::string>> answer;
    bool closed = false;  // the callback is gone without answering
};

// Held by every copy of the callback: when the last copy goes unanswered (the window
// was destroyed), the waiting thread hears of it at once.
struct Sender {
    explicit Sender(std::shared_ptr<Waiter> w) : waiter(std::move(w)) {}
    // Copies of the callback share one Sender by pointer. A copied Sender would report the
    // callback gone while others could still answer.
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    std::shared_ptr<Waiter> waiter;
    ~Sender() {
        // This also runs after a normal answer; the waiting side looks at `answer` first, so
        // `closed` then changes nothing.
        std::lock_guard lock(waiter->mutex);
        waiter->closed = true;
        waiter->changed.notify_all();
    }
};

std::string no_reply() { return "окно банка не отвечает"; }
std::string not_started() { return "скрипт банка не запустился"; }
std::string page_reloaded() { return "страница банка перезагрузилась — запустите снова"; }
std::string out_of_time() { return "банк не ответил вовремя"; }

// A window operation that failed: the shell's text names the window by its label, so a
// window that is gone says so in the user's words.
Error unless_closed(const shell::Windows& windows, std::string_view label, std::string message) {
    if (!windows.exists(label)) return fail(window_closed_error());
    return fail(std::move(message));
}

bool is_true(const Json& value) { return value.is_boolean() && value.get<bool>(); }

// The statement's text, left as an empty string in the answer, so that the reader does
// not copy tens of megabytes; the reader sees the same types either way.
std::optional<std::string> take_data(Json& answer) {
    Json* result = nullptr;
    // The answer may be an object with named fields or an array read by position, the text then
    // being item 2 of item 1. `contains` is asked first because [] on an object would insert the
    // missing key. For example {"result":{"data":"JVBERi0="}} gives "JVBERi0=" and leaves "data"
    // as "".
    if (answer.is_object() && answer.contains("result")) result = &answer["result"];
    else if (answer.is_array() && answer.size() >= 2) result = &answer[1];
    if (result == nullptr) return std::nullopt;
    Json* data = nullptr;
    if (result->is_object() && result->contains("data")) data = &(*result)["data"];
    else if (result->is_array() && result->size() >= 3) data = &(*result)[2];
    if (data == nullptr || !data->is_string()) return std::nullopt;
    std::string text = std::move(data->get_ref<std::string&>());
    // A moved-from string may hold anything, so it is emptied explicitly.
    data->get_ref<std::string&>().clear();
    return text;
}

// Injects `call` and checks that the script started.
Status start_script(const shell::Windows& windows, const BankSite& site, std::string call, const Timings& timings) {
    KRV_CHECK(check_on_bank_site(windows, site));
    KRV_TRY(const Json started, eval_json(windows, window_label(site), std::move(call), timings.start_wait));
    // Only a literal true counts as started; the null eval_json gives for a script that threw is
    // refused here.
    if (!is_true(started)) return fail(not_started());
    return {};
}

Result<Json> poll(const shell::Windows& windows, const BankSite& site, std::string_view snippet, milliseconds wait) {
    KRV_CHECK(check_on_bank_site(windows, site));
    KRV_TRY(Json answer, eval_json(windows, window_label(site), std::string(snippet), wait));
    // While polling, null means the page no longer has the script's state, so waiting longer would
    // bring nothing.
    if (answer.is_null()) return fail(page_reloaded());
    return answer;
}

Result<std::vector<std::uint8_t>> job_outcome(records::JobResult&& result) {
    if (result.ok) return decode_pdf(std::move(result));
    return fail(result.error ? std::move(*result.error) : std::string("ошибка без описания"));
}

}  // namespace

std::string incomplete_error() { return "скрипт завершился, не вернув всех справок"; }
std::string no_answer_error() { return "скрипт не вернул ответа"; }
std::string window_closed_error() { return "окно банка закрыто — откройте банк снова"; }
std::string script_error(std::string_view reason) { return ::fmt::format("ответ скрипта: {}", reason); }

Result<bool> open_window(const shell::Windows& windows, const std::filesystem::path& data_root, const BankSite& site,
                         const files::Writer& writer) {
    // The result tells the two cases apart: false when an open window was brought forward, true
    // when a new one was created.
    const std::string label = window_label(site);
    if (windows.exists(label)) {
        // The window keeps its page; only focusing it must work.
        (void)windows.show(label);
        (void)windows.unminimize(label);
        KRV_CHECK(windows.focus(label));
        return false;
    }
    // The address is parsed only to refuse a bad one before a window is created; the parts
    // themselves are not used.
    if (Result<net::UrlParts> start = net::url_parts(site.start_url); !start)
        return fail(::fmt::format("адрес банка: {}", start.error()));
    const shell::WebWindowSpec spec{.label = label,
                                    .url = site.start_url,
                                    .title = ::fmt::format("{} — Корвелин", site.name),
                                    .width = kWindowWidth,
                                    .height = kWindowHeight,
                                    .data_dir = browser_data_dir(data_root, site),
                                    .trusted_certificate = site.trusted_certificate,
                                    .trusted_host = site.trusted_certificate.empty() ? std::string() : site.host,
                                    .writer = writer};
    if (Status created = windows.create(spec); !created)
        return fail(::fmt::format("окно банка не открылось: {}", created.error()));
    return true;
}

Status check_on_bank_site(const shell::Windows& windows, const BankSite& site) {
    const std::string label = window_label(site);
    Result<std::string> address = windows.url(label);
    if (!address) return unless_closed(windows, label, address.error());
    Result<net::UrlParts> page = net::url_parts(*address);
    // The host must match exactly, so a subdomain is refused, and an address that can't be parsed
    // falls through to the same error.
    if (page && page->scheme == "https" && page->host == site.host) return {};
    return fail(::fmt::format("окно банка ушло с {} — вернитесь на сайт банка", site.host));
}

Result<Json> eval_json(const shell::Windows& windows, std::string_view label, std::string script,
                       milliseconds timeout) {
    auto waiter = std::make_shared<Waiter>();
    auto sender = std::make_shared<Sender>(waiter);
    auto deliver = [sender](Result<std::string> answer) {
        std::lock_guard lock(sender->waiter->mutex);
        // The first answer wins; a later one is ignored.
        if (!sender->waiter->answer) sender->waiter->answer = std::move(answer);
        sender->waiter->changed.notify_all();
    };
    // From here only the callback keeps the Sender alive. If this function held on to it, a
    // destroyed window would be noticed only at the time-out.
    sender.reset();
    if (Status started = windows.evaluate(label, std::move(script), std::move(deliver)); !started)
        return unless_closed(windows, label, started.error());

    std::optional<Result<std::string>> answer;
    {
        std::unique_lock lock(waiter->mutex);
        // The condition is tested under the lock before sleeping, so an answer that came before
        // the wait began is not missed, and a spurious wake-up does not end the wait.
        waiter->changed.wait_for(lock, timeout, [&] { return waiter->answer.has_value() || waiter->closed; });
        answer = std::move(waiter->answer);
    }
    // Reached on a time-out or when the callback was dropped; a window that is gone gets the
    // closed-window text instead.
    if (!answer) return unless_closed(windows, label, no_reply());
    // A script that threw answers as null, like a page that lost its object.
    if (!*answer) return Json(nullptr);
    // With exceptions turned off, a text that isn't JSON comes back as a discarded value, which is
    // then answered as null like a failed script.
    Json value = Json::parse(answer->value(), nullptr, false);
    if (value.is_discarded()) return Json(nullptr);
    return value;
}

std::string jobs_json(const std::vector<records::FetchJob>& jobs) {
    std::vector<records::PageJob> list;
    list.reserve(jobs.size());
    // The key is the job's index, and the page must give it back with the result so that run_jobs
    // can match the two.
    for (std::size_t key = 0; key < jobs.size(); ++key)
        list.push_back({.key = key, .id = jobs[key].number, .from = jobs[key].from, .to = jobs[key].to});
    return records::to_json(list);
}

Result<std::vector<std::uint8_t>> decode_pdf(records::JobResult&& result) {
    if (!result.data) return fail("нет файла");
    const std::string text = std::move(*result.data);
    result.data.reset();
    // Checked before the output buffer is sized from this length.
    if (text.size() > kMaxPdfBase64) return fail("файл слишком большой");
    // sodium_init may be called repeatedly: it returns 1 when already initialised, and only a
    // negative value is a failure.
    if (sodium_init() < 0) return fail("файл повреждён");
    // Four base64 characters carry three bytes, and the extra 3 leaves room for an incomplete last
    // group: the 8 characters of "JVBERi0=" reserve 9 bytes and decode to 5.
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, the decoder reports where it stopped instead of failing on leftover
    // text, so the end is compared as well. No characters are set to be ignored, so a line break
    // inside the text is refused too.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return fail("файл повреждён");
    bytes.resize(length);
    static constexpr std::string_view kSignature = "%PDF-";
    // The size is tested first so that the view never reaches past the decoded bytes.
    if (bytes.size() < kSignature.size() || std::string_view(reinterpret_cast<const char*>(bytes.data()), kSignature.size()) != kSignature)
        return fail("банк вернул не PDF");
    return bytes;
}

Status run_jobs(const shell::Windows& windows, const BankSite& site, const std::vector<records::FetchJob>& jobs,
                const JobCallback& on_result, const Timings& timings) {
    KRV_CHECK(start_script(windows, site, ::fmt::format("({})({})", site.statements_script, jobs_json(jobs)), timings));
    std::size_t outstanding = jobs.size();
    // One deadline covers the whole run: three jobs share three budgets, and a slow job may use
    // what quick ones left over.
    const Clock::time_point deadline = Clock::now() + timings.budget_per_job * static_cast<long>(jobs.size());
    while (outstanding > 0) {
        // Tested only between polls, so a run can pass its deadline by a pause, a poll and the
        // handling of that poll's result.
        if (Clock::now() > deadline) return fail(out_of_time());
        std::this_thread::sleep_for(timings.jobs_pause);
        KRV_TRY(Json answer, poll(windows, site, JOBS_POLL, timings.jobs_poll_wait));
        // The text must be taken out before the answer is read; it is put back into the result
        // below.
        std::optional<std::string> data = take_data(answer);
        Result<records::Poll> read = records::read_poll(answer);
        // Frees the parsed answer before the statement is decoded and imported.
        answer = nullptr;
        if (!read) return fail(script_error(read.error()));
        records::Poll& polled = *read;
        if (polled.result) {
            // The key comes from the page and is used as an index by the callback, so one outside
            // the jobs ends the run.
            if (polled.result->key >= jobs.size()) return fail(script_error("неизвестное задание"));
            if (data) polled.result->data = std::move(data);
            --outstanding;
            // Copied out first, because the call below moves the result away.
            const std::size_t key = polled.result->key;
            on_result(key, job_outcome(std::move(*polled.result)));
            // `done` is not looked at in a poll that brought a result: the count of outstanding
            // jobs decides whether to go on.
            continue;
        }
        // The script ended with jobs still outstanding, which is a failure even without an error
        // of its own. Results already handed to the callback stay as they are.
        if (polled.done) return fail(polled.error ? std::move(*polled.error) : incomplete_error());
    }
    return {};
}

Result<Json> query(const shell::Windows& windows, const BankSite& site, std::string_view script,
                   const Timings& timings) {
    KRV_CHECK(start_script(windows, site, ::fmt::format("({})()", script), timings));
    const Clock::time_point deadline = Clock::now() + timings.query_budget;
    while (true) {
        std::this_thread::sleep_for(timings.query_pause);
        KRV_TRY(const Json answer, poll(windows, site, QUERY_POLL, timings.query_poll_wait));
        Result<records::Query> read = records::read_query(answer);
        if (!read) return fail(script_error(read.error()));
        records::Query& polled = *read;
        // Looked at before the deadline, so an answer that arrives in the last poll is still
        // taken. An error wins over a value when both are present.
        if (polled.done) {
            if (polled.error) return fail(std::move(*polled.error));
            if (polled.value) return std::move(*polled.value);
            return fail(no_answer_error());
        }
        if (Clock::now() > deadline) return fail(out_of_time());
    }
}

}  // namespace korvelin::bank::run
