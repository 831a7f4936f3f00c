// The overview's and the analytics' figures against the feed each of them opens: the
// same period and filter must give the same roubles, cancellations and their charges
// included, in whichever month or side each falls.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "command_call.hpp"
#include "commands/app.hpp"
#include "notation/day.hpp"
#include "notation/money.hpp"
#include "state/app_state.hpp"
#include "support/days.hpp"
#include "support/seeded_world.hpp"
#include "support/statement_layout.hpp"
#include "support/statement_values.hpp"
#include "support/tbank_statement.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using testing::ymd;

// These strings do two jobs: they are sent as the feed's group filter and compared in
// LargeWorldFeeds::side to pick which total to read, so they must match the names the commands
// use.
constexpr const char* kSpending = "трата";
constexpr const char* kIncome = "поступление";
constexpr const char* kOutside = "вне итогов";

// Takes a JSON string, not a number. Text that does not parse throws, so a malformed figure ends
// the test instead of being compared as zero.
Decimal money(const json& text) {
    auto value = Decimal::parse(text.get<std::string>());
    if (!value) throw std::runtime_error("не сумма: " + text.dump());
    return *value;
}

// Compared as sums, shown as money: "-0.00" and "0.00" are one figure.
std::string shown(const Decimal& value) { return notation::money_text(value.is_zero() ? Decimal() : value); }

// Runs commands by name on one data directory, with arguments and answers passing as JSON text, so
// the tests read the same fields a caller of the commands gets.
class Commands {
public:
    explicit Commands(const std::filesystem::path& data, std::optional<Day> today = std::nullopt) : context_(testing::test_context(data, today)) {}

    json call(const char* name, const json& args) {
        Result<std::string> answer = testing::call_command(app_, name, args.dump());
        // A failed command becomes an exception that carries its name, which is why the callers
        // below index the answer without checking it first.
        if (!answer) throw std::runtime_error(std::string(name) + ": " + answer.error());
        return json::parse(*answer);
    }
    json overview(Day start, Day end) { return call("overview", period(start, end)); }
    json analytics(Day start, Day end) { return call("analytics", period(start, end)); }
    // The feed's totals of the period, filtered by group and, when given, category.
    json totals(Day start, Day end, const char* group, const std::string* category = nullptr) {
        json q = period(start, end);
        q["group"] = group;
        if (category) q["category"] = *category;
        // Only the totals are read here, so no rows are requested; the comparisons rely on the
        // totals covering the whole filter and not just the rows returned.
        q["limit"] = 0;
        return call("operations", json{{"query", q}})["totals"];
    }
    json feed(Day start, Day end) { return call("operations", json{{"query", period(start, end)}}); }

private:
    // Both ends belong to the period: the tests pass a month as its first and last day.
    static json period(Day start, Day end) { return {{"start", notation::day_text(start)}, {"end", notation::day_text(end)}}; }

    // Declaration order matters: state_ is built from context_, and app_ from both, so context_
    // has to come first.
    context::Context context_;
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
};

// A T-Bank statement through the real import: two purchases cancelled by «Отмена
// операции …», which T-Bank gives no refund kind, so each cancellation lands on the
// income side; the second pair spans May's end.
TEST(FiguresAgree, CancelledPurchasesCountInNoMonthOfOverviewAnalyticsOrFeed) {
    testing::TempDir data;
    Commands app(data.path());
    // Amounts are in hundredths of a rouble: -10'000 is the 100.00 expected of May. The first pair
    // opens and closes within May, the second is bought on 31 May and cancelled on 2 June.
    const std::vector<testing::TBankRow> rows = {
        {ymd(2024, 5, 10), -77'700, "Оплата в SHOP777"},
        {ymd(2024, 5, 12), 77'700, "Отмена операции SHOP777"},
        {ymd(2024, 5, 20), -10'000, "Оплата в CAFE"},
        {ymd(2024, 5, 31), -286'232, "Оплата в SHOP2862"},
        {ymd(2024, 6, 2), 286'232, "Отмена операции SHOP2862"},
    };
    const testing::Layout layout = testing::tbank_statement_of(ymd(2024, 5, 1), ymd(2024, 6, 30), ymd(2024, 7, 1), rows);
    Result<std::string> pdf = testing::statement_pdf_bytes(testing::layout_pdf(layout));
    ASSERT_TRUE(pdf) << pdf.error();
    // The PDF goes in as an array of numbers, because raw bytes held in a JSON string would make
    // dump() throw wherever they are not valid UTF-8.
    const json bytes = json(std::vector<std::uint8_t>(pdf->begin(), pdf->end()));
    const json waiting = app.call("import_pdf", {{"name", "tbank.pdf"}, {"data", bytes}});
    ASSERT_EQ(waiting["inbox"], "tbank.pdf") << waiting;
    const json adopted = app.call("adopt_pdf", {{"inbox", "tbank.pdf"}, {"folder", nullptr}, {"name", "Карта"}});
    ASSERT_EQ(adopted["ok"], true) << adopted;
    // All five rows must be stored, cancelled ones included, so the zeros checked below come from
    // how rows are counted and not from rows lost at import.
    ASSERT_EQ(adopted["added"], 5) << adopted;

    // May's only counted figure is the purchase at the cafe.
    const std::map<unsigned, std::pair<std::string, std::string>> expected = {{5, {"100.00", "0.00"}},
                                                                               {6, {"0.00", "0.00"}}};
    // If cancellations were counted as plain operations, May would show 777.00 + 100.00 + 2862.32
    // = 3739.32 spent and 777.00 received, and June 2862.32 received.
    for (const auto& [month, figures] : expected) {
        SCOPED_TRACE(month);
        const Day start = ymd(2024, month, 1);
        const Day end = day::month_end(start);
        const auto& [spending, income] = figures;

        const json overview = app.overview(start, end)["period"];
        EXPECT_EQ(overview["spending_rub"], spending) << overview;
        EXPECT_EQ(overview["income_rub"], income) << overview;
        // The list must be empty as well as the sum zero: a cancellation must not leave an income
        // entry behind.
        EXPECT_EQ(overview["income"], json::array()) << overview;

        const json analytics = app.analytics(start, end);
        // Stops here on a wrong size, since indexing a const JSON array past its end is undefined
        // behaviour.
        ASSERT_EQ(analytics["months"].size(), 1u) << analytics;
        EXPECT_EQ(analytics["months"][0]["spending_rub"], spending) << analytics;
        EXPECT_EQ(analytics["months"][0]["income_rub"], income) << analytics;
        EXPECT_EQ(analytics["income"], json::array()) << analytics;

        const json feed = app.feed(start, end);
        // The feed gives spending as a negative sum, while the overview and analytics give it as
        // positive, hence the minus.
        EXPECT_EQ(shown(-money(feed["totals"]["spending_rub"])), spending) << feed["totals"];
        EXPECT_EQ(shown(money(feed["totals"]["income_rub"])), income) << feed["totals"];
        for (const json& row : feed["items"]) {
            // Both halves of a pair carry the mark, the purchase as well as its cancellation.
            // June's feed holds only the second half of its pair, and that row must still be
            // marked.
            const bool cancel = row["description"] != "Оплата в CAFE";
            EXPECT_EQ(row["mark"], cancel ? json("cancel") : json(nullptr)) << row;
        }
    }
    // The two months together, as analytics over a range shows them.
    const json both = app.analytics(ymd(2024, 5, 1), ymd(2024, 6, 30));
    ASSERT_EQ(both["months"].size(), 2u) << both;
    EXPECT_EQ(both["months"][0]["spending_rub"], "100.00");
    EXPECT_EQ(both["months"][1]["spending_rub"], "0.00");
    for (const json& month : both["months"]) EXPECT_EQ(month["income_rub"], "0.00") << month;
}

// Every month of the large seeded world: each figure of the overview and of the
// analytics equals the totals of the feed that figure opens.
class LargeWorldFeeds {
public:
    explicit LargeWorldFeeds(Commands& app) : app_(app) {}

    // The feed's rouble sum of one side (spending counted positive) in one month.
    Decimal side(Day start, Day end, const char* group, const std::string* category = nullptr) {
        // The end day is not in the key, so a given start must always come with the same end; both
        // loops pass the month's end. "\x01" stands for no category, which keeps it apart from a
        // category whose name is empty.
        const auto key = std::tuple{start, std::string(group), category ? *category : std::string("\x01")};
        auto found = sums_.find(key);
        if (found != sums_.end()) return found->second;
        const json totals = app_.totals(start, end, group, category);
        Decimal sum;
        // Compared as std::string because == on two const char* would compare addresses, not text.
        if (std::string(group) == kSpending) {
            sum = -money(totals["spending_rub"]);
        } else if (std::string(group) == kIncome) {
            sum = money(totals["income_rub"]);
        } else {
            sum = money(totals["neutral_rub"]);
        }
        // Sums are kept because the analytics loop asks again for months and categories the
        // overview loop has already fetched.
        return sums_.emplace(key, sum).first->second;
    }

private:
    Commands& app_;
    std::map<std::tuple<Day, std::string, std::string>, Decimal> sums_;
};

TEST(FiguresAgree, EveryMonthOfTheLargeWorldEqualsTheFeedsItOpens) {
    testing::TempDir data;
    testing::build_world(data.path(), testing::kLargeWorld);
    // Today is set after the last month checked, so none of the 60 months is still running.
    Commands app(data.path(), ymd(2029, 1, 2));
    LargeWorldFeeds feeds(app);
    const Day first = ymd(2024, 1, 1);
    const Day last = ymd(2028, 12, 31);

    std::vector<Day> months;
    // Starting on the 1st, the clamped step lands on the 1st each time, so every entry is a
    // month's first day.
    for (Day m = first; m <= last; m = day::add_months_clamped(m, 1)) months.push_back(m);

    for (const Day start : months) {
        const Day end = day::month_end(start);
        SCOPED_TRACE(notation::day_text(start));
        const json period = app.overview(start, end)["period"];
        const std::vector<std::pair<const char*, const char*>> sides = {
            {kSpending, "spending"}, {kIncome, "income"}, {kOutside, "outside"}};
        // The key names the list of bars, and with "_rub" added it names that side's total.
        for (const auto& [group, key] : sides) {
            EXPECT_EQ(shown(money(period[std::string(key) + "_rub"])), shown(feeds.side(start, end, group))) << group;
            for (const json& bar : period[key]) {
                const std::string name = bar["name"];
                EXPECT_EQ(shown(money(bar["rub"])), shown(feeds.side(start, end, group, &name))) << group << " " << name;
            }
        }
    }

    const json analytics = app.analytics(first, last);
    // The loop below pairs analytics month i with months[i], so the two lists must be equally long
    // and in the same order.
    ASSERT_EQ(analytics["months"].size(), months.size());
    for (std::size_t i = 0; i < months.size(); ++i) {
        const Day start = months[i];
        const Day end = day::month_end(start);
        SCOPED_TRACE(notation::day_text(start));
        const json& month = analytics["months"][i];
        EXPECT_EQ(shown(money(month["spending_rub"])), shown(feeds.side(start, end, kSpending)));
        EXPECT_EQ(shown(money(month["income_rub"])), shown(feeds.side(start, end, kIncome)));
        EXPECT_EQ(shown(money(month["outside_rub"])), shown(feeds.side(start, end, kOutside)));
        for (const auto& [group, key] : {std::pair{kSpending, "spending"}, std::pair{kIncome, "income"}}) {
            // A row spans the whole range, so a category with nothing in month i is compared too,
            // and its figure there must be zero like the feed's.
            for (const json& row : analytics[key]) {
                const std::string name = row["name"];
                EXPECT_EQ(shown(money(row["months"][i])), shown(feeds.side(start, end, group, &name)))
                    << group << " " << name;
            }
        }
    }
}

}  // namespace
}  // namespace korvelin
