// Naming counterparties and own accounts without statements: suggestions and previews
// over the cached book.
#include "commands/display.hpp"
#include "commands/wrap.hpp"
#include "commands/wrappers.hpp"
#include "records/command_args.hpp"
#include "state/app_state.hpp"
#include "view/marks.hpp"
#include "view/untracked.hpp"

namespace korvelin::commands {

// Suggestions are masked after the lock is released: they no longer need the book.
Answer wrapper::mark_suggest(const App& app, const std::string& args) {
    return with_args<records::MarkSuggestArgs>("mark_suggest", args, [&](records::MarkSuggestArgs a) -> Answer {
        KRV_TRY(auto list, app.state->with_book([&](store::Connection&, const ledger::Book& book) {
            return view::mark::suggest(book, a.id);
        }));
        return records::to_json(list);
    });
}

Answer wrapper::untracked_suggest(const App& app, const std::string& args) {
    return with_args<records::UntrackedSuggestArgs>("untracked_suggest", args, [&](records::UntrackedSuggestArgs a) -> Answer {
        KRV_TRY(auto list, app.state->with_book([&](store::Connection&, const ledger::Book& book) {
            return Result<std::vector<records::PatternSuggestion>>(view::untracked::suggest(book, a.ids));
        }));
        return records::to_json(list);
    });
}

// Sample titles are rebuilt from the book, so previews are masked while it is held.
Answer wrapper::mark_preview(const App& app, const std::string& args) {
    return with_args<records::LabelPatternArgs>("mark_preview", args, [&](records::LabelPatternArgs a) -> Answer {
        return encode(app.state->with_book([&](store::Connection& db, const ledger::Book& book) {
            return view::mark::preview_for(db, book, a.label, a.pattern);
        }));
    });
}

Answer wrapper::untracked_preview(const App& app, const std::string& args) {
    return with_args<records::LabelPatternArgs>("untracked_preview", args, [&](records::LabelPatternArgs a) -> Answer {
        return encode(app.state->with_book([&](store::Connection& db, const ledger::Book& book) {
            return view::untracked::preview(db, book, a.label, a.pattern);
        }));
    });
}

}  // namespace korvelin::commands
