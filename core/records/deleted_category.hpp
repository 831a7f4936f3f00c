#pragma once
// What deleting a user category took with it, carried by the `restore_category` edit
// so that the deletion can be undone. The records judge none of their values: the
// restore does.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "records/fields.hpp"

namespace korvelin::records {

// An operation whose category had been chosen by hand.
struct ManualChoice {
    std::string account;  // folder "<банк>/<счёт>"
    std::string fp;

    static constexpr std::string_view record_name = "ManualChoice";
    static constexpr auto fields() {
        return std::tuple{field("account", &ManualChoice::account), field("fp", &ManualChoice::fp)};
    }

    friend bool operator==(const ManualChoice&, const ManualChoice&) = default;
};

// One stored agent proposal; its category is the enclosing record's id.
struct ProposalRow {
    std::int64_t id = 0;
    std::string created;                 // "YYYY-MM-DD"
    std::optional<std::string> pattern;  // none for a proposal about one operation
    std::optional<std::string> account;  // none for a rule proposal
    std::optional<std::string> fp;       // none for a rule proposal
    std::string note;
    std::string status;  // "new", "applied" or "rejected"

    static constexpr std::string_view record_name = "ProposalRow";
    static constexpr auto fields() {
        return std::tuple{field("id", &ProposalRow::id),           field("created", &ProposalRow::created),
                          field("pattern", &ProposalRow::pattern), field("account", &ProposalRow::account),
                          field("fp", &ProposalRow::fp),           field("note", &ProposalRow::note),
                          field("status", &ProposalRow::status)};
    }

    friend bool operator==(const ProposalRow&, const ProposalRow&) = default;
};

// A rule of the category: its id, then its pattern; written as [id, pattern].
using CategoryRuleRow = std::pair<std::int64_t, std::string>;

struct DeletedCategory {
    std::int64_t id = 0;  // the restore inserts the category again under this id
    std::string name;
    std::string kind;  // as stored; only the restore judges it
    std::int64_t position = 0;
    std::vector<CategoryRuleRow> rules;  // ascending rule id
    std::vector<ManualChoice> ops;       // hand-picked operations
    std::vector<std::int64_t> parties;   // ascending
    std::vector<ProposalRow> proposals;  // every status, ascending id

    static constexpr std::string_view record_name = "DeletedCategory";
    static constexpr auto fields() {
        return std::tuple{field("id", &DeletedCategory::id),           field("name", &DeletedCategory::name),
                          field("kind", &DeletedCategory::kind),       field("position", &DeletedCategory::position),
                          field("rules", &DeletedCategory::rules),     field("ops", &DeletedCategory::ops),
                          field("parties", &DeletedCategory::parties), field("proposals", &DeletedCategory::proposals)};
    }

    friend bool operator==(const DeletedCategory&, const DeletedCategory&) = default;
};

}  // namespace korvelin::records
