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

#include "records/import_reply.hpp"

namespace korvelin::import {

// What an import answers, and whether it opened the database for writing (or tried):
// whatever the reply, a copy of the database's content kept by the caller is stale then.
struct InboxImport {
    records::ImportReply reply;
    bool reached_store = false;
};

// Writes `bytes` as a new file of the inbox under `name` (write_inbox_file) and imports
// it. `title` is the reply's `file`.
InboxImport save_to_inbox(std::string_view title, std::string_view name, std::span<const std::uint8_t> bytes);

// Imports the inbox file `inbox`, first filing its contract under the account `folder`
// (a new account named `name` when none) unless the registry holds it already. The
// contract and the import are one transaction: a refused import files nothing.
InboxImport adopt(std::string_view inbox, const std::optional<std::string>& folder, std::string_view name);

}  // namespace korvelin::import
