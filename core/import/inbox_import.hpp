#pragma once
// The import of a statement file: every file is first written into the inbox and
// imported from there, its rows committed in one transaction before the file moves to
// its account's folder. A file whose contract the registry does not know waits there
// for adoption.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "import/bank_file.hpp"
#include "import/pipeline.hpp"
#include "records/import_reply.hpp"

namespace korvelin::import {

class KeptStatements;

// What an import answers, and whether it opened the database for writing (or tried):
// whatever the reply, a copy of the database's content kept by the caller is stale then.
struct InboxImport {
    records::ImportReply reply;
    bool reached_store = false;
};

// Writes `bytes` as a new file of the inbox under `name` (write_inbox_file) and imports
// it. `title` is the reply's `file`. A statement whose contract is unknown waits for
// adoption in `kept` too, when given. The database is `effects.data`'s, opened anew for
// writing.
InboxImport save_to_inbox(const Effects& effects, std::string_view title, std::string_view name,
                          std::span<const std::uint8_t> bytes, KeptStatements* kept = nullptr,
                          const FileChoices& choices = {});

// Where an adopted file's contract goes: the account `folder`, or a new one named `name`.
struct AdoptionTarget {
    std::optional<std::string> folder;
    std::string name;
};

// Imports the inbox file `inbox`, first filing its contract under the account `folder`
// (a new account named `name` when none) unless the registry holds it already. The
// contract and the import are one transaction: a refused import files nothing. The file
// is read whole either way; its statement is parsed (a bank file read and mapped) only
// when `kept` holds none for these very bytes and reading.
InboxImport adopt(const Effects& effects, std::string_view inbox, const std::optional<std::string>& folder,
                  std::string_view name, KeptStatements* kept = nullptr, const FileChoices& choices = {});

// The same adoption when it needs no statement read, so that it need not wait for a
// reading child: the file refused before it is read (absent, no regular file, past a
// statement's size), or its statement kept in `kept` since its import for these very
// bytes (a bank file's, for these bytes read with these choices under the profiles saved
// now). None when the file is still to be read: adopt does that.
std::optional<InboxImport> adopt_unread(const Effects& effects, std::string_view inbox,
                                        const std::optional<std::string>& folder, std::string_view name,
                                        KeptStatements* kept, const FileChoices& choices = {});

}  // namespace korvelin::import
