/*
 * Reads the page's JSON answers into typed records through the shared reader, whose failure reason
 * is returned without a command frame.
 */
#include "records/page_answer.hpp"

#include "records/read.hpp"

namespace korvelin::records {
namespace {

template <class T>
Result<T> read_answer(const nlohmann::json& answer) {
    // Value-initialised, so an optional key absent from the answer stays empty.
    T out{};
    KRV_CHECK(read_value(answer, out, Source::Argument));
    return out;
}

}  // namespace

Result<Poll> read_poll(const nlohmann::json& answer) { return read_answer<Poll>(answer); }
Result<Query> read_query(const nlohmann::json& answer) { return read_answer<Query>(answer); }
Result<std::vector<BankAccount>> read_account_list(const nlohmann::json& answer) {
    return read_answer<std::vector<BankAccount>>(answer);
}

}  // namespace korvelin::records
