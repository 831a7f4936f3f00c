// `invest` as the program runs it: whether a token is stored, read from a real keyring
// and never shown, then the portfolio from the data folder's database.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/command_call.hpp"
#include "commands/broker.hpp"
#include "invest/token.hpp"
#include "keyring/files_holding.hpp"
#include "keyring/session_bus.hpp"
#include "keyring/test_keyring.hpp"
#include "state/app_state.hpp"
#include "support/broker_world.hpp"
#include "support/run_program.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

using ordered = nlohmann::ordered_json;

// Distinctive, so that a find of it anywhere is no accident.
const std::string kSecret = "t.InvestV9-distinctive_VIEWKEY.7q";

// ordered_json keeps the keys in the order of the text, where the plain json type would sort them.
// The lists compared below therefore fail on a key that is missing, added or moved.
std::vector<std::string> keys(const ordered& object) {
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
    return out;
}

using Keys = std::vector<std::string>;

// Runs the command inside the test's own process, on a temporary data folder and the test keyring.
// The members depend on one another in the order they are declared: the context and the world need
// the folder, the state takes its database and opener from the context, and the app is put
// together last.
class InvestCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come first: the next line deletes the stored token, which must not happen in a
        // keyring that is not the test's.
        ASSERT_NO_FATAL_FAILURE(testing::require_test_keyring());
        ASSERT_TRUE(invest::token::clear(commands::system_keyring()));
    }
    // Every reply is searched for the token as raw text before it is parsed, so each test that
    // calls this checks for a leak as well. A refusal is recorded as a failure and gives a null
    // value, as there is no answer to read.
    ordered invest() {
        Result<std::string> answer = testing::call_command(app_, "invest");
        EXPECT_TRUE(answer) << answer.error();
        if (!answer) return ordered();
        EXPECT_EQ(answer->find(kSecret), std::string::npos);
        return ordered::parse(*answer);
    }

    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path());
    testing::BrokerWorld world_{data_.path()};
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
};

// Calls the command without a token and then with one, on the same unchanged data.
TEST_F(InvestCommand, ConnectedTellsOnlyWhetherATokenIsStored) {
    ordered without = invest();
    EXPECT_EQ(without["connected"], false);
    EXPECT_EQ(without["token_place"], "хранилище секретов системы");
    // Null means that the store could be read, so the false above is an answer and not a guess.
    EXPECT_TRUE(without["token_unknown"].is_null());
    EXPECT_TRUE(without["accounts"].empty());
    EXPECT_TRUE(without["as_of"].is_null());

    ASSERT_TRUE(invest::token::set(commands::system_keyring(), kSecret));
    const ordered with = invest();
    EXPECT_EQ(with["connected"], true);
    // With this one field made equal, the comparison of the whole replies shows that storing a
    // token changes nothing else in them, not even the order of the keys.
    without["connected"] = true;
    EXPECT_EQ(with, without);
    EXPECT_TRUE(testing::files_holding(data_.path(), kSecret).empty());
    EXPECT_EQ(state_.book_loads(), 1);  // the second call reused the book
}

// Without a readable store the command still answers with the stored figures and says,
// in Russian, why the link's state is unknown. Each case runs in a fresh child of this
// test alone, which has not reached a bus before.
TEST(InvestCommandNoBus, AnswersWithTheStoredFiguresAndTheReason) {
    // In this style the child is a new run of the test program and not a bare fork, so it inherits
    // no threads and no open connection to a bus.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An address where nothing listens, no address at all, and a running bus that has no secret
    // service on it.
    enum class Bus { nowhere, none, bare };
    const struct {
        const char* name;
        Bus bus;
        const char* reason;
    } cases[] = {
        {"адрес шины в никуда", Bus::nowhere, "нет сеансовой шины"},
        {"шины нет вовсе (и нечем её запустить)", Bus::none, "нет сеансовой шины"},
        {"шина без службы секретов", Bus::bare, "нет службы секретов"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Used twice: the child compares the field with it, and the parent looks for it in the
        // child's error output.
        const std::string expected = std::string("хранилище секретов недоступно: ") + c.reason;
        // Runs only in the child, so the changes to the environment do not reach the other cases.
        // It never returns: every path ends in _Exit, with 0 for the expected answer, 1 for
        // another one and 2 for a refusal.
        auto call_without_store = [&] {
            testing::TempDir runtime;
            std::optional<testing::SessionBus> bare;
            if (c.bus == Bus::nowhere) {
                setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/korvelin-bus", 1);
            } else if (c.bus == Bus::bare) {
                bare.emplace();
                setenv("DBUS_SESSION_BUS_ADDRESS", bare->address().c_str(), 1);
            } else {
                unsetenv("DBUS_SESSION_BUS_ADDRESS");
                // Without an address, D-Bus may start a bus through the X display or look for a
                // socket in the runtime folder. So the display is removed and the runtime folder
                // is an empty one.
                unsetenv("DISPLAY");
                setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
            }
            testing::TempDir data;
            const context::Context ctx = testing::test_context(data.path());
            testing::BrokerWorld world{data.path()};
            const std::string today = day::iso(context::today(ctx));
            // One account valued today, so that the reply has a stored figure to show although the
            // token's state is unknown.
            world.account("br", "Брокерский", "брокерский", "2024-01-10").value("br", today, "3000");
            state::AppState state{ctx.data.database, ctx.opener};
            const commands::App app{.context = ctx, .state = state, .emit = {}};
            Result<std::string> answer = testing::call_command(app, "invest");
            // Stopped by hand, because _Exit runs no destructors and the bus would not be shut
            // down by leaving the scope.
            bare.reset();
            if (!answer) {
                std::fprintf(stderr, "отказ: %s\n", answer.error().c_str());
                std::_Exit(2);
            }
            const ordered v = ordered::parse(*answer);
            // Printed before the verdict, for the parent to match; dump() leaves Cyrillic letters
            // as they are, so the text can be compared with the expected one.
            std::fprintf(stderr, "%s\n", v["token_unknown"].dump().c_str());
            // All of it has to hold: no claim of a link, the exact reason, and the account with
            // its name and a value.
            const bool shown = v["connected"] == false && v["token_unknown"] == expected &&
                               v["accounts"].size() == 1 && v["accounts"][0]["name"] == "Брокерский" &&
                               !v["accounts"][0]["value"].is_null();
            std::_Exit(shown ? 0 : 1);
        };
        EXPECT_EXIT(call_without_store(), ::testing::ExitedWithCode(0), expected);
    }
}

// Fills the database so that every kind of record appears at least once, since the keys of an
// empty list cannot be checked. The sizes are asserted before an element is read.
TEST_F(InvestCommand, EveryRecordKeepsItsKeyOrder) {
    const std::string today = day::iso(context::today(app_.context));
    const std::string year = today.substr(0, 4);
    // The dates are counted from the current year, so that the account stays open and the bond's
    // two coupons and its maturity stay in the future whenever the test runs.
    const int y = std::stoi(year);
    world_.account("iis", "ИИС", "ИИС", std::to_string(y - 1) + "-01-10")
        .value("iis", today, "3000")
        .instrument("b", "BND", "Лес 1P1", "bond", std::to_string(y + 2) + "-01-10")
        .bond("b", std::to_string(y + 2) + "-01-10", {std::to_string(y + 1) + "-01-10", std::to_string(y + 2) + "-01-10"})
        .position("iis", today, "b", "bond", {"3", "990", "5", "980"})
        .op("iis", year + "-01-01", "INPUT", "3000")
        .op("iis", year + "-01-01", "BUY", "-2940", "b", "EXECUTED", "RUB", 3)
        .history("iis", year + "-01-01", "60", "2940");
    const ordered v = invest();
    EXPECT_EQ(keys(v), (Keys{"connected", "token_place", "token_unknown", "accounts", "as_of", "positions", "analytics", "history"}));
    ASSERT_EQ(v["accounts"].size(), 1u);
    EXPECT_EQ(keys(v["accounts"][0]), (Keys{"name", "kind", "value", "currency", "day", "synced", "operations", "by_operations"}));
    ASSERT_EQ(v["positions"].size(), 1u);
    const ordered& p = v["positions"][0];
    EXPECT_EQ(keys(p), (Keys{"uid", "account", "ticker", "name", "kind", "quantity", "price", "nkd", "average", "value",
                             "expected_yield", "currency", "maturity", "bond", "hold"}));
    EXPECT_EQ(keys(p["bond"]),
              (Keys{"coupon_rate", "current_yield", "ytm", "ytc", "duration", "next_coupon", "next_coupon_amount",
                    "call_date", "rating", "risk", "floating", "amortization", "estimated", "coupons_year", "potential",
                    "potential_net"}));
    // The figures of a single position include at_risk; the total over the portfolio, further
    // down, has the same keys without it.
    const Keys hold{"paid", "received", "to_come", "total", "sell_now", "xirr", "at_risk"};
    EXPECT_EQ(keys(p["hold"]), hold);
    const ordered& a = v["analytics"];
    EXPECT_EQ(keys(a), (Keys{"summary", "months", "years", "iis", "results", "structure", "warnings", "hold", "risk"}));
    EXPECT_EQ(keys(a["summary"]), (Keys{"bonds_value", "ytm", "inflation", "key_rate", "macro_month", "coupons_year",
                                        "coupons_year_net", "potential", "potential_net", "horizon", "estimated"}));
    EXPECT_EQ(a["months"].size(), 24u);
    EXPECT_EQ(keys(a["months"][0]), (Keys{"month", "coupons", "principal"}));
    ASSERT_FALSE(a["years"].empty());
    EXPECT_EQ(keys(a["years"][0]), (Keys{"month", "coupons", "principal"}));
    ASSERT_EQ(a["iis"].size(), 1u);
    const ordered& iis = a["iis"][0];
    EXPECT_EQ(keys(iis), (Keys{"account", "opened", "year", "contributed", "base", "left", "refund", "refund_more",
                               "gross", "exempt_from", "term", "full_term"}));
    // Null would have no keys to compare, so the object is required first.
    ASSERT_TRUE(iis["full_term"].is_object());
    EXPECT_EQ(keys(iis["full_term"]), (Keys{"end", "rate", "value_now", "as_is", "full", "early_cost"}));
    // Both outcomes, the account as it is and the one paid in full, have the same keys and can be
    // set side by side.
    const Keys outcome{"contributed", "refunds", "value_end", "income", "xirr_with", "xirr_without"};
    EXPECT_EQ(keys(iis["full_term"]["as_is"]), outcome);
    EXPECT_EQ(keys(iis["full_term"]["full"]), outcome);
    ASSERT_FALSE(a["results"].empty());
    EXPECT_EQ(keys(a["results"][0]), (Keys{"label", "invested", "withdrawn", "value", "coupons", "dividends", "taxes",
                                           "fees", "price", "total", "total_pct", "xirr", "since", "day"}));
    ASSERT_FALSE(a["structure"].empty());
    EXPECT_EQ(keys(a["structure"][0]), (Keys{"title", "bonds", "items"}));
    EXPECT_EQ(keys(a["structure"][0]["items"][0]), (Keys{"label", "value", "share"}));
    EXPECT_EQ(keys(a["hold"]), (Keys{"paid", "received", "to_come", "total", "sell_now", "xirr"}));
    ASSERT_EQ(a["risk"].size(), 1u);
    EXPECT_EQ(keys(a["risk"][0]),
              (Keys{"issuer", "state", "value", "share", "at_risk", "to_come", "rating", "risk"}));
    ASSERT_EQ(v["history"].size(), 1u);
    EXPECT_EQ(keys(v["history"][0]), (Keys{"day", "value", "cash", "securities", "invested"}));
    // A few values, so that the keys hold what they name.
    EXPECT_EQ(p["value"], "2985.00");
    // The value above is 3 × (990 + 5) = 2985, price and accrued interest together. The 2940 paid
    // below is the purchase, 3 × 980, the issuer "Лес" is the bond's name "Лес 1P1" without its
    // series, and the 3000 contributed is the one deposit.
    EXPECT_EQ(p["quantity"], "3");
    EXPECT_EQ(a["hold"]["paid"], "2940.00");
    EXPECT_EQ(a["risk"][0]["issuer"], "Лес");
    EXPECT_EQ(iis["contributed"], "3000.00");
    EXPECT_EQ(v["as_of"], today);
}

}  // namespace
}  // namespace korvelin
