/*
 * Finds a category for an operation by rules over its texts, by party label or by the operation's
 * own key, and looks categories up by code or name. Each lookup stands alone and returns nullptr
 * when nothing fits. A found pointer leads into categories.categories, so it holds only while that
 * vector is neither changed nor destroyed.
 */
#include "category/category.hpp"
#include "category/rule_match.hpp"

#include <vector>

namespace korvelin::category {

const Category* match_rules(const Categories& categories, std::span<const std::string_view> texts,
                            bool income_side) {
    // Each text is checked as UTF-8 once, not once per rule; one that is not never matches.
    // Its folded form answers for the rules whose needle it lacks without their patterns.
    std::vector<regex::CheckedText> valid;
    // Kept in step with valid: slot i of both belongs to the same text, so a rejected text must be
    // left out of both.
    std::vector<std::optional<registry::FoldedText>> folded;
    valid.reserve(texts.size());
    folded.reserve(texts.size());
    for (std::string_view text : texts) {
        const auto checked = regex::checked(text);
        if (!checked) continue;
        valid.push_back(*checked);
        folded.push_back(registry::fold_for_needles(text));
    }
    // Rules are the outer loop: a newer rule that matches only the last text beats an older one
    // that matches the first.
    for (const CategoryRule& rule : categories.rules) {
        const Category& category = categories.categories[rule.category];
        if (!fits_side(category.kind, income_side)) continue;
        for (std::size_t i = 0; i < valid.size(); ++i) {
            // The needle can only rule a pattern out; a text with no folded form goes straight to
            // the pattern.
            if (folded[i] && !registry::may_hold(*folded[i], rule.needle)) continue;
            if (rule_matches_text(*rule.pattern, valid[i])) return &category;
        }
    }
    return nullptr;
}

const Category* party_category(const Categories& categories, std::string_view party_label) {
    auto it = categories.party.find(party_label);
    return it == categories.party.end() ? nullptr : &categories.categories[it->second];
}

const Category* manual_category(const Categories& categories, std::string_view account, std::string_view fp) {
    auto it = categories.manual.find(std::pair<std::string_view, std::string_view>(account, fp));
    return it == categories.manual.end() ? nullptr : &categories.categories[it->second];
}

const Category* find_by_code(const Categories& categories, std::string_view code) {
    for (const Category& category : categories.categories)
        if (category.code && *category.code == code) return &category;
    return nullptr;
}

// Compares exact bytes; of duplicate names the first in directory order wins.
const Category* find_by_name(const Categories& categories, std::string_view name) {
    for (const Category& category : categories.categories)
        if (category.name == name) return &category;
    return nullptr;
}

}  // namespace korvelin::category
