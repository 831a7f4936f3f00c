#pragma once
// The answer of `completeness`: own transfers whose second side is missing, grouped by
// account and probable source, and the stretches no statement covers. Money is text
// with two decimals, days "%Y-%m-%d".
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "records/untracked_summary.hpp"
#include "records/fields.hpp"

namespace korvelin::records {

struct OpRef {
    std::int64_t id = 0;
    std::string date;
    std::string amount;  // signed, in the account's currency
    std::string currency;
    std::string text;  // the operation's short title

    static constexpr std::string_view record_name = "OpRef";
    static constexpr auto fields() {
        return std::tuple{field("id", &OpRef::id), day_field("date", &OpRef::date), money_field("amount", &OpRef::amount),
                          field("currency", &OpRef::currency), field("text", &OpRef::text)};
    }
};

struct TransferGroup {
    std::string account;  // folder
    std::string name;
    std::string source;  // a bank's name, a name quoted in the text, or the text itself
    bool bank = false;   // `source` names a bank
    std::optional<std::string> bank_id;  // only for a bank whose statements are read
    std::uint64_t count = 0;
    std::string in_rub = "0.00";
    std::string out_rub = "0.00";
    std::string first;
    std::string last;
    std::vector<OpRef> ops;

    static constexpr std::string_view record_name = "TransferGroup";
    static constexpr auto fields() {
        return std::tuple{field("account", &TransferGroup::account), field("name", &TransferGroup::name),
                          field("source", &TransferGroup::source),   field("bank", &TransferGroup::bank),
                          field("bank_id", &TransferGroup::bank_id), field("count", &TransferGroup::count),
                          money_field("in_rub", &TransferGroup::in_rub),   money_field("out_rub", &TransferGroup::out_rub),
                          day_field("first", &TransferGroup::first),     day_field("last", &TransferGroup::last),
                          field("ops", &TransferGroup::ops)};
    }
};

// Days of an account that its statements do not cover.
struct CoverageGap {
    std::string account;
    std::string name;  // the folder when the account has none
    std::string from;
    std::string to;

    static constexpr std::string_view record_name = "CoverageGap";
    static constexpr auto fields() {
        return std::tuple{field("account", &CoverageGap::account), field("name", &CoverageGap::name),
                          day_field("from", &CoverageGap::from), day_field("to", &CoverageGap::to)};
    }
};

// A statement stored with nothing to check it against: «не сверено» until balances are
// typed for it (statement_check).
struct UncheckedStatement {
    std::string account;
    std::string name;
    std::int64_t id = 0;
    std::string from;
    std::string to;

    static constexpr std::string_view record_name = "UncheckedStatement";
    static constexpr auto fields() {
        return std::tuple{field("account", &UncheckedStatement::account), field("name", &UncheckedStatement::name),
                          field("id", &UncheckedStatement::id), day_field("from", &UncheckedStatement::from),
                          day_field("to", &UncheckedStatement::to)};
    }
};

struct Completeness {
    std::string start;
    std::string end;  // today
    std::uint64_t count = 0;
    std::string in_rub = "0.00";
    std::string out_rub = "0.00";
    std::vector<std::string> missing_rates;  // ascending, each once
    std::vector<TransferGroup> groups;
    records::UntrackedSummary untracked;  // transfers with own accounts whose statements are not kept
    std::vector<CoverageGap> gaps;
    std::vector<UncheckedStatement> unchecked;  // by account, then first day

    static constexpr std::string_view record_name = "Completeness";
    static constexpr auto fields() {
        return std::tuple{day_field("start", &Completeness::start),
                          day_field("end", &Completeness::end),
                          field("count", &Completeness::count),
                          money_field("in_rub", &Completeness::in_rub),
                          money_field("out_rub", &Completeness::out_rub),
                          field("missing_rates", &Completeness::missing_rates),
                          field("groups", &Completeness::groups),
                          field("untracked", &Completeness::untracked),
                          field("gaps", &Completeness::gaps),
                          field("unchecked", &Completeness::unchecked)};
    }
};

}  // namespace korvelin::records
