#pragma once
// The description of a statement whose contract no account holds yet, for the reply
// that leaves its file in the inbox.
#include <filesystem>
#include <optional>

#include "pdf/reader.hpp"

#include "records/import_reply.hpp"
#include "statement/statement.hpp"

namespace korvelin::registry {
struct Registry;
}

namespace korvelin::import {

using records::ImportReply;
using records::UnknownContract;

// Parses the file again; none when it does not parse or its contract is known.
std::optional<UnknownContract> describe_unknown_contract(const std::filesystem::path& file,
                                                         const registry::Registry& registry,
                                                         const pdf::ReadPdf& read);
// The same for a statement already parsed.
std::optional<UnknownContract> describe_unknown_contract(const statement::Statement& statement,
                                                         const registry::Registry& registry);

}  // namespace korvelin::import
