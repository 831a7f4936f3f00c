#pragma once
// What a category rule, or a category picked for one operation, would change: the
// answer of `category_rule_preview`, also written inline in each pending proposal.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "records/fields.hpp"

namespace korvelin::records {

// One operation whose category would change.
struct RuleChange {
    std::string date;          // the operation's own day, "YYYY-MM-DD"
    std::string account_name;  // the account folder when the account has no name
    std::string amount;        // money text in the account's currency, signed
    std::string currency;
    std::string description;  // the statement's text, or the cleaned one under anonymised display
    std::string from;         // the present category, or the group when there is none

    static constexpr std::string_view record_name = "RuleChange";
    static constexpr auto fields() {
        return std::tuple{day_field("date", &RuleChange::date),         field("account_name", &RuleChange::account_name),
                          money_field("amount", &RuleChange::amount),     field("currency", &RuleChange::currency),
                          field("description", &RuleChange::description), field("from", &RuleChange::from)};
    }
    friend bool operator==(const RuleChange&, const RuleChange&) = default;
};

struct RulePreview {
    std::uint64_t affected = 0;       // operations whose category would change
    std::vector<RuleChange> changes;  // the first five of them, latest date first
    std::uint64_t manual = 0;         // concerned, but kept by a hand-picked category of another name

    static constexpr std::string_view record_name = "RulePreview";
    static constexpr auto fields() {
        return std::tuple{field("affected", &RulePreview::affected), field("changes", &RulePreview::changes),
                          field("manual", &RulePreview::manual)};
    }
    friend bool operator==(const RulePreview&, const RulePreview&) = default;
};

}  // namespace korvelin::records
