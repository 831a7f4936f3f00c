#pragma once
// The inbox: every statement file is first written there and imported from there. A
// file whose contract the registry does not know waits there for adoption.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "records/import_reply.hpp"

namespace korvelin::state {
struct AppState;
}

namespace korvelin::commands::import {

// Writes `bytes` as a new file of the inbox under the last component of `name` (a
// ".pdf" name; "{stem} ({n}).pdf" when taken) and imports it. `title` is the reply's
// `file`.
records::ImportReply save_to_inbox(state::AppState& state, std::string_view title, std::string_view name,
                                            std::span<const std::uint8_t> bytes);

// Imports the file of the inbox `path` from `bytes`, what was written there; the
// cached book is dropped whatever the outcome.
records::ImportReply import_inbox_file(state::AppState& state, std::string_view name,
                                                const std::filesystem::path& path, std::string_view bytes);

// Imports the inbox file `inbox`, first filing its contract under the account `folder`
// (a new account named `name` when none) unless the registry holds it already. The
// contract and the import are one transaction: a refused import files nothing.
records::ImportReply adopt(state::AppState& state, std::string_view inbox,
                                    const std::optional<std::string>& folder, std::string_view name);

// The last component of a file name given from outside; none when it is empty, "." or
// "..", holds a NUL, or the name climbs out with a ".." component.
std::optional<std::string> plain_file_name(std::string_view name);

}  // namespace korvelin::commands::import
