#include "store/sqlite.hpp"

#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "base/failure_words.hpp"
#include "base/file_write.hpp"
#include "store/checked_open.hpp"

namespace korvelin::store {

std::string db_error(std::string_view library_text) {
    std::string text = "база: ";
    text += library_text;
    return text;
}

Fault fault_of(const Error& error) {
    switch (error.code) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY: return Fault::unique;
        case SQLITE_CONSTRAINT_FOREIGNKEY: return Fault::foreign_key;
        case SQLITE_CONSTRAINT_CHECK: return Fault::check;
        default: return Fault::other;
    }
}

namespace {

// The library's texts are English: the user reads first what kind of failure it is.
std::string_view kind_of(int code) {
    switch (code & 0xff) {
        case SQLITE_ERROR: return "ошибка в запросе";
        case SQLITE_INTERNAL: return "внутренняя ошибка базы";
        case SQLITE_PERM: return "нет доступа";
        case SQLITE_ABORT:
        case SQLITE_INTERRUPT: return "операция прервана";
        case SQLITE_BUSY: return "база занята другим соединением";
        case SQLITE_LOCKED: return "таблица занята";
        case SQLITE_NOMEM: return "не хватило памяти";
        case SQLITE_READONLY: return "база только для чтения";
        case SQLITE_IOERR: return "ошибка чтения или записи диска";
        case SQLITE_CORRUPT: return "база повреждена";
        case SQLITE_NOTFOUND: return "не найдено";
        case SQLITE_FULL: return words::kNoSpace;
        case SQLITE_CANTOPEN: return "файл базы не открывается";
        case SQLITE_PROTOCOL: return "сбой блокировки базы";
        case SQLITE_SCHEMA: return "схема базы изменилась";
        case SQLITE_TOOBIG: return "слишком большое значение";
        case SQLITE_CONSTRAINT: return "нарушено ограничение";
        case SQLITE_MISMATCH: return "несовпадение типа";
        case SQLITE_MISUSE: return "неверный вызов базы";
        case SQLITE_NOLFS: return "нет поддержки больших файлов";
        case SQLITE_AUTH: return "нет прав";
        case SQLITE_RANGE: return "номер параметра вне диапазона";
        case SQLITE_NOTADB: return "файл не является базой данных";
        default: return "ошибка базы";
    }
}

// Whether the library's text speaks of the program's own statement (a column, a
// constraint, a value), the detail a report needs; else it speaks of the file or the
// system, which the kind says in the user's words.
bool speaks_of_the_query(int code) {
    switch (code & 0xff) {
        case SQLITE_ERROR:
        case SQLITE_CONSTRAINT:
        case SQLITE_MISMATCH:
        case SQLITE_RANGE:
        case SQLITE_TOOBIG:
        case SQLITE_MISUSE:
        case SQLITE_SCHEMA:
            return true;
        default:
            return false;
    }
}

// "{kind} — {the library's text}" for a failure of a statement; the kind alone for one of
// the file or the system, the library's English left in the log; a trigger's RAISE speaks
// its writer's words, as they are.
std::string described(int code, std::string_view library_text) {
    if (code == SQLITE_CONSTRAINT_TRIGGER) return std::string(library_text);
    if (speaks_of_the_query(code)) return words::with_detail(kind_of(code), library_text);
    std::fprintf(stderr, "база: %.*s (%d)\n", static_cast<int>(library_text.size()), library_text.data(), code);
    return std::string(kind_of(code));
}

// A file that cannot be opened, written or read as a database is told with its name: the
// user can go and look. Its name alone, never the folders above it.
bool tells_a_file(int code) {
    switch (code & 0xff) {
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return true;
        default:
            return false;
    }
}

// `file` is the database's name when the connection does not know it yet.
Error error_of(sqlite3* db, const char* file = nullptr) {
    const int code = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
    // A file our check refused is named with the reason, in place of the library's guess.
    if (std::optional<std::string> refused = take_refused_open()) return Error{db_error(*refused), code};
    if (!db) return Error{db_error(described(SQLITE_NOMEM, "out of memory")), SQLITE_NOMEM};
    if (tells_a_file(code)) {
        const char* named = sqlite3_db_filename(db, "main");
        if (named == nullptr || *named == '\0') named = file;
        if (named != nullptr && *named != '\0') {
            const std::string name = std::filesystem::path(named).filename().string();
            return Error{db_error(::fmt::format("{} — {}", name, described(code, sqlite3_errmsg(db)))), code};
        }
    }
    return Error{db_error(described(code, sqlite3_errmsg(db))), code};
}

// The library refuses a link anywhere in a path it is told not to follow: the folders
// above the database (the data folder may itself be a link) are resolved first, so
// that only the database's own name is refused as one.
std::string resolved_folders(const std::filesystem::path& path) {
    if (path.native().starts_with("file:")) return path.native();  // a URI is the library's to read
    std::error_code ec;
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::filesystem::path resolved = std::filesystem::canonical(folder, ec);
    if (ec || !path.has_filename()) return path.native();
    return (resolved / path.filename()).native();
}

// A FIFO or a device at one of the names the library opens would hold the open, or a
// later read, for ever: each must be missing or a regular file (a hot journal is one,
// and is rolled back as usual). A name that cannot be looked at is the library's to report.
std::optional<Error> irregular_name(const std::filesystem::path& path, const std::string& opened) {
    if (opened.starts_with("file:")) return std::nullopt;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        struct stat status {};
        if (::lstat((opened + suffix).c_str(), &status) != 0 || S_ISREG(status.st_mode)) continue;
        const std::filesystem::path named = path.native() + suffix;
        if (S_ISLNK(status.st_mode)) return Error{db_error(files::link_refusal(named)), SQLITE_CANTOPEN_SYMLINK};
        const std::string_view what = S_ISDIR(status.st_mode) ? "папка" : "база не открывается";
        return Error{db_error(::fmt::format("{} — не обычный файл: {}", named.string(), what)), SQLITE_CANTOPEN};
    }
    return std::nullopt;
}

const char* storage_class_name(int type) {
    switch (type) {
        case SQLITE_INTEGER: return "INTEGER";
        case SQLITE_FLOAT: return "REAL";
        case SQLITE_TEXT: return "TEXT";
        case SQLITE_BLOB: return "BLOB";
        default: return "NULL";
    }
}

}  // namespace

// --- Connection ---

Result<Connection> Connection::open_read_only(const std::filesystem::path& path) {
    return open_with(path, SQLITE_OPEN_READONLY);
}

Result<Connection> Connection::open(const std::filesystem::path& path, OpenMode mode, const WriteKey&) {
    switch (mode) {
        case OpenMode::existing: return open_with(path, SQLITE_OPEN_READWRITE);
        case OpenMode::read_write: return open_with(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI);
    }
    return open_with(path, SQLITE_OPEN_READWRITE);
}

Result<Connection> Connection::open_with(const std::filesystem::path& path, int mode_flags) {
    const int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW | mode_flags;
    sqlite3* db = nullptr;
    const std::string opened = resolved_folders(path);
    if (!opened.starts_with("file:")) check_opens_of_database(opened);
    forget_refused_open();
    if (std::optional<Error> refused = irregular_name(path, opened)) return std::move(*refused);
    int rc = sqlite3_open_v2(opened.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const bool link = db && sqlite3_extended_errcode(db) == SQLITE_CANTOPEN_SYMLINK;
        Error error = link ? Error{db_error(files::link_refusal(path)), SQLITE_CANTOPEN_SYMLINK}
                           : error_of(db, path.c_str());
        sqlite3_close_v2(db);
        return error;
    }
    sqlite3_extended_result_codes(db, 1);
    return Connection(db);
}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        if (db_) sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

Connection::~Connection() {
    if (db_) sqlite3_close_v2(db_);
}

Status Connection::set_busy_timeout(std::chrono::milliseconds timeout) {
    auto ms = timeout.count() > INT_MAX ? INT_MAX : static_cast<int>(timeout.count());
    if (sqlite3_busy_timeout(db_, ms) != SQLITE_OK) return error_of(db_);
    return {};
}

Status Connection::exec(std::string_view sql) {
    forget_refused_open();
    std::string text(sql);  // sqlite3_exec wants a terminated string
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return error_of(db_);
    return {};
}

Result<Statement> Connection::prepare(std::string_view sql) {
    forget_refused_open();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
    if (rc != SQLITE_OK) return error_of(db_);
    if (stmt == nullptr) return fail(db_error("пустой запрос"));
    Statement result(db_, stmt);
    // One statement only: a second one after it would be silently dropped. White space
    // and comments prepare to nothing.
    const char* end = sql.data() + sql.size();
    while (tail && tail < end) {
        sqlite3_stmt* next = nullptr;
        const char* rest = nullptr;
        rc = sqlite3_prepare_v2(db_, tail, static_cast<int>(end - tail), &next, &rest);
        if (next) sqlite3_finalize(next);
        if (rc != SQLITE_OK || next) return fail(db_error("в запросе больше одной команды"));
        if (rest == tail) break;
        tail = rest;
    }
    return result;
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

bool Connection::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

std::filesystem::path Connection::file_name() const {
    const char* name = sqlite3_db_filename(db_, "main");
    return name ? std::filesystem::path(name) : std::filesystem::path();
}

std::string Connection::error_text() const { return described(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_)); }

// --- Statement ---

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        if (stmt_) sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

Error Statement::fail_here() const { return error_of(db_); }

Status Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) return fail_here();
    return {};
}

Status Statement::bind(int index, double value) {
    if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) return fail_here();
    return {};
}

Status Statement::bind(int index, std::string_view value) {
    if (sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
        SQLITE_OK)
        return fail_here();
    return {};
}

Status Statement::bind_kept(int index, std::string_view value) {
    if (sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK)
        return fail_here();
    return {};
}

Status Statement::bind(int index, Null) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) return fail_here();
    return {};
}

Result<bool> Statement::step() {
    forget_refused_open();
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return fail_here();
}

Status Statement::run() {
    for (;;) {
        KRV_TRY(bool row, step());
        if (!row) return {};
    }
}

Status Statement::reset() {
    if (sqlite3_reset(stmt_) != SQLITE_OK) return fail_here();
    return {};
}

int Statement::parameter_count() const { return sqlite3_bind_parameter_count(stmt_); }

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

namespace {

// Checks the storage class of a column of the current row; `nullable` lets NULL pass.
Status expect_type(sqlite3_stmt* stmt, int column, int wanted, bool nullable) {
    if (column < 0 || column >= sqlite3_data_count(stmt))
        return fail(db_error("нет столбца " + std::to_string(column) + " в строке результата"));
    int type = sqlite3_column_type(stmt, column);
    if (type == wanted || (nullable && type == SQLITE_NULL)) return {};
    const char* name = sqlite3_column_name(stmt, column);
    return fail(db_error(std::string("столбец ") + (name ? name : "?") + ": в базе " + storage_class_name(type) +
                         ", ожидался " + storage_class_name(wanted)));
}

std::string_view view_of(sqlite3_stmt* stmt, int column) {
    auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    int size = sqlite3_column_bytes(stmt, column);
    return data ? std::string_view(data, static_cast<std::size_t>(size)) : std::string_view();
}

}  // namespace

template <>
Result<std::int64_t> Statement::get<std::int64_t>(int column) const {
    KRV_CHECK(expect_type(stmt_, column, SQLITE_INTEGER, false));
    return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column));
}

template <>
Result<std::optional<std::int64_t>> Statement::get<std::optional<std::int64_t>>(int column) const {
    KRV_CHECK(expect_type(stmt_, column, SQLITE_INTEGER, true));
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::optional<std::int64_t>();
    return std::optional<std::int64_t>(sqlite3_column_int64(stmt_, column));
}

template <>
Result<bool> Statement::get<bool>(int column) const {
    KRV_TRY(std::int64_t value, get<std::int64_t>(column));
    return value != 0;
}

template <>
Result<double> Statement::get<double>(int column) const {
    KRV_CHECK(expect_type(stmt_, column, SQLITE_FLOAT, false));
    return sqlite3_column_double(stmt_, column);
}

template <>
Result<std::string_view> Statement::get<std::string_view>(int column) const {
    KRV_CHECK(expect_type(stmt_, column, SQLITE_TEXT, false));
    return view_of(stmt_, column);
}

template <>
Result<std::optional<std::string_view>> Statement::get<std::optional<std::string_view>>(int column) const {
    KRV_CHECK(expect_type(stmt_, column, SQLITE_TEXT, true));
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::optional<std::string_view>();
    return std::optional<std::string_view>(view_of(stmt_, column));
}

template <>
Result<std::string> Statement::get<std::string>(int column) const {
    KRV_TRY(std::string_view text, get<std::string_view>(column));
    return std::string(text);
}

template <>
Result<std::optional<std::string>> Statement::get<std::optional<std::string>>(int column) const {
    KRV_TRY(std::optional<std::string_view> text, get<std::optional<std::string_view>>(column));
    if (!text) return std::optional<std::string>();
    return std::optional<std::string>(std::string(*text));
}

Statement::Cell Statement::cell(int column) const {
    // One look-up of the column's value; the reads of it are then plain. The value is
    // read on the connection's own thread, as every use of a statement is.
    sqlite3_value* value = sqlite3_column_value(stmt_, column);
    Cell out;
    switch (sqlite3_value_type(value)) {
        case SQLITE_NULL: break;
        case SQLITE_INTEGER:
            out.kind = CellKind::integer;
            out.integer = sqlite3_value_int64(value);
            break;
        case SQLITE_TEXT: {
            out.kind = CellKind::text;
            const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(value));
            const int size = sqlite3_value_bytes(value);
            if (data) out.text = std::string_view(data, static_cast<std::size_t>(size));
            break;
        }
        default: out.kind = CellKind::other;
    }
    return out;
}

// --- Transaction ---

Result<Transaction> Transaction::begin(Connection& db, TxBehavior behavior) {
    KRV_CHECK(db.exec(behavior == TxBehavior::immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED"));
    return Transaction(db);
}

Transaction::~Transaction() { rollback(); }

Status Transaction::commit() {
    if (!db_) return fail(db_error("транзакция уже завершена"));
    Connection* db = std::exchange(db_, nullptr);
    Status committed = db->exec("COMMIT");
    // A commit that failed may leave the transaction open: close it.
    if (db->in_transaction()) (void)db->exec("ROLLBACK");
    return committed;
}

void Transaction::rollback() {
    Connection* db = std::exchange(db_, nullptr);
    if (db && db->in_transaction()) (void)db->exec("ROLLBACK");
}

}  // namespace korvelin::store
