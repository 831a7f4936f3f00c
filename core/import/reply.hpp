#pragma once
// The wording of an import's reply: what the user reads of an import, stored or not.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "import/pipeline.hpp"
#include "records/import_reply.hpp"

namespace korvelin::import {

// A reply of a failure before the import: nothing stored, nothing known. `inbox` names
// the file where it waits, when it does.
records::ImportReply refusal(std::string_view file, std::string message,
                             std::optional<std::string> inbox = std::nullopt);

// The layers below may name the inbox file by its whole path; the user knows it by the
// file name alone.
std::string by_file_name(std::string message, const std::filesystem::path& path);

// The reply of an import of the inbox file `path` that was tried, `name` its file: the
// file stays in the inbox after a refusal, described when its contract is unknown.
records::ImportReply tried_import_reply(std::string_view name, const std::filesystem::path& path,
                                        const Result<ImportOutcome>& outcome,
                                        std::optional<records::UnknownContract> unknown);

}  // namespace korvelin::import
