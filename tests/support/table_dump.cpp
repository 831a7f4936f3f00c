#include "support/table_dump.hpp"

#include "store/query.hpp"
#include "support/must.hpp"

namespace korvelin::testing {

std::vector<std::string> table_dump(store::Connection& db, std::initializer_list<std::string_view> tables) {
    std::vector<std::string> out;
    for (std::string_view table : tables) {
        auto columns = must(store::query_rows<std::string>(
            db, "SELECT group_concat('quote(' || name || ')', ' || ''|'' || ') FROM pragma_table_info(?)", table));
        const std::string name(table);
        auto rows = must(store::query_rows<std::string>(
            db, "SELECT '" + name + ":' || " + std::get<0>(columns.front()) + " FROM " + name + " ORDER BY 1"));
        for (auto& [row] : rows) out.push_back(std::move(row));
    }
    return out;
}

}  // namespace korvelin::testing
