/*
 * Masks finished records for the anonymised display. Digits give way to bullets in card labels,
 * contract numbers, suggested patterns and statement files and names, alias patterns are replaced
 * whole, and operation texts and titles are rebuilt from the book's cleaned texts, looked up by
 * operation id. Each public anonymize function takes its record by value, changes that copy and
 * returns it, so a caller must use the result.
 */
#include "view/anon.hpp"

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ledger/book.hpp"
#include "ledger/title.hpp"
#include "records/directory.hpp"
#include "records/mark_preview.hpp"
#include "records/ops_page.hpp"
#include "records/overview.hpp"
#include "records/pattern_suggestion.hpp"
#include "records/untracked_preview.hpp"
#include "view/operations.hpp"

namespace korvelin::view {
namespace {

// A string rather than a char, because the bullet takes three bytes in UTF-8.
constexpr std::string_view kMaskedDigit = "•";

// The map holds views, not copies, so it must not outlive the texts behind the book's operations.
// Should an id repeat, emplace keeps the first text.
std::unordered_map<std::int64_t, std::string_view> texts_by_id(const ledger::Book& book) {
    std::unordered_map<std::int64_t, std::string_view> texts;
    texts.reserve(book.ops.size());
    for (const ledger::LedgerOp& op : book.ops) texts.emplace(op.id, op.text.view());
    return texts;
}

// An unknown id gives an empty text, so callers overwrite the raw wording with nothing rather than
// leave it standing.
std::string_view text_of(const std::unordered_map<std::int64_t, std::string_view>& texts, std::int64_t id) {
    const auto found = texts.find(id);
    return found != texts.end() ? found->second : std::string_view{};
}

// The map is built once per call, so each sample costs one lookup instead of a walk over the book.
void retitle(std::vector<records::SampleOp>& samples, const ledger::Book& book) {
    const auto texts = texts_by_id(book);
    for (records::SampleOp& s : samples) s.title = title::normalize(text_of(texts, s.id), s.kind);
}

}  // namespace

std::string mask_digits(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Going byte by byte cannot split a character: every byte of a multi-byte UTF-8 character lies
    // above the ASCII digits. The result may outgrow the reserve, as each digit turns from one
    // byte into three: "12 a" becomes "•• a", 4 bytes to 8.
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            out += kMaskedDigit;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace korvelin::view

namespace korvelin::view::operations {

records::OpsPage anonymize(records::OpsPage page, const ledger::Book& book) {
    const auto texts = texts_by_id(book);
    for (records::OpRow& row : page.items) {
        // Must come before the title is made: both conversion_title and the fallback below read
        // the row, whose description has to be the cleaned text by then.
        anonymize_row(row, text_of(texts, row.id));
        row.title = conversion_title(row).value_or(title::normalize(row.description, row.kind));
    }
    return page;
}

void anonymize_row(records::OpRow& row, std::string_view text) {
    row.description = std::string(text);
    row.card = mask_digits(row.card);
}

}  // namespace korvelin::view::operations

namespace korvelin::view::mark {

std::vector<records::PatternSuggestion> anonymize_suggestions(std::vector<records::PatternSuggestion> suggestions) {
    for (records::PatternSuggestion& s : suggestions) s.pattern = mask_digits(s.pattern);
    return suggestions;
}

records::MarkPreview anonymize_samples(records::MarkPreview preview, const ledger::Book& book) {
    retitle(preview.samples, book);
    return preview;
}

records::UntrackedPreview anonymize_samples(records::UntrackedPreview preview, const ledger::Book& book) {
    retitle(preview.samples, book);
    return preview;
}

}  // namespace korvelin::view::mark

namespace korvelin::view::overview {

namespace {

// The rows are the book's kept ones, shared with every other answer: a copy is masked.
records::SharedList<records::StatementRow> masked(const records::SharedList<records::StatementRow>& rows) {
    std::vector<records::StatementRow> copy = rows.rows();
    for (records::StatementRow& statement : copy) {
        if (statement.file) statement.file = mask_digits(*statement.file);
        if (statement.name) statement.name = mask_digits(*statement.name);
    }
    return copy;
}

}  // namespace

records::Overview anonymize(records::Overview overview) {
    for (records::AccountRow& account : overview.accounts) account.statements = masked(account.statements);
    return overview;
}

std::vector<records::AccountStatements> anonymize(std::vector<records::AccountStatements> statements) {
    for (records::AccountStatements& account : statements) account.statements = masked(account.statements);
    return statements;
}

}  // namespace korvelin::view::overview

namespace korvelin::view::directory {

records::Directory anonymize(records::Directory directory) {
    // Patterns are hidden whole: a pattern is often the very name or number hidden.
    constexpr std::string_view kHiddenPattern = "•••";
    for (records::DirectoryAccount& account : directory.accounts) {
        for (records::DirectoryContract& contract : account.contracts) {
            contract.number = mask_digits(contract.number);
            // Aliases hang both under contracts and under parties, so both loops are needed to
            // hide every pattern. Unlike a number, which keeps its length and separators ("12-3"
            // to "••-•"), a pattern shows not even its length.
            for (records::AliasRow& alias : contract.aliases) alias.pattern = kHiddenPattern;
        }
    }
    for (records::DirectoryParty& party : directory.parties) {
        for (records::AliasRow& alias : party.aliases) alias.pattern = kHiddenPattern;
    }
    return directory;
}

}  // namespace korvelin::view::directory
