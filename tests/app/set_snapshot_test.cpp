// Hand-entered balances through their commands: the amount as people type it, the day
// read first, one balance per day, and the cached book emptied only by a write.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "command_call.hpp"
#include "commands/app.hpp"
#include "state/app_state.hpp"
#include "store/paths.hpp"
#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

using nlohmann::json;

// The same key is written out as a literal in the SQL of SetUp and stored and in the refusal
// expected for a missing balance, so a change here has to be made there too.
constexpr const char* kAccount = "tbank/card";

// Each test gets its own data directory holding one account and no balances. Calls go in through
// the command layer as JSON text, while results are read straight from the database file, so what
// a command answers and what it stored are checked independently.
class SetSnapshot : public ::testing::Test {
protected:
    // The account row has to exist before any call, because a balance for an account the registry
    // lacks is refused. A failed assertion here keeps the test body from running.
    void SetUp() override {
        auto db = store::schema::open_rw(context_.data.database, files::real_writer(), testing::write_key());
        ASSERT_TRUE(db) << db.error();
        testing::exec_sql(*db, "INSERT INTO account(folder, bank, name, kind) "
                               "VALUES ('tbank/card', 'tbank', 'Карта', 'счёт физлица')");
    }

    // Day and amount are passed on as raw text and the result is returned unasserted, so a test
    // can send malformed values and examine the refusal.
    Result<std::string> set(const std::string& day, const std::string& amount, const std::string& note = "") {
        json args = {{"account", kAccount}, {"dayIso", day}, {"amount", amount}, {"note", note}};
        return testing::call_command(app_, "set_snapshot", args.dump());
    }

    Result<std::string> remove(const std::string& day) {
        json args = {{"account", kAccount}, {"dayIso", day}};
        return testing::call_command(app_, "delete_snapshot", args.dump());
    }

    // Kopecks and note of the stored balance of that day, if any.
    std::optional<std::pair<std::int64_t, std::string>> stored(const std::string& day) {
        auto db = testing::open_plain(context_.data.database);
        const std::string where = " FROM snapshot WHERE account = 'tbank/card' AND day = '" + day + "'";
        // Counting first tells a day without a balance (nullopt) from a stored balance of zero,
        // which the "-0" case relies on.
        if (testing::query_int(db, "SELECT COUNT(*)" + where) == 0) return std::nullopt;
        return std::pair{testing::query_int(db, "SELECT amount" + where), testing::query_text(db, "SELECT note" + where)};
    }

    // Counts balances of any account and day, so zero means a refused call left no row even under
    // an unexpected key.
    std::int64_t count() {
        auto db = testing::open_plain(context_.data.database);
        return testing::query_int(db, "SELECT COUNT(*) FROM snapshot");
    }

    // The callback ignores the book; the call is made only because it leaves the book cached,
    // which the second assertion confirms.
    void fill_cache() {
        ASSERT_TRUE(state_.with_book([](store::Connection&, const ledger::Book&) -> Result<int> { return 0; }));
        ASSERT_TRUE(state_.cached());
    }

    // Members are built in this order, and each later one uses an earlier one: the context needs
    // the directory's path, the state needs the context's database and opener, and the app needs
    // both.
    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path());
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
};

TEST_F(SetSnapshot, ReadsAmountsAsTheyAreTyped) {
    struct Case {
        std::string amount;
        std::int64_t kopecks;
    };
    // Expected values are in kopecks: "1.5E3" is 1500 roubles, so 150000, and "0.10e1" is exactly
    // 1 rouble, so 100.
    const std::vector<Case> cases = {
        {"\u22121\u00a0234,5", -123450},  // typographic minus, no-break space, decimal comma
        {"12.500", 1250},                 // trailing zeros do not count
        {"1e2", 10000},
        {"1_000", 100000},
        {".5", 50},
        {"5.", 500},
        {"+7", 700},
        {"1.5E3", 150000},
        {" 1\u202f000\t,25\n", 100025},
        {"-0", 0},
        {"0.10e1", 100},
    };
    // All cases write to the same day, so each one overwrites the balance of the case before it.
    for (const Case& c : cases) {
        Result<std::string> answer = set("2024-05-31", c.amount);
        ASSERT_TRUE(answer) << c.amount << ": " << answer.error();
        EXPECT_EQ(*answer, "null");
        auto balance = stored("2024-05-31");
        ASSERT_TRUE(balance) << c.amount;
        EXPECT_EQ(balance->first, c.kopecks) << c.amount;
    }
}

TEST_F(SetSnapshot, RefusesWhatIsNoAmountAndStoresNothing) {
    struct Case {
        std::string amount;
        std::string refusal;
    };
    // The size limit is that of a signed 64-bit count of kopecks: 92233720368547758.08 roubles is
    // 9223372036854775808 kopecks, one more than fits. Places are counted after the exponent is
    // applied, so "1e-3" is refused as 0.001 is.
    const std::vector<Case> cases = {
        {"1,234.50", "не сумма: 1,234.50"},  // two points once the comma is read
        {"", "не сумма: "},
        {"  ", "не сумма:   "},               // the text as received
        {"12,345", "больше двух знаков после запятой"},
        {"12.505", "больше двух знаков после запятой"},
        {"0.001", "больше двух знаков после запятой"},
        {"1e-3", "больше двух знаков после запятой"},
        {"1e-29", "больше двух знаков после запятой"},
        {"0,001e-27", "больше двух знаков после запятой"},
        // Past the reader's 28 places: still a digit after the second one.
        {"0.00000000000000000000000000000001", "больше двух знаков после запятой"},
        {"1e20", "сумма слишком большая"},
        {"92233720368547758.08", "сумма слишком большая"},
        {"abc", "не сумма: abc"},
        {"1-2", "не сумма: 1-2"},
        {"_1", "не сумма: _1"},
        {"1e", "не сумма: 1e"},
        {"12 руб", "не сумма: 12 руб"},
        {"\u2212", "не сумма: \u2212"},
    };
    for (const Case& c : cases) {
        Result<std::string> answer = set("2024-05-31", c.amount);
        ASSERT_FALSE(answer) << c.amount << " stored";
        EXPECT_EQ(answer.error(), c.refusal) << c.amount;
    }
    // One count after the loop covers every case, since nothing in between deletes a row.
    EXPECT_EQ(count(), 0);
}

TEST_F(SetSnapshot, ReadsTheDayBeforeTheAmount) {
    // Both arguments are wrong here, so the refusal naming the day shows which is read first; a
    // valid amount would prove nothing about the order.
    Result<std::string> answer = set("2024-13-01", "не сумма");
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with("не дата 2024-13-01")) << answer.error();
    EXPECT_EQ(count(), 0);
}

TEST_F(SetSnapshot, SecondBalanceOfADayReplacesAmountAndNote) {
    ASSERT_TRUE(set("2024-05-31", "100", "до зарплаты"));
    // The empty note must overwrite the earlier one: it is a value in itself, not a request to
    // keep what was there.
    ASSERT_TRUE(set("2024-05-31", "-250,75", ""));
    EXPECT_EQ(stored("2024-05-31"), (std::pair<std::int64_t, std::string>{-25075, ""}));
    EXPECT_EQ(count(), 1);
}

// An account that is not in the registry is named in the refusal before the database
// sees the write, for a balance set and one deleted alike.
TEST_F(SetSnapshot, AnUnknownAccountIsRefusedByName) {
    // A balance of the known account on the same day gives both calls a row they could wrongly
    // touch; the final count of 1 shows that none was added or removed.
    ASSERT_TRUE(set("2024-05-31", "1"));
    const std::string missing = "нет/такого";
    const std::vector<std::pair<std::string, json>> calls = {
        {"set_snapshot", {{"account", missing}, {"dayIso", "2024-05-31"}, {"amount", "1"}, {"note", ""}}},
        {"delete_snapshot", {{"account", missing}, {"dayIso", "2024-05-31"}}},
    };
    for (const auto& [command, args] : calls) {
        Result<std::string> answer = testing::call_command(app_, command, args.dump());
        ASSERT_FALSE(answer) << command;
        EXPECT_EQ(answer.error(), "нет такого счёта: " + missing) << command;
    }
    EXPECT_EQ(count(), 1);
}

TEST_F(SetSnapshot, OnlyAWriteEmptiesTheCachedBook) {
    fill_cache();
    ASSERT_FALSE(set("2024-05-31", "0.001"));
    EXPECT_TRUE(state_.cached());
    ASSERT_TRUE(set("2024-05-31", "10"));
    EXPECT_FALSE(state_.cached());

    // The save above emptied the cache, so it is filled again before deletion is tried. The
    // balance of 10 saved there is also the one deleted at the end.
    fill_cache();
    // Deleting a day that has no balance is an error, not a silent success, and as nothing changed
    // the cached book stays.
    Result<std::string> missing = remove("2024-06-01");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "нет остатка tbank/card на 2024-06-01");
    EXPECT_TRUE(state_.cached());
    Result<std::string> bad_day = remove("31.05.2024");
    ASSERT_FALSE(bad_day);
    EXPECT_TRUE(bad_day.error().starts_with("не дата 31.05.2024")) << bad_day.error();

    Result<std::string> removed = remove("2024-05-31");
    ASSERT_TRUE(removed) << removed.error();
    EXPECT_EQ(*removed, "null");
    EXPECT_FALSE(state_.cached());
    EXPECT_EQ(count(), 0);
}

}  // namespace
}  // namespace korvelin
