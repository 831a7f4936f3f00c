#include "store/import/save.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <span>
#include <tuple>

#include <fmt/format.h>

#include "accounts/classify.hpp"
#include "notation/day.hpp"
#include "registry/registry.hpp"
#include "statement/bank.hpp"
#include "statement/kopecks.hpp"
#include "store/import/coverage.hpp"
#include "store/import/fingerprint.hpp"
#include "store/query.hpp"
#include "store/records.hpp"

namespace korvelin::store::import {
namespace {

namespace ch = std::chrono;

// Fingerprint -> how many rows carry it.
using Multiset = std::map<std::string, std::size_t, std::less<>>;

// A new row's fingerprint is worked out where it is compared or written, not kept: a
// statement of a million rows would hold a hex text for each.
struct NewRow {
    const statement::ParsedOperation* op = nullptr;
    std::int64_t amount = 0;
    std::optional<std::int64_t> op_amount;
};

struct StoredRow {
    std::int64_t id = 0;
    std::string fp;
    Day made;
};

// Rows of one day: new ones in statement order.
using NewDay = std::vector<NewRow>;
using StoredDay = std::vector<StoredRow>;

// A row to write on its day (the book date it is stored under).
struct PlannedRow {
    Day day;
    const NewRow* row = nullptr;
};

struct Plan {
    std::vector<PlannedRow> insert;  // days ascending, statement order within a day
    std::vector<std::int64_t> remove;
    std::vector<Day> conflicts;  // ascending
};

std::string local_stamp(ch::local_seconds now) {
    const ch::local_days days = ch::floor<ch::days>(now);
    const Day d{days};
    const ch::hh_mm_ss time{now - days};
    return ::fmt::format("{}T{:02}:{:02}:{:02}", notation::day_text(d), time.hours().count(), time.minutes().count(),
                         time.seconds().count());
}

Result<std::optional<Day>> parse_optional_day(const std::optional<std::string>& text) {
    if (!text) return std::optional<Day>();
    KRV_TRY(Day d, notation::parse_day(*text));
    return std::optional<Day>(d);
}

// The statement's rows by day, converted to what the rows will hold. An amount
// beyond the kopeck range refuses the whole statement here, before any write.
Result<std::map<Day, NewDay>> new_days(const statement::Statement& statement) {
    std::map<Day, NewDay> days;
    for (const statement::ParsedOperation& op : statement.operations) {
        NewRow row{&op, 0, std::nullopt};
        KRV_TRY(row.amount, statement::to_kopecks(op.amount));
        if (op.op_amount) {
            KRV_TRY(std::int64_t kopecks, statement::to_kopecks(*op.op_amount));
            row.op_amount = kopecks;
        }
        days[operation_day(op)].push_back(std::move(row));
    }
    return days;
}

Result<std::map<Day, StoredDay>> stored_days(Connection& db, std::string_view contract, Day from, Day to) {
    KRV_TRY(store::Statement stmt,
            db.prepare("SELECT id, book_date, date, fp FROM operation WHERE contract = ? AND book_date BETWEEN ? AND ?"));
    KRV_CHECK(stmt.bind_all(contract, notation::day_text(from), notation::day_text(to)));
    std::map<Day, StoredDay> days;
    for (;;) {
        KRV_TRY(bool more, stmt.step());
        if (!more) return days;
        KRV_TRY(auto row, (read_columns<std::int64_t, std::string, std::string, std::string>(stmt)));
        auto& [id, day_text, made_text, fp] = row;
        KRV_TRY(Day d, notation::parse_day(day_text));
        KRV_TRY(Day made, notation::parse_day(made_text));
        days[d].push_back(StoredRow{id, std::move(fp), made});
    }
}

Result<std::vector<StoredSpan>> overlapping_statements(Connection& db, std::string_view contract, Day from, Day to) {
    return query_all(
        db, "SELECT period_from, covered_to, created FROM statement WHERE contract = ? AND period_from <= ? AND covered_to >= ?",
        [](const store::Statement& row) -> Result<StoredSpan> {
            KRV_TRY(auto cols, (read_columns<std::string, std::string, std::optional<std::string>>(row)));
            KRV_TRY(Day period_from, notation::parse_day(std::get<0>(cols)));
            KRV_TRY(Day covered, notation::parse_day(std::get<1>(cols)));
            KRV_TRY(std::optional<Day> created, parse_optional_day(std::get<2>(cols)));
            return StoredSpan{period_from, covered, created};
        },
        contract, notation::day_text(to), notation::day_text(from));
}

// What one day comes to: the rows to write and the stored rows to delete.
struct DayDecision {
    bool conflict = false;
    std::vector<const NewRow*> write;
    std::vector<std::int64_t> remove;
};

Day made_day(const NewRow& row) { return row.op->date; }
Day made_day(const StoredRow& row) { return row.made; }

std::string fp_of(const NewRow& row) { return fingerprint(*row.op); }
const std::string& fp_of(const StoredRow& row) { return row.fp; }

// Fingerprints of the rows made on `from` or later.
template <typename Row>
Multiset fingerprints(const std::vector<Row>& rows, Day from) {
    Multiset fps;
    for (const Row& row : rows) {
        if (!(made_day(row) < from)) ++fps[fp_of(row)];
    }
    return fps;
}

// The new rows that the day does not hold yet among `kept`, the stored rows that stay:
// an operation listed by two statements is stored once, two identical ones stay two.
std::vector<const NewRow*> not_kept(std::vector<const NewRow*> candidates, Multiset kept) {
    if (kept.empty()) return candidates;
    std::erase_if(candidates, [&](const NewRow* row) {
        const auto it = kept.find(fp_of(*row));
        if (it == kept.end() || it->second == 0) return false;
        --it->second;
        return true;
    });
    return candidates;
}

// A day of the new statement's own period. A statement lists what was made from its
// first day on, so the two sides are compared only by the rows made on or after the
// latest first day among the new statement and the stored ones whose period holds
// `d`. Rows made earlier and booked on `d` one side may lack by right: they are never
// compared nor deleted, and a new one is added when the day does not hold it yet.
DayDecision judge_own_day(const statement::Statement& statement, std::span<const StoredSpan> overlapping, Day d,
                          const NewDay& incoming, const StoredDay& stored) {
    const DayCoverage coverage = day_coverage(overlapping, d);
    Day from = statement.period_from;
    if (const auto stored_from = latest_start(overlapping, d); stored_from && from < *stored_from) from = *stored_from;
    const auto compared = [from](const auto& row) { return !(made_day(row) < from); };

    DayDecision decision;
    bool replace = false;
    if (coverage != DayCoverage::uncovered && fingerprints(incoming, from) != fingerprints(stored, from)) {
        if (coverage == DayCoverage::boundary) {
            replace = true;
        } else if (is_full_day(statement, d)) {
            decision.conflict = true;
            return decision;
        }
        // else a partial new day never overrides a full stored one
    }
    const bool all_new = coverage == DayCoverage::uncovered || replace;
    std::vector<const NewRow*> candidates;
    for (const NewRow& row : incoming) {
        if (all_new || !compared(row)) candidates.push_back(&row);
    }
    Multiset kept;
    for (const StoredRow& row : stored) {
        if (replace && compared(row)) {
            decision.remove.push_back(row.id);
        } else {
            ++kept[row.fp];
        }
    }
    decision.write = not_kept(std::move(candidates), std::move(kept));
    return decision;
}

// A day outside the new statement's period that holds rows of it (booked after the
// period, or put before it by the parser): every stored row of the day stays and the
// new ones are added when the day does not hold them yet. A row before the period
// that a stored statement holding the day in full lacks is refused.
DayDecision judge_stray_day(const statement::Statement& statement, std::span<const StoredSpan> overlapping, Day d,
                            const NewDay& incoming, const StoredDay& stored) {
    DayDecision decision;
    if (d < statement.period_from && day_coverage(overlapping, d) == DayCoverage::full) {
        const Day from = *latest_start(overlapping, d);
        const Multiset held = fingerprints(stored, from);
        decision.conflict = std::ranges::any_of(fingerprints(incoming, from), [&](const auto& entry) {
            const auto it = held.find(entry.first);
            return it == held.end() || it->second < entry.second;
        });
        if (decision.conflict) return decision;
    }
    std::vector<const NewRow*> candidates;
    for (const NewRow& row : incoming) candidates.push_back(&row);
    Multiset kept;
    for (const StoredRow& row : stored) ++kept[row.fp];
    decision.write = not_kept(std::move(candidates), std::move(kept));
    return decision;
}

Plan decide(const statement::Statement& statement, const std::map<Day, NewDay>& incoming, const std::map<Day, StoredDay>& stored,
            std::span<const StoredSpan> overlapping) {
    const Day covered = covered_to(statement);
    const auto own = [&](Day d) { return !(d < statement.period_from) && !(covered < d); };

    // Stored days outside the new period are not the new statement's to judge.
    std::set<Day> days;
    for (const auto& [d, _] : incoming) days.insert(d);
    for (const auto& [d, _] : stored) {
        if (own(d)) days.insert(d);
    }

    static const NewDay kNoNewRows;
    static const StoredDay kNothingStored;
    Plan plan;
    for (const Day d : days) {
        const auto in = incoming.find(d);
        const auto st = stored.find(d);
        const NewDay& new_rows = in == incoming.end() ? kNoNewRows : in->second;
        const StoredDay& old_rows = st == stored.end() ? kNothingStored : st->second;
        DayDecision decision = own(d) ? judge_own_day(statement, overlapping, d, new_rows, old_rows)
                                      : judge_stray_day(statement, overlapping, d, new_rows, old_rows);
        if (decision.conflict) {
            plan.conflicts.push_back(d);
            continue;
        }
        plan.remove.insert(plan.remove.end(), decision.remove.begin(), decision.remove.end());
        for (const NewRow* row : decision.write) plan.insert.push_back(PlannedRow{d, row});
    }
    return plan;
}

Result<std::int64_t> insert_statement_row(Connection& db, const statement::Statement& statement, std::string_view folder,
                                          std::string_view file_sha256, const std::optional<std::string>& file_path,
                                          ch::local_seconds imported_at) {
    std::optional<std::int64_t> opening;
    std::optional<std::int64_t> closing;
    if (statement.opening) {
        KRV_TRY(opening, statement::to_kopecks(*statement.opening));
    }
    if (statement.closing) {
        KRV_TRY(closing, statement::to_kopecks(*statement.closing));
    }
    const std::optional<std::string> created =
        statement.created ? std::optional<std::string>(notation::day_text(*statement.created)) : std::nullopt;
    KRV_CHECK(db.execute("INSERT INTO statement(account, contract, currency, period_from, covered_to, created, opening, "
                         "closing, file_sha256, file_path, imported_at, level, note, profile) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                         folder, statement.contract, statement.currency, notation::day_text(statement.period_from),
                         notation::day_text(covered_to(statement)), created, opening, closing, file_sha256, file_path,
                         local_stamp(imported_at), statement::level_name(statement.level), statement.note,
                         statement.profile));
    return db.last_insert_rowid();
}

// The text `operation.kind` stores; NULL for none.
std::optional<std::string_view> stored_kind(std::optional<statement::OpKind> kind) {
    if (!kind) return std::nullopt;
    return statement::op_kind_text(*kind);
}

constexpr std::string_view kInsertOperation =
    "INSERT INTO operation(statement_id, account, contract, currency, book_date, date, time, amount, op_amount, "
    "op_currency, card, kind, doc_id, description, fp) VALUES ";
constexpr std::string_view kOperationParameters = "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
constexpr int kOperationColumns = 15;
// Rows written by one statement: the table's and its indexes' cursors stay open from one
// row to the next, and a row costs no statement run of its own. The rows go in in order,
// so their ids are what one statement a row would give. 256 rows bind 3,840 parameters,
// well inside the library's bound.
constexpr std::size_t kRowsPerInsert = 256;

std::string insert_operations_sql(std::size_t rows) {
    std::string sql(kInsertOperation);
    for (std::size_t i = 0; i < rows; ++i) {
        if (i > 0) sql += ',';
        sql += kOperationParameters;
    }
    return sql;
}

// Writes `rows` with one statement; every text bound lives until it has run.
Status insert_rows(store::Statement& insert, std::span<const PlannedRow> rows, std::int64_t statement_id,
                   const statement::Statement& statement, std::string_view folder) {
    std::vector<std::string> texts;
    texts.reserve(rows.size() * 3);
    for (const PlannedRow& planned : rows) {
        texts.push_back(notation::day_text(planned.day));
        texts.push_back(notation::day_text(planned.row->op->date));
        texts.push_back(fp_of(*planned.row));
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const NewRow& row = *rows[i].row;
        const statement::ParsedOperation& op = *row.op;
        KRV_CHECK(insert.bind_row_kept(static_cast<int>(i) * kOperationColumns, statement_id, folder,
                                       statement.contract, statement.currency, texts[3 * i], texts[3 * i + 1], op.time,
                                       row.amount, row.op_amount, op.op_currency, op.card, stored_kind(op.kind),
                                       op.doc_id, op.description, texts[3 * i + 2]));
    }
    KRV_CHECK(insert.run());
    return insert.reset();
}

Result<std::uint64_t> insert_days(Connection& db, std::int64_t statement_id, const statement::Statement& statement,
                                  std::string_view folder, const Plan& plan) {
    const std::span<const PlannedRow> all(plan.insert);
    const std::size_t whole = all.size() - all.size() % kRowsPerInsert;
    if (whole > 0) {
        KRV_TRY(store::Statement insert, db.prepare(insert_operations_sql(kRowsPerInsert)));
        for (std::size_t at = 0; at < whole; at += kRowsPerInsert) {
            KRV_CHECK(insert_rows(insert, all.subspan(at, kRowsPerInsert), statement_id, statement, folder));
        }
    }
    if (whole < all.size()) {
        KRV_TRY(store::Statement insert, db.prepare(insert_operations_sql(all.size() - whole)));
        KRV_CHECK(insert_rows(insert, all.subspan(whole), statement_id, statement, folder));
    }
    return all.size();
}

Result<SaveOutcome> decide_and_write(Connection& db, const statement::Statement& statement,
                                     const registry::Registry& registry, std::string_view file_sha256,
                                     const std::optional<std::string>& file_path, ch::local_seconds imported_at) {
    KRV_TRY(bool known, query_flag(db, "SELECT EXISTS(SELECT 1 FROM statement WHERE file_sha256 = ?)", file_sha256));
    if (known) return SaveOutcome{SaveState::known_file, {}, 0, 0, std::nullopt};

    const auto contract = registry.contracts.find(statement.contract);
    if (contract == registry.contracts.end()) return fail("счёт выписки не найден в справочнике");
    const std::string& folder = contract->second.folder;

    KRV_TRY(auto incoming, new_days(statement));
    // Rows may lie outside the printed period: their days are read too.
    Day from = statement.period_from;
    Day to = covered_to(statement);
    if (!incoming.empty()) {
        from = std::min(from, incoming.begin()->first);
        to = std::max(to, incoming.rbegin()->first);
    }
    KRV_TRY(auto stored, stored_days(db, statement.contract, from, to));
    KRV_TRY(auto overlapping, overlapping_statements(db, statement.contract, from, to));

    Plan plan = decide(statement, incoming, stored, overlapping);
    if (!plan.conflicts.empty()) return SaveOutcome{SaveState::conflict, std::move(plan.conflicts), 0, 0, std::nullopt};

    KRV_CHECK(db.execute("INSERT INTO account(folder, bank, name, kind) VALUES (?, ?, ?, ?) ON CONFLICT(folder) DO NOTHING",
                         folder, contract->second.bank, contract->second.name, account_label(contract->second)));
    // A bank of no fixed row is known by the name its file gave, until the user renames it.
    if (statement.bank_name && !statement::find_bank_identity(contract->second.bank)) {
        KRV_CHECK(db.execute("UPDATE account SET bank_name = ? WHERE folder = ? AND bank_name IS NULL",
                             *statement.bank_name, folder));
    }
    KRV_TRY(std::int64_t statement_id, insert_statement_row(db, statement, folder, file_sha256, file_path, imported_at));
    SaveOutcome outcome;
    for (const std::int64_t id : plan.remove) KRV_CHECK(delete_operation(db, id));
    outcome.replaced = plan.remove.size();
    KRV_TRY(outcome.added, insert_days(db, statement_id, statement, folder, plan));
    if (statement.balance) {
        KRV_TRY(outcome.snapshot, records::snapshot_from_statement(db, folder, statement.contract,
                                                                   statement.balance->first, statement.created,
                                                                   statement.balance->second));
    }
    return outcome;
}

}  // namespace

Result<std::uint64_t> merge_day(Connection& db, const statement::Statement& statement, std::int64_t statement_id,
                                std::string_view folder, Day d, std::span<const StoredSpan> earlier) {
    KRV_TRY(auto incoming, new_days(statement));
    std::map<Day, NewDay> of_day;
    if (auto found = incoming.find(d); found != incoming.end()) of_day.emplace(d, std::move(found->second));
    KRV_TRY(auto stored, stored_days(db, statement.contract, d, d));
    Plan plan = decide(statement, of_day, stored, earlier);
    // Both sides held the day in full and differ: what is stored stays.
    if (!plan.conflicts.empty()) return std::uint64_t{0};
    for (const std::int64_t id : plan.remove) KRV_CHECK(delete_operation(db, id));
    return insert_days(db, statement_id, statement, folder, plan);
}

Result<SaveOutcome> save_statement(Connection& db, const statement::Statement& statement, const registry::Registry& registry,
                                   std::string_view file_sha256, const std::optional<std::string>& file_path,
                                   std::chrono::local_seconds imported_at) {
    // The decision reads what is stored: the write lock is held from the first read,
    // so two imports of overlapping statements never both insert one day.
    std::optional<Transaction> own;
    if (!db.in_transaction()) {
        KRV_TRY(Transaction tx, Transaction::begin(db, TxBehavior::immediate));
        own.emplace(std::move(tx));
    }
    KRV_TRY(SaveOutcome outcome, decide_and_write(db, statement, registry, file_sha256, file_path, imported_at));
    if (own) {
        if (outcome.state == SaveState::stored) {
            KRV_CHECK(own->commit());
        } else {
            own->rollback();
        }
    }
    return outcome;
}

Status delete_operation(Connection& db, std::int64_t id) {
    return db.execute("DELETE FROM operation WHERE id = ?", id);
}

std::string account_label(const registry::RegistryContract& account) {
    const auto account_class = accounts::classify(account.number);
    return account_class ? account_class->kind : std::string("счёт");
}

}  // namespace korvelin::store::import
