#pragma once
// Statements of any bank: a file previewed before its mapping is saved, the mapping
// profiles themselves, and a statement stored unchecked raised to `typed` once its
// balances are typed. Each writing body empties the cached book after its write.
#include <vector>

#include "base/result.hpp"
#include "commands/app.hpp"
#include "records/command_args.hpp"
#include "records/file_preview.hpp"
#include "records/file_profile.hpp"
#include "records/overview.hpp"

namespace korvelin::commands {

// Reads the file in the reading child and the saved profiles; writes nothing. A file sent
// whole is kept (commands/kept_files.hpp) and its key answered with the preview; a preview
// by that key reads the kept bytes, and a table read before with the same request is not
// read again.
Result<records::FilePreview> file_preview(const App& app, records::FilePreviewArgs args);
Result<std::vector<records::FileProfile>> file_profiles(const App& app);
Result<records::FileProfile> file_profile_save(const App& app, records::FileProfileSaveArgs args);
Status file_profile_delete(const App& app, records::FileProfileDeleteArgs args);
Result<records::StatementRow> statement_check(const App& app, records::StatementCheckArgs args);

}  // namespace korvelin::commands
