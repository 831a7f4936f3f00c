#include "view/marks.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "base/static_pattern.hpp"
#include "accounts/classify.hpp"
#include "base/unicode.hpp"
#include "notation/day.hpp"
#include "notation/money.hpp"
#include "ledger/book.hpp"
#include "ledger/resolve.hpp"
#include "ledger/title.hpp"
#include "registry/alias.hpp"
#include "registry/anon.hpp"
#include "registry/registry.hpp"
#include "store/mark.hpp"
#include "store/registry.hpp"
#include "view/pattern_work.hpp"

namespace korvelin::view::mark {
namespace {

using records::PatternSuggestion;

constexpr std::size_t kMinChars = 3;
constexpr std::size_t kMaxSamples = 6;
constexpr std::string_view kNoParty = "без стороны";
constexpr std::string_view kRegexPrefix = "re:";
constexpr std::string_view kPhonePrefix = "phone:";

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal but for the case of Latin letters; Cyrillic case counts.
bool same_but_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// Runs of white space match any run: the resolver sees the text as the statement holds it.
std::string spaced_literal(std::string_view text) {
    std::string out;
    bool in_space = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool space = text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r';
        if (space && !in_space) out += "\\s+";
        if (!space) out += registry::escape_literal(text.substr(i, 1));
        in_space = space;
    }
    return out;
}

// The resolver reads a card mask as "карта {holder} …{tail}", or "карта …{tail}" while
// the card has no holder; a proposal that holds a mask becomes an expression that meets
// either form, so it keeps matching when a holder is named or renamed.
std::string card_proof(std::string text) {
    const Regex& mask = registry::card_mask_pattern();
    std::string expression;
    std::size_t copied = 0;
    for (const RegexMatch& m : regex::find_all(mask, text)) {
        expression += spaced_literal(std::string_view(text).substr(copied, m.start() - copied));
        expression += "карта (.+ )?…" + std::string(m.group(text, 1).value_or(std::string_view()));
        copied = m.end();
    }
    // A statement's text that begins like a rule's prefix would be read as one: it is
    // proposed as the expression of its own letters.
    if (copied == 0 && !text.starts_with(kRegexPrefix) && !text.starts_with(kPhonePrefix)) return text;
    expression += spaced_literal(std::string_view(text).substr(copied));
    return std::string(kRegexPrefix) + expression;
}

}  // namespace

Status add_candidate(nlohmann::json& tree, const std::string& label, const std::string& pattern) {
    auto parties = tree.find("parties");
    if (parties == tree.end() || !parties->is_array()) return fail("справочник без сторон");
    for (nlohmann::json& party : *parties) {
        auto found = party.find("label");
        if (found == party.end() || !found->is_string() || found->get_ref<const std::string&>() != label) continue;
        auto aliases = party.find("aliases");
        if (aliases == party.end() || !aliases->is_array()) return fail("сторона без псевдонимов");
        aliases->push_back(pattern);
        return {};
    }
    parties->push_back(nlohmann::json{{"label", label}, {"aliases", nlohmann::json::array({pattern})}});
    return {};
}

namespace {

std::vector<records::TakenLabel> taken_list(const std::map<std::string, std::uint64_t, std::less<>>& counter) {
    std::vector<records::TakenLabel> taken;
    for (const auto& [label, count] : counter) taken.push_back({label, count});
    std::stable_sort(taken.begin(), taken.end(), [](const auto& a, const auto& b) { return a.count > b.count; });
    return taken;
}

}  // namespace

const regex::StaticPattern quoted_name_pattern{R"(["«]([^"«»]{3,80})["»])"};

const regex::StaticPattern inn_pattern{R"(ИНН\D{0,3}(\d{10}|\d{12})\b)"};

void push_suggestion(std::vector<PatternSuggestion>& list, std::string candidate, std::string_view kind,
                     Candidate form) {
    std::string_view trimmed = unicode::trim(candidate);
    if (unicode::char_count(trimmed) < kMinChars) return;
    if (trimmed.size() != candidate.size()) candidate = std::string(trimmed);
    if (form == Candidate::text) {
        candidate = card_proof(std::move(candidate));
        // A text rewritten as an expression is offered as one, not as the text it was.
        if (candidate.starts_with(kRegexPrefix)) kind = records::suggestion_kind::expression;
    }
    for (const PatternSuggestion& known : list)
        if (same_but_ascii_case(known.pattern, candidate)) return;
    list.push_back({std::move(candidate), std::string(kind)});
}

void push_title(std::vector<PatternSuggestion>& list, const ledger::LedgerOp& op, std::string_view squeezed) {
    std::string title = title::normalize(op.description.view(), op.kind);
    if (unicode::to_lower(squeezed).find(unicode::to_lower(title)) == std::string::npos) return;
    push_suggestion(list, std::move(title), records::suggestion_kind::title);
}

Result<std::vector<PatternSuggestion>> suggest(const ledger::Book& book, std::int64_t id, Display display) {
    auto op = std::find_if(book.ops.begin(), book.ops.end(), [&](const ledger::LedgerOp& o) { return o.id == id; });
    if (op == book.ops.end()) return fail("операции нет в книге");
    const std::string text = registry::squeeze_spaces(op->description.view());
    std::vector<PatternSuggestion> list;
    for (const RegexMatch& m : regex::find_all(quoted_name_pattern(), text))
        push_suggestion(list, std::string(*m.group(text, 1)), records::suggestion_kind::name);
    for (const RegexMatch& m : regex::find_all(inn_pattern(), text))
        push_suggestion(list, "re:ИНН\\D{0,3}" + std::string(*m.group(text, 1)), records::suggestion_kind::inn,
                        Candidate::expression);
    // Only numbers of organisations and the like: a person's account names nobody.
    for (const RegexMatch& m : regex::find_all(accounts::number_pattern(), text)) {
        std::string number(text.substr(m.start(), m.end() - m.start()));
        if (auto cls = accounts::classify(number); cls && cls->holder)
            push_suggestion(list, std::move(number), records::suggestion_kind::payee_account);
    }
    push_title(list, *op, text);
    if (display == Display::anonymised) return anonymize_suggestions(std::move(list));
    return list;
}

records::SampleOp sample(const ledger::LedgerOp& op) {
    return records::SampleOp{op.id,         notation::day_text(op.date),        title::normalize(op.description, op.kind),
                             op.kind_text.str(), notation::money_text(op.amount), op.currency.str()};
}

Result<Preview> preview(store::Connection& db, const ledger::Book& book, std::string_view label,
                        std::string_view pattern) {
    KRV_TRY(store::mark::Checked checked, store::mark::check_label(db, label, pattern));
    KRV_TRY(RegexPtr matcher, registry::compile_user_alias(checked.pattern));
    KRV_TRY(nlohmann::json tree, store::registry::list(db));
    KRV_CHECK(add_candidate(tree, checked.label, checked.pattern));
    KRV_TRY(registry::Registry candidate, registry::Registry::from_value(tree));
    // The directory's copy of the new pattern may have been compiled before the budget.
    if (Result<RegexPtr> shared = registry::compile_alias(checked.pattern)) regex::count_under_budget(*shared);

    // Each description is resolved once, as the book's build resolves it: a preview costs
    // what a build with the candidate costs, not that once an operation.
    struct Described {
        ledger::book::Resolution resolution;
        bool matches = false;  // the pattern alone takes some of it
    };
    std::unordered_map<std::string_view, Described> described;
    Preview out;
    std::map<std::string, std::uint64_t, std::less<>> taken;
    // Newest first: the book keeps book-date, then id, order.
    for (auto op = book.ops.rbegin(); op != book.ops.rend() && !regex::search_budget_spent(); ++op) {
        auto name = book.account_names.find(op->account.view());
        const std::string_view account_name = name == book.account_names.end() ? "" : std::string_view(name->second);
        const std::string_view description = op->description.view();
        auto [found, fresh] = described.try_emplace(description);
        if (fresh) {
            found->second.resolution = ledger::book::resolve_text(candidate, description);
            const std::optional<regex::CheckedText> text = regex::checked(description);
            found->second.matches = text && regex::is_nonempty_match(*matcher, *text);
        }
        const std::string party = ledger::book::pick_party(candidate, found->second.resolution, account_name);
        if (party == checked.label) {
            if (op->party == checked.label) {
                ++out.preview.already;
                continue;
            }
            out.gained.insert(op->id);
            ++out.preview.gain;
            if (out.preview.samples.size() < kMaxSamples) out.preview.samples.push_back(sample(*op));
        } else if (found->second.matches) {
            ++taken[party.empty() ? std::string(kNoParty) : party];
        }
    }
    out.preview.taken = taken_list(taken);
    return out;
}

Result<records::MarkPreview> preview_for(store::Connection& db, const ledger::Book& book, std::string_view label,
                                         std::string_view pattern, Display display) {
    KRV_TRY(Preview result, pattern_work::within_budget([&] { return preview(db, book, label, pattern); }));
    if (display == Display::anonymised) return anonymize_samples(std::move(result.preview), book);
    return std::move(result.preview);
}

}  // namespace korvelin::view::mark
