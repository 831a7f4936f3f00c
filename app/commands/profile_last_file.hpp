#pragma once
// The original of the last statement a saved mapping read, for the window to open the
// mapping again on that statement's page.
#include <optional>

#include "base/result.hpp"
#include "commands/app.hpp"
#include "records/profile_file.hpp"

namespace korvelin::commands {

// Read-only. The newest stored statement of the mapping whose original still lies where its
// row says, unchanged since its import; null when there is none. An unknown mapping is
// refused, as its export is.
Result<std::optional<records::ProfileLastFile>> file_profile_last_file(const App& app,
                                                                       records::FileProfileLastFileArgs args);

}  // namespace korvelin::commands
