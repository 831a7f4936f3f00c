// The start-up refresh of central-bank data against the loopback fake: new rates empty
// the cached book and tell the page once; nothing new, or a failure, changes neither.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands/app.hpp"
#include "refresh_at_start.hpp"
#include "startup.hpp"
#include "state/app_state.hpp"
#include "store/paths.hpp"
#include "store/schema.hpp"
#include "support/captured_output.hpp"
#include "support/db_builder.hpp"
#include "support/fake_cbr.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"
#include "support/timing.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

const std::string kUsd = "R01235";

// The events the page would get, from any thread.
struct Events {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> seen;

    void add(std::string_view name, std::string_view payload) {
        std::lock_guard lock(mutex);
        seen.push_back(std::string(name) + " " + std::string(payload));
        arrived.notify_all();
    }
    std::vector<std::string> list() {
        std::lock_guard lock(mutex);
        return seen;
    }
    bool wait_for_one() {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, testing::kHangGuard, [&] { return !seen.empty(); });
    }
};

class RefreshAtStart : public ::testing::Test {
protected:
    RefreshAtStart() { app_.context.today = day::from_ymd(2024, 6, 20); }
    ~RefreshAtStart() override { app_.context.today = std::nullopt; }

    void SetUp() override {
        ASSERT_TRUE(store::schema::open_rw(context_.data.database, files::real_writer(), testing::write_key()));
    }

    void add_statement(const std::string& currency) {
        auto db = testing::open_plain(context_.data.database);
        testing::exec_sql(db, "INSERT INTO account(folder, bank, name, kind) VALUES ('tbank/" + currency +
                                  "', 'tbank', 'Счёт " + currency + "', 'счёт физлица');"
                                  "INSERT INTO statement(account, contract, currency, period_from, covered_to, "
                                  "file_sha256, imported_at) VALUES ('tbank/" + currency + "', '40817" + currency +
                                  "', '" + currency + "', '2024-06-01', '2024-06-19', 'sha-" + currency +
                                  "', '2024-06-20')");
    }

    std::int64_t stored_rates(const std::string& currency) {
        auto db = testing::open_plain(context_.data.database);
        return testing::query_int(db, "SELECT COUNT(*) FROM cbr_rate WHERE currency = '" + currency + "'");
    }

    void fill_cache() {
        ASSERT_TRUE(state_.with_book([](store::Connection&, const ledger::Book&) -> Result<int> { return 0; }));
        ASSERT_TRUE(state_.cached());
    }

    // Runs the thread's body here and gives what it wrote to standard error.
    std::string refresh() {
        return testing::captured_output(
            [&](std::FILE* diagnostics) { main::refresh_rates_at_start(app_, fake_.site(), diagnostics); });
    }

    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path());
    testing::FakeCbr fake_;
    state::AppState state_{context_.data.database, context_.opener};
    Events events_;
    commands::App app_{.context = context_, .state = state_,
                       .emit = [this](std::string_view name, std::string_view payload) { events_.add(name, payload); }};
};

TEST_F(RefreshAtStart, NewRatesDropTheBookAndTellThePageOnce) {
    add_statement("USD");
    fake_.set_dynamic(kUsd, testing::cbr_dynamic_xml(kUsd, {{"14.06.2024", "1", "89,0000"}, {"15.06.2024", "1", "89,1500"}}));
    fill_cache();

    EXPECT_EQ(refresh(), "");
    EXPECT_EQ(events_.list(), std::vector<std::string>{"books-changed null"});
    EXPECT_FALSE(state_.cached());
    EXPECT_EQ(stored_rates("USD"), 2);
    // The key rate is asked first; its empty table is no failure.
    ASSERT_FALSE(fake_.hits().empty());
    EXPECT_EQ(fake_.hits().front().path, "/hd_base/infl/");

    // The same rates again: nothing changed, so no event and the book stays.
    fill_cache();
    EXPECT_EQ(refresh(), "");
    EXPECT_EQ(events_.list().size(), 1u);
    EXPECT_TRUE(state_.cached());

    // One corrected rate is news again.
    fake_.set_dynamic(kUsd, testing::cbr_dynamic_xml(kUsd, {{"14.06.2024", "1", "89,0000"}, {"15.06.2024", "1", "89,2000"}}));
    EXPECT_EQ(refresh(), "");
    EXPECT_EQ(events_.list().size(), 2u);
    EXPECT_FALSE(state_.cached());
}

TEST_F(RefreshAtStart, KeyRateFailureIsSilentAndRatesStillCome) {
    add_statement("USD");
    fake_.set_answer("/hd_base/infl/", testing::FakeAnswer::NotFound);
    fake_.set_dynamic(kUsd, testing::cbr_dynamic_xml(kUsd, {{"14.06.2024", "1", "89,0000"}}));
    EXPECT_EQ(refresh(), "");
    EXPECT_EQ(stored_rates("USD"), 1);
    EXPECT_EQ(events_.list().size(), 1u);
}

TEST_F(RefreshAtStart, UnquotedSecondCurrencyKeepsTheFirstAndSendsNothing) {
    add_statement("USD");
    add_statement("XXX");
    fake_.set_dynamic(kUsd, testing::cbr_dynamic_xml(kUsd, {{"14.06.2024", "1", "89,0000"}}));
    fill_cache();
    EXPECT_EQ(refresh(), "курсы ЦБ не загружены: у ЦБ нет курса XXX\n");
    EXPECT_EQ(stored_rates("USD"), 1);
    EXPECT_TRUE(events_.list().empty());
    EXPECT_TRUE(state_.cached());
}

TEST_F(RefreshAtStart, RoublesOnlyFetchNoRatesAndSendNothing) {
    add_statement("RUB");
    fill_cache();
    EXPECT_EQ(refresh(), "");
    EXPECT_TRUE(events_.list().empty());
    EXPECT_TRUE(state_.cached());
    for (const auto& hit : fake_.hits()) EXPECT_EQ(hit.path, "/hd_base/infl/");
}

TEST_F(RefreshAtStart, UnreachableSiteIsToldAndTheStoredRatesServe) {
    add_statement("USD");
    fake_.set_answer("/scripts/XML_valFull.asp", testing::FakeAnswer::NotFound);
    const std::string told = refresh();
    EXPECT_TRUE(told.starts_with("курсы ЦБ не загружены: www.cbr.ru недоступен: ")) << told;
    EXPECT_TRUE(events_.list().empty());
}

TEST_F(RefreshAtStart, DatabaseThatDoesNotOpenFetchesNothing) {
    std::filesystem::remove(context_.data.database);
    testing::make_db_at_version(context_.data.database, store::schema::kSchemaVersion + 1);
    const std::string told = refresh();
    EXPECT_TRUE(told.starts_with("курсы ЦБ не загружены: ")) << told;
    EXPECT_EQ(told.back(), '\n');
    EXPECT_TRUE(fake_.hits().empty());
    EXPECT_TRUE(events_.list().empty());
}

// Start-up refused the database: the refresh must not open it for writing behind the
// window's back (that open would run the migrations start-up held back).
TEST_F(RefreshAtStart, NothingIsFetchedOrOpenedAfterAStartUpFailure) {
    std::filesystem::remove(context_.data.database);
    testing::make_db_at_version(context_.data.database, store::schema::kSchemaVersion + 1);
    (void)testing::captured_output(
        [this](std::FILE* diagnostics) { main::start_up(context_, testing::write_key(), diagnostics); });
    ASSERT_TRUE(main::startup_error());
    EXPECT_EQ(refresh(), "");
    EXPECT_TRUE(fake_.hits().empty());
    EXPECT_TRUE(events_.list().empty());
    // Leave start-up as the other tests expect it.
    std::filesystem::remove(context_.data.database);
    (void)testing::captured_output(
        [this](std::FILE* diagnostics) { main::start_up(context_, testing::write_key(), diagnostics); });
    EXPECT_FALSE(main::startup_error());
}

// The program's hook returns at once; the refresh runs on its own thread, tells the page
// once and builds the book again.
TEST_F(RefreshAtStart, SetupRunsTheRefreshOnAThreadOfItsOwn) {
    add_statement("USD");
    fake_.set_dynamic(kUsd, testing::cbr_dynamic_xml(kUsd, {{"14.06.2024", "1", "89,0000"}}));
    fill_cache();
    main::setup_and_reload(app_, fake_.site());
    ASSERT_TRUE(events_.wait_for_one());
    EXPECT_EQ(events_.list(), std::vector<std::string>{"books-changed null"});
    EXPECT_EQ(stored_rates("USD"), 1);
    // The thread goes on to the new book after keeping it: the state must outlive that.
    const auto deadline = std::chrono::steady_clock::now() + testing::kHangGuard;
    while (state_.books_warmed() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(state_.books_warmed(), 1);
    EXPECT_TRUE(state_.cached());
    EXPECT_EQ(events_.list(), std::vector<std::string>{"books-changed null"});
}

}  // namespace
}  // namespace korvelin
