/*
 * Turns kind words and rule texts into values and decides which side a kind belongs to. A rule
 * text takes one of two routes: the "mcc:" form becomes a word pattern built here, and the rest
 * goes to the alias compiler the caller picked, with its refusals reworded for rules. parse_rule
 * and rule_needle must split texts the same way, since the needle decides whether the pattern is
 * run at all.
 */
#include "category/category.hpp"
#include "registry/alias.hpp"

namespace korvelin::category {
namespace {

constexpr std::string_view kMccPrefix = "mcc:";
constexpr std::string_view kMccNeedsDigits = "mcc: — четыре цифры, например mcc:5411";

std::string replace_every(std::string text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so `to` may contain `from` without looping;
    // `from` must not be empty.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

bool all_ascii_digits(std::string_view text) {
    // A bare "mcc:" leaves no digits and is refused through this.
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::string_view kind_text(CategoryKind kind) {
    switch (kind) {
        case CategoryKind::income: return "income";
        case CategoryKind::spending: return "spending";
        case CategoryKind::refund: return "refund";
        case CategoryKind::outside: return "outside";
    }
    // Reached only by a value outside the enum.
    return "spending";
}

// A refund counts on the spending side, so its rules are not tried for income.
bool fits_side(CategoryKind kind, bool income_side) {
    if (kind == CategoryKind::outside) return true;
    if (income_side) return kind == CategoryKind::income;
    return kind == CategoryKind::spending || kind == CategoryKind::refund;
}

Result<CategoryKind> parse_kind(std::string_view text) {
    for (CategoryKind kind : kCategoryKinds)
        if (text == kind_text(kind)) return kind;
    return fail("неизвестный вид категории: " + std::string(text));
}

namespace {

Result<RegexPtr> parse_rule_with(std::string_view text, Result<RegexPtr> (*compile)(std::string_view)) {
    if (text.size() >= kMccPrefix.size() && text.starts_with(kMccPrefix)) {
        std::string_view digits = text.substr(kMccPrefix.size());
        if (!all_ascii_digits(digits)) return fail(std::string(kMccNeedsDigits));
        // Digits need no escaping. "mcc:5411" gives \bMCC5411\b, which finds "MCC5411" but not
        // "MCC54112".
        auto pattern = regex::compile("\\bMCC" + std::string(digits) + "\\b");
        if (!pattern) return fail("правило: " + pattern.error());
        return pattern;
    }
    auto pattern = compile(text);
    if (!pattern) {
        // A rule is neuter: "не разобрано", where an alias is "не разобран".
        std::string refusal = replace_every(std::move(pattern).error(), registry::kAliasUnread, "правило категории не разобрано");
        return fail(replace_every(std::move(refusal), "псевдоним справочника", "правило категории"));
    }
    return pattern;
}

}  // namespace

Result<RegexPtr> parse_rule(std::string_view text) { return parse_rule_with(text, &registry::compile_alias); }

Result<RegexPtr> parse_user_rule(std::string_view text) {
    // Checked ahead of the prefix test, so the bound covers "mcc:" texts too, which never reach
    // compile_user_alias.
    KRV_CHECK(registry::user_pattern_fits(text));
    return parse_rule_with(text, &registry::compile_user_alias);
}

Status refuse_empty_rule(std::string_view text) {
    const Result<RegexPtr> compiled = parse_rule(text);
    if (!compiled) return {};
    return registry::refuse_empty_match(**compiled);
}

registry::Needle rule_needle(std::string_view text) {
    // "MCC" with the digits, as the word the rule's expression asks for.
    if (text.size() >= kMccPrefix.size() && text.starts_with(kMccPrefix))
        return registry::alias_needle("re:MCC" + std::string(text.substr(kMccPrefix.size())));
    return registry::alias_needle(text);
}

}  // namespace korvelin::category
