/*
 * Runs each request as one call into the view layer inside `with_book`, which lends it the
 * database connection and the book; the answer of that call is the command's answer. The
 * suggestions need only the book, while the previews also pass the connection on.
 */
#include "commands/marks.hpp"

#include "state/app_state.hpp"
#include "view/marks.hpp"
#include "view/untracked.hpp"

namespace korvelin::commands {

Result<std::vector<records::PatternSuggestion>> mark_suggest(const App& app, view::Display display,
                                                             records::MarkSuggestArgs op) {
    // `op` and `display` can be captured by reference, as the lambda's answer is this function's
    // own return value.
    return app.state.with_book(
        [&](store::Connection&, const ledger::Book& book) { return view::mark::suggest(book, op.id, display); });
}

Result<std::vector<records::PatternSuggestion>> untracked_suggest(const App& app, view::Display display,
                                                                  records::UntrackedSuggestArgs ops) {
    return app.state.with_book([&](store::Connection&, const ledger::Book& book) {
        // The explicit type makes the lambda return a Result, the type this command answers with.
        return Result<std::vector<records::PatternSuggestion>>(view::untracked::suggest(book, ops.ids, display));
    });
}

Result<records::MarkPreview> mark_preview(const App& app, view::Display display, records::LabelPatternArgs mark) {
    return app.state.with_book([&](store::Connection& db, const ledger::Book& book) {
        return view::mark::preview_for(db, book, mark.label, mark.pattern, display);
    });
}

Result<records::UntrackedPreview> untracked_preview(const App& app, view::Display display,
                                                    records::LabelPatternArgs mark) {
    return app.state.with_book([&](store::Connection& db, const ledger::Book& book) {
        return view::untracked::preview(db, book, mark.label, mark.pattern, display);
    });
}

}  // namespace korvelin::commands
