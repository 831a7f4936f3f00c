/*
 * Converts `Edit` from and to JSON through the generic record reader and writer.
 */
#include "records/edit.hpp"

#include <utility>

#include "records/command_args.hpp"
#include "records/json.hpp"
#include "records/write.hpp"

namespace korvelin::records {

Result<Edit> edit_from_json(std::string_view call_json) {
    KRV_TRY(auto args, read_args<RegistryEditArgs>("registry_edit", call_json));
    // The move is written out because returning a member of a local would otherwise copy it.
    return std::move(args.edit);
}

std::string edit_to_json(const std::optional<Edit>& edit) { return to_json(edit); }

}  // namespace korvelin::records
