#pragma once
// A saved mapping written to a file of the user's: the profile as the commands take it
// (JSON, UTF-8), named after the mapping, so that one user can give a bank's layout to
// another, who loads it as any mapping is saved (`file_profile_save`).
#include <optional>

#include "base/result.hpp"
#include "commands/app.hpp"
#include "records/profile_file.hpp"

namespace korvelin::commands {

// The place is the save dialog's; a closed dialog answers null and writes nothing. The file
// goes only where no file stands or over a mapping file (one that begins as this writes
// them), never into the data folder.
Result<std::optional<records::ProfileFile>> file_profile_export(const App& app, records::FileProfileExportArgs args);

}  // namespace korvelin::commands
