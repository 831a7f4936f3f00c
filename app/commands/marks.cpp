// Naming counterparties and own accounts without statements: suggestions and previews
// over the cached book.
#include "commands/wrap.hpp"
#include "commands/wrappers.hpp"
#include "records/command_args.hpp"
#include "state/app_state.hpp"
#include "view/anon.hpp"
#include "view/marks.hpp"
#include "view/untracked.hpp"

namespace korvelin::commands {

namespace {

// Masking the patterns needs no book, so it runs after the lock is released.
Answer suggestions_answer(Result<std::vector<records::PatternSuggestion>> list) {
    if (!list) return std::move(list).take_error();
    if (view::anonymised_display()) return records::to_json(view::mark::anonymize_suggestions(std::move(*list)));
    return records::to_json(*list);
}

// Sample titles are made again from the book, so previews are masked while it is held.
template <class Preview>
Result<Preview> shown(Result<Preview> preview, const ledger::Book& book) {
    if (preview && view::anonymised_display()) return view::mark::anonymize_samples(std::move(*preview), book);
    return preview;
}

}  // namespace

Answer wrapper::mark_suggest(const App& app, const std::string& args) {
    return with_args<records::MarkSuggestArgs>("mark_suggest", args, [&](records::MarkSuggestArgs a) -> Answer {
        return suggestions_answer(app.state->with_book(
            [&](store::Connection&, const ledger::Book& book) { return view::mark::suggest(book, a.id); }));
    });
}

Answer wrapper::untracked_suggest(const App& app, const std::string& args) {
    return with_args<records::UntrackedSuggestArgs>("untracked_suggest", args, [&](records::UntrackedSuggestArgs a) -> Answer {
        return suggestions_answer(app.state->with_book([&](store::Connection&, const ledger::Book& book) {
            return Result<std::vector<records::PatternSuggestion>>(view::untracked::suggest(book, a.ids));
        }));
    });
}

Answer wrapper::mark_preview(const App& app, const std::string& args) {
    return with_args<records::LabelPatternArgs>("mark_preview", args, [&](records::LabelPatternArgs a) -> Answer {
        return encode(app.state->with_book([&](store::Connection& db, const ledger::Book& book) {
            return shown(view::mark::preview_for(db, book, a.label, a.pattern), book);
        }));
    });
}

Answer wrapper::untracked_preview(const App& app, const std::string& args) {
    return with_args<records::LabelPatternArgs>("untracked_preview", args, [&](records::LabelPatternArgs a) -> Answer {
        return encode(app.state->with_book([&](store::Connection& db, const ledger::Book& book) {
            return shown(view::untracked::preview(db, book, a.label, a.pattern), book);
        }));
    });
}

}  // namespace korvelin::commands
