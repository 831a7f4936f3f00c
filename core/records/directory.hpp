#pragma once
// The answer of `directory`: the reference book kept by hand, with the agent's pending
// category proposals.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "records/fields.hpp"
#include "records/rule_preview.hpp"

namespace korvelin::records {

struct AliasRow {
    std::int64_t id = 0;
    std::string pattern;  // as stored
    // The pattern can match the empty text (stored before such were refused): where it
    // would match nothing but that, it claims nothing.
    bool empty_match = false;

    static constexpr std::string_view record_name = "AliasRow";
    static constexpr auto fields() {
        return std::tuple{field("id", &AliasRow::id), field("pattern", &AliasRow::pattern),
                          field("empty_match", &AliasRow::empty_match)};
    }
};

struct DirectoryContract {
    std::string number;
    std::string kind;  // "счёт" when the number shows no class
    std::uint64_t operations = 0;
    std::optional<std::string> last_day;  // the latest booking day as stored; none without operations
    std::vector<AliasRow> aliases;        // by id

    static constexpr std::string_view record_name = "DirectoryContract";
    static constexpr auto fields() {
        return std::tuple{field("number", &DirectoryContract::number), field("kind", &DirectoryContract::kind),
                          field("operations", &DirectoryContract::operations),
                          day_field("last_day", &DirectoryContract::last_day), field("aliases", &DirectoryContract::aliases)};
    }
};

struct DirectoryAccount {
    std::string folder;
    std::string bank;
    std::string bank_name;
    std::string name;
    bool archived = false;
    std::vector<DirectoryContract> contracts;  // by number

    static constexpr std::string_view record_name = "DirectoryAccount";
    static constexpr auto fields() {
        return std::tuple{field("folder", &DirectoryAccount::folder),      field("bank", &DirectoryAccount::bank),
                          field("bank_name", &DirectoryAccount::bank_name), field("name", &DirectoryAccount::name),
                          field("archived", &DirectoryAccount::archived),   field("contracts", &DirectoryAccount::contracts)};
    }
};

struct DirectoryParty {
    std::int64_t id = 0;
    std::string label;
    bool owner = false;
    std::string incoming;  // how money from the party counts ("refund")
    std::optional<std::int64_t> category;
    bool distribute = false;
    std::string pay_days;  // "5,20"; empty when none
    bool untracked = false;
    std::string bank;  // of an untracked own account; empty when none
    std::uint64_t operations = 0;
    std::vector<AliasRow> aliases;  // by id

    static constexpr std::string_view record_name = "DirectoryParty";
    static constexpr auto fields() {
        return std::tuple{field("id", &DirectoryParty::id),
                          field("label", &DirectoryParty::label),
                          field("owner", &DirectoryParty::owner),
                          field("incoming", &DirectoryParty::incoming),
                          field("category", &DirectoryParty::category),
                          field("distribute", &DirectoryParty::distribute),
                          field("pay_days", &DirectoryParty::pay_days),
                          field("untracked", &DirectoryParty::untracked),
                          field("bank", &DirectoryParty::bank),
                          field("operations", &DirectoryParty::operations),
                          field("aliases", &DirectoryParty::aliases)};
    }
};

struct CardRow {
    std::string tail;  // last four digits, or "default"
    std::string holder;

    static constexpr std::string_view record_name = "CardRow";
    static constexpr auto fields() { return std::tuple{field("tail", &CardRow::tail), field("holder", &CardRow::holder)}; }
};

struct RuleRow {
    std::int64_t id = 0;
    std::string pattern;  // as stored: text, "re:…" or "mcc:…"
    bool empty_match = false;  // as an alias's

    static constexpr std::string_view record_name = "RuleRow";
    static constexpr auto fields() {
        return std::tuple{field("id", &RuleRow::id), field("pattern", &RuleRow::pattern),
                          field("empty_match", &RuleRow::empty_match)};
    }
};

struct CategoryEntry {
    std::int64_t id = 0;
    std::string name;
    std::string kind;  // "income", "spending", "refund" or "outside"
    std::optional<std::string> code;
    std::vector<RuleRow> rules;  // newest first
    std::uint64_t operations = 0;
    std::uint64_t manual = 0;  // of those, chosen by hand

    static constexpr std::string_view record_name = "CategoryEntry";
    static constexpr auto fields() {
        return std::tuple{field("id", &CategoryEntry::id),       field("name", &CategoryEntry::name),
                          field("kind", &CategoryEntry::kind),   field("code", &CategoryEntry::code),
                          field("rules", &CategoryEntry::rules), field("operations", &CategoryEntry::operations),
                          field("manual", &CategoryEntry::manual)};
    }
};

// A pending proposal of the outside agent, written flat with the preview of applying it.
struct ProposalView {
    std::int64_t id = 0;
    std::string created;  // as stored
    std::int64_t category_id = 0;
    std::string category;
    std::optional<std::string> pattern;  // none for a proposal about one operation
    std::string note;                    // empty when none
    RulePreview preview;                 // what applying it would change; written flat
    bool missing = false;                // its one operation is no longer in the ledger

    static constexpr std::string_view record_name = "ProposalView";
    static constexpr auto fields() {
        return std::tuple{field("id", &ProposalView::id),           day_field("created", &ProposalView::created),
                          field("category_id", &ProposalView::category_id), field("category", &ProposalView::category),
                          field("pattern", &ProposalView::pattern), field("note", &ProposalView::note),
                          inline_fields(&ProposalView::preview),    field("missing", &ProposalView::missing)};
    }
};

struct Directory {
    std::vector<DirectoryAccount> accounts;
    std::vector<DirectoryParty> parties;  // the owner first
    std::vector<CardRow> cards;
    std::vector<CategoryEntry> categories;
    std::vector<ProposalView> proposals;

    static constexpr std::string_view record_name = "Directory";
    static constexpr auto fields() {
        return std::tuple{field("accounts", &Directory::accounts), field("parties", &Directory::parties),
                          field("cards", &Directory::cards), field("categories", &Directory::categories),
                          field("proposals", &Directory::proposals)};
    }
};

}  // namespace korvelin::records
