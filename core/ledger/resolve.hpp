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

Resolution resolve_text(const registry::Registry& registry, std::string_view description);
// The first matching alias whose label is neither the owner nor the own account;
// else the account-number placeholder.
std::string pick_party(const registry::Registry& registry, const Resolution& resolution,
                       std::string_view own_account_name);

}  // namespace korvelin::ledger::book
