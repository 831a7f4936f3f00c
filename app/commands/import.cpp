#include "commands/import.hpp"

#include "context/import_effects.hpp"
#include "import/inbox_import.hpp"
#include "state/app_state.hpp"

namespace korvelin::commands::import {
namespace {

// The book cached before the import no longer stands for the database it reached.
records::ImportReply dropping_book(state::AppState& state, korvelin::import::InboxImport imported) {
    if (imported.reached_store) state.drop_book();
    return std::move(imported.reply);
}

}  // namespace

records::ImportReply save_to_inbox(const context::Context& context, state::AppState& state, std::string_view title,
                                   std::string_view name, std::span<const std::uint8_t> bytes,
                                   korvelin::import::KeptStatements* kept) {
    return dropping_book(state,
                         korvelin::import::save_to_inbox(context::import_effects(context), title, name, bytes, kept));
}

records::ImportReply adopt(const context::Context& context, state::AppState& state, std::string_view inbox,
                           const std::optional<std::string>& folder, std::string_view name,
                           korvelin::import::KeptStatements* kept) {
    return dropping_book(state, korvelin::import::adopt(context::import_effects(context), inbox, folder, name, kept));
}

}  // namespace korvelin::commands::import
