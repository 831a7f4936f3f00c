// Naming counterparties and own accounts without statements: suggestions and previews
// over the cached book.
#include "commands/wrap.hpp"
#include "commands/wrappers.hpp"
#include "records/command_args.hpp"

namespace korvelin::commands {

Answer wrapper::mark_suggest(const App&, const std::string& args) {
    return decoded_stub<records::MarkSuggestArgs>("mark_suggest", args);
}

Answer wrapper::mark_preview(const App&, const std::string& args) {
    return decoded_stub<records::LabelPatternArgs>("mark_preview", args);
}

Answer wrapper::untracked_suggest(const App&, const std::string& args) {
    return decoded_stub<records::UntrackedSuggestArgs>("untracked_suggest", args);
}

Answer wrapper::untracked_preview(const App&, const std::string& args) {
    return decoded_stub<records::LabelPatternArgs>("untracked_preview", args);
}

}  // namespace korvelin::commands
