#pragma once
// The category directory: categories with their kind and optional system code, the
// rules that claim operations by text, and the choices bound to parties and to single
// operations. Loaded from the database with the book, or built from the built-in set.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/enum_values.hpp"
#include "base/regex.hpp"
#include "base/result.hpp"
#include "registry/alias_needle.hpp"

namespace korvelin::category {

enum class CategoryKind { income, spending, refund, outside };
inline constexpr CategoryKind kCategoryKinds[] = {CategoryKind::income, CategoryKind::spending, CategoryKind::refund,
                                                  CategoryKind::outside};
static_assert(enum_values::lists_every_value(kCategoryKinds), "kCategoryKinds lists every CategoryKind in order");

// "income", "spending", "refund", "outside".
std::string_view kind_text(CategoryKind kind);
// Income side: income and outside; spending side: spending, refund and outside.
bool fits_side(CategoryKind kind, bool income_side);

struct Category {
    std::int64_t id = 0;  // row id, or the 1-based place in the built-in set
    std::optional<std::string> code;
    std::string name;
    CategoryKind kind = CategoryKind::spending;
};

struct CategoryRule {
    RegexPtr pattern;
    std::size_t category = 0;     // index into Categories::categories
    registry::Needle needle = {};  // held by every text the rule matches; none skips nothing
};

// Lookup by (account, fp) without building owned strings.
struct AccountFpLess {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        using Key = std::pair<std::string_view, std::string_view>;
        return Key(a.first, a.second) < Key(b.first, b.second);
    }
};

struct Categories {
    std::vector<Category> categories;  // by position, then id
    std::vector<CategoryRule> rules;   // newest first
    std::map<std::string, std::size_t, std::less<>> party;  // party label -> index
    std::map<std::pair<std::string, std::string>, std::size_t, AccountFpLess> manual;  // (account, fp) -> index
};

// The built-in set: 30 initial categories and 16 supplementary entries.
struct InitialEntry {
    std::optional<std::string_view> code;
    std::string_view name;
    CategoryKind kind;
    std::span<const std::string_view> rules;
};

struct SupplementEntry {
    std::string_view name;
    CategoryKind kind;
    bool create_missing;  // otherwise only a rule for a category of that name
    std::span<const std::string_view> rules;
};

extern const std::array<InitialEntry, 30> INITIAL;
extern const std::array<SupplementEntry, 16> SUPPLEMENT;

// The built-in set as a directory: 35 categories, 32 rules.
Categories builtin();

Result<CategoryKind> parse_kind(std::string_view text);
// "mcc:" and digits matches the word "MCC" with those digits (upper case only);
// any other text is an alias pattern ("re:…", "phone:…" or plain text).
Result<RegexPtr> parse_rule(std::string_view text);
// A rule a user gives now: as `parse_rule`, bounded as every user pattern is and
// refused when it can match the empty text (registry::compile_user_alias).
Result<RegexPtr> parse_user_rule(std::string_view text);
// A new rule's text that can match the empty text refused, as registry::refuse_empty_alias
// refuses an alias's; one that does not parse passes here, for the caller's own refusal.
Status refuse_empty_rule(std::string_view text);
// What every text the rule of `text` matches holds (registry/alias_needle.hpp).
registry::Needle rule_needle(std::string_view text);

// The category of the newest rule that fits the side and finds a match in one of the
// non-empty texts; nullptr when none.
const Category* match_rules(const Categories& categories, std::span<const std::string_view> texts,
                            bool income_side);
inline const Category* match_rules(const Categories& categories, std::initializer_list<std::string_view> texts,
                                   bool income_side) {
    return match_rules(categories, std::span<const std::string_view>(texts.begin(), texts.size()), income_side);
}
const Category* party_category(const Categories& categories, std::string_view party_label);
const Category* manual_category(const Categories& categories, std::string_view account, std::string_view fp);
const Category* find_by_code(const Categories& categories, std::string_view code);
const Category* find_by_name(const Categories& categories, std::string_view name);

}  // namespace korvelin::category
