#pragma once
// The answer of `operations`: one page of the feed, the number of operations that
// matched and their rouble totals. Money is text with exactly two decimals.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/day.hpp"
#include "base/enum_values.hpp"
#include "records/fields.hpp"

namespace korvelin::records {

// The other leg of an own transfer or conversion.
struct Counterpart {
    std::string account;       // folder
    std::string account_name;  // the folder when the account has no name
    std::string amount;        // signed, in that account's currency
    std::string currency;

    static constexpr std::string_view record_name = "Counterpart";
    static constexpr auto fields() {
        return std::tuple{field("account", &Counterpart::account), field("account_name", &Counterpart::account_name),
                          money_field("amount", &Counterpart::amount), field("currency", &Counterpart::currency)};
    }
};

// An income on a spending category given back, or an operation the bank cancelled.
enum class OpMark { refund, cancel };
inline constexpr OpMark kOpMarks[] = {OpMark::refund, OpMark::cancel};
static_assert(enum_values::lists_every_value(kOpMarks), "kOpMarks lists every OpMark in order");

inline std::string_view json_name(OpMark mark) { return mark == OpMark::cancel ? "cancel" : "refund"; }

struct OpRow {
    std::int64_t id = 0;
    Day day;   // book_date
    Day date;  // the operation's own day
    std::optional<std::string> time;
    std::string account;
    std::string account_name;
    std::string currency;
    std::string amount;
    std::optional<std::string> amount_rub;  // none without a rate
    std::optional<std::string> op_amount;
    std::optional<std::string> op_currency;
    std::string description;
    std::string title;
    std::string party;  // empty for a placeholder label
    bool party_unnamed = false;
    std::string group;
    std::string category;
    std::optional<std::string> category_code;
    bool category_manual = false;
    bool category_party = false;
    bool income_side = false;
    std::string kind;
    std::string kind_caption;  // the kind in Russian; the stored text for a kind the program does not know
    std::string card;
    std::optional<Counterpart> counterpart;
    std::optional<OpMark> mark;
    bool fx_unpaired = false;

    static constexpr std::string_view record_name = "OpRow";
    static constexpr auto fields() {
        return std::tuple{field("id", &OpRow::id),
                          day_field("day", &OpRow::day),
                          day_field("date", &OpRow::date),
                          field("time", &OpRow::time),
                          field("account", &OpRow::account),
                          field("account_name", &OpRow::account_name),
                          field("currency", &OpRow::currency),
                          money_field("amount", &OpRow::amount),
                          money_field("amount_rub", &OpRow::amount_rub),
                          money_field("op_amount", &OpRow::op_amount),
                          field("op_currency", &OpRow::op_currency),
                          field("description", &OpRow::description),
                          field("title", &OpRow::title),
                          field("party", &OpRow::party),
                          field("party_unnamed", &OpRow::party_unnamed),
                          field("group", &OpRow::group),
                          field("category", &OpRow::category),
                          field("category_code", &OpRow::category_code),
                          field("category_manual", &OpRow::category_manual),
                          field("category_party", &OpRow::category_party),
                          field("income_side", &OpRow::income_side),
                          field("kind", &OpRow::kind),
                          field("kind_caption", &OpRow::kind_caption),
                          field("card", &OpRow::card),
                          field("counterpart", &OpRow::counterpart),
                          field("mark", &OpRow::mark),
                          field("fx_unpaired", &OpRow::fx_unpaired)};
    }
};

// Rouble sums of everything that matched; cancelled operations are in none of them.
struct OpsTotals {
    std::string spending_rub = "0.00";
    std::string income_rub = "0.00";
    std::string neutral_rub = "0.00";
    std::uint64_t spending = 0;
    std::uint64_t income = 0;
    std::uint64_t neutral = 0;
    bool approx = false;  // some sum rests on an exchange rate
    std::uint64_t unpriced = 0;

    static constexpr std::string_view record_name = "OpsTotals";
    static constexpr auto fields() {
        return std::tuple{money_field("spending_rub", &OpsTotals::spending_rub), money_field("income_rub", &OpsTotals::income_rub),
                          money_field("neutral_rub", &OpsTotals::neutral_rub),   field("spending", &OpsTotals::spending),
                          field("income", &OpsTotals::income),             field("neutral", &OpsTotals::neutral),
                          field("approx", &OpsTotals::approx),             field("unpriced", &OpsTotals::unpriced)};
    }
};

// A day of the page over all of its operations that matched, also those past the cut:
// a day's heading must not sum only the rows that fitted.
struct OpsDay {
    Day date;                      // the operations' own day
    std::string sum_rub = "0.00";  // income and spending; own movements and cancelled operations do not count
    bool approx = false;           // the sum rests on an exchange rate
    std::uint64_t count = 0;       // the day's operations, rows of every group

    static constexpr std::string_view record_name = "OpsDay";
    static constexpr auto fields() {
        return std::tuple{day_field("date", &OpsDay::date), money_field("sum_rub", &OpsDay::sum_rub),
                          field("approx", &OpsDay::approx), field("count", &OpsDay::count)};
    }

    friend bool operator==(const OpsDay&, const OpsDay&) = default;
};

struct OpsPage {
    std::uint64_t total = 0;  // matches before the page was cut
    std::vector<OpRow> items;
    OpsTotals totals;
    std::vector<OpsDay> days;  // each day of `items`, newest first

    static constexpr std::string_view record_name = "OpsPage";
    static constexpr auto fields() {
        return std::tuple{field("total", &OpsPage::total), field("items", &OpsPage::items),
                          field("totals", &OpsPage::totals), field("days", &OpsPage::days)};
    }
};

}  // namespace korvelin::records
