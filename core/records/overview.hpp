#pragma once
// The answer of `overview`: capital now, the accounts with their statements, the sums of
// the chosen period and the notices that keep the picture from being complete.
//
// Money is text with two decimals (notation::money_text), rouble values by notation::rub_text;
// days are "%Y-%m-%d" text; what is read from the database stays as stored.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/enum_values.hpp"
#include "records/untracked_summary.hpp"
#include "records/currency_total.hpp"
#include "records/fields.hpp"
#include "records/shared_list.hpp"

namespace korvelin::records {

// One stored statement of an account.
struct StatementRow {
    std::string from;  // period_from as stored
    std::string to;    // covered_to as stored
    std::optional<std::string> created;
    std::optional<std::string> file;  // relative to the data folder
    std::optional<std::string> name;  // the file's name for display, none without a file
    std::string imported;             // "%Y-%m-%dT%H:%M:%S" as stored
    std::optional<std::string> opening;  // money text
    std::optional<std::string> closing;
    std::int64_t id = 0;            // the statement's row
    std::string level = "printed";  // how far it was checked: "none" is shown «не сверено»
    std::string bank_name;          // the account's bank as shown

    static constexpr std::string_view record_name = "StatementRow";
    static constexpr auto fields() {
        return std::tuple{day_field("from", &StatementRow::from),         day_field("to", &StatementRow::to),
                          field("created", &StatementRow::created),   field("file", &StatementRow::file),
                          field("name", &StatementRow::name),         field("imported", &StatementRow::imported),
                          money_field("opening", &StatementRow::opening),   money_field("closing", &StatementRow::closing),
                          field("id", &StatementRow::id),             field("level", &StatementRow::level),
                          field("bank_name", &StatementRow::bank_name)};
    }
};

// An account that has at least one statement.
struct AccountRow {
    std::string id;  // the account folder
    std::string name;
    std::string bank;
    std::string bank_name;
    bool archived = false;
    std::string kind;
    std::string currency;
    std::string data_from;  // as stored
    std::string data_to;    // as stored
    std::optional<std::string> balance;
    std::optional<std::string> balance_rub;  // none without a balance or a rate
    std::optional<std::string> as_of;        // none without a balance
    bool stale = false;
    bool has_snapshot = false;
    bool unchecked = false;  // a statement of it, of any period, was stored with nothing to check it by
    // Without a balance: the closing the newest statement printed that nothing could check
    // yet, and that statement's last day.
    std::optional<std::string> printed_closing;
    std::optional<std::string> printed_on;
    SharedList<StatementRow> statements;  // those that reach into the period; `statements` gives a wider range

    static constexpr std::string_view record_name = "AccountRow";
    static constexpr auto fields() {
        return std::tuple{field("id", &AccountRow::id),
                          field("name", &AccountRow::name),
                          field("bank", &AccountRow::bank),
                          field("bank_name", &AccountRow::bank_name),
                          field("archived", &AccountRow::archived),
                          field("kind", &AccountRow::kind),
                          field("currency", &AccountRow::currency),
                          day_field("data_from", &AccountRow::data_from),
                          day_field("data_to", &AccountRow::data_to),
                          money_field("balance", &AccountRow::balance),
                          money_field("balance_rub", &AccountRow::balance_rub),
                          day_field("as_of", &AccountRow::as_of),
                          field("stale", &AccountRow::stale),
                          field("has_snapshot", &AccountRow::has_snapshot),
                          field("unchecked", &AccountRow::unchecked),
                          money_field("printed_closing", &AccountRow::printed_closing),
                          day_field("printed_on", &AccountRow::printed_on),
                          field("statements", &AccountRow::statements)};
    }
};

// The statements of one account that reach into the range `statements` was asked for.
struct AccountStatements {
    std::string account;  // the folder
    SharedList<StatementRow> statements;  // by first day, then import; the book's kept rows when all are in range

    static constexpr std::string_view record_name = "AccountStatements";
    static constexpr auto fields() {
        return std::tuple{field("account", &AccountStatements::account),
                          field("statements", &AccountStatements::statements)};
    }
};

// A category's rouble sum in one list of the period.
struct CategorySum {
    std::string name;  // in a by_party row, the counterparty's label
    std::optional<std::string> code;
    bool by_party = false;
    std::string rub = "0.00";

    static constexpr std::string_view record_name = "CategorySum";
    static constexpr auto fields() {
        return std::tuple{field("name", &CategorySum::name), field("code", &CategorySum::code),
                          field("by_party", &CategorySum::by_party), money_field("rub", &CategorySum::rub)};
    }
};

struct PeriodSummary {
    std::string start;
    std::string end;
    std::string income_rub = "0.00";
    std::string spending_rub = "0.00";
    std::vector<CategorySum> income;
    std::vector<CategorySum> spending;
    std::string outside_rub = "0.00";
    std::vector<CategorySum> outside;
    std::uint64_t unmatched = 0;  // own transfers of the period without their second side
    records::UntrackedSummary untracked;

    static constexpr std::string_view record_name = "PeriodSummary";
    static constexpr auto fields() {
        return std::tuple{day_field("start", &PeriodSummary::start),
                          day_field("end", &PeriodSummary::end),
                          money_field("income_rub", &PeriodSummary::income_rub),
                          money_field("spending_rub", &PeriodSummary::spending_rub),
                          field("income", &PeriodSummary::income),
                          field("spending", &PeriodSummary::spending),
                          money_field("outside_rub", &PeriodSummary::outside_rub),
                          field("outside", &PeriodSummary::outside),
                          field("unmatched", &PeriodSummary::unmatched),
                          field("untracked", &PeriodSummary::untracked)};
    }
};

// Own transfers without their second side over the whole ledger.
struct UnmatchedTotal {
    std::uint64_t count = 0;
    std::string since;  // the ledger's earliest operation

    static constexpr std::string_view record_name = "UnmatchedTotal";
    static constexpr auto fields() {
        return std::tuple{field("count", &UnmatchedTotal::count), day_field("since", &UnmatchedTotal::since)};
    }
};

enum class WarningKind { NoBalance, LabelConflict, NoRate, Snapshot, Gap, Stale, Unmatched, Proposals };
inline constexpr WarningKind kWarningKinds[] = {WarningKind::NoBalance, WarningKind::LabelConflict, WarningKind::NoRate,
                                                WarningKind::Snapshot,  WarningKind::Gap,           WarningKind::Stale,
                                                WarningKind::Unmatched, WarningKind::Proposals};
static_assert(enum_values::lists_every_value(kWarningKinds), "kWarningKinds lists every WarningKind in order");

// "no_balance", "label_conflict", ...
std::string_view json_name(WarningKind kind);

struct OverviewWarning {
    WarningKind kind = WarningKind::NoBalance;
    std::string text;                // ready to show
    std::optional<std::string> account;  // none for notices about no single account
    std::optional<std::string> from;     // only a gap has its span
    std::optional<std::string> to;
    // Only a hand-entered balance's: how many more of the account's warnings of the kind
    // stand outside the period, left out of the answer.
    std::optional<std::uint64_t> more;

    static constexpr std::string_view record_name = "OverviewWarning";
    static constexpr auto fields() {
        return std::tuple{field("kind", &OverviewWarning::kind), field("text", &OverviewWarning::text),
                          field("account", &OverviewWarning::account), omittable("from", &OverviewWarning::from, TextKind::day),
                          omittable("to", &OverviewWarning::to, TextKind::day), omittable("more", &OverviewWarning::more)};
    }
};

struct Overview {
    std::string today;
    std::map<std::string, std::string, std::less<>> rates;  // currency -> rate text, RUB never
    std::optional<std::string> rates_day;
    std::string capital_rub = "0.00";
    bool capital_complete = true;
    std::vector<CurrencyTotal> by_currency;
    std::vector<AccountRow> accounts;
    PeriodSummary period;
    std::optional<UnmatchedTotal> unmatched_total;  // none when the period has none
    std::vector<OverviewWarning> warnings;

    static constexpr std::string_view record_name = "Overview";
    static constexpr auto fields() {
        return std::tuple{day_field("today", &Overview::today),
                          field("rates", &Overview::rates),
                          day_field("rates_day", &Overview::rates_day),
                          money_field("capital_rub", &Overview::capital_rub),
                          field("capital_complete", &Overview::capital_complete),
                          field("by_currency", &Overview::by_currency),
                          field("accounts", &Overview::accounts),
                          field("period", &Overview::period),
                          field("unmatched_total", &Overview::unmatched_total),
                          field("warnings", &Overview::warnings)};
    }
};

}  // namespace korvelin::records
