/*
 * Proposes patterns from picked operations and counts what marking a label would change. For
 * proposals, suggest walks the book, gathers the candidates of each picked operation, merges equal
 * patterns with a count, sorts them and drops the counts. For the change, preview runs
 * preview_within inside the search budget: it takes the mark preview, prepares a copy of the
 * operations and counts the income and spending ones the mark would reach. Both paths compute on
 * real data and anonymise only the finished result.
 */
#include "view/untracked.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <unordered_set>

#include "base/static_pattern.hpp"
#include "accounts/classify.hpp"
#include "base/unicode.hpp"
#include "ledger/book.hpp"
#include "ledger/prepare.hpp"
#include "registry/registry.hpp"
#include "view/marks.hpp"
#include "view/pattern_work.hpp"

namespace korvelin::view::untracked {
namespace {

using records::PatternSuggestion;
namespace suggestion_kind = records::suggestion_kind;

std::string matched(std::string_view text, const RegexMatch& m) {
    return std::string(text.substr(m.start(), m.end() - m.start()));
}

// The code point that ends right before `pos`; none at the start.
std::optional<char32_t> code_point_before(std::string_view text, std::size_t pos) {
    if (pos == 0) return std::nullopt;
    // Steps back over UTF-8 continuation bytes to the lead byte: for "№" (E2 84 96) ending at 3,
    // start goes from 2 to 0.
    std::size_t start = pos - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::u32string decoded = unicode::decode(text.substr(start, pos - start));
    if (decoded.empty()) return std::nullopt;
    return decoded.back();
}

bool alphanumeric(char32_t c) {
    const auto cp = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
    const auto type = u_charType(cp);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Phone numbers (after "+", ten digits from 9, eleven from 7 or 8) and digits glued to
// a word, as in an ИНН written without a space, are no account numbers.
bool offered_number(std::string_view text, const RegexMatch& m) {
    const std::string_view run = text.substr(m.start(), m.end() - m.start());
    const std::optional<char32_t> before = code_point_before(text, m.start());
    if (before == U'+') return false;
    // The lengths are exact, so a twelve-digit run from 7 still passes these two tests.
    if (run.size() == 10 && run.front() == '9') return false;
    if (run.size() == 11 && (run.front() == '7' || run.front() == '8')) return false;
    return !before || !alphanumeric(*before);
}

}  // namespace

const regex::StaticPattern contract_pattern{R"((?i)договор\w*\s*(?:№\s*)?(\d{6,}))"};

// Twenty characters in all: KZ, two digits and sixteen capitals or digits; small letters do not
// match.
const regex::StaticPattern kz_iban_pattern{R"(\bKZ\d{2}[0-9A-Z]{16}\b)"};

const regex::StaticPattern long_number_pattern{R"(\d{9,})"};

std::vector<PatternSuggestion> candidates(const ledger::LedgerOp& op) {
    // Match offsets below refer to this squeezed copy, so the matched text must be cut from it and
    // not from the description.
    const std::string text = registry::squeeze_spaces(op.description.view());
    std::vector<PatternSuggestion> list;
    // Only the digits are proposed: "договор № 123456" gives "123456". Group 1 is not optional in
    // the pattern, so each match has it.
    for (const RegexMatch& m : regex::find_all(contract_pattern(), text))
        mark::push_suggestion(list, std::string(*m.group(text, 1)), suggestion_kind::contract);
    for (const RegexMatch& m : regex::find_all(accounts::number_pattern(), text))
        mark::push_suggestion(list, matched(text, m), suggestion_kind::account);
    for (const RegexMatch& m : regex::find_all(kz_iban_pattern(), text))
        mark::push_suggestion(list, matched(text, m), suggestion_kind::account);
    for (const RegexMatch& m : regex::find_all(long_number_pattern(), text))
        if (offered_number(text, m)) mark::push_suggestion(list, matched(text, m), suggestion_kind::number);
    mark::push_title(list, op, text);
    return list;
}

std::vector<PatternSuggestion> strip_counts(std::vector<CountedSuggestion> counted) {
    std::vector<PatternSuggestion> out;
    out.reserve(counted.size());
    for (CountedSuggestion& c : counted) out.push_back({std::move(c.pattern), std::move(c.kind)});
    return out;
}

std::vector<PatternSuggestion> suggest(const ledger::Book& book, const std::vector<std::int64_t>& ids,
                                       Display display) {
    // As a set, an id picked twice still counts its operation once.
    const std::unordered_set<std::int64_t> picked(ids.begin(), ids.end());
    std::vector<CountedSuggestion> counted;
    for (const ledger::LedgerOp& op : book.ops) {
        if (!picked.contains(op.id)) continue;
        for (PatternSuggestion& s : candidates(op)) {
            // Patterns are compared without their kind, so the same digits found as a contract and
            // later as a number become one entry with count 2 and the first kind.
            auto known = std::find_if(counted.begin(), counted.end(),
                                      [&](const CountedSuggestion& c) { return c.pattern == s.pattern; });
            if (known != counted.end()) {
                ++known->count;
            } else {
                counted.push_back({std::move(s.pattern), std::move(s.kind), 1});
            }
        }
    }
    // Stability matters: entries equal in count and in title rank keep the order in which the book
    // first gave them.
    std::stable_sort(counted.begin(), counted.end(), [](const CountedSuggestion& a, const CountedSuggestion& b) {
        if (a.count != b.count) return a.count > b.count;
        // Of these only the title can have become an expression: it too goes last.
        const auto last = [](const std::string& kind) {
            return kind == suggestion_kind::title || kind == suggestion_kind::expression;
        };
        return !last(a.kind) && last(b.kind);
    });
    std::vector<PatternSuggestion> list = strip_counts(std::move(counted));
    // Masking comes after merging and sorting, so distinct patterns are counted by their real
    // text.
    if (display == Display::anonymised) return mark::anonymize_suggestions(std::move(list));
    return list;
}

namespace {

Result<records::UntrackedPreview> preview_within(store::Connection& db, const ledger::Book& book,
                                                 std::string_view label, std::string_view pattern) {
    KRV_TRY(mark::Preview marked, mark::preview(db, book, label, pattern));
    // With the budget spent, the regrouping below is skipped; the empty preview goes back as a
    // success value, not as an error.
    if (regex::search_budget_spent()) return records::UntrackedPreview{};
    const std::string_view trimmed = unicode::typed_name(label);
    // The book is const, so the groups are worked out on a copy.
    std::vector<ledger::LedgerOp> ops = book.ops;
    ledger::prepare(book, ops, book.categories);
    std::uint64_t regroup = 0;
    for (const ledger::LedgerOp& op : ops) {
        if (op.group != ledger::OpGroup::spending && op.group != ledger::OpGroup::income) continue;
        // An operation reached both by the pattern and by its party's name is counted once.
        if (marked.gained.contains(op.id) || op.party == trimmed) ++regroup;
    }
    records::MarkPreview& p = marked.preview;
    return records::UntrackedPreview{p.gain, p.already, std::move(p.taken), std::move(p.samples), regroup};
}

}  // namespace

Result<records::UntrackedPreview> preview(store::Connection& db, const ledger::Book& book, std::string_view label,
                                          std::string_view pattern, Display display) {
    KRV_TRY(records::UntrackedPreview shown,
            pattern_work::within_budget([&] { return preview_within(db, book, label, pattern); }));
    if (display == Display::anonymised) return mark::anonymize_samples(std::move(shown), book);
    return shown;
}

}  // namespace korvelin::view::untracked
