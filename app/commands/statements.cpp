#include "commands/statements.hpp"

#include "commands/import.hpp"

namespace korvelin::commands {

records::ImportReply import_pdf(const App& app, records::ImportPdfArgs file) {
    return import::save_to_inbox(app.context, app.state, file.name, file.name, file.data, app.kept_statements.get());
}

ReadingRun<records::ImportReply> adopt_pdf(const App& app, records::AdoptPdfArgs file) {
    // A file refused unread, or one whose statement was kept since its import, answers
    // at once, not behind the reads of other files.
    if (std::optional<records::ImportReply> answered =
            import::adopt_unread(app.context, app.state, file.inbox, file.folder, file.name, app.kept_statements.get()))
        return {.answered = std::move(answered), .run = nullptr};
    return {.answered = std::nullopt, .run = [app, file = std::move(file)] {
        return import::adopt(app.context, app.state, file.inbox, file.folder, file.name, app.kept_statements.get());
    }};
}

}  // namespace korvelin::commands
