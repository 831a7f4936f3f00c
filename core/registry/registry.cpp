/*
 * Builds the registry from a JSON tree in two stages. First the contract numbers and the aliases
 * of accounts, owner and parties are gathered as plain candidates, each with the label it stands
 * for. Then they are sorted by length and compiled, each paired with a needle that lets a caller
 * rule out a text without running the expression. Card holders are read separately and never
 * become aliases. The small text helpers at the end pass their work to the shared regex and
 * Unicode code.
 */
#include "registry/registry.hpp"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/unicode.hpp"
#include "registry/alias.hpp"
#include "registry/tree.hpp"

namespace korvelin::registry {
namespace {

constexpr std::string_view kCardPrefix = "карта ";
constexpr std::string_view kDefaultCard = "default";

// Lives only while the tree is read: sorting needs the source text's length, which a compiled
// pattern no longer offers.
struct Candidate {
    std::string text;
    std::string label;
    std::size_t length = 0;  // in code points, prefix included
    bool alone = false;      // matches only where no letter or digit stands next to it
};

void add_candidate(std::vector<Candidate>& out, std::string text, const std::string& label, bool alone = false) {
    // An empty text would match every description (and between every two characters).
    if (text.empty()) return;
    // Counted before `text` is moved away below. Code points keep scripts comparable: "кафе" is 8
    // bytes but counts 4, so it does not outrank a five-letter Latin alias.
    std::size_t length = unicode::char_count(text);
    out.push_back(Candidate{std::move(text), label, length, alone});
}

// A contract number inside a word or a longer number ("A" in "STARBUCKS", an account
// number within a longer run of digits) names no account.
std::string standing_alone(std::string_view number) {
    // The "re:" prefix makes compile_alias read this as an expression, and escaping keeps signs
    // such as "." in a number literal. The look-arounds only test the neighbours, so a match
    // covers the number alone.
    return "re:(?<![\\p{L}\\p{N}])" + escape_literal(number) + "(?![\\p{L}\\p{N}])";
}

void read_cards(const nlohmann::json& tree, Registry& out) {
    const nlohmann::json* cards = tree::member(tree, "cards");
    if (cards == nullptr || !cards->is_object()) return;
    for (const auto& [tail, value] : cards->items()) {
        if (tail == kDefaultCard) continue;
        // A holder that is not a string reads as empty and is skipped below. The view points into
        // the tree, so trimming copies nothing: "карта Анна" is cut to "Анна" and copied only on
        // insertion.
        std::string_view holder = value.is_string() ? value.get_ref<const std::string&>() : std::string_view();
        if (holder.starts_with(kCardPrefix)) holder.remove_prefix(kCardPrefix.size());
        holder = unicode::trim(holder);
        if (holder.empty()) continue;
        out.cards.insert_or_assign(tail, std::string(holder));
    }
}

}  // namespace

Result<Registry> Registry::from_value(const nlohmann::json& root) {
    Registry out;
    std::vector<Candidate> candidates;

    for (const nlohmann::json& item : tree::elements(root, "accounts")) {
        RegistryContract contract{tree::text(item, "bank"), tree::text(item, "number"), tree::text(item, "folder"),
                                  tree::text(item, "name"), tree::flag(item, "archived")};
        // The number must be added while `contract` is intact, since it is moved into the map
        // below. An empty number adds no candidate, though its contract is still stored.
        add_candidate(candidates, contract.number, contract.name, true);
        for (std::string& alias : tree::texts(item, "aliases")) add_candidate(candidates, std::move(alias), contract.name);
        // The key is copied out first because the contract that holds it is moved in the same
        // call. When two accounts share a number, the later contract replaces the earlier one, but
        // the candidates of both remain.
        std::string number = contract.number;
        out.contracts.insert_or_assign(std::move(number), std::move(contract));
    }

    // A null value is no object, so every read from it gives the default: an empty owner label and
    // no aliases.
    static const nlohmann::json no_owner;
    const nlohmann::json* owner = tree::member(root, "owner");
    if (owner == nullptr) owner = &no_owner;
    out.owner = tree::text(*owner, "label");
    for (std::string& alias : tree::texts(*owner, "aliases")) add_candidate(candidates, std::move(alias), out.owner);

    const nlohmann::json& parties = tree::elements(root, "parties");
    for (const nlohmann::json& party : parties) {
        std::string label = tree::text(party, "label");
        const nlohmann::json* incoming = tree::member(party, "incoming");
        if (incoming != nullptr && incoming->is_string() && incoming->get_ref<const std::string&>() == "refund")
            out.refund_labels.push_back(label);
        const nlohmann::json* category = tree::member(party, "category");
        if (category != nullptr && category->is_string())
            out.party_categories.emplace_back(label, category->get<std::string>());
        if (tree::flag(party, "untracked")) out.untracked.emplace_back(label, tree::text(party, "bank"));
    }
    // Only these two lists are sorted; party_categories keeps the tree's order, and repeated
    // labels stay in all three.
    std::sort(out.refund_labels.begin(), out.refund_labels.end());
    std::sort(out.untracked.begin(), out.untracked.end());
    for (const nlohmann::json& party : parties) {
        std::string label = tree::text(party, "label");
        for (std::string& alias : tree::texts(party, "aliases")) add_candidate(candidates, std::move(alias), label);
    }

    // Longest first; equal lengths keep contract, owner, party order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.length > b.length; });
    // With "кафе у моря" (11) and "кафе" (4), the longer alias comes first, so a caller going
    // through the list in order meets the more specific label before the general one.
    out.aliases.reserve(candidates.size());
    for (Candidate& candidate : candidates) {
        // The first pattern that does not compile ends the whole build. For a contract number the
        // needle below comes from the bare number, because the wrapped expression opens with a
        // group and would yield no pieces to test.
        KRV_TRY(RegexPtr pattern, compile_alias(candidate.alone ? standing_alone(candidate.text) : candidate.text));
        // Every text the number matches alone holds it as it is.
        Needle needle = alias_needle(candidate.text);
        out.aliases.push_back(RegistryAlias{std::move(pattern), std::move(candidate.label), std::move(needle)});
    }

    read_cards(root, out);
    return out;
}

// The largest possible limit means length is no reason to refuse; if no result comes back all the
// same, the text is returned unchanged.
std::string replace_all(const Regex& pattern, std::string_view text, std::string_view replacement) {
    std::optional<std::string> replaced =
        regex::replace_nonempty(pattern, text, replacement, std::numeric_limits<std::size_t>::max());
    return replaced ? std::move(*replaced) : std::string(text);
}

std::optional<std::string> replace_within(const Regex& pattern, std::string_view text, std::string_view replacement,
                                          std::size_t max_bytes) {
    return regex::replace_nonempty(pattern, text, replacement, max_bytes);
}

std::string squeeze_spaces(std::string_view text) { return unicode::squeeze_spaces(text); }

}  // namespace korvelin::registry
