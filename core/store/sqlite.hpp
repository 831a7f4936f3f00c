#pragma once
// A thin owner of the SQLite C API: a connection, a prepared statement with typed
// binds and column reads, and a transaction that rolls back unless committed.
// Every failure is the user's text "база: {}" with the kind of failure in Russian and
// the library's own message after a dash, and keeps the library's extended result code
// for `fault_of`.
// A connection is used by one thread only.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/optional_text.hpp"
#include "base/result.hpp"
#include "store/write_key.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace korvelin::store {

// "база: {}" with the database library's error text.
std::string db_error(std::string_view library_text);

// What a failed write broke, told by the code the error keeps, never by its text.
enum class Fault {
    other,  // any other failure, or an error the database did not make
    unique,  // a UNIQUE or PRIMARY KEY value already taken
    foreign_key,
    check,
};

Fault fault_of(const Error& error);

// How a connection for writing opens its file.
enum class OpenMode {
    read_write,  // creates a missing file
    existing,    // a missing file refused
};

class Statement;

class Connection {
public:
    // A link in the database's place is refused, never followed; the folders above it
    // may be links. Every file the library opens in the database's folder from then on
    // goes through the check of checked_open.hpp.
    // Read-only: never changes the file.
    static Result<Connection> open_read_only(const std::filesystem::path& path);
    // For writing, with the key only a write of the program's own has (write_key.hpp).
    static Result<Connection> open(const std::filesystem::path& path, OpenMode mode, const WriteKey& key);

    Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    Status set_busy_timeout(std::chrono::milliseconds timeout);
    // Runs a batch of statements without parameters.
    Status exec(std::string_view sql);
    Result<Statement> prepare(std::string_view sql);
    // Prepares, binds the arguments to ?1..?N and steps to the end.
    template <class... Args>
    Status execute(std::string_view sql, const Args&... args);

    std::int64_t last_insert_rowid() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    std::int64_t changes() const;
    bool in_transaction() const;
    // The main database's file; empty for one in memory.
    std::filesystem::path file_name() const;
    // The kind and the library's message for the most recent failure on this connection.
    std::string error_text() const;

private:
    explicit Connection(sqlite3* db) : db_(db) {}
    static Result<Connection> open_with(const std::filesystem::path& path, int flags);
    sqlite3* db_ = nullptr;
};

struct Null {};
inline constexpr Null null{};

class Statement {
public:
    Statement(Statement&& other) noexcept
        : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Parameters are numbered from 1.
    Status bind(int index, std::int64_t value);
    Status bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Status bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value)); }
    Status bind(int index, double value);
    Status bind(int index, std::string_view value);
    Status bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Status bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Status bind(int index, Null);
    template <class T>
    Status bind(int index, const std::optional<T>& value) {
        if (!value) return bind(index, null);
        return bind(index, *value);
    }
    Status bind(int index, const OptionalText& value) {
        if (!value) return bind(index, null);
        return bind(index, std::string_view(*value));
    }
    // Binds the arguments to ?1..?N.
    template <class... Args>
    Status bind_all(const Args&... args) {
        int index = 0;
        Status result;
        ((result ? (result = bind(++index, args), 0) : 0), ...);
        return result;
    }

    // Texts bound without a copy, for writers of many rows: each must stay alive and
    // unchanged until the statement has run and its parameters are bound again, or it ends.
    Status bind_kept(int index, std::string_view value);
    template <class T>
    Status bind_kept(int index, const T& value) {
        if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            return bind_kept(index, std::string_view(value));
        } else {
            return bind(index, value);
        }
    }
    template <class T>
    Status bind_kept(int index, const std::optional<T>& value) {
        if (!value) return bind(index, null);
        return bind_kept(index, *value);
    }
    Status bind_kept(int index, const OptionalText& value) {
        if (!value) return bind(index, null);
        return bind_kept(index, std::string_view(*value));
    }
    // Binds the arguments to ?first+1..?first+N as bind_kept does: one row of a statement
    // that inserts several.
    template <class... Args>
    Status bind_row_kept(int first, const Args&... args) {
        int index = first;
        Status result;
        ((result ? (result = bind_kept(++index, args), 0) : 0), ...);
        return result;
    }

    // True when a row is ready, false when the statement is done.
    Result<bool> step();
    // Steps until the statement is done.
    Status run();
    // Ready for another run; bindings are kept.
    Status reset();

    int parameter_count() const;
    int column_count() const;
    // Typed reads of the current row. A column of another storage class, or NULL
    // where a value is required, is a failure.
    template <class T>
    Result<T> get(int column) const;

    // One column of the current row as stored, read without the checks of `get`: for
    // readers of many rows, which check the kind themselves and read a row of another
    // kind through `get` for its failure. The text lives until the next step.
    enum class CellKind { null, integer, text, other };
    struct Cell {
        CellKind kind = CellKind::null;
        std::int64_t integer = 0;
        std::string_view text;
    };
    Cell cell(int column) const;

private:
    friend class Connection;
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Error fail_here() const;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

template <> Result<std::int64_t> Statement::get<std::int64_t>(int column) const;
template <> Result<std::optional<std::int64_t>> Statement::get<std::optional<std::int64_t>>(int column) const;
template <> Result<bool> Statement::get<bool>(int column) const;
template <> Result<double> Statement::get<double>(int column) const;
template <> Result<std::string> Statement::get<std::string>(int column) const;
template <> Result<std::optional<std::string>> Statement::get<std::optional<std::string>>(int column) const;
// Texts read in place: valid until the next step, reset or the end of the statement.
template <> Result<std::string_view> Statement::get<std::string_view>(int column) const;
template <> Result<std::optional<std::string_view>> Statement::get<std::optional<std::string_view>>(int column) const;

template <class... Args>
Status Connection::execute(std::string_view sql, const Args&... args) {
    KRV_TRY(Statement stmt, prepare(sql));
    KRV_CHECK(stmt.bind_all(args...));
    return stmt.run();
}

enum class TxBehavior {
    deferred,   // the write lock is taken at the first write
    immediate,  // the write lock is taken at once (waits up to the busy timeout)
};

// An open transaction: rolled back when dropped uncommitted.
class Transaction {
public:
    static Result<Transaction> begin(Connection& db, TxBehavior behavior = TxBehavior::deferred);

    Transaction(Transaction&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    Connection& db() { return *db_; }
    // A failed commit leaves nothing open: the transaction is rolled back.
    Status commit();
    void rollback();

private:
    explicit Transaction(Connection& db) : db_(&db) {}
    Connection* db_ = nullptr;  // null once finished
};

}  // namespace korvelin::store
