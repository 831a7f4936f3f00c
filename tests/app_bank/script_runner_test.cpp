// The runner against scripted bank pages, with its timings shrunk.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bank/run.hpp"
#include "shell/pools.hpp"
#include "scripted_page.hpp"
#include "support/timing.hpp"

namespace korvelin {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::answer;
using testing::kGone;
using testing::kSilent;
using testing::kThrew;
using testing::later;
using testing::PageAnswer;
using testing::ScriptedPage;

// The cases that end because a wait or a budget runs out spend that time in full, so these limits
// set how long the tests take. The 1 ms pauses let one poll follow another almost at once. A case
// that needs one limit longer copies this set and changes only that field.
constexpr bank::run::Timings kFast{.start_wait = 300ms,
                                   .jobs_poll_wait = 300ms,
                                   .query_poll_wait = 300ms,
                                   .budget_per_job = 400ms,
                                   .query_budget = 300ms,
                                   .jobs_pause = 1ms,
                                   .query_pause = 1ms};

// For answers that come from another thread: waits that only guard against a hang, so
// that a loaded machine's slow thread start is no timeout.
constexpr bank::run::Timings kPatient = [] {
    // Starting from the fast set keeps the 1 ms pauses, so only the limits grow and a run whose
    // answers do come is no slower. The budget of 90 s stays above a single wait of 60 s, so one
    // late answer cannot use it up alone.
    bank::run::Timings timings = kFast;
    timings.start_wait = timings.jobs_poll_wait = timings.query_poll_wait = timings.query_budget = 60s;
    timings.budget_per_job = 90s;
    return timings;
}();

// The scripts must be function expressions, because the runner puts the text in parentheses and
// calls it. Their bodies do not matter here: what the page answers comes from each test's list, so
// an injection can answer "1" although the script returns true.
const bank::BankSite kSite = [] {
    bank::BankSite site = testing::kLocalSite;
    site.statements_script = "function (jobs) { return true; }";
    site.accounts_script = "function () { return true; }";
    return site;
}();

// A job's place in the list is the key its result must carry. The numbers differ in the last
// digit, so jobs(2) holds 5012345670 under key 0 and 5012345671 under key 1.
std::vector<records::FetchJob> jobs(std::size_t n) {
    std::vector<records::FetchJob> list;
    for (std::size_t i = 0; i < n; ++i)
        list.push_back({.account = ::fmt::format("a{}", i),
                        .name = "Счёт",
                        .from = "2025-01-01",
                        .to = "2025-01-31",
                        .number = ::fmt::format("501234567{}", i)});
    return list;
}

// "%PDF-1.4\n%%EOF" and its base64.
const std::string kPdf = "%PDF-1.4\n%%EOF";
// The 14 bytes make five groups of four characters, the last one padded with a single "=". The
// refused texts in the decoding test are mostly this one with a character added, dropped or
// changed.
const std::string kPdfBase64 = "JVBERi0xLjQKJSVFT0Y=";

// Gives a poll answer with one successful result while done is still false. A run therefore has to
// end by having a result for each job: with one job, this answer alone completes it.
std::string result_poll(std::size_t key, const std::string& data) {
    return json{{"done", false}, {"result", {{"key", key}, {"ok", true}, {"data", data}}}, {"error", nullptr}}.dump();
}

// The status tells how the run as a whole ended and the outcomes how each job did, so a failed job
// can stand beside an ok status. The map is ordered by key, so the order in which results came is
// not kept.
struct RunEnd {
    Status status;
    std::map<std::size_t, std::string> outcomes;  // the bytes as text, or "! error"
    std::vector<std::string> scripts;
};

// Plays the answers to a run of n jobs on the calling thread and gathers what came of it. The
// answers are taken by value, as the page uses them up.
RunEnd run(std::deque<PageAnswer> answers, std::size_t n, const bank::run::Timings& timings = kFast) {
    ScriptedPage page(std::move(answers));
    RunEnd out;
    out.status = bank::run::run_jobs(page.windows(), kSite, jobs(n),
                                     [&](std::size_t key, Result<std::vector<std::uint8_t>> outcome) {
                                         // The "! " prefix keeps a job's error apart from file
                                         // bytes in the same map, so one comparison covers both.
                                         out.outcomes[key] = outcome ? std::string(outcome->begin(), outcome->end())
                                                                     : "! " + outcome.error();
                                     },
                                     timings);
    // Copied only after the run has returned, so the list holds all that the run injected and
    // polled.
    out.scripts = page.scripts();
    return out;
}

// Success becomes the text "ok", so a table can compare endings as strings, and a run that
// succeeds unexpectedly shows up as a mismatch.
std::string error_of(const Status& status) { return status.ok() ? "ok" : status.error(); }

TEST(ScriptRunner, EmptyListIsInjectedAndSucceedsWithoutAPoll) {
    RunEnd r = run({answer("true")}, 0);
    EXPECT_TRUE(r.status.ok()) << r.status.error();
    ASSERT_EQ(r.scripts.size(), 1u);
    // This is the exact shape of an injection: the site's function in parentheses, called with the
    // job list as its argument.
    EXPECT_EQ(r.scripts[0], "(function (jobs) { return true; })([])");
}

TEST(ScriptRunner, CollectsEveryResultAndKeepsPollingPastAnErrorWithoutDone) {
    const std::string failed = R"({"done":false,"result":{"key":0,"ok":false,"error":"нет входа"},"error":null})";
    // Here the result is a list instead of an object, read by position: key 2, not ok, and null
    // for the rest. With no error text to pass on, the runner supplies its own.
    const std::string bare_failure = R"({"done":false,"result":[2,false,null,null],"error":null})";
    // The five polls bring an error without done, key 1, key 0's failure, nothing, and key 2's
    // failure. The error "x" does not end the run because done is false, and the results may come
    // in any order. Key 2 is the last one missing, so the final answer, with done true, is never
    // asked for.
    RunEnd r = run({later("true"), answer(R"({"done":false,"result":null,"error":"x"})"), later(result_poll(1, kPdfBase64)),
                 answer(failed), answer(R"({"done":false,"result":null,"error":null})"), answer(bare_failure),
                 answer(R"({"done":true,"result":null,"error":null})")},
                3, kPatient);
    EXPECT_TRUE(r.status.ok()) << r.status.error();
    EXPECT_EQ(r.outcomes, (std::map<std::size_t, std::string>{{0, "! нет входа"}, {1, kPdf}, {2, "! ошибка без описания"}}));
    EXPECT_EQ(r.scripts.size(), 6u);  // the injection, five polls, none after the last result
    for (std::size_t i = 1; i < r.scripts.size(); ++i) EXPECT_EQ(r.scripts[i], bank::run::JOBS_POLL);
}

// Each way a run can fail has its own text. In the budget case the polls are answered but nothing
// finishes, so the budget ends the run; in the silent cases an answer never comes, so the wait for
// it does.
TEST(ScriptRunner, EndsWithTheRightText) {
    const std::string unfinished = R"({"done":false,"result":null,"error":null})";
    struct Case {
        std::string name;
        std::deque<PageAnswer> answers;
        std::string expected;
        // How many jobs had an outcome reported before the run ended. Jobs left without a result
        // get no callback; the run's status alone tells of them. In "done early" key 0 is reported
        // and key 1 is not.
        std::size_t callbacks = 0;
    } cases[] = {
        {"injection 1", {answer("1")}, "скрипт банка не запустился"},
        {"injection \"true\"", {answer(R"("true")")}, "скрипт банка не запустился"},
        {"injection threw", {kThrew}, "скрипт банка не запустился"},
        {"null poll", {answer("true"), answer("null")}, "страница банка перезагрузилась — запустите снова"},
        {"poll threw", {answer("true"), kThrew}, "страница банка перезагрузилась — запустите снова"},
        {"poll not JSON", {answer("true"), answer("{done")}, "страница банка перезагрузилась — запустите снова"},
        {"key = n", {answer("true"), answer(result_poll(2, kPdfBase64))}, "ответ скрипта: неизвестное задание"},
        {"no done", {answer("true"), answer(R"({"result":null})")}, "ответ скрипта: нет поля done"},
        {"done early", {answer("true"), answer(result_poll(0, kPdfBase64)), answer(R"({"done":true,"result":null,"error":null})")},
         "скрипт завершился, не вернув всех справок", 1},
        {"done early with error", {answer("true"), answer(R"({"done":true,"result":null,"error":"x"})")}, "x"},
        {"budget", {answer("true"), answer(unfinished)}, "банк не ответил вовремя"},
        {"no answer", {answer("true"), kSilent}, "окно банка не отвечает"},
        {"window gone", {answer("true"), kGone}, "окно банка не отвечает"},
        {"no answer to the injection", {kSilent}, "окно банка не отвечает"},
    };
    for (auto& c : cases) {
        // With two jobs the valid keys are 0 and 1, so the result with key 2 is the first one out
        // of range, and a single result leaves one job missing.
        RunEnd r = run(c.answers, 2);
        EXPECT_EQ(error_of(r.status), c.expected) << c.name;
        EXPECT_EQ(r.outcomes.size(), c.callbacks) << c.name;
    }
}

TEST(ScriptRunner, WindowGoneAnswersAtOnceNotAfterTheTimeout) {
    bank::run::Timings slow = kFast;
    // The wait is twice the 10 s allowed below, so a run that sat through it would fail the time
    // check even though the text is the same.
    slow.jobs_poll_wait = 20s;
    const auto started = std::chrono::steady_clock::now();
    RunEnd r = run({answer("true"), kGone}, 1, slow);
    EXPECT_EQ(error_of(r.status), "окно банка не отвечает");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

// The callback of the unanswered poll outlives the run that made it. It must own whatever it
// writes to, since the run's local state is gone by the time the answer comes.
TEST(ScriptRunner, AnAnswerAfterTheTimeoutIsDropped) {
    ScriptedPage page({answer("true"), kSilent});
    Status status = bank::run::run_jobs(page.windows(), kSite, jobs(1), [](auto, auto) {}, kFast);
    EXPECT_EQ(error_of(status), "окно банка не отвечает");
    std::vector<std::function<void(Result<std::string>)>> held;
    {
        // The callbacks are moved out under the page's lock and called after it is released, so a
        // late answer runs with no lock held.
        std::lock_guard lock(page.state->mutex);
        held = std::move(page.state->held);
    }
    // Just the one silent poll is held; the check also guards the access to the first element.
    ASSERT_EQ(held.size(), 1u);
    held[0](result_poll(0, kPdfBase64));  // the run is over; nothing waits for it
}

TEST(ScriptRunner, LeavingTheSiteEndsTheRunBeforeInjectionOrPoll) {
    ScriptedPage before({answer("true")});
    before.fake.set_address("bank-t-bank", "https://example.org/mybank/");
    EXPECT_EQ(error_of(bank::run::run_jobs(before.windows(), kSite, jobs(1), [](auto, auto) {}, kFast)),
              "окно банка ушло с localhost — вернитесь на сайт банка");
    // The address is tested before the injection, so no script reaches a page of another site.
    EXPECT_TRUE(before.scripts().empty());

    ScriptedPage during({answer("true"), answer(R"({"done":false,"result":null,"error":null})")});
    during.state->on_evaluate = [&](const std::string& script) {
        // The window moves while the first poll is being evaluated. The host name is still
        // localhost, so a matching host name alone is not enough to count as the bank's site.
        if (script == bank::run::JOBS_POLL) during.fake.set_address("bank-t-bank", "http://localhost:8443/mybank/");
    };
    EXPECT_EQ(error_of(bank::run::run_jobs(during.windows(), kSite, jobs(1), [](auto, auto) {}, kFast)),
              "окно банка ушло с localhost — вернитесь на сайт банка");
    // The injection and the first poll went out; the address is tested again before the second
    // poll, which is never sent.
    EXPECT_EQ(during.scripts().size(), 2u);
}

// A query ends at done: an error then wins over a value, and a null value is a failure while an
// empty list is a proper answer. An error without done is passed over, so the later value is what
// counts. A poll answer in list form needs three elements, so "[]" is refused.
TEST(ScriptRunner, QueryEndsWithValueOrTheRightText) {
    struct Case {
        std::string name;
        std::deque<PageAnswer> answers;
        std::string expected;  // the value's JSON, or "! error"
    } cases[] = {
        {"value null", {answer("true"), answer(R"({"done":true,"value":null,"error":null})")}, "! скрипт не вернул ответа"},
        {"empty list", {answer("true"), answer(R"({"done":true,"value":[],"error":null})")}, "[]"},
        {"error and value", {answer("true"), answer(R"({"done":true,"value":[1],"error":"нет входа"})")}, "! нет входа"},
        {"error without done", {answer("true"), answer(R"({"done":false,"value":null,"error":"x"})"),
                                answer(R"({"done":true,"value":[{"id":"1"}],"error":null})")}, R"([{"id":"1"}])"},
        {"never done", {answer("true"), answer(R"({"done":false,"value":null,"error":null})")}, "! банк не ответил вовремя"},
        {"not started", {answer("false")}, "! скрипт банка не запустился"},
        {"reloaded", {answer("true"), answer("null")}, "! страница банка перезагрузилась — запустите снова"},
        {"not a query", {answer("true"), answer("[]")}, "! ответ скрипта: элементов в списке: 0, ожидалось 3"},
        {"no answer", {answer("true"), kSilent}, "! окно банка не отвечает"},
    };
    for (auto& c : cases) {
        ScriptedPage page(c.answers);
        Result<json> value = bank::run::query(page.windows(), kSite, kSite.accounts_script, kFast);
        EXPECT_EQ(value ? value->dump() : "! " + value.error(), c.expected) << c.name;
        const auto scripts = page.scripts();
        ASSERT_FALSE(scripts.empty());
        // Unlike the job script, a query's function is called with no argument.
        EXPECT_EQ(scripts[0], "(function () { return true; })()") << c.name;
        for (std::size_t i = 1; i < scripts.size(); ++i) EXPECT_EQ(scripts[i], bank::run::QUERY_POLL) << c.name;
    }
}

// Runs one at a time come from the bank queue: two runs handed to it run one after
// the other, across every pause of the first.
TEST(ScriptRunner, ASecondRunOnTheBankQueueInjectsOnlyAfterTheFirstEnded) {
    const std::string unfinished = R"({"done":false,"result":null,"error":null})";
    // Both runs draw on this one list: the first takes four answers and the second the last two.
    // If they overlapped, each would take answers meant for the other.
    ScriptedPage page({answer("true"), answer(unfinished), answer(unfinished), answer(result_poll(0, kPdfBase64)),
                       answer("true"), answer(result_poll(0, kPdfBase64))});
    // These flags are written from the runs' callbacks on the bank queue and read on the test's
    // thread, hence atomic.
    std::atomic<bool> first_done{false};
    std::atomic<bool> injected_while_running{false};
    std::atomic<int> injections{0};
    page.state->on_evaluate = [&](const std::string& script) {
        // Any script other than the poll is an injection. The second one belongs to the second
        // run, and by then the first run's only result must have been delivered.
        if (script != bank::run::JOBS_POLL && ++injections == 2 && !first_done) injected_while_running = true;
    };
    bank::run::Timings slow = kFast;
    // Longer pauses leave wide gaps between the first run's polls, in which a second run could
    // slip in if the queue allowed it. The budget grows too, so that the pauses do not use it up.
    slow.jobs_pause = 50ms;
    slow.budget_per_job = 5s;
    std::promise<Status> first;
    std::promise<Status> second;
    shell::post_bank_run([&] {
        first.set_value(
            bank::run::run_jobs(page.windows(), kSite, jobs(1), [&](auto, auto) { first_done = true; }, slow));
    });
    shell::post_bank_run([&] { second.set_value(bank::run::run_jobs(page.windows(), kSite, jobs(1), [](auto, auto) {}, slow)); });
    auto first_end = first.get_future();
    auto second_end = second.get_future();
    // Waiting for the second run is enough: the queue keeps the order, so the first has ended by
    // then and taking its status does not block.
    ASSERT_EQ(second_end.wait_for(testing::kHangGuard), std::future_status::ready);
    EXPECT_TRUE(first_end.get().ok());
    const Status ended = second_end.get();
    EXPECT_TRUE(ended.ok()) << ended.error();
    EXPECT_EQ(injections.load(), 2);
    EXPECT_FALSE(injected_while_running.load());
}

// An exception from the result callback passes through the runner to the task that called it. The
// task throws it on, so that the queue itself meets it and must still run the next task.
TEST(ScriptRunner, ARunThatThrewDoesNotBlockTheBankQueue) {
    ScriptedPage page({answer("true"), answer(result_poll(0, kPdfBase64)), answer("true"), answer(result_poll(0, kPdfBase64))});
    std::promise<bool> threw;
    shell::post_bank_run([&] {
        try {
            (void)bank::run::run_jobs(page.windows(), kSite, jobs(1),
                                      [](auto, auto) { throw std::runtime_error("callback"); }, kFast);
        } catch (const std::runtime_error&) {
            // Set before the rethrow, since nothing after it in the task runs.
            threw.set_value(true);
            throw;
        }
        // Reached only if nothing was thrown; without it the test would wait forever on the
        // promise instead of failing.
        threw.set_value(false);
    });
    std::promise<Status> next;
    shell::post_bank_run([&] { next.set_value(bank::run::run_jobs(page.windows(), kSite, jobs(1), [](auto, auto) {}, kFast)); });
    EXPECT_TRUE(threw.get_future().get());
    auto next_end = next.get_future();
    ASSERT_EQ(next_end.wait_for(testing::kHangGuard), std::future_status::ready);
    EXPECT_TRUE(next_end.get().ok());
}

TEST(ScriptRunner, JobListIsCompactAndCarriesNumbersAsPlainStrings) {
    std::vector<records::FetchJob> list = jobs(2);
    // The quote and brackets would end the string and the call around it if they were pasted in as
    // they are. Escaped as JSON they stay part of the id, and parsing gives back the same text.
    list[1].number = R"("});alert(1);({")";
    EXPECT_EQ(bank::run::jobs_json(list),
              R"([{"key":0,"id":"5012345670","from":"2025-01-01","to":"2025-01-31"},)"
              R"({"key":1,"id":"\"});alert(1);({\"","from":"2025-01-01","to":"2025-01-31"}])");
    EXPECT_EQ(json::parse(bank::run::jobs_json(list))[1]["id"], list[1].number);
    EXPECT_EQ(bank::run::jobs_json({}), "[]");
}

// Wraps the text in a result marked ok, so that the data alone decides what the decoder answers.
Result<std::vector<std::uint8_t>> decode(std::optional<std::string> data) {
    return bank::run::decode_pdf(records::JobResult{.key = 0, .ok = true, .data = std::move(data), .error = {}});
}

// A missing text, a text that decodes to something else and a text that is broken base64 are told
// apart. "%PDF" alone is too little to count as a PDF. Decoding is strict: a line break, a space,
// missing or extra padding, or text after the padding each make the file damaged.
TEST(DecodePdf, RefusesWhatIsNotAWholePdf) {
    struct Case {
        std::optional<std::string> data;
        std::string expected;
    } cases[] = {
        {std::nullopt, "нет файла"},
        {"", "банк вернул не PDF"},
        {"JVBERg==", "банк вернул не PDF"},                   // "%PDF"
        {"PGh0bWw+PC9odG1sPg==", "банк вернул не PDF"},       // "<html></html>"
        {"JVBERi0xLjQK\nJSVFT0Y=", "файл повреждён"},         // a line break inside
        {"JVBERi0xLjQKJSVFT0Y", "файл повреждён"},            // the "=" missing
        {"JVBERi0xLjQKJSVFT0Y=\n", "файл повреждён"},         // a line break after
        {" JVBERi0xLjQKJSVFT0Y=", "файл повреждён"},
        {"JVBERi0xLjQKJSVFT0Y==", "файл повреждён"},
        {"JVBERi0xLjQKJSVFT0Y=JVBE", "файл повреждён"},
        {"JVBERi0xLjQKJSVFT0Y_", "файл повреждён"},          // the URL alphabet
    };
    for (const auto& c : cases) {
        auto r = decode(c.data);
        EXPECT_EQ(r.ok() ? "ok" : r.error(), c.expected) << c.data.value_or("(none)");
    }
    // The unchanged text is accepted, so the refusals above come from the changes made to it.
    auto pdf = decode(kPdfBase64);
    ASSERT_TRUE(pdf.ok()) << pdf.error();
    EXPECT_EQ(std::string(pdf->begin(), pdf->end()), kPdf);
}

TEST(DecodePdf, TestsTheLengthBeforeDecoding) {
    // Made in memory. The longest text passes the length test and then fails as base64
    // (it is no whole number of groups); one more character never reaches the decoder.
    std::string text(bank::run::kMaxPdfBase64, 'A');
    EXPECT_EQ(bank::run::kMaxPdfBase64, 69'905'070u);
    // The limit is 4 × 17 476 267 + 2, so the longest text that can be both within it and whole
    // groups has 69 905 068 characters. The text is copied here because the next step lengthens
    // it.
    auto exact = decode(text);  // 69 905 070 is not a whole number of groups
    EXPECT_EQ(exact.ok() ? "ok" : exact.error(), "файл повреждён");
    text.push_back('A');
    auto over = decode(std::move(text));
    EXPECT_EQ(over.ok() ? "ok" : over.error(), "файл слишком большой");
}

TEST(DecodePdf, TakesTheTextOutOfTheResult) {
    records::JobResult result{.key = 0, .ok = true, .data = kPdfBase64, .error = {}};
    auto pdf = bank::run::decode_pdf(std::move(result));
    ASSERT_TRUE(pdf.ok());
    // Moving a std::optional leaves the source still holding a value, so an empty one shows that
    // the decoder works on the caller's own result and clears it. The large text is then not kept
    // beside the decoded bytes.
    EXPECT_FALSE(result.data.has_value());  // NOLINT(bugprone-use-after-move): consumed on purpose
}

}  // namespace
}  // namespace korvelin
