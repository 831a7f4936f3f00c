#include "view/pattern_work.hpp"

#include "base/unicode.hpp"
#include "category/category.hpp"
#include "ledger/book.hpp"
#include "registry/alias.hpp"
#include "view/category_preview.hpp"

namespace korvelin::view::pattern_work {

Status check_alias(const ledger::Book& book, std::string_view pattern) {
    const std::string_view trimmed = unicode::trim(pattern);
    KRV_CHECK(registry::user_pattern_fits(trimmed));
    return within_budget([&]() -> Status {
        // Compiled under the budget, so that its searches count against it.
        const Result<RegexPtr> compiled = registry::compile_user_alias(trimmed);
        if (!compiled) return {};
        for (const ledger::LedgerOp& op : book.ops) regex::is_match(**compiled, op.description.view());
        return {};
    });
}

Status check_rule(const ledger::Book& book, std::int64_t category, std::string_view pattern) {
    const std::string_view trimmed = unicode::trim(pattern);
    KRV_CHECK(registry::user_pattern_fits(trimmed));
    if (!category::parse_user_rule(trimmed)) return {};
    return within_budget([&]() -> Status {
        // A category that is not there is the write's to report.
        (void)category_preview::preview_matches(book, category, category_preview::PreviewSource(std::string(trimmed)));
        return {};
    });
}

}  // namespace korvelin::view::pattern_work
