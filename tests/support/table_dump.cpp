/*
 * Dumps rows as text with SQL built from each table's own column list, so a new column enters the
 * dump with no change here.
 */
#include "support/table_dump.hpp"

#include "store/query.hpp"
#include "support/must.hpp"

namespace korvelin::testing {

std::vector<std::string> dump_tables(store::Connection& db, std::initializer_list<std::string_view> tables) {
    std::vector<std::string> out;
    for (std::string_view table : tables) {
        // For columns a and b this yields quote(a) || '|' || quote(b). quote() writes NULL as a
        // word and text in quotes, so NULL, '' and 'NULL' stay distinct.
        auto columns = must(store::query_rows<std::string>(
            db, "SELECT group_concat('quote(' || name || ')', ' || ''|'' || ') FROM pragma_table_info(?)", table));
        const std::string sql = "SELECT '" + std::string(table) + ":' || " + std::get<0>(columns.front()) + " FROM " +
                                std::string(table) + " ORDER BY 1";
        for (auto& [row] : must(store::query_rows<std::string>(db, sql))) out.push_back(std::move(row));
    }
    return out;
}

}  // namespace korvelin::testing
