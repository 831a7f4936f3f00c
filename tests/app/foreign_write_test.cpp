// Two programs on one data folder: the book one of them keeps is built again once the
// other wrote, and its page is told; this program's own writes are not taken for another's.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "command_call.hpp"
#include "commands/app.hpp"
#include "commands/overview_ahead.hpp"
#include "refresh_at_start.hpp"
#include "startup.hpp"
#include "state/app_state.hpp"
#include "support/captured_output.hpp"
#include "support/fake_cbr.hpp"
#include "support/run_program.hpp"
#include "support/running_program.hpp"
#include "support/statement_layout.hpp"
#include "support/statement_pdf.hpp"
#include "support/tbank_statement.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ledger.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kContract = "40817810000000012345";  // the builder's T-Bank statement
const json kMarch = {{"start", "2024-03-01"}, {"end", "2024-03-31"}};

// The call line of an import of the builder's T-Bank statement (March 2024, five operations).
std::string import_line() {
    Result<std::string> pdf = testing::statement_pdf_bytes(testing::layout_pdf(testing::tbank_statement()));
    EXPECT_TRUE(pdf) << pdf.error();
    const std::string bytes = pdf ? *pdf : std::string();
    const json data(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    return json{{"id", "import"}, {"cmd", "import_pdf"}, {"args", {{"name", "выписка.pdf"}, {"data", data}}}}.dump();
}

std::vector<std::string> environment_without_data() { return testing::environment_without({"KORVELIN_DATA"}); }

// The other program: a stand of its own that imports the statement and ends.
void import_in_another_process(const std::filesystem::path& data) {
    const testing::Finished finished = testing::run_program(KORVELIN_STAND, environment_without_data(), import_line() + "\n",
                                                            {"--data", data.string()});
    ASSERT_EQ(finished.exit_code, 0) << finished.standard_error;
    ASSERT_FALSE(finished.standard_output.empty()) << finished.standard_error;
    const json answer = json::parse(finished.standard_output.substr(0, finished.standard_output.find('\n')));
    ASSERT_EQ(answer["ok"]["ok"], true) << answer;
    ASSERT_EQ(answer["ok"]["added"], 5) << answer;
}

class ForeignWrite : public ::testing::Test {
protected:
    ForeignWrite() {
        ledger_.account("t-bank/karta", "Карта", kContract);
        ledger_.op(kContract, day::from_ymd(2024, 2, 20), -50000, "Кофейня");
        ledger_.flush();
        app_.overview_ahead = std::make_shared<commands::OverviewAhead>();
        main::watch_foreign_writes(app_);
    }

    json call(std::string_view name, const json& args) {
        Result<std::string> answer = testing::call_command(app_, name, args.dump());
        EXPECT_TRUE(answer) << name << ": " << answer.error();
        return answer ? json::parse(*answer) : json();
    }
    std::int64_t march_total() { return call("operations", {{"query", kMarch}})["total"].get<std::int64_t>(); }
    json march_overview() { return call("overview", kMarch); }
    std::vector<std::string> events() {
        std::lock_guard lock(events_mutex_);
        return events_;
    }

    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path());
    testing::TestLedger ledger_{data_.path()};
    state::AppState state_{context_.data.database};
    std::mutex events_mutex_;
    std::vector<std::string> events_;  // emitted on the commands' threads
    commands::App app_{.context = context_, .state = &state_, .emit = [this](std::string_view name, std::string_view payload) {
                           std::lock_guard lock(events_mutex_);
                           events_.push_back(std::string(name) + " " + std::string(payload));
                       }};
};

// The first program built its book before the second imported a statement: its next
// feed and overview hold the statement's operations, and its page is told once.
TEST_F(ForeignWrite, AnotherProcessesImportIsSeenByTheNextFeedAndOverview) {
    ASSERT_EQ(march_total(), 0);
    const json before = march_overview();
    ASSERT_EQ(state_.book_loads(), 1);

    import_in_another_process(data_.path());
    if (HasFatalFailure()) return;

    EXPECT_EQ(march_total(), 5);
    const json after = march_overview();
    EXPECT_NE(after.at("period").at("spending_rub"), before.at("period").at("spending_rub")) << after;
    EXPECT_NE(after.at("period").at("income_rub"), before.at("period").at("income_rub")) << after;
    EXPECT_EQ(events(), std::vector<std::string>{"books-changed null"});
    EXPECT_EQ(state_.book_loads(), 2);
    EXPECT_EQ(state_.foreign_writes(), 1);

    // Nothing written since: the book stays and nothing more is told.
    EXPECT_EQ(march_total(), 5);
    EXPECT_EQ(march_overview(), after);
    EXPECT_EQ(events().size(), 1u);
    EXPECT_EQ(state_.book_loads(), 2);
}

// Until the router has let go of the last command's answer, the program counts as busy.
void wait_until_idle(const state::AppState& state) {
    const auto deadline = std::chrono::steady_clock::now() + testing::kHangGuard;
    while (state.busy() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    ASSERT_FALSE(state.busy());
}

// Nothing asks after the other program's import: the idle check drops the book and tells
// the page once; never while a command holds the lock or the program is busy with a
// command or write of its own, whose commits it would take for another's.
TEST_F(ForeignWrite, TheIdleCheckTellsAnothersWriteOnceButNeverWhileBusy) {
    ASSERT_EQ(march_total(), 0);
    wait_until_idle(state_);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(state_.check_idle_book());  // nothing written since the book was built

    import_in_another_process(data_.path());
    if (HasFatalFailure()) return;

    {
        const state::BusyHold busy(&state_);
        EXPECT_FALSE(state_.check_idle_book());
    }
    {
        // A command inside the lock: the check does not wait for it.
        std::promise<void> inside;
        std::promise<void> release;
        std::thread holder([&] {
            (void)state_.with_book([&](store::Connection&, const ledger::Book&) -> Result<int> {
                inside.set_value();
                release.get_future().wait();
                return 0;
            });
        });
        inside.get_future().wait();
        EXPECT_FALSE(state_.check_idle_book());
        release.set_value();
        holder.join();
    }
    // The holder's own check found the import and told it.
    EXPECT_EQ(events(), std::vector<std::string>{"books-changed null"});
    EXPECT_EQ(state_.foreign_writes(), 1);

    // The book is built again at the version after the import; another write, and
    // nothing asks: the idle check finds it, once.
    ledger_.sql("UPDATE account SET name = 'Основная' WHERE folder = 't-bank/karta'");
    EXPECT_TRUE(state_.check_idle_book());
    EXPECT_FALSE(state_.check_idle_book());
    EXPECT_EQ(events(), (std::vector<std::string>{"books-changed null", "books-changed null"}));
    EXPECT_EQ(state_.foreign_writes(), 2);
    EXPECT_FALSE(state_.cached());

    // The page's reload builds the book again, untold.
    EXPECT_EQ(march_total(), 5);
    EXPECT_EQ(events().size(), 2u);
    EXPECT_EQ(state_.book_loads(), 3);
}

// A write of this program empties the book itself: it is built again, untold.
TEST_F(ForeignWrite, OwnWritesAreNotTakenForAnothers) {
    ASSERT_EQ(march_total(), 0);
    call("registry_edit", {{"edit", {{"op", "rename_account"}, {"folder", "t-bank/karta"}, {"name", "Основная"}}}});
    ASSERT_EQ(march_total(), 0);
    EXPECT_EQ(state_.book_loads(), 2);
    ASSERT_EQ(march_total(), 0);
    EXPECT_EQ(state_.book_loads(), 2);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(state_.foreign_writes(), 0);
}

// A reading command that meets the commit of an own write (the start's refresh) before
// that write has ended builds the book again untold: the write's end tells what it was.
// Written alone, nothing; when another program wrote meanwhile, that is told, once.
TEST_F(ForeignWrite, AReadBetweenAnOwnWritesCommitAndItsEndIsNotTakenForAnothers) {
    ASSERT_EQ(march_total(), 0);
    ASSERT_EQ(state_.book_loads(), 1);

    const state::OwnWrite write = state_.begin_own_write();
    ledger_.op(kContract, day::from_ymd(2024, 2, 21), -100, "Кофейня");  // its commit, on its own connection
    ledger_.flush();
    EXPECT_EQ(march_total(), 0);
    EXPECT_EQ(state_.book_loads(), 2);
    EXPECT_TRUE(events().empty());
    state_.keep_book_after_own_write(write, [] { return true; });
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(state_.foreign_writes(), 0);

    const state::OwnWrite second = state_.begin_own_write();
    import_in_another_process(data_.path());
    if (HasFatalFailure()) return;
    EXPECT_EQ(march_total(), 5);
    EXPECT_TRUE(events().empty());
    state_.keep_book_after_own_write(second, [] { return false; });
    EXPECT_EQ(events(), std::vector<std::string>{"books-changed null"});
    EXPECT_EQ(state_.foreign_writes(), 1);
}

// The start's refresh of the central bank's data is a write of this program too: when it
// stores no new rate (only the key rates, which the book does not hold) the book stays,
// untold; new rates are read into the book it had. But over a book that another's
// import made old, new rates build the whole book again: the import is not lost to a
// build that reads only the rates.
TEST_F(ForeignWrite, TheStartsRefreshKeepsTheBookOnlyWhenItWroteAlone) {
    ledger_.account("t-bank/usd", "Доллары", "40817840000000012345", "USD");
    ledger_.op("40817840000000012345", day::from_ymd(2024, 2, 20), -1000, "Кофейня");
    ledger_.flush();
    testing::FakeCbr cbr;
    cbr.set_key_rate_page(testing::key_rate_page({{"02.2024", "16,00", "7,69"}}));
    const auto serve_usd = [&](const std::vector<testing::FakeRecord>& records) {
        cbr.set_dynamic("R01235", testing::cbr_dynamic_xml("R01235", records));
    };
    const auto refresh = [&] {
        EXPECT_EQ(testing::captured_output([&](std::FILE* out) { main::refresh_and_reload(app_, cbr.site(), out); }),
                  "");
    };
    serve_usd({{"20.02.2024", "1", "90,0000"}});
    ASSERT_EQ(march_total(), 0);
    ASSERT_EQ(state_.book_loads(), 1);

    refresh();  // a new rate: read into the cached book
    EXPECT_EQ(state_.book_loads(), 2);
    EXPECT_EQ(events(), std::vector<std::string>{"books-changed null"});
    refresh();  // nothing new: only the key rates written again
    ASSERT_EQ(march_total(), 0);
    EXPECT_EQ(state_.book_loads(), 2);
    EXPECT_EQ(events().size(), 1u);

    import_in_another_process(data_.path());
    if (HasFatalFailure()) return;
    serve_usd({{"20.02.2024", "1", "90,0000"}, {"21.02.2024", "1", "91,0000"}});
    refresh();
    EXPECT_EQ(march_total(), 5);
    EXPECT_EQ(state_.book_loads(), 3);
    EXPECT_EQ(events().size(), 2u);
}

// Both programs are stands on one folder: the first, kept running, tells its page
// "books-changed" with the answer to its first feed after the second's import.
TEST(ForeignWriteStands, TheRunningStandSeesTheOtherStandsImport) {
    testing::TempDir data;
    {
        testing::TestLedger ledger(data.path());
        ledger.account("t-bank/karta", "Карта", kContract);
        ledger.flush();
    }
    testing::RunningProgram first(KORVELIN_STAND, environment_without_data(), {"--data", data.path().string()});
    ASSERT_TRUE(first.started());
    const auto ask_feed = [&](int id) {
        EXPECT_TRUE(first.send(json{{"id", id}, {"cmd", "operations"}, {"args", {{"query", kMarch}}}}.dump()));
        std::vector<json> lines;
        for (;;) {
            std::optional<std::string> line = first.next_line(testing::kHangGuard);
            if (!line) {
                ADD_FAILURE() << "no answer to " << id << ": " << first.standard_error();
                return lines;
            }
            lines.push_back(json::parse(*line));
            if (lines.back().value("id", json()) == id) return lines;
        }
    };
    std::vector<json> lines = ask_feed(1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["ok"]["total"], 0) << lines.back();

    import_in_another_process(data.path());
    if (::testing::Test::HasFatalFailure()) return;

    lines = ask_feed(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (json{{"event", "books-changed"}, {"payload", nullptr}}));
    EXPECT_EQ(lines[1]["ok"]["total"], 5) << lines[1];
    lines = ask_feed(3);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["ok"]["total"], 5) << lines[0];
    EXPECT_EQ(first.finish(), 0) << first.standard_error();
}

}  // namespace
}  // namespace korvelin
