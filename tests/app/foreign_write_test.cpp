// Two programs on one data folder: the book one of them keeps is built again once the
// other wrote, and its page is told; this program's own writes are not taken for another's.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "command_call.hpp"
#include "app_bank/scripted_page.hpp"
#include "bank/fetch.hpp"
#include "base/secret_text.hpp"
#include "commands/app.hpp"
#include "commands/broker.hpp"
#include "commands/overview_ahead.hpp"
#include "commands/table.hpp"
#include "notation/day.hpp"
#include "records/write.hpp"
#include "refresh_at_start.hpp"
#include "startup.hpp"
#include "state/app_state.hpp"
#include "state/own_write.hpp"
#include "store/schema.hpp"
#include "support/bank_files.hpp"
#include "support/broker_scenario.hpp"
#include "support/captured_output.hpp"
#include "support/fake_broker.hpp"
#include "support/fake_cbr.hpp"
#include "support/must.hpp"
#include "support/run_program.hpp"
#include "support/running_program.hpp"
#include "support/statement_layout.hpp"
#include "support/statement_pdf.hpp"
#include "support/tbank_fetch.hpp"
#include "support/tbank_statement.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ledger.hpp"
#include "support/write_key.hpp"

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
    state::AppState state_{context_.data.database, context_.opener};
    std::mutex events_mutex_;
    std::vector<std::string> events_;  // emitted on the commands' threads
    commands::App app_{.context = context_, .state = state_, .emit = [this](std::string_view name, std::string_view payload) {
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
        const state::BusyHold busy(state_);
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
    const auto writer = [this] {
        Result<store::Connection> db =
            context_.opener.write(context_.data.database, context_.writer, testing::write_key());
        EXPECT_TRUE(db) << db.error();
        return std::move(db).value();
    };
    {
        state::OwnWriteGuard write(state_);
        store::Connection db = writer();
        ASSERT_TRUE(write.writes_on(db));
        ASSERT_TRUE(db.exec("INSERT INTO cbr_macro(month, key_rate, inflation) VALUES ('2024-02', '16', '7')"));
        EXPECT_EQ(march_total(), 0);
        EXPECT_EQ(state_.book_loads(), 2);
        EXPECT_TRUE(events().empty());
        write.kept();
    }
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(state_.foreign_writes(), 0);

    {
        state::OwnWriteGuard second(state_);
        store::Connection db = writer();
        ASSERT_TRUE(second.writes_on(db));
        import_in_another_process(data_.path());
        if (HasFatalFailure()) return;
        EXPECT_EQ(march_total(), 5);
        EXPECT_TRUE(events().empty());
        second.kept();
    }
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

// The page's feed asked again and again on a thread of its own while `write` runs, so
// that reading commands meet the write's commits before it ends.
void read_while(const commands::App& app, const std::function<void()>& write) {
    std::atomic<bool> done = false;
    std::atomic<int> reads = 0;
    std::thread reader([&] {
        const std::string feed = json{{"query", kMarch}}.dump();
        while (!done.load()) {
            EXPECT_TRUE(testing::call_command(app, "operations", feed));
            ++reads;
        }
    });
    while (reads.load() == 0) std::this_thread::yield();
    write();
    done = true;
    reader.join();
}

// The rows of the command table that write nothing the book is built from (the program's
// file, the bank's window, the system keyring, the browser and an export's file are not the
// database), each with the arguments it is run with.
std::map<std::string, json, std::less<>> reading_rows(const std::filesystem::path& export_to) {
    const json march = kMarch;
    return {
        {"about", json::object()},
        {"update_check", json::object()},
        {"update_install", json::object()},
        {"overview", march},
        {"analytics", march},
        {"completeness", json::object()},
        {"history", {{"account", "t-bank/karta"}, {"from", "2024-02-01"}, {"to", "2024-03-31"}}},
        {"operations", {{"query", march}}},
        {"statements", march},
        {"directory", json::object()},
        {"mark_suggest", {{"id", 1}}},
        {"mark_preview", {{"label", "Кофе"}, {"pattern", "Кофейня"}}},
        {"untracked_suggest", {{"ids", {1}}}},
        {"untracked_preview", {{"label", "Вклад"}, {"pattern", "Кофейня"}}},
        {"category_rule_preview", {{"category", 1}, {"pattern", "Кофейня"}}},
        {"banks", json::object()},
        {"bank_open", {{"id", "t-bank"}}},
        {"bank_close", {{"id", "t-bank"}}},
        {"bank_accounts", {{"id", "t-bank"}}},
        {"snapshots", {{"account", "t-bank/karta"}}},
        {"invest", json::object()},
        {"invest_token", {{"token", "t.READING-row-token-0123456789"}}},
        {"invest_bond", {{"uid", "нет-такой"}}},
        {"tax_year", {{"year", 2024}}},
        {"open_link", {{"key", "нет-такой"}}},
        {"distribution", json::object()},
        {"pay_periods", json::object()},
        {"export_books", {{"format", "journal"}, {"query", nullptr}, {"path", export_to.string()}}},
        {"file_preview", {{"name", "выписка.csv"}, {"data", json(std::vector<std::uint8_t>{'a', ';', 'b', '\n'})}}},
        {"file_profiles", json::object()},
        {"file_profile_export", {{"name", "нет-такой"}, {"path", (export_to.parent_path() / "разметка.json").string()}}},
        {"file_profile_last_file", {{"name", "нет-такой"}}},
    };
}

// What another connection can tell of the database file: its data version, seen by a
// connection opened before, and the file's size and time of change.
struct FileSeen {
    std::int64_t data_version = 0;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
    bool operator==(const FileSeen&) const = default;
};

FileSeen seen(store::Connection& db, const std::filesystem::path& database) {
    FileSeen now;
    now.data_version = testing::must(store::schema::data_version(db));
    now.size = std::filesystem::file_size(database);
    now.modified = std::filesystem::last_write_time(database);
    return now;
}

// Each row said to write nothing is run once, its book built before: a connection opened
// before it sees no commit of it, and the file is as large and as old as it was.
TEST_F(ForeignWrite, EveryRowThatWritesNothingLeavesTheDatabaseAsItWas) {
    ASSERT_EQ(march_total(), 0);  // the book built, the database made
    testing::TempDir elsewhere;
    const std::filesystem::path& database = context_.data.database;
    for (const auto& [name, args] : reading_rows(elsewhere / "книги.journal")) {
        SCOPED_TRACE(name);
        store::Connection other = testing::must(store::Connection::open_read_only(database));
        const FileSeen before = seen(other, database);
        const testing::RoutedCall call = testing::route(app_, name, args.dump());
        EXPECT_TRUE(call.handled);
        state_.await_preload();
        EXPECT_EQ(seen(other, database), before);
    }
    EXPECT_EQ(state_.foreign_writes(), 0);
}

// How one round of the doubled-events test writes: what it prepares before the reading
// starts, the write itself, and how many "books-changed" the write tells the page itself.
struct WriteRound {
    std::function<void()> prepare;
    std::function<void()> write;
    std::size_t told = 0;
};

// A reading command that meets a write of this program before it ended builds the book
// again untold, for every row of the command table that writes (the bank's fetches through
// their connector, as their runs write) and for the start's refresh: the page hears only
// what the write itself tells (the refresh of new rates, once), never a second
// "books-changed". Every row must be known here: a new one fails until its round is given,
// or its name is put among the rows that write nothing the book is built from.
TEST_F(ForeignWrite, AReadingCommandDuringAnyOwnWriteTellsNothing) {
    constexpr int kRounds = 50;
    ledger_.account("t-bank/usd", "Доллары", "40817840000000012345", "USD");
    ledger_.op("40817840000000012345", day::from_ymd(2024, 2, 20), -1000, "Кофейня");
    ledger_.flush();
    testing::FakeBroker broker;
    testing::script_two_accounts(broker);
    app_.broker = broker.endpoint();
    testing::FakeCbr cbr;
    cbr.set_key_rate_page(testing::key_rate_page({{"02.2024", "16,00", "7,69"}}));
    std::vector<testing::FakeRecord> rates;

    const auto ok = [this](std::string_view name, const json& args) {
        Result<std::string> answer = testing::call_command(app_, name, args.dump());
        EXPECT_TRUE(answer) << name << ": " << answer.error();
    };
    int round = 0;
    const auto day_of_round = [&round](Day first) {
        return Day{std::chrono::sys_days{first} + std::chrono::days(round)};
    };
    // A one-row statement of a day of its own, of the known contract or of a new one.
    const auto statement_bytes = [&](const std::string& account) {
        const Day day = day_of_round(day::from_ymd(2024, 4, 1));
        Result<std::string> pdf = testing::statement_pdf_bytes(testing::layout_pdf(
            testing::tbank_statement_of(day, day, day, {{day, -100 - round, "Кофейня"}}, account)));
        EXPECT_TRUE(pdf) << pdf.error();
        return pdf ? *pdf : std::string();
    };
    const auto statement = [&](const std::string& account) {
        const std::string bytes = statement_bytes(account);
        return json(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    };
    // The bank's page hands over a statement of a day of its own, as a fetch's run does.
    bank::BankSite site = testing::kLocalSite;
    site.statements_script = "function (jobs) { return true; }";
    int fetches = 0;  // each fetch a day of its own, whichever row it stands for
    const auto fetched = [&] {
        const Day day{std::chrono::sys_days{day::from_ymd(2024, 6, 1)} + std::chrono::days(fetches++)};
        const std::string pdf = testing::tbank_fetched_pdf(kContract, day, day, "5012345678", day);
        const json poll = {{"done", false},
                           {"result", {{"key", 0}, {"ok", true}, {"data", testing::base64_of(pdf)}}},
                           {"error", nullptr}};
        testing::ScriptedPage page({testing::answer("true"), testing::answer(poll.dump())});
        const bank::Connector connector{.context = app_.context,
                                        .windows = page.windows(),
                                        .state = state_,
                                        .kept = nullptr,
                                        .timings = {.start_wait = 30s,
                                                    .jobs_poll_wait = 30s,
                                                    .query_poll_wait = 30s,
                                                    .budget_per_job = 60s,
                                                    .query_budget = 30s,
                                                    .jobs_pause = 1ms,
                                                    .query_pause = 1ms}};
        const records::FetchJob job{.account = "t-bank/karta",
                                    .name = "Карта",
                                    .from = notation::day_text(day),
                                    .to = notation::day_text(day),
                                    .number = "5012345678"};
        Result<std::vector<records::ImportReply>> replies = bank::fetch_jobs(connector, site, {job});
        ASSERT_TRUE(replies) << replies.error();
        ASSERT_EQ(replies->size(), 1u);
        EXPECT_TRUE(replies->front().ok) << replies->front().message;
    };
    const WriteRound through_the_connector{{}, fetched};

    // The rows that write nothing the book is built from: each is run by the test above.
    const auto reading_rows = korvelin::reading_rows({});
    const std::map<std::string, WriteRound, std::less<>> writing_rows = {
        {"registry_edit", WriteRound{{},
                                     [&] {
                                         ok("registry_edit", {{"edit",
                                                               {{"op", "rename_account"},
                                                                {"folder", "t-bank/karta"},
                                                                {"name", "Карта " + std::to_string(round)}}}});
                                     }}},
        {"import_pdf", WriteRound{{},
                                  [&] {
                                      ok("import_pdf", {{"name", "выписка-" + std::to_string(round) + ".pdf"},
                                                        {"data", statement(kContract)}});
                                  }}},
        {"adopt_pdf",
         WriteRound{[&] {
                        ok("import_pdf",
                           {{"name", "новая-" + std::to_string(round) + ".pdf"},
                            {"data", statement("408178100000001" + std::to_string(10000 + round))}});
                    },
                    [&] {
                        ok("adopt_pdf", {{"inbox", "новая-" + std::to_string(round) + ".pdf"},
                                         {"folder", nullptr},
                                         {"name", "Счёт " + std::to_string(round)}});
                    }}},
        {"bank_fetch", through_the_connector},
        {"bank_fetch_gap", through_the_connector},
        {"bank_fetch_account", through_the_connector},
        {"set_snapshot", WriteRound{{},
                                    [&] {
                                        ok("set_snapshot", {{"account", "t-bank/karta"},
                                                            {"dayIso", "2024-02-21"},
                                                            {"amount", std::to_string(round)},
                                                            {"note", ""}});
                                    }}},
        {"delete_snapshot",
         WriteRound{[&] {
                        ok("set_snapshot",
                           {{"account", "t-bank/karta"}, {"dayIso", "2024-02-22"}, {"amount", "1"}, {"note", ""}});
                    },
                    [&] { ok("delete_snapshot", {{"account", "t-bank/karta"}, {"dayIso", "2024-02-22"}}); }}},
        {"invest_sync", WriteRound{{},
                                   [&] {
                                       Result<std::string> synced = commands::invest_sync_with(
                                           app_, SecretText(std::string("t.FOREIGN-token-0123456789")));
                                       EXPECT_TRUE(synced) << synced.error();
                                   }}},
        {"file_profile_save", WriteRound{{},
                                         [&] {
                                             bankfiles::Profile profile = testing::vtb_profile();
                                             profile.name = "ВТБ " + std::to_string(round);
                                             ok("file_profile_save",
                                                {{"profile", json::parse(records::to_json(profile))}});
                                         }}},
        {"file_profile_delete", WriteRound{[&] {
                                               bankfiles::Profile profile = testing::vtb_profile();
                                               profile.name = "Удаляемая";
                                               ok("file_profile_save",
                                                  {{"profile", json::parse(records::to_json(profile))}});
                                           },
                                           [&] { ok("file_profile_delete", {{"name", "Удаляемая"}}); }}},
        // No statement here waits unchecked: the check is refused, after taking the write
        // guard as any check does.
        {"statement_check", WriteRound{{},
                                       [&] {
                                           (void)testing::call_command(
                                               app_, "statement_check",
                                               json{{"id", 0}, {"balances", {{"opening", "0.00"}, {"closing", "0.00"}}}}
                                                   .dump());
                                       }}},
        // No statement of a bank file is stored here: the deletion and its undo are refused,
        // after taking the write guard as any deletion does.
        {"statement_delete", WriteRound{{},
                                        [&] {
                                            (void)testing::call_command(app_, "statement_delete", json{{"id", 0}}.dump());
                                        }}},
        {"statement_restore", WriteRound{{},
                                         [&] {
                                             (void)testing::call_command(app_, "statement_restore", json{{"id", 0}}.dump());
                                         }}},
        {"budget_edit", WriteRound{{},
                                   [&] {
                                       ok("budget_edit", {{"edit",
                                                           {{"kind", "item"},
                                                            {"name", "Статья"},
                                                            {"amount", std::to_string(100 + round)},
                                                            {"payout", "5"},
                                                            {"account", nullptr}}}});
                                   }}},
    };
    std::vector<std::pair<std::string, WriteRound>> writes;
    for (const commands::Command& command : commands::command_table()) {
        const auto row = writing_rows.find(command.name);
        if (row != writing_rows.end())
            writes.emplace_back(row->first, row->second);
        else if (!reading_rows.contains(command.name))
            ADD_FAILURE() << "the command table's row " << command.name
                          << " is not known here: give the round that writes through it, or say it writes nothing";
    }
    EXPECT_EQ(reading_rows.size() + writing_rows.size(), commands::command_table().size())
        << "rows known here that the table no longer has";
    writes.emplace_back(
        "the start's refresh",
        WriteRound{[&] {
                       // A rate of a day of its own each round: the refresh always stores one.
                       const Day day = day_of_round(day::from_ymd(2024, 3, 1));
                       rates.push_back({fmt::format("{:02}.{:02}.{}", unsigned(day.day()), unsigned(day.month()),
                                                    int(day.year())),
                                        "1", std::to_string(90 + round) + ",0000"});
                       cbr.set_dynamic("R01235", testing::cbr_dynamic_xml("R01235", rates));
                   },
                   [&] {
                       EXPECT_EQ(testing::captured_output(
                                     [&](std::FILE* out) { main::refresh_and_reload(app_, cbr.site(), out); }),
                                 "");
                   },
                   1});

    for (const auto& [name, kind] : writes) {
        int doubled = 0;
        for (round = 0; round < kRounds; ++round) {
            if (kind.prepare) kind.prepare();
            ASSERT_EQ(march_total(), 0);  // the book cached before the write
            const std::size_t before = events().size();
            read_while(app_, kind.write);
            state_.await_preload();
            const std::size_t told = events().size() - before;
            if (told > kind.told) ++doubled;
            if (told < kind.told) ADD_FAILURE() << name << ", round " << round << ": nothing told";
        }
        EXPECT_EQ(doubled, 0) << name << ": rounds told more than the write tells, of " << kRounds;
    }
    EXPECT_EQ(state_.foreign_writes(), 0);
}

// Another program's write after this program's own, with no read between: the own write
// dropped the book, and the idle check still finds the other's write and tells it, once.
TEST_F(ForeignWrite, AnothersWriteAfterAnOwnWriteIsToldByTheIdleCheckOnce) {
    ASSERT_EQ(march_total(), 0);
    call("set_snapshot", {{"account", "t-bank/karta"}, {"dayIso", "2024-02-21"}, {"amount", "5"}, {"note", ""}});
    wait_until_idle(state_);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(state_.cached());
    EXPECT_FALSE(state_.check_idle_book());  // only this program's own write since

    import_in_another_process(data_.path());
    if (HasFatalFailure()) return;
    EXPECT_TRUE(state_.check_idle_book());
    EXPECT_FALSE(state_.check_idle_book());
    EXPECT_EQ(events(), std::vector<std::string>{"books-changed null"});

    // The page's reload builds the book again, untold.
    EXPECT_EQ(march_total(), 5);
    EXPECT_FALSE(state_.check_idle_book());
    EXPECT_EQ(events().size(), 1u);
    EXPECT_EQ(state_.foreign_writes(), 1);
}

// This program writes (a budget item), another program renames the card's account right
// after, and this program reads the overview at once, while its idle check runs beside it
// as the window's timer runs it: the other's write is told exactly once, by whichever of
// the two meets it first, and the overview shows the new name. Twenty rounds of twenty.
TEST_F(ForeignWrite, AnothersWriteBetweenAnOwnWriteAndAReadIsToldExactlyOnce) {
    ASSERT_EQ(march_total(), 0);
    std::mutex idle_mutex;
    std::condition_variable idle_wake;
    bool racing = false;
    bool stop = false;
    std::thread idle([&] {
        for (;;) {
            std::unique_lock lock(idle_mutex);
            idle_wake.wait(lock, [&] { return racing || stop; });
            if (stop) return;
            (void)state_.check_idle_book();  // under the mutex: stopping waits for a check under way
            lock.unlock();
            std::this_thread::yield();
        }
    });
    const auto race = [&](bool on) {
        {
            std::lock_guard lock(idle_mutex);
            racing = on;
        }
        idle_wake.notify_all();
    };
    const auto told = [&] {
        const std::vector<std::string> all = events();
        return std::count(all.begin(), all.end(), std::string("books-changed null"));
    };
    for (int batch = 0; batch < 20; ++batch) {
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(::testing::Message() << "batch " << batch << ", round " << round);
            const std::string name = fmt::format("Карта {}-{}", batch, round);
            call("budget_edit", {{"edit",
                                  {{"kind", "item"}, {"name", "Квартира"}, {"amount", std::to_string(100 + round)},
                                   {"payout", "all"}, {"account", nullptr}}}});
            wait_until_idle(state_);
            const auto before = told();
            race(true);
            Status renamed;
            {
                // The other program's connection, opened as any writer opens one (it waits
                // while a read of this program's holds the database).
                Result<store::Connection> other =
                    context_.opener.write(context_.data.database, context_.writer, testing::write_key());
                renamed = other ? other->execute("UPDATE account SET name = ? WHERE folder = 't-bank/karta'", name)
                                : Status(std::move(other).take_error());
            }
            const std::string overview = march_overview().dump();
            race(false);
            if (!renamed) {
                ADD_FAILURE() << renamed.error();
                break;
            }
            EXPECT_NE(overview.find(name), std::string::npos);
            wait_until_idle(state_);
            EXPECT_FALSE(state_.check_idle_book());
            EXPECT_EQ(told() - before, 1);
        }
    }
    {
        std::lock_guard lock(idle_mutex);
        stop = true;
    }
    idle_wake.notify_all();
    idle.join();
}

// Another program synchronises with the broker, its steps commits of their own, while
// this program's idle check runs again and again in between: told once, after the last.
TEST_F(ForeignWrite, AnothersBrokerSyncIsToldOnceAfterItsLastStep) {
    ASSERT_EQ(march_total(), 0);
    wait_until_idle(state_);
    testing::FakeBroker broker;
    testing::script_two_accounts(broker);
    state::AppState other_state{context_.data.database, context_.opener};
    commands::App other{.context = context_, .state = other_state, .emit = {}};
    other.broker = broker.endpoint();
    std::atomic<bool> synced{false};
    std::thread sync([&] {
        const Result<std::string> done =
            commands::invest_sync_with(other, SecretText(std::string("t.FOREIGN-token-0123456789")));
        EXPECT_TRUE(done) << done.error();
        synced = true;
    });
    // Each step is a commit of its own: told for each, the checks would tell several times.
    int told = 0;
    while (!synced) {
        told += state_.check_idle_book() ? 1 : 0;
        std::this_thread::yield();
    }
    sync.join();
    // Once the sync has ended, it is told (unless a check already told it after its last step).
    told += state_.check_idle_book() ? 1 : 0;
    told += state_.check_idle_book() ? 1 : 0;
    EXPECT_EQ(told, 1);
    EXPECT_EQ(events(), std::vector<std::string>{"books-changed null"});
}

// Another program's write during an own write that no reading command met is told once,
// when the guard ends: its watched connection says another wrote meanwhile.
TEST_F(ForeignWrite, AnothersWriteDuringAnOwnWriteIsToldWhenTheWriteEnds) {
    ASSERT_EQ(march_total(), 0);
    {
        state::OwnWriteGuard write(state_);
        Result<std::reference_wrapper<store::Connection>> db = write.open_write(context_);
        ASSERT_TRUE(db) << db.error();
        ASSERT_TRUE(db->get().exec("INSERT INTO snapshot(account, day, amount, note) "
                                   "VALUES ('t-bank/karta', '2024-02-21', 500, '')"));
        import_in_another_process(data_.path());
        if (HasFatalFailure()) return;
        EXPECT_TRUE(events().empty());
        write.changed();
    }
    EXPECT_EQ(events(), std::vector<std::string>{"books-changed null"});
    wait_until_idle(state_);
    EXPECT_FALSE(state_.check_idle_book());
    EXPECT_EQ(march_total(), 5);
    EXPECT_EQ(events().size(), 1u);
}

// A stand kept running on a folder holding the card's account, and its lines.
struct RunningStand {
    // The lines up to the answer to `id`: the events told before it, then the answer.
    std::vector<json> answer_to(int id, const std::string& cmd, const json& args) {
        EXPECT_TRUE(program.send(json{{"id", id}, {"cmd", cmd}, {"args", args}}.dump()));
        std::vector<json> lines;
        while (std::optional<std::string> line = program.next_line(testing::kHangGuard)) {
            lines.push_back(json::parse(*line));
            if (lines.back().value("id", json()) == id) return lines;
        }
        ADD_FAILURE() << "no answer to " << id << ": " << program.standard_error();
        return lines;
    }
    std::vector<json> feed(int id) { return answer_to(id, "operations", {{"query", kMarch}}); }

    // The account is written before the stand starts.
    static bool seeded(const std::filesystem::path& folder) {
        testing::TestLedger ledger(folder);
        ledger.account("t-bank/karta", "Карта", kContract);
        ledger.flush();
        return true;
    }

    testing::TempDir data;
    bool ready = seeded(data.path());
    testing::RunningProgram program{KORVELIN_STAND, environment_without_data(), {"--data", data.path().string()}};
};

// Both programs are stands on one folder: the first, kept running, tells its page
// "books-changed" with the answer to its first feed after the second's import.
TEST(ForeignWriteStands, TheRunningStandSeesTheOtherStandsImport) {
    RunningStand first;
    ASSERT_TRUE(first.program.started());
    std::vector<json> lines = first.feed(1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["ok"]["total"], 0) << lines.back();

    import_in_another_process(first.data.path());
    if (::testing::Test::HasFatalFailure()) return;

    lines = first.feed(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (json{{"event", "books-changed"}, {"payload", nullptr}}));
    EXPECT_EQ(lines[1]["ok"]["total"], 5) << lines[1];
    lines = first.feed(3);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["ok"]["total"], 5) << lines[0];
    EXPECT_EQ(first.program.finish(), 0) << first.program.standard_error();
}

// The stand writes, another stand writes after it, and the first asks nothing more: its
// idle check tells its page once, within the three seconds its pace of two allows.
TEST(ForeignWriteStands, AnothersWriteAfterTheStandsOwnIsToldWhileItIsIdle) {
    RunningStand first;
    ASSERT_TRUE(first.program.started());
    std::vector<json> lines = first.answer_to(
        1, "set_snapshot", {{"account", "t-bank/karta"}, {"dayIso", "2024-02-21"}, {"amount", "5"}, {"note", ""}});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].contains("ok")) << lines[0];

    import_in_another_process(first.data.path());
    if (::testing::Test::HasFatalFailure()) return;
    const auto imported = std::chrono::steady_clock::now();
    const std::optional<std::string> told = first.program.next_line(testing::kHangGuard);
    const auto waited = std::chrono::steady_clock::now() - imported;
    ASSERT_TRUE(told) << first.program.standard_error();
    EXPECT_EQ(json::parse(*told), (json{{"event", "books-changed"}, {"payload", nullptr}}));
    // Told by the idle check (every two seconds), no command asked: how soon a busy machine
    // lets it run is no part of what is shown.
    std::printf("[ figure ] the other stand's write told %lld ms after it ended\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()));

    // The page's reload meets the other's rows, told no second time.
    lines = first.feed(2);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["ok"]["total"], 5) << lines[0];
    EXPECT_EQ(first.program.finish(), 0) << first.program.standard_error();
}

}  // namespace
}  // namespace korvelin
