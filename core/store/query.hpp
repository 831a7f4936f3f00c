#pragma once
// Generic readers: run one query with its parameters and collect what it returns.
// Every failure is "база: {}", a column whose stored type does not fit the reader
// included.
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "store/sqlite.hpp"

namespace korvelin::store {

namespace detail {

template <class T>
struct result_value;
template <class T>
struct result_value<Result<T>> {
    using type = T;
};

// Too few arguments would leave the rest NULL without a word: both ways are refused.
Status check_parameter_count(const Statement& stmt, std::size_t given);

template <class... Args>
Result<Statement> prepare_bound(Connection& db, std::string_view sql, const Args&... args) {
    KRV_TRY(Statement stmt, db.prepare(sql));
    KRV_CHECK(check_parameter_count(stmt, sizeof...(Args)));
    KRV_CHECK(stmt.bind_all(args...));
    return stmt;
}

template <class T>
Status read_into(const Statement& row, int column, T& out) {
    KRV_TRY(out, row.get<T>(column));
    return {};
}

template <class Tuple, std::size_t... I>
Result<Tuple> read_columns_at(const Statement& row, std::index_sequence<I...>) {
    Tuple out;
    Status status;
    ((status ? (status = read_into(row, static_cast<int>(I), std::get<I>(out)), 0) : 0), ...);
    if (!status) return std::move(status).take_error();
    return out;
}

}  // namespace detail

// Column i of the row read as the i-th type (std::int64_t, bool, double,
// std::string, or the optional forms of the integer and the text).
template <class... Ts>
Result<std::tuple<Ts...>> read_columns(const Statement& row) {
    return detail::read_columns_at<std::tuple<Ts...>>(row, std::index_sequence_for<Ts...>{});
}

// Every row of `sql`, in query order, each read by `read` (a callable taking the
// current row as `const Statement&` and returning Result<Row>). The arguments are
// bound to ?1..?N; a count other than the statement's own is a failure.
template <class Reader, class... Args>
auto query_all(Connection& db, std::string_view sql, Reader&& read, const Args&... args)
    -> Result<std::vector<typename detail::result_value<std::invoke_result_t<Reader&, const Statement&>>::type>> {
    using Row = typename detail::result_value<std::invoke_result_t<Reader&, const Statement&>>::type;
    KRV_TRY(Statement stmt, detail::prepare_bound(db, sql, args...));
    std::vector<Row> rows;
    for (;;) {
        KRV_TRY(bool more, stmt.step());
        if (!more) return rows;
        KRV_TRY(Row row, read(static_cast<const Statement&>(stmt)));
        rows.push_back(std::move(row));
    }
}

// query_all with the row read as a tuple of the given column types.
template <class... Ts, class... Args>
Result<std::vector<std::tuple<Ts...>>> query_rows(Connection& db, std::string_view sql, const Args&... args) {
    return query_all(db, sql, [](const Statement& row) { return read_columns<Ts...>(row); }, args...);
}

// Column 0 of the first row as a flag, for EXISTS questions and flag lookups.
// A query that returns no row is a failure.
template <class... Args>
Result<bool> query_flag(Connection& db, std::string_view sql, const Args&... args) {
    KRV_TRY(Statement stmt, detail::prepare_bound(db, sql, args...));
    KRV_TRY(bool row, stmt.step());
    if (!row) return fail(db_error("запрос не вернул строки"));
    return stmt.get<bool>(0);
}

}  // namespace korvelin::store
