#pragma once
// Party resolution in two steps, so the book resolves a description once for all its
// accounts: the text and the matching aliases do not depend on the account; only the
// choice of the party does.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvelin::registry {
struct Registry;
}

namespace korvelin::ledger::book {

struct Resolution {
    std::string text;                  // cleaned
    std::vector<std::size_t> matched;  // indices of the matching aliases, in alias order
    std::string number_party;          // the account-number placeholder, "" when none
};

// How far the aliases may grow a description's text: to four times its bytes, or by a
// kibibyte where that is more. An alias whose replacement would pass it is not applied
// there (a label inserted at every character of a long text), and the text stays as it was.
inline constexpr std::size_t kResolvedGrowth = 4;
inline constexpr std::size_t kResolvedSlack = 1024;
std::size_t resolved_bound(std::size_t text_bytes);

// The aliases applied in their order, each where it matches at least one character.
Resolution resolve_text(const registry::Registry& registry, std::string_view description);
// The first matching alias whose label is neither the owner nor the own account;
// else the account-number placeholder.
std::string pick_party(const registry::Registry& registry, const Resolution& resolution,
                       std::string_view own_account_name);

}  // namespace korvelin::ledger::book
