#pragma once
// The broker token: at most one, kept only in the system's secret store. These are its
// rules; the store itself is the platform's and is handed in.
#include <cstddef>
#include <optional>
#include <string_view>

#include "base/result.hpp"
#include "base/secret_text.hpp"

namespace korvelin::invest::token {

inline constexpr const char* kNotAToken = "это не похоже на токен T-Invest: нужен токен из настроек Т-Инвестиций";
inline constexpr const char* kTokenTooLong = "это не похоже на токен: длиннее 4 КБ";
// A real token is a few hundred bytes; nothing longer is stored or sent.
inline constexpr std::size_t kTokenMaxBytes = 4096;

// The platform's store of the one secret: read it (none when there is no item), write
// it (replacing), delete it (no item is no failure). Failures are the user's texts.
struct Keyring {
    Result<std::optional<SecretText>> (*read)();
    Status (*write)(std::string_view token);
    Status (*erase)();
};

// The stored token, trimmed; none when nothing or only white space is stored.
Result<std::optional<SecretText>> get(const Keyring& keyring);
// Trims `text`, checks that it looks like a token (20 to 4096 bytes of ASCII letters,
// digits, ".", "_", "-") and stores it; a refused text leaves the stored one.
Status set(const Keyring& keyring, std::string_view text);
Status clear(const Keyring& keyring);

}  // namespace korvelin::invest::token
