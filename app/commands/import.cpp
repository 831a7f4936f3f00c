#include "commands/import.hpp"

#include "context/import_effects.hpp"
#include "import/inbox_import.hpp"
#include "state/app_state.hpp"
#include "state/own_write.hpp"

namespace korvelin::commands::import {
namespace {

// The import run as a write of this program: the book cached before it no longer
// stands for the database it reached. Its connections are the import's own, so a book a
// reading command built again meanwhile is taken for the import's.
template <class Run>
records::ImportReply as_own_write(state::AppState& state, Run run) {
    state::OwnWriteGuard write(&state);
    korvelin::import::InboxImport imported = run();
    if (imported.reached_store)
        write.changed();
    else
        write.kept();
    return std::move(imported.reply);
}

}  // namespace

records::ImportReply save_to_inbox(const context::Context& context, state::AppState& state, std::string_view title,
                                   std::string_view name, std::span<const std::uint8_t> bytes,
                                   korvelin::import::KeptStatements* kept) {
    return as_own_write(state, [&] {
        return korvelin::import::save_to_inbox(context::import_effects(context), title, name, bytes, kept);
    });
}

records::ImportReply adopt(const context::Context& context, state::AppState& state, std::string_view inbox,
                           const std::optional<std::string>& folder, std::string_view name,
                           korvelin::import::KeptStatements* kept) {
    return as_own_write(state, [&] {
        return korvelin::import::adopt(context::import_effects(context), inbox, folder, name, kept);
    });
}

std::optional<records::ImportReply> adopt_unread(const context::Context& context, state::AppState& state,
                                                 std::string_view inbox, const std::optional<std::string>& folder,
                                                 std::string_view name, korvelin::import::KeptStatements* kept) {
    state::OwnWriteGuard write(&state);
    std::optional<korvelin::import::InboxImport> imported =
        korvelin::import::adopt_unread(context::import_effects(context), inbox, folder, name, kept);
    if (imported && imported->reached_store)
        write.changed();
    else
        write.kept();
    if (!imported) return std::nullopt;
    return std::move(imported->reply);
}

}  // namespace korvelin::commands::import
