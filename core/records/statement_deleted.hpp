#pragma once
// `statement_delete` and the undo of it: a stored statement of a bank file by its id, and
// what its deletion did.
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "records/fields.hpp"

namespace korvelin::records {

struct StatementIdArgs {
    std::int64_t id = 0;
    static constexpr auto fields() { return std::tuple{field("id", &StatementIdArgs::id)}; }
};

struct StatementDeleted {
    std::string inbox;        // the original's name in the inbox, where it waits again
    std::int64_t operations = 0;  // the statement's rows removed

    static constexpr std::string_view record_name = "StatementDeleted";
    static constexpr auto fields() {
        return std::tuple{field("inbox", &StatementDeleted::inbox), field("operations", &StatementDeleted::operations)};
    }
};

}  // namespace korvelin::records
