#pragma once
// The commands that change reference data. Each writing body empties the cached book
// after its write.
#include <optional>

#include "base/result.hpp"
#include "commands/app.hpp"
#include "records/command_args.hpp"
#include "records/edit.hpp"
#include "view/anon.hpp"

namespace korvelin::commands {

// Applies the edit and gives its inverse, or none when it cannot be undone.
Result<std::optional<records::Edit>> registry_edit(const App& app, view::Display display,
                                                   records::RegistryEditArgs change);

}  // namespace korvelin::commands
