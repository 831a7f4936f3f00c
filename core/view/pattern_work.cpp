/*
 * Tries out a user's alias or category rule on the book before it is saved, to learn whether its
 * searches fit the time budget. An alias is placed into an in-memory copy of the registry, which
 * then resolves the book's descriptions; a rule goes through the preview's matching. The matches
 * themselves are thrown away, and nothing is written to the store. Both checks trim the pattern
 * and test its length before any work under the budget.
 */
#include "view/pattern_work.hpp"

#include <tuple>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/unicode.hpp"
#include "category/category.hpp"
#include "ledger/book.hpp"
#include "ledger/resolve.hpp"
#include "registry/alias.hpp"
#include "registry/registry.hpp"
#include "store/query.hpp"
#include "store/registry.hpp"
#include "view/category_preview.hpp"
#include "view/marks.hpp"

namespace korvelin::view::pattern_work {

namespace {

// The stored registry with `pattern` added at `place`; none when the place is not there.
Result<std::optional<nlohmann::json>> with_alias(store::Connection& db, const AliasPlace& place,
                                                 const std::string& pattern) {
    KRV_TRY(nlohmann::json tree, store::registry::list(db));
    // The contract is tried first, then the party id, then the label, so the first one set
    // decides.
    if (place.contract) {
        for (nlohmann::json& account : tree["accounts"]) {
            if (account.value("number", std::string()) != *place.contract) continue;
            // On an account without this key, push_back creates the array.
            account["aliases"].push_back(pattern);
            return std::optional(std::move(tree));
        }
        return std::optional<nlohmann::json>();
    }
    if (place.party) {
        using Row = std::tuple<std::string, std::int64_t>;
        KRV_TRY(std::vector<Row> rows, (store::query_rows<std::string, std::int64_t>(
                                           db, "SELECT label, owner FROM party WHERE id = ?", *place.party)));
        if (rows.empty()) return std::optional<nlohmann::json>();
        const auto& [label, owner] = rows.front();
        // The owner is kept apart from the other parties in the tree, so its alias goes there and
        // the label is not used.
        if (owner != 0) {
            // Indexing a missing key inserts null, which fails this test and counts as a place
            // that is not there.
            if (!tree["owner"].is_object()) return std::optional<nlohmann::json>();
            tree["owner"]["aliases"].push_back(pattern);
            return std::optional(std::move(tree));
        }
        KRV_CHECK(mark::add_candidate(tree, label, pattern));
        return std::optional(std::move(tree));
    }
    KRV_CHECK(mark::add_candidate(tree, std::string(unicode::typed_name(place.label)), pattern));
    return std::optional(std::move(tree));
}

}  // namespace

Status check_alias(store::Connection& db, const ledger::Book& book, const AliasPlace& place, std::string_view pattern) {
    const std::string trimmed(unicode::trim(pattern));
    KRV_CHECK(registry::user_pattern_fits(trimmed));
    KRV_TRY(std::optional<nlohmann::json> tree, with_alias(db, place, trimmed));
    if (!tree) return {};
    return within_budget([&]() -> Status {
        // Compiled under the budget, so that its searches count against it, and counted
        // as well where the directory shares a copy compiled before.
        if (!registry::compile_user_alias(trimmed)) return {};
        Result<RegexPtr> shared = registry::compile_alias(trimmed);
        if (shared) regex::count_under_budget(*shared);
        Result<registry::Registry> candidate = registry::Registry::from_value(*tree);
        if (!candidate) return {};
        // Each description once, as the build resolves it.
        std::unordered_set<std::string_view> seen;
        // `seen` holds views into the book's own descriptions, which outlive it. A repeated
        // description is resolved once, and only the time it takes matters, not the result.
        for (const ledger::LedgerOp& op : book.ops) {
            // Stopping early loses nothing: within_budget asks the budget itself after the work,
            // so the plain success returned below does not hide an overrun.
            if (regex::search_budget_spent()) break;
            if (seen.insert(op.description.view()).second)
                (void)ledger::book::resolve_text(*candidate, op.description.view());
        }
        return {};
    });
}

Status check_rule(const ledger::Book& book, std::int64_t category, std::string_view pattern) {
    const std::string_view trimmed = unicode::trim(pattern);
    KRV_CHECK(registry::user_pattern_fits(trimmed));
    // A rule that does not parse passes here, before the budget is opened.
    if (!category::parse_user_rule(trimmed)) return {};
    return within_budget([&]() -> Status {
        // A category that is not there is the write's to report.
        (void)category_preview::preview_matches(book, category, category_preview::PreviewSource(std::string(trimmed)));
        return {};
    });
}

}  // namespace korvelin::view::pattern_work
