// The commands that change reference data and hand-entered balances. Each writing body
// empties the cached book after its write.
#include "commands/wrap.hpp"
#include "commands/wrappers.hpp"
#include "records/command_args.hpp"

namespace korvelin::commands {

// The `edit` record of these two is not readable yet, so their arguments are not read.
Answer wrapper::registry_edit(const App&, const std::string&) { return not_connected("registry_edit"); }

Answer wrapper::budget_edit(const App&, const std::string&) { return not_connected("budget_edit"); }

Answer wrapper::snapshots(const App&, const std::string& args) {
    return decoded_stub<records::AccountArgs>("snapshots", args);
}

Answer wrapper::set_snapshot(const App&, const std::string& args) {
    return decoded_stub<records::SetSnapshotArgs>("set_snapshot", args);
}

Answer wrapper::delete_snapshot(const App&, const std::string& args) {
    return decoded_stub<records::DeleteSnapshotArgs>("delete_snapshot", args);
}

}  // namespace korvelin::commands
