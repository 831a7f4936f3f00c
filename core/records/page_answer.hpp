#pragma once
// The answers of the bank's page to the connector's polls, and the job list it is given.
// The page is outside input: every answer is read by the records reader, never trusted.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "records/bank_account.hpp"
#include "records/fields.hpp"

namespace korvelin::records {

// One statement as the statements script hands it back.
struct JobResult {
    std::size_t key = 0;              // the job's index in the job list
    bool ok = false;
    std::optional<std::string> data;  // the PDF in base64
    std::optional<std::string> error;

    static constexpr std::string_view record_name = "JobResult";
    static constexpr auto fields() {
        return std::tuple{field("key", &JobResult::key), field("ok", &JobResult::ok), field("data", &JobResult::data),
                          field("error", &JobResult::error)};
    }
};

// One answer of the jobs poll.
struct Poll {
    bool done = false;
    std::optional<JobResult> result;
    std::optional<std::string> error;

    static constexpr std::string_view record_name = "Poll";
    static constexpr auto fields() {
        return std::tuple{field("done", &Poll::done), field("result", &Poll::result), field("error", &Poll::error)};
    }
};

// One answer of the query poll; `value` is whatever the script produced.
struct Query {
    bool done = false;
    std::optional<nlohmann::json> value;
    std::optional<std::string> error;

    static constexpr std::string_view record_name = "Query";
    static constexpr auto fields() {
        return std::tuple{field("done", &Query::done), field("value", &Query::value), field("error", &Query::error)};
    }
};

// One entry of the job list handed to the statements script.
struct PageJob {
    std::size_t key = 0;
    std::string id;  // the agreement number
    std::string from;
    std::string to;

    static constexpr std::string_view record_name = "PageJob";
    static constexpr auto fields() {
        return std::tuple{field("key", &PageJob::key), field("id", &PageJob::id), field("from", &PageJob::from),
                          field("to", &PageJob::to)};
    }
};

// The reader's bare reason on failure ("missing field `done`").
Result<Poll> read_poll(const nlohmann::json& answer);
Result<Query> read_query(const nlohmann::json& answer);
// The accounts script's value: an array of BankAccount records.
Result<std::vector<BankAccount>> read_account_list(const nlohmann::json& answer);

}  // namespace korvelin::records
