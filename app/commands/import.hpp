#pragma once
// The statement imports of the commands (import/inbox_import.hpp): each empties the
// cached book once it reached the database. The statement of an unknown contract waits
// for its adoption in `kept`, when given, so that the file is parsed once.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "context/context.hpp"
#include "import/bank_file.hpp"
#include "records/import_reply.hpp"

namespace korvelin::state {
struct AppState;
}
namespace korvelin::import {
class KeptStatements;
}

namespace korvelin::commands::import {

// import::save_to_inbox: `bytes` into the inbox under `name`, then imported; `title` is
// the reply's `file`.
records::ImportReply save_to_inbox(const context::Context& context, state::AppState& state, std::string_view title,
                                   std::string_view name,
                                   std::span<const std::uint8_t> bytes,
                                   korvelin::import::KeptStatements* kept = nullptr,
                                   const korvelin::import::FileChoices& choices = {});

// import::adopt: the inbox file `inbox` with its contract filed under `folder`, or a new
// account named `name`.
records::ImportReply adopt(const context::Context& context, state::AppState& state, std::string_view inbox,
                           const std::optional<std::string>& folder, std::string_view name,
                           korvelin::import::KeptStatements* kept = nullptr,
                           const korvelin::import::FileChoices& choices = {});

// import::adopt_unread: the adoption's answer when it needs no statement read, none
// when the file is still to be read (adopt).
std::optional<records::ImportReply> adopt_unread(const context::Context& context, state::AppState& state,
                                                 std::string_view inbox, const std::optional<std::string>& folder,
                                                 std::string_view name, korvelin::import::KeptStatements* kept,
                                                 const korvelin::import::FileChoices& choices = {});

}  // namespace korvelin::commands::import
