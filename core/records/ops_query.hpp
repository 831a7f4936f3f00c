#pragma once
// The `query` of the `operations` command: the period, the filters, the search text
// and the page size of the operations feed. Only read, never written.
#include <cstddef>
#include <optional>
#include <string>
#include <tuple>

#include "records/fields.hpp"

namespace korvelin::records {

struct OpsQuery {
    std::string start;  // "YYYY-MM-DD", parsed by the operations view
    std::string end;    // last day, included
    std::optional<std::string> account;
    std::optional<std::string> text;
    std::optional<std::string> group;
    std::optional<std::string> category;
    std::optional<std::string> code;
    std::optional<std::string> not_code;
    std::optional<std::size_t> limit;  // rows of the page; 500 when absent

    static constexpr std::string_view record_name = "OpsQuery";
    static constexpr auto fields() {
        return std::tuple{day_field("start", &OpsQuery::start),       day_field("end", &OpsQuery::end),
                          field("account", &OpsQuery::account),   field("text", &OpsQuery::text),
                          field("group", &OpsQuery::group),       field("category", &OpsQuery::category),
                          field("code", &OpsQuery::code),         field("not_code", &OpsQuery::not_code),
                          field("limit", &OpsQuery::limit)};
    }

    friend bool operator==(const OpsQuery&, const OpsQuery&) = default;
};

// Rows of a page when the query names no limit.
inline constexpr std::size_t kDefaultOpsLimit = 500;

}  // namespace korvelin::records
