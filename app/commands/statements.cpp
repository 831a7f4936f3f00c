#include "commands/statements.hpp"

#include "commands/import.hpp"

namespace korvelin::commands {

records::ImportReply import_pdf(const App& app, records::ImportPdfArgs file) {
    return import::save_to_inbox(app.context, *app.state, file.name, file.name, file.data, app.kept_statements.get());
}

records::ImportReply adopt_pdf(const App& app, records::AdoptPdfArgs file) {
    return import::adopt(app.context, *app.state, file.inbox, file.folder, file.name, app.kept_statements.get());
}

}  // namespace korvelin::commands
