// Statement files from the page: `import_pdf` takes a file's name and bytes, `adopt_pdf`
// files a statement waiting in the inbox under an account. Both always answer one
// ImportReply (a failed import is a reply with `ok` false, never a refusal) and empty
// the cached book after every attempt.
#include "commands/import.hpp"
#include "commands/wrap.hpp"
#include "commands/wrappers.hpp"
#include "records/command_args.hpp"

namespace korvelin::commands {

// The bytes are decoded straight into one buffer while the call is read; the body takes
// over `name` and `data`.
Answer wrapper::import_pdf(const App& app, const std::string& args) {
    return with_args<records::ImportPdfArgs>("import_pdf", args, [&](records::ImportPdfArgs a) -> Answer {
        return records::to_json(import::save_to_inbox(*app.state, a.name, a.name, a.data));
    });
}

// `folder` absent or null: a new account named `name`.
Answer wrapper::adopt_pdf(const App& app, const std::string& args) {
    return with_args<records::AdoptPdfArgs>("adopt_pdf", args, [&](records::AdoptPdfArgs a) -> Answer {
        return records::to_json(import::adopt(*app.state, a.inbox, a.folder, a.name));
    });
}

}  // namespace korvelin::commands
