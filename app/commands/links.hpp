#pragma once
// `open_link`: opens one of a fixed list of pages in the user's browser. The page names
// a key, never an address.
#include <optional>
#include <string_view>

#include "base/result.hpp"
#include "records/command_args.hpp"

namespace korvelin::commands {

// The address behind an allow-listed key (compared byte for byte), or none.
std::optional<std::string_view> link_address(std::string_view key);

// Hands the key's address to xdg-open and waits for it: "неизвестная ссылка: {key}",
// "браузер не открылся: {error}" when it cannot be started, "браузер не открылся:
// {address}" when it fails.
Status open_link(records::OpenLinkArgs link);

}  // namespace korvelin::commands
