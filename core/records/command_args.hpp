#pragma once
// The JSON arguments of the commands, one record a shape, fields in the order the
// command takes them (read by records::read_args<Args>(command, call_json)).
// Days and money arrive as text; the command's body parses them.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "records/bank_account.hpp"
#include "records/budget_edit.hpp"
#include "records/edit.hpp"
#include "records/exported_books.hpp"
#include "records/fields.hpp"
#include "records/file_profile.hpp"
#include "records/ops_query.hpp"

namespace korvelin::records {

// `overview`, `analytics`.
struct PeriodArgs {
    std::string start;
    std::string end;
    static constexpr auto fields() { return std::tuple{day_field("start", &PeriodArgs::start), day_field("end", &PeriodArgs::end)}; }
};

// `history`.
struct HistoryArgs {
    std::string account;
    std::string from;
    std::string to;
    static constexpr auto fields() {
        return std::tuple{field("account", &HistoryArgs::account), day_field("from", &HistoryArgs::from),
                          day_field("to", &HistoryArgs::to)};
    }
};

// `statements`: one account's when named, else every account's.
struct StatementsArgs {
    std::optional<std::string> account;
    std::string start;
    std::string end;
    static constexpr auto fields() {
        return std::tuple{field("account", &StatementsArgs::account), day_field("start", &StatementsArgs::start),
                          day_field("end", &StatementsArgs::end)};
    }
};

// `operations`.
struct OperationsArgs {
    OpsQuery query;
    static constexpr auto fields() { return std::tuple{field("query", &OperationsArgs::query)}; }
};

// `mark_suggest`.
struct MarkSuggestArgs {
    std::int64_t id = 0;
    static constexpr auto fields() { return std::tuple{field("id", &MarkSuggestArgs::id)}; }
};

// `mark_preview`, `untracked_preview`.
struct LabelPatternArgs {
    std::string label;
    std::string pattern;
    static constexpr auto fields() {
        return std::tuple{field("label", &LabelPatternArgs::label), field("pattern", &LabelPatternArgs::pattern)};
    }
};

// `untracked_suggest`.
struct UntrackedSuggestArgs {
    std::vector<std::int64_t> ids;
    static constexpr auto fields() { return std::tuple{field("ids", &UntrackedSuggestArgs::ids)}; }
};

// `category_rule_preview`.
struct CategoryRulePreviewArgs {
    std::int64_t category = 0;
    std::string pattern;
    static constexpr auto fields() {
        return std::tuple{field("category", &CategoryRulePreviewArgs::category),
                          field("pattern", &CategoryRulePreviewArgs::pattern)};
    }
};

// `registry_edit`.
struct RegistryEditArgs {
    Edit edit;
    static constexpr auto fields() { return std::tuple{field("edit", &RegistryEditArgs::edit)}; }
};

// An opening and closing the user typed for a bank file's statement: money texts.
struct TypedBalancesArgs {
    std::string opening;
    std::string closing;
    static constexpr std::string_view record_name = "TypedBalances";
    static constexpr auto fields() {
        return std::tuple{money_field("opening", &TypedBalancesArgs::opening),
                          money_field("closing", &TypedBalancesArgs::closing)};
    }
};

// `import_pdf`: the file name and its bytes; for a bank file, the profile named, the
// balances typed, and whether failed picked totals may pass unchecked.
// Of a file's bytes and the key its preview kept them by, exactly one is sent: what the
// call is refused otherwise, after «команда …: ».
inline std::optional<std::string> one_of_data_or_file(bool data, bool file) {
    if (data && file) return "аргументы data и file вместе — нужен один из них";
    if (!data && !file) return "нет аргумента data или file";
    return std::nullopt;
}

struct ImportPdfArgs {
    std::string name;
    // The file's bytes, or the key its preview answered: one of the two.
    std::optional<Bytes> data;
    std::optional<std::string> file;
    std::optional<std::string> profile;
    std::optional<TypedBalancesArgs> balances;
    std::optional<bool> accept_unchecked;
    static constexpr auto fields() {
        return std::tuple{field("name", &ImportPdfArgs::name), field("data", &ImportPdfArgs::data),
                          field("file", &ImportPdfArgs::file), field("profile", &ImportPdfArgs::profile), field("balances", &ImportPdfArgs::balances),
                          field("accept_unchecked", &ImportPdfArgs::accept_unchecked)};
    }
    std::optional<std::string> refusal() const { return one_of_data_or_file(data.has_value(), file.has_value()); }
};

// `adopt_pdf`, with the same three keys for a bank file.
struct AdoptPdfArgs {
    std::string inbox;
    std::optional<std::string> folder;
    std::string name;
    std::optional<std::string> profile;
    std::optional<TypedBalancesArgs> balances;
    std::optional<bool> accept_unchecked;
    static constexpr auto fields() {
        return std::tuple{field("inbox", &AdoptPdfArgs::inbox),       field("folder", &AdoptPdfArgs::folder),
                          field("name", &AdoptPdfArgs::name),         field("profile", &AdoptPdfArgs::profile),
                          field("balances", &AdoptPdfArgs::balances), field("accept_unchecked", &AdoptPdfArgs::accept_unchecked)};
    }
};

// `file_preview`: a bank file's name and bytes, or the key an earlier preview of it
// answered, and the profile the screen is making.
struct FilePreviewArgs {
    std::optional<std::string> name;
    std::optional<Bytes> data;
    std::optional<std::string> file;
    std::optional<FileProfile> profile;
    static constexpr auto fields() {
        return std::tuple{field("name", &FilePreviewArgs::name), field("data", &FilePreviewArgs::data),
                          field("file", &FilePreviewArgs::file), field("profile", &FilePreviewArgs::profile)};
    }
    // Bytes come with their file's name; a key names a file kept with its own.
    std::optional<std::string> refusal() const {
        if (data && !name) return "нет аргумента name";
        return one_of_data_or_file(data.has_value(), file.has_value());
    }
};

// `file_profile_save`.
struct FileProfileSaveArgs {
    FileProfile profile;
    static constexpr auto fields() { return std::tuple{field("profile", &FileProfileSaveArgs::profile)}; }
};

// `file_profile_delete`.
struct FileProfileDeleteArgs {
    std::string name;
    static constexpr auto fields() { return std::tuple{field("name", &FileProfileDeleteArgs::name)}; }
};

// `statement_check`: a stored statement's id and the balances typed for it.
struct StatementCheckArgs {
    std::int64_t id = 0;
    TypedBalancesArgs balances;
    static constexpr auto fields() {
        return std::tuple{field("id", &StatementCheckArgs::id), field("balances", &StatementCheckArgs::balances)};
    }
};

// `bank_open`, `bank_close`, `bank_fetch`, `bank_accounts`: the bank's id.
struct BankIdArgs {
    std::string id;
    static constexpr auto fields() { return std::tuple{field("id", &BankIdArgs::id)}; }
};

// `bank_fetch_gap`.
struct BankFetchGapArgs {
    std::string id;
    std::string account;
    std::string from;
    std::string to;
    static constexpr auto fields() {
        return std::tuple{field("id", &BankFetchGapArgs::id), field("account", &BankFetchGapArgs::account),
                          day_field("from", &BankFetchGapArgs::from), day_field("to", &BankFetchGapArgs::to)};
    }
};

// `bank_fetch_account`.
struct BankFetchAccountArgs {
    std::string id;
    BankAccount account;
    std::string from;
    static constexpr auto fields() {
        return std::tuple{field("id", &BankFetchAccountArgs::id), field("account", &BankFetchAccountArgs::account),
                          day_field("from", &BankFetchAccountArgs::from)};
    }
};

// `snapshots`.
struct AccountArgs {
    std::string account;
    static constexpr auto fields() { return std::tuple{field("account", &AccountArgs::account)}; }
};

// `set_snapshot`.
struct SetSnapshotArgs {
    std::string account;
    std::string day_iso;
    std::string amount;
    std::string note;
    static constexpr auto fields() {
        return std::tuple{field("account", &SetSnapshotArgs::account), day_field("dayIso", &SetSnapshotArgs::day_iso),
                          field("amount", &SetSnapshotArgs::amount), field("note", &SetSnapshotArgs::note)};
    }
};

// `delete_snapshot`.
struct DeleteSnapshotArgs {
    std::string account;
    std::string day_iso;
    static constexpr auto fields() {
        return std::tuple{field("account", &DeleteSnapshotArgs::account), day_field("dayIso", &DeleteSnapshotArgs::day_iso)};
    }
};

// `invest_token`: none removes the stored token.
struct InvestTokenArgs {
    std::optional<std::string> token;
    static constexpr auto fields() { return std::tuple{field("token", &InvestTokenArgs::token)}; }
};

// `invest_bond`.
struct InvestBondArgs {
    std::string uid;
    static constexpr auto fields() { return std::tuple{field("uid", &InvestBondArgs::uid)}; }
};

// `tax_year`.
struct TaxYearArgs {
    std::int32_t year = 0;
    static constexpr auto fields() { return std::tuple{field("year", &TaxYearArgs::year)}; }
};

// `open_link`.
struct OpenLinkArgs {
    std::string key;
    static constexpr auto fields() { return std::tuple{field("key", &OpenLinkArgs::key)}; }
};

// `budget_edit`.
struct BudgetEditArgs {
    BudgetEdit edit;
    static constexpr auto fields() { return std::tuple{field("edit", &BudgetEditArgs::edit)}; }
};

// `export_books`: "csv" (the feed's query, every row) or "journal" (the whole book); the
// file's place as the caller names it, which only a program without a save dialog takes.
struct ExportBooksArgs {
    ExportFormat format = ExportFormat::csv;
    std::optional<OpsQuery> query;
    std::optional<std::string> path;
    static constexpr auto fields() {
        return std::tuple{field("format", &ExportBooksArgs::format), field("query", &ExportBooksArgs::query),
                          field("path", &ExportBooksArgs::path)};
    }
};

}  // namespace korvelin::records
