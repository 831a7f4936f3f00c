// Party resolution and the cleaned text of one description.
#include <algorithm>
#include <optional>
#include <string>

#include "accounts/classify.hpp"
#include "base/regex.hpp"
#include "ledger/book.hpp"
#include "ledger/resolve.hpp"
#include "registry/anon.hpp"
#include "registry/registry.hpp"

namespace korvelin::ledger::book {
namespace {

// The last `n` characters of a UTF-8 text, or all of it when shorter.
std::string_view last_chars(std::string_view text, std::size_t n) {
    std::size_t pos = text.size();
    while (n > 0 && pos > 0) {
        --pos;
        while (pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) --pos;
        --n;
    }
    return text.substr(pos);
}

std::string replace_cards(const registry::Registry& registry, std::string_view text) {
    const Regex& pattern = registry::card_mask_pattern();
    std::string out;
    std::size_t copied = 0;
    for (const RegexMatch& m : regex::find_all(pattern, text)) {
        out.append(text.substr(copied, m.start() - copied));
        out.append(replace_card(registry, m.group(text, 1).value_or(std::string_view())));
        copied = m.end();
    }
    if (copied == 0) return std::string(text);
    out.append(text.substr(copied));
    return out;
}

// The holder placeholder of the first account number in the text that has one.
std::string number_party(std::string_view text) {
    for (const RegexMatch& m : regex::find_all(accounts::number_pattern(), text)) {
        auto cls = accounts::classify(text.substr(m.start(), m.end() - m.start()));
        if (cls && cls->holder) return *cls->holder;
    }
    return {};
}

}  // namespace

std::string card_label(const registry::Registry& registry, std::optional<std::string_view> card) {
    if (!card || card->empty()) return {};
    const std::string_view tail = last_chars(*card, 4);
    const auto holder = registry.cards.find(tail);
    if (holder == registry.cards.end()) return "…" + std::string(tail);
    return holder->second + " …" + std::string(tail);
}

std::string replace_card(const registry::Registry& registry, std::string_view tail) {
    return "карта " + card_label(registry, tail);
}

std::size_t resolved_bound(std::size_t text_bytes) {
    return std::max(kResolvedGrowth * text_bytes, text_bytes + kResolvedSlack);
}

Resolution resolve_text(const registry::Registry& registry, std::string_view description) {
    Resolution out;
    std::string text = replace_cards(registry, description);
    const std::size_t bound = resolved_bound(text.size());
    // Once a pattern a budget counts (a user's new one, tried before it is saved) has
    // changed the text, the searches of the aliases after it count too: that work is its
    // doing. What every description costs after them is bounded by the text's bound.
    std::optional<regex::CountEverySearch> counting;
    // The text is checked as UTF-8 once, and again only after a replacement changed it;
    // a text that is not valid UTF-8 matches no alias. Its folded form answers for the
    // aliases whose needle it lacks without running their patterns.
    std::optional<regex::CheckedText> checked = regex::checked(text);
    std::optional<registry::FoldedText> folded = checked ? registry::fold_for_needles(text) : std::nullopt;
    for (std::size_t i = 0; checked && i < registry.aliases.size(); ++i) {
        const registry::RegistryAlias& alias = registry.aliases[i];
        if (folded && !registry::may_hold(*folded, alias.needle)) continue;
        // A failed match (an engine limit) is no match; an empty one is none either.
        if (!regex::is_nonempty_match(*alias.pattern, *checked)) continue;
        std::optional<std::string> replaced = registry::replace_within(*alias.pattern, text, alias.label, bound);
        // An alias that would grow the text past its bound is not applied.
        if (!replaced) continue;
        if (!counting && regex::counted_by_budget(*alias.pattern)) counting.emplace();
        out.matched.push_back(i);
        text = std::move(*replaced);
        checked = regex::checked(text);
        folded = checked ? registry::fold_for_needles(text) : std::nullopt;
    }
    counting.reset();
    out.number_party = number_party(text);
    out.text = registry::squeeze_spaces(registry::apply_anon_rules(text));
    return out;
}

std::string pick_party(const registry::Registry& registry, const Resolution& resolution,
                       std::string_view own_account_name) {
    for (const std::size_t i : resolution.matched) {
        const std::string& label = registry.aliases[i].label;
        if (label != registry.owner && label != own_account_name) return label;
    }
    return resolution.number_party;
}

Resolved resolve_party(const registry::Registry& registry, std::string_view description,
                       std::string_view own_account_name) {
    Resolution resolution = resolve_text(registry, description);
    std::string party = pick_party(registry, resolution, own_account_name);
    return Resolved{std::move(resolution.text), std::move(party)};
}

}  // namespace korvelin::ledger::book
