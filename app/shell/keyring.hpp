#pragma once
// The broker token's item in the system's secret store (Secret Service over D-Bus).
// The only code that reads, writes or deletes it.
#include <optional>
#include <string_view>

#include "base/result.hpp"
#include "base/secret_text.hpp"

namespace korvelin::shell::keyring {

inline constexpr const char* kService = "app.korvelin.desktop.tinvest";
inline constexpr const char* kUser = "token";

// The stored text as it is, or none when there is no item. A store that cannot be read
// fails with "хранилище секретов недоступно: {причина}", the reason in Russian.
Result<std::optional<SecretText>> read_token();
// Stores `token`, replacing an earlier item.
Status write_token(std::string_view token);
// Deletes the item; no item is no failure.
Status erase_token();

}  // namespace korvelin::shell::keyring
