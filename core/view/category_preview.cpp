/*
 * Shows what a rule or a manual choice would change by classifying operations twice and comparing.
 * rule_preview trims and checks the typed pattern, then runs preview_rule within the search
 * budget; preview_rule counts and lists the differences between the pairs that preview_matches
 * returns. preview_matches finds the operations concerned, widens them to a working set that
 * includes possible transfer partners, and prepares two copies of it, one per directory. The
 * book's own operations stay as they are.
 */
#include "view/category_preview.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include "base/unicode.hpp"
#include "category/rule_match.hpp"
#include "notation/day.hpp"
#include "notation/money.hpp"
#include "ledger/book.hpp"
#include "ledger/prepare.hpp"
#include "registry/alias.hpp"
#include "view/pattern_work.hpp"

namespace korvelin::view::category_preview {
namespace {

constexpr std::size_t kShownChanges = 5;

// Rules and manual choices refer to a category by its position in the list, not by its id, so
// every change to the directory starts with this lookup.
Result<std::size_t> index_of(const Categories& categories, std::int64_t id) {
    for (std::size_t i = 0; i < categories.categories.size(); ++i)
        if (categories.categories[i].id == id) return i;
    return fail("категории нет в справочнике");
}

Categories with_compiled(const Categories& categories, RegexPtr pattern, std::size_t index) {
    Categories changed = categories;
    // Rules are tried from the front, so the new one goes there. The index stays right in the copy
    // because the category list itself is unchanged.
    changed.rules.insert(changed.rules.begin(), category::CategoryRule{std::move(pattern), index});
    return changed;
}

// Tested in the order rules test them.
bool rule_concerns(const Regex& pattern, const ledger::LedgerOp& op) {
    for (std::string_view text : {op.description.view(), op.text.view(), op.party.view()})
        if (category::rule_matches_text(pattern, text)) return true;
    return false;
}

bool choice_concerns(const records::ManualChoice& choice, const ledger::LedgerOp& op) {
    return op.account == choice.account && op.fp == choice.fp;
}

// Operations of one currency and absolute amount go together: among them are each
// matched operation's possible transfer partners.
using WorkingKey = std::pair<std::string, Decimal>;

// The absolute amount puts both sides of a transfer under one key: -500 RUB on one account and 500
// RUB on another.
WorkingKey key_of(const ledger::LedgerOp& op) { return {op.currency.str(), op.amount.abs()}; }

// An operation without a category shows the text of its group instead.
records::RuleChange change_of(const ledger::Book& book, const ledger::LedgerOp& op, bool plain) {
    auto name = book.account_names.find(op.account.view());
    return records::RuleChange{
        notation::day_text(op.date),
        name == book.account_names.end() ? op.account.str() : name->second,
        notation::money_text(op.amount),
        op.currency.str(),
        plain ? op.description.str() : op.text.str(),
        op.category.empty() ? std::string(ledger::group_text(op.group)) : op.category.str(),
    };
}

}  // namespace

Result<records::RulePreview> rule_preview(const ledger::Book& book, std::int64_t category, std::string_view pattern,
                                          Display display) {
    // The emptiness and fit checks come first, so a pattern they refuse never enters the budgeted
    // search.
    std::string_view trimmed = unicode::trim(pattern);
    if (trimmed.empty()) return fail("пустое правило");
    KRV_CHECK(registry::user_pattern_fits(trimmed));
    return pattern_work::within_budget(
        [&] { return preview_rule(book, category, PreviewSource(std::string(trimmed)), display == Display::plain); });
}

Result<records::RulePreview> preview_rule(const ledger::Book& book, std::int64_t category,
                                          const PreviewSource& source, bool plain) {
    KRV_TRY(std::size_t index, index_of(book.categories, category));
    const std::string& target = book.categories.categories[index].name;
    KRV_TRY(std::vector<ClassifiedPair> pairs, preview_matches(book, category, source));

    records::RulePreview preview;
    // Points into `pairs`, which therefore must stay alive and unchanged until the changes are
    // written out.
    std::vector<const ledger::LedgerOp*> moved;
    for (const auto& [now, then] : pairs) {
        // Counts operations the rule matches but cannot move, because a category picked by hand,
        // other than the target, holds them.
        if (now.category_manual && now.category == then.category && now.category != target) ++preview.manual;
        if (now.category != then.category) moved.push_back(&now);
    }
    // Newest first; operations of one day keep the book's order.
    std::stable_sort(moved.begin(), moved.end(),
                     [](const ledger::LedgerOp* a, const ledger::LedgerOp* b) { return a->date > b->date; });
    // The count covers every moved operation, the list only the first few: with 12 moved, affected
    // is 12 and five changes are shown.
    preview.affected = moved.size();
    for (std::size_t i = 0; i < moved.size() && i < kShownChanges; ++i)
        preview.changes.push_back(change_of(book, *moved[i], plain));
    return preview;
}

Result<std::vector<ClassifiedPair>> preview_matches(const ledger::Book& book, std::int64_t category,
                                                    const PreviewSource& source) {
    // Stays null for a manual choice; the test below uses that to tell the two kinds of source
    // apart.
    RegexPtr pattern;
    Categories changed;
    if (const auto* text = std::get_if<std::string>(&source)) {
        KRV_TRY(pattern, category::parse_rule(*text));
        // Shared from the cache of compiled patterns when it was tried before: counted
        // all the same, or a second try would run unbounded.
        regex::count_under_budget(pattern);
        KRV_TRY(std::size_t index, index_of(book.categories, category));
        changed = with_compiled(book.categories, pattern, index);
    } else {
        const auto& choice = std::get<records::ManualChoice>(source);
        KRV_TRY(changed, with_manual(book.categories, choice.account, choice.fp, category));
    }
    auto concerns = [&](const ledger::LedgerOp& op) {
        return pattern ? rule_concerns(*pattern, op) : choice_concerns(std::get<records::ManualChoice>(source), op);
    };

    // Two walks over the book are needed: a partner may stand before the operation that brings its
    // key in, so all keys must be known before operations are picked.
    std::set<WorkingKey> keys;
    for (const ledger::LedgerOp& op : book.ops)
        if (concerns(op)) keys.insert(key_of(op));
    // A spent budget refuses the preview: the classing below would only add to it.
    if (keys.empty() || regex::search_budget_spent()) return std::vector<ClassifiedPair>();

    std::vector<ledger::LedgerOp> now;
    for (const ledger::LedgerOp& op : book.ops)
        if (keys.contains(key_of(op))) now.push_back(op);
    // Copied before either list is prepared, so both start from the same state and differ only by
    // the directory.
    std::vector<ledger::LedgerOp> then = now;
    ledger::prepare(book, now, book.categories);
    ledger::prepare(book, then, changed);

    std::vector<ClassifiedPair> pairs;
    // Pairs are matched by index, so preparing must leave both lists with the same length and
    // order. Partners brought in only for the classing are dropped here, as the source does not
    // concern them.
    for (std::size_t i = 0; i < now.size(); ++i)
        if (concerns(now[i])) pairs.emplace_back(std::move(now[i]), std::move(then[i]));
    return pairs;
}

Result<Categories> with_rule(const Categories& categories, std::string_view pattern, std::int64_t category) {
    // The category is looked up before the pattern is parsed, so an unknown category is the error
    // reported when both are wrong.
    KRV_TRY(std::size_t index, index_of(categories, category));
    KRV_TRY(RegexPtr compiled, category::parse_rule(pattern));
    return with_compiled(categories, std::move(compiled), index);
}

Result<Categories> with_manual(const Categories& categories, std::string_view account, std::string_view fp,
                               std::int64_t category) {
    KRV_TRY(std::size_t index, index_of(categories, category));
    Categories changed = categories;
    // The key is account and fingerprint together, the same two fields choice_concerns compares.
    changed.manual.insert_or_assign(std::pair<std::string, std::string>(account, fp), index);
    return changed;
}

}  // namespace korvelin::view::category_preview
