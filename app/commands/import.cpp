#include "commands/import.hpp"

#include "base/memory.hpp"
#include "import/inbox_import.hpp"
#include "state/app_state.hpp"
#include "state/own_write.hpp"

namespace korvelin::commands::import {

// Each import runs as a write of this program (state::import_write): the book cached
// before it no longer stands for the database it reached. Its end gives the memory of
// the file's rows and operations back to the system, so the next command does not
// start from a long file's leftovers.
namespace {

template <class Write>
auto giving_back(Write&& write) {
    auto done = write();
    memory::give_back_free_pages();
    return done;
}

}  // namespace

records::ImportReply save_to_inbox(const context::Context& context, state::AppState& state, std::string_view title,
                                   std::string_view name, std::span<const std::uint8_t> bytes,
                                   korvelin::import::KeptStatements* kept,
                                   const korvelin::import::FileChoices& choices) {
    return giving_back([&] {
               return state::import_write(state, context, [&](const korvelin::import::Effects& effects) {
                   return korvelin::import::save_to_inbox(effects, title, name, bytes, kept, choices);
               });
           })
        .reply;
}

records::ImportReply adopt(const context::Context& context, state::AppState& state, std::string_view inbox,
                           const std::optional<std::string>& folder, std::string_view name,
                           korvelin::import::KeptStatements* kept,
                           const korvelin::import::FileChoices& choices) {
    return giving_back([&] {
               return state::import_write(state, context, [&](const korvelin::import::Effects& effects) {
                   return korvelin::import::adopt(effects, inbox, folder, name, kept, choices);
               });
           })
        .reply;
}

std::optional<records::ImportReply> adopt_unread(const context::Context& context, state::AppState& state,
                                                 std::string_view inbox, const std::optional<std::string>& folder,
                                                 std::string_view name, korvelin::import::KeptStatements* kept,
                                                 const korvelin::import::FileChoices& choices) {
    std::optional<korvelin::import::InboxImport> imported =
        state::import_write(state, context, [&](const korvelin::import::Effects& effects) {
            return korvelin::import::adopt_unread(effects, inbox, folder, name, kept, choices);
        });
    if (!imported) return std::nullopt;
    return std::move(imported->reply);
}

}  // namespace korvelin::commands::import
