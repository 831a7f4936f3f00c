#pragma once
// Statement files from the page: `import_pdf` takes a file's name and its bytes, or the
// key its preview kept them by (file_preview), `adopt_pdf`
// files a statement waiting in the inbox under an account. Both always answer one
// ImportReply (a failed import is a reply with `ok` false, never a refusal) and empty
// the cached book after every attempt.
#include "commands/app.hpp"
#include "records/command_args.hpp"
#include "records/import_reply.hpp"

namespace korvelin::commands {

// The bytes were decoded straight into one buffer while the call was read; a file kept
// by its preview is let go once imported.
records::ImportReply import_pdf(const App& app, records::ImportPdfArgs file);
// `folder` absent or null: a new account named `name`. Answered at once when the file
// needs no read; else read and filed on the reading queue.
ReadingRun<records::ImportReply> adopt_pdf(const App& app, records::AdoptPdfArgs file);

}  // namespace korvelin::commands
