/*
 * Applies the token rules between callers and the store behind Keyring. Writing trims first, and
 * only a text that passes the length and character checks reaches the store. Reading repairs
 * invalid UTF-8, trims, and reports blank content as no token.
 */
#include "invest/token.hpp"

#include <algorithm>
#include <string>

#include "base/unicode.hpp"

namespace korvelin::invest::token {
namespace {

bool looks_like_token(std::string_view text) {
    auto allowed = [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    };
    return text.size() >= 20 && std::all_of(text.begin(), text.end(), allowed);
}

}  // namespace

Result<std::optional<SecretText>> get(const Keyring& keyring) {
    KRV_TRY(std::optional<SecretText> stored, keyring.read());
    if (!stored) return std::optional<SecretText>();
    // Another tool may have stored any bytes; a token is ASCII and needs no decoding.
    SecretText decoded;
    // `decoded` stays empty for valid UTF-8, which is how the next line picks its source; both
    // must outlive `trimmed`, a view into one of them.
    if (!unicode::is_valid_utf8(stored->view())) decoded = SecretText(unicode::sanitize_utf8(stored->view()));
    std::string_view trimmed = unicode::trim(decoded.empty() ? stored->view() : decoded.view());
    if (trimmed.empty()) return std::optional<SecretText>();
    std::string token;
    token.reserve(trimmed.size());
    token.assign(trimmed);
    return std::optional<SecretText>(SecretText(std::move(token)));
}

Status set(const Keyring& keyring, std::string_view text) {
    std::string_view trimmed = unicode::trim(text);
    // Length goes first so an overlong text gets its own message; exactly 4096 bytes passes.
    if (trimmed.size() > kTokenMaxBytes) return fail(kTokenTooLong);
    if (!looks_like_token(trimmed)) return fail(kNotAToken);
    return keyring.write(trimmed);
}

Status clear(const Keyring& keyring) { return keyring.erase(); }

}  // namespace korvelin::invest::token
