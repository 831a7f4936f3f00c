/*
 * Fills a real database for tests and reads it back. Most setup calls write to db_ at once, while
 * operations wait in pending_, grouped by contract, until flush() turns each group into one
 * statement with matching totals and saves it through the program's own importer. Lookups of an
 * operation by description, registry() and book() flush first, so they see what was queued. A
 * category has to exist before a call names it, and a contract has to be added before its
 * operations are flushed.
 */
#include "support/test_ledger.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "base/decimal.hpp"
#include "notation/day.hpp"
#include "store/import/save.hpp"
#include "store/query.hpp"
#include "store/records.hpp"
#include "store/registry.hpp"
#include "store/schema.hpp"
#include "support/must.hpp"
#include "support/pipeline_fixture.hpp"
#include "support/write_key.hpp"

namespace korvelin::testing {
namespace {

std::filesystem::path db_file(const std::filesystem::path& data_dir) { return data_dir / "data" / "korvelin.db"; }

// "alfa/main" gives "alfa"; a folder without a slash is its own bank, since substr takes the whole
// text when find returns npos.
std::string_view bank_of(std::string_view folder) { return folder.substr(0, folder.find('/')); }

}  // namespace

// Members are destroyed in reverse order, so db_ closes before owned_ removes the folder its file
// lies in.
TestLedger::TestLedger()
    : owned_(std::make_unique<TempDir>()),
      data_dir_(owned_->path()),
      db_(must(store::schema::open_rw(db_file(data_dir_), files::real_writer(), testing::write_key()))) {}

// currencies_ starts empty even when the folder already holds contracts, so op() here serves the
// contracts added through this object.
TestLedger::TestLedger(std::filesystem::path data_dir)
    : data_dir_(std::move(data_dir)), db_(must(store::schema::open_rw(db_file(data_dir_), files::real_writer(), testing::write_key()))) {
    // Opened again on a folder with statements: the made-up digests go on from their number.
    statements_ = static_cast<int>(
        std::get<0>(must(store::query_rows<std::int64_t>(db_, "SELECT COUNT(*) FROM statement")).at(0)));
}

TestLedger::~TestLedger() = default;

std::filesystem::path TestLedger::db_path() const { return db_file(data_dir_); }

TestLedger& TestLedger::account(std::string_view folder, std::string_view name, std::string_view contract_number,
                                std::string_view currency) {
    must(store::registry::upsert_account(db_, folder, bank_of(folder), name, contract_number, false));
    return contract(folder, contract_number, currency);
}

// The currency is not part of the inserted row: it stays in memory until flush() puts it on the
// contract's statement.
TestLedger& TestLedger::contract(std::string_view folder, std::string_view number, std::string_view currency) {
    must(db_.execute("INSERT INTO contract(number, account) VALUES (?, ?)", number, folder));
    currencies_.insert_or_assign(std::string(number), std::string(currency));
    return *this;
}

// A negative amount is an expense. The queue is a deque, so references returned earlier survive
// later calls for the same contract; they end with the next flush(), which moves the operations
// out.
statement::ParsedOperation& TestLedger::op(std::string_view contract_number, Day day, std::int64_t kopecks,
                                               std::string description) {
    statement::ParsedOperation op;
    op.date = day;
    op.amount = Decimal::from_kopecks(kopecks);
    op.description = std::move(description);
    auto& list = pending_[std::string(contract_number)];
    list.push_back(std::move(op));
    return list.back();
}

void TestLedger::flush() {
    // The queue is emptied before anything can throw, so a failed flush does not leave the same
    // operations to be written again by the next one. clear() is needed because a moved-from map
    // has unspecified contents.
    auto pending = std::move(pending_);
    pending_.clear();
    if (pending.empty()) return;
    // Loaded once, after the early return, and shared by the statements of this flush: writing
    // statements here adds no accounts or contracts.
    const registry::Registry reg = must(store::registry::load(db_));
    // The map is sorted, so statements are written in order of contract number, not in the order
    // of the op() calls.
    for (auto& [number, ops] : pending) {
        if (ops.empty()) continue;
        statement::Statement s;
        auto currency = currencies_.find(number);
        if (currency == currencies_.end()) throw std::runtime_error("нет договора " + number);
        s.contract = number;
        s.currency = currency->second;
        // The period starts as the first operation's day and widens below, so operations may be
        // queued in any order of dates.
        s.period_from = s.period_to = statement::operation_day(ops.front());
        std::int64_t income = 0;
        std::int64_t expense = 0;
        for (auto& op : ops) {
            const Day day = statement::operation_day(op);
            s.period_from = std::min(s.period_from, day);
            s.period_to = std::max(s.period_to, day);
            // The footer keeps two positive sums: -35000 adds 35000 to expense, 2000000 adds to
            // income. The amount is read before the operation is moved into the statement.
            const std::int64_t kopecks = op.amount.mantissa_i64().value();
            (kopecks < 0 ? expense : income) += kopecks < 0 ? -kopecks : kopecks;
            s.operations.push_back(std::move(op));
        }
        // Made the day after its last day: every day it covers is full.
        s.created = day::add_days(s.period_to, 1);
        s.footer_income = Decimal::from_kopecks(income);
        s.footer_expense = Decimal::from_kopecks(expense);
        write(s, reg);
    }
}

// Operations waiting in pending_ stay there; only the statement passed in is written.
std::int64_t TestLedger::statement(const statement::Statement& s) {
    return write(s, must(store::registry::load(db_)));
}

// The counter makes every digest of this ledger different, so two statements with equal contents
// still count as different files. With three statements stored at opening, the next digest is
// test-statement-4.
std::int64_t TestLedger::write(const statement::Statement& s, const registry::Registry& reg) {
    const std::string digest = ::fmt::format("test-statement-{}", ++statements_);
    auto outcome = must(store::import::save_statement(db_, s, reg, digest, std::nullopt, kImportStamp));
    // An outcome other than stored is an error here, otherwise a test would go on without the rows
    // it asked for.
    if (outcome.state != store::import::SaveState::stored)
        throw std::runtime_error(::fmt::format("выписка {} не записана", s.contract));
    // The digest was made just above, so it finds the row of this very statement.
    auto rows = must(store::query_rows<std::int64_t>(db_, "SELECT id FROM statement WHERE file_sha256 = ?", digest));
    return std::get<0>(rows.at(0));
}

std::int64_t TestLedger::op_id(std::string_view description) {
    flush();
    auto rows = must(store::query_rows<std::int64_t>(db_, "SELECT id FROM operation WHERE description = ?", description));
    // A description shared by two operations fails like a missing one, and the message gives the
    // number found. Tests that look an operation up need a description of its own.
    if (rows.size() != 1) throw std::runtime_error(::fmt::format("операций «{}»: {}", description, rows.size()));
    return std::get<0>(rows[0]);
}

std::string TestLedger::fp(std::string_view description) {
    const std::int64_t id = op_id(description);
    auto rows = must(store::query_rows<std::string>(db_, "SELECT fp FROM operation WHERE id = ?", id));
    return std::get<0>(rows.at(0));
}

// Goes through the program's own record function, not through SQL written here.
TestLedger& TestLedger::snapshot(std::string_view folder, Day day, std::int64_t kopecks, std::string_view note) {
    must(store::records::set_snapshot(db_, folder, day, Decimal::from_kopecks(kopecks), note));
    return *this;
}

TestLedger& TestLedger::owner(std::string_view label) {
    must(db_.execute("UPDATE party SET label = ? WHERE owner = 1", label));
    return *this;
}

TestLedger& TestLedger::party(std::string_view label, const PartyOptions& options) {
    std::optional<std::int64_t> category;
    // The name is resolved before the insert, so an unknown category throws and no party is added.
    if (options.category) category = category_id(*options.category);
    must(db_.execute("INSERT INTO party(label, incoming, category, untracked, bank) VALUES (?, ?, ?, ?, ?)", label,
                     options.incoming, category, options.untracked, options.bank));
    return *this;
}

TestLedger& TestLedger::alias(std::string_view party_label, std::string_view pattern) {
    must(db_.execute("INSERT INTO alias(pattern, party) SELECT ?, id FROM party WHERE label = ?", pattern, party_label));
    // An INSERT from a SELECT that matches nothing succeeds with zero rows, so an unknown label
    // shows only in the change count. Two parties with one label give a count of 2 and fail as
    // well.
    if (db_.changes() != 1) throw std::runtime_error(::fmt::format("нет стороны {}", party_label));
    return *this;
}

TestLedger& TestLedger::owner_alias(std::string_view pattern) {
    must(db_.execute("INSERT INTO alias(pattern, party) SELECT ?, id FROM party WHERE owner = 1", pattern));
    if (db_.changes() != 1) throw std::runtime_error("нет владельца");
    return *this;
}

TestLedger& TestLedger::contract_alias(std::string_view contract_number, std::string_view pattern) {
    must(db_.execute("INSERT INTO alias(pattern, contract) VALUES (?, ?)", pattern, contract_number));
    return *this;
}

TestLedger& TestLedger::card(std::string_view tail, std::string_view holder) {
    must(db_.execute("INSERT OR REPLACE INTO card(tail, holder) VALUES (?, ?)", tail, holder));
    return *this;
}

// The new category goes last: after a highest position of 7 it gets 8, and in an empty table
// COALESCE makes it 1.
TestLedger& TestLedger::category(std::string_view name, std::string_view kind) {
    must(db_.execute("INSERT INTO category(name, kind, position) "
                     "VALUES (?, ?, (SELECT COALESCE(MAX(position), 0) + 1 FROM category))",
                     name, kind));
    return *this;
}

TestLedger& TestLedger::rule(std::string_view category_name, std::string_view pattern) {
    must(db_.execute("INSERT INTO category_rule(category, pattern) VALUES (?, ?)", category_id(category_name),
                     pattern));
    return *this;
}

// The choice is stored under the operation's account and fingerprint, not its row id; both are
// copied from the stored operation, which op_id() has flushed.
TestLedger& TestLedger::manual(std::string_view description, std::string_view category_name) {
    const std::int64_t id = op_id(description);
    must(db_.execute("INSERT OR REPLACE INTO op_category(account, fp, category) "
                     "SELECT account, fp, ? FROM operation WHERE id = ?",
                     category_id(category_name), id));
    return *this;
}

std::int64_t TestLedger::rule_proposal(std::string_view category_name, std::string_view pattern,
                                       std::string_view note) {
    must(db_.execute("INSERT INTO proposal(created, category, pattern, note) VALUES ('2024-01-01', ?, ?, ?)",
                     category_id(category_name), pattern, note));
    // The id belongs to the latest insert on this connection, so it is read before anything else
    // is written.
    return db_.last_insert_rowid();
}

// Unlike a rule proposal, this one fills account and fp and leaves the pattern out, which ties it
// to a single operation.
std::int64_t TestLedger::op_proposal(std::string_view category_name, std::string_view description,
                                     std::string_view note) {
    const std::int64_t id = op_id(description);
    must(db_.execute("INSERT INTO proposal(created, category, account, fp, note) "
                     "SELECT '2024-01-01', ?, account, fp, ? FROM operation WHERE id = ?",
                     category_id(category_name), note, id));
    return db_.last_insert_rowid();
}

TestLedger& TestLedger::rate(std::string_view currency, Day day, std::string_view rate_text) {
    must(db_.execute("INSERT OR REPLACE INTO cbr_rate(currency, day, rate) VALUES (?, ?, ?)", currency,
                     notation::day_text(day), rate_text));
    return *this;
}

// Does not flush: a batch that touches queued operations needs flush() called before it.
TestLedger& TestLedger::sql(std::string_view batch) {
    must(db_.exec(batch));
    return *this;
}

registry::Registry TestLedger::registry() {
    flush();
    return must(store::registry::load(db_));
}

ledger::Book TestLedger::book() {
    flush();
    // A second connection reads the file itself, so queued operations, which live only in this
    // object's memory, must be written first.
    store::Connection reader = must(store::schema::open(db_path()));
    const registry::Registry reg = must(store::registry::load(reader));
    return must(ledger::book::load(reader, reg));
}

// Throws for an unknown name, so callers do not go on to insert a row with a made-up category id.
std::int64_t TestLedger::category_id(std::string_view name) {
    auto rows = must(store::query_rows<std::int64_t>(db_, "SELECT id FROM category WHERE name = ?", name));
    if (rows.empty()) throw std::runtime_error(::fmt::format("нет категории {}", name));
    return std::get<0>(rows[0]);
}

}  // namespace korvelin::testing
