/*
 * Deletes one stored statement and can undo the last such deletion. delete_statement checks the
 * statement and its original, reads the originals of other statements that cover the same days,
 * then under the write lock copies the file to the inbox, moves the rows to the bin tables and
 * merges the shared days again from those originals. restore_statement goes the other way: it
 * takes the rows from the bin and the file from the inbox, provided the account still looks as the
 * deletion left it. In both, files needed for recovery are removed only after the commit.
 */
#include "import/statement_delete.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "bankfiles/statement_kind.hpp"
#include "base/file_read.hpp"
#include "base/sha256.hpp"
#include "import/bank_file.hpp"
#include "import/filing.hpp"
#include "import/inbox_name.hpp"
#include "import/joined.hpp"
#include "notation/day.hpp"
#include "parsers/format.hpp"
#include "pdf/statement_size.hpp"
#include "statement/bank.hpp"
#include "store/import/save.hpp"
#include "store/query.hpp"

namespace korvelin::import {
namespace {

namespace fs = std::filesystem;
using statement::Level;

// The note delete_rows puts on a statement it lowers to level none because its base is gone.
constexpr std::string_view kLostBase = "не сверено: выписка, по закрытию которой она сверена, удалена";

// A stored statement as the deletion reads it.
struct StoredRow {
    std::int64_t id = 0;
    std::string account;
    std::string contract;
    std::string bank;
    // Both ends of the period belong to it, see holds.
    Day period_from;
    Day covered_to;
    std::optional<Day> created;
    // The digest of the original, with a '/' and a suffix after it when the row shares its file
    // with other accounts.
    std::string sha256;
    std::optional<std::string> file_path;
    std::optional<std::string> profile;
};

// The first column of the first row, or 0 when the query gives no rows; an SQL error is passed on.
Result<std::int64_t> count_of(store::Connection& db, std::string_view sql, const auto&... args) {
    KRV_TRY(const auto rows, (store::query_rows<std::int64_t>(db, sql, args...)));
    return rows.empty() ? 0 : std::get<0>(rows.front());
}

Result<std::optional<Day>> optional_day(const std::optional<std::string>& text) {
    if (!text) return std::optional<Day>();
    KRV_TRY(const Day d, notation::parse_day(*text));
    return std::optional<Day>(d);
}

// The order of the columns must match the types and names in read_stored_row. The text ends in a
// space because callers append their WHERE to it.
constexpr std::string_view kStatementColumns =
    "SELECT s.id, s.account, s.contract, a.bank, s.period_from, s.covered_to, s.created, s.file_sha256, s.file_path, "
    "s.profile FROM statement s JOIN account a ON a.folder = s.account ";

Result<StoredRow> read_stored_row(const store::Statement& row) {
    KRV_TRY(auto cols, (store::read_columns<std::int64_t, std::string, std::string, std::string, std::string, std::string,
                                            std::optional<std::string>, std::string, std::optional<std::string>,
                                            std::optional<std::string>>(row)));
    auto& [id, account, contract, bank, from, to, created, sha256, file_path, profile] = cols;
    StoredRow out;
    out.id = id;
    out.account = std::move(account);
    out.contract = std::move(contract);
    out.bank = std::move(bank);
    out.sha256 = std::move(sha256);
    out.file_path = std::move(file_path);
    out.profile = std::move(profile);
    KRV_TRY(out.period_from, notation::parse_day(from));
    KRV_TRY(out.covered_to, notation::parse_day(to));
    KRV_TRY(out.created, optional_day(created));
    return out;
}

// A missing id is an empty optional and not an error, so the caller can word the refusal itself.
Result<std::optional<StoredRow>> statement_row(store::Connection& db, std::int64_t id) {
    KRV_TRY(auto rows, store::query_all(db, std::string(kStatementColumns) + "WHERE s.id = ?", read_stored_row, id));
    if (rows.empty()) return std::optional<StoredRow>();
    return std::optional<StoredRow>(std::move(rows.front()));
}

// Where a row keeps its original: a plain path under the statements folder, outside the
// inbox; none for anything else.
std::optional<fs::path> original_path(const std::optional<std::string>& stored, const store::DataFolder& data) {
    if (!stored) return std::nullopt;
    const fs::path text(*stored);
    // Joining an absolute path to the root would discard the root, so such a path is turned away
    // first.
    if (text.is_absolute()) return std::nullopt;
    const fs::path path = data.root / text;
    // This compares the text of the paths and does not touch the disk: with statements at /d/s,
    // /d/s/x/a.pdf gives x/a.pdf.
    const fs::path inside = path.lexically_relative(data.statements);
    if (inside.empty() || !plain_account_folder(inside.string()) || path.parent_path() == data.inbox)
        return std::nullopt;
    return path;
}

// The deletion's refusals all start alike: nothing was changed.
std::string refused(std::string_view why) { return ::fmt::format("выписка не удалена: {}", why); }

// The days the statement's own rows are booked on that another statement's period holds,
// and those statements, in the order they were stored.
struct Rebuild {
    // Days that no other statement covers are left out: their rows simply go with the deleted
    // statement.
    std::vector<Day> days;
    std::vector<StoredRow> holders;
};

// Inclusive at both ends: a period of 1 to 31 March holds 31 March but not 1 April.
bool holds(const StoredRow& st, Day d) { return !(d < st.period_from) && !(st.covered_to < d); }

// For a target with rows on 3 and 9 March and another statement of the contract covering 8 to 20
// March, the days are just 9 March and the holders that one statement. delete_statement runs this
// twice, before and under the write lock, and compares the results.
Result<Rebuild> days_to_rebuild(store::Connection& db, const StoredRow& target) {
    KRV_TRY(const auto booked, (store::query_rows<std::string>(
                                   db, "SELECT DISTINCT book_date FROM operation WHERE statement_id = ? ORDER BY book_date",
                                   target.id)));
    KRV_TRY(std::vector<StoredRow> others,
            store::query_all(db, std::string(kStatementColumns) + "WHERE s.contract = ? AND s.id <> ? ORDER BY s.id",
                             read_stored_row, target.contract, target.id));
    Rebuild rebuild;
    for (const auto& [text] : booked) {
        KRV_TRY(const Day d, notation::parse_day(text));
        if (std::ranges::any_of(others, [d](const StoredRow& st) { return holds(st, d); })) rebuild.days.push_back(d);
    }
    // This loop moves rows out of others, so it has to come after the days are complete.
    for (StoredRow& st : others) {
        if (std::ranges::any_of(rebuild.days, [&](Day d) { return holds(st, d); }))
            rebuild.holders.push_back(std::move(st));
    }
    return rebuild;
}

// A holder's statement as its original gives it, read as its import read it.
Result<statement::Statement> read_original(const StoredRow& st, store::Connection& db, const Effects& effects) {
    // Any failure here ends the deletion before a row is changed, since the days could not be
    // rebuilt without this file.
    const std::optional<fs::path> path = original_path(st.file_path, effects.data);
    if (!path) return fail(refused(::fmt::format("у выписки {}–{} нет файла, чтобы пересобрать её дни",
                                                 notation::day_text(st.period_from), notation::day_text(st.covered_to))));
    const std::string name = path->filename().string();
    const auto unread = [&](std::string_view why) {
        return fail(refused(::fmt::format("не прочитан оригинал выписки {}, которая покрывает те же дни: {}", name, why)));
    };
    Result<std::string> bytes = files::read_regular_file(*path, pdf::kMaxStatementBytes);
    if (!bytes) return unread(bytes.error());
    // What follows a '/' is not part of the digest: "ab12/x" is compared as "ab12". A key without
    // a '/' is taken whole, because find then gives npos.
    const std::string key_digest = st.sha256.substr(0, st.sha256.find('/'));
    // Changed bytes could give other rows than those the import stored, so they are refused.
    if (sha256::hex_of(*bytes) != key_digest) return unread("файл изменился");

    // Rows are what is wanted here: a check the file failed once let through stays so.
    FileChoices choices{.profile = st.profile, .choices = {.balances = std::nullopt, .accept_unchecked = true}};
    std::vector<statement::Statement> statements;
    // The kind is judged from the bytes, not from the file's extension.
    if (bankfiles::statement_kind(*bytes) != bankfiles::StatementKind::pdf) {
        Result<MappedBankFile> mapped = read_bank_file(*path, *bytes, db, effects.read_table, choices);
        if (!mapped) return unread(mapped.error());
        statements = std::move(mapped->mapped.statements);
    } else {
        Result<parsers::PdfReading> reading = parsers::read_pdf_bytes(*bytes, *path, effects.read_pdf, st.profile.has_value());
        if (!reading) return unread(reading.error());
        // The inner statement has three states: absent when the PDF was not recognised, an error
        // when parsing failed, or a parsed statement. The last is used even if the row has a
        // profile.
        if (reading->statement && *reading->statement) {
            statements.push_back(std::move(**reading->statement));
        } else if (st.profile) {
            // A PDF stored through a profile is mapped again from the words just read, with the
            // same profile.
            Result<MappedBankFile> mapped = read_profiled_pdf(*path, reading->words, db, choices);
            if (!mapped) return unread(mapped.error());
            statements = std::move(mapped->mapped.statements);
        } else {
            return unread(reading->statement ? reading->statement->error() : std::string("не разобран"));
        }
    }
    // One file may give statements of several accounts; the one with the holder's contract is
    // taken.
    for (statement::Statement& read : statements) {
        if (read.contract == st.contract) return std::move(read);
    }
    return unread("в файле нет выписки этого счёта");
}

// What the account holds, compared before an undo: its statements with their levels
// and openings, and the count, last id and sum of its rows.
Result<std::string> account_state(store::Connection& db, const std::string& contract) {
    // The inner ORDER BY puts the statements in id order, so equal contents give equal text. A
    // null opening is written as '-', and an account with no statements and no rows gives
    // "/0:0:0".
    KRV_TRY(const auto rows,
            (store::query_rows<std::string>(
                db,
                "SELECT ifnull((SELECT group_concat(id || ':' || level || ':' || ifnull(opening, '-'), ',') FROM "
                "(SELECT id, level, opening FROM statement WHERE contract = ?1 ORDER BY id)), '') || '/' || "
                "(SELECT count(*) || ':' || ifnull(max(id), 0) || ':' || ifnull(sum(amount), 0) FROM operation "
                "WHERE contract = ?1)",
                contract)));
    // A SELECT without FROM gives one row, so front() has something to return.
    return std::get<0>(rows.front());
}

// The same list is used to copy into the bin and back. id must stay first and be followed by a
// comma and one space: restore_statement cuts it off by that when it needs a new id.
constexpr std::string_view kStatementFields =
    "id, account, contract, currency, period_from, covered_to, created, opening, closing, file_sha256, file_path, "
    "imported_at, level, note, profile";
// id and statement_id must stay first, in this order, with a comma and one space after each:
// restore_statement cuts them off one by one to put its own values there.
constexpr std::string_view kOperationFields =
    "id, statement_id, account, contract, currency, book_date, date, time, amount, op_amount, op_currency, card, kind, "
    "doc_id, description, fp";

// Under the write lock: the rows, the rebuilt days, the lost joins, the bin.
Result<std::uint64_t> delete_rows(store::Connection& db, const StoredRow& target, const Rebuild& rebuild,
                                  std::span<const statement::Statement> originals, const std::string& inbox) {
    // The bin holds one deletion, so the earlier one can no longer be undone. This is part of the
    // caller's transaction: if that is not committed, the earlier bin stays.
    KRV_CHECK(db.execute("DELETE FROM statement_bin"));
    KRV_CHECK(db.execute("DELETE FROM operation_bin"));
    KRV_CHECK(db.execute("DELETE FROM statement_bin_level"));
    // Counted while the rows are still there; this is the number reported to the user.
    KRV_TRY(const std::int64_t count,
            count_of(db, "SELECT count(*) FROM operation WHERE statement_id = ?", target.id));
    // The 0 and the empty state are filled in at the end, when the rebuild is done and both values
    // are known.
    KRV_CHECK(db.execute(::fmt::format("INSERT INTO statement_bin({0}, inbox, written_after, state) "
                                       "SELECT {0}, ?, 0, '' FROM statement WHERE id = ?",
                                       kStatementFields),
                         inbox, target.id));
    KRV_CHECK(db.execute(::fmt::format("INSERT INTO operation_bin({0}) SELECT {0} FROM operation WHERE statement_id = ?",
                                       kOperationFields),
                         target.id));
    // Rows of the days rebuilt may be replaced too: all of them are kept for the undo.
    for (const Day d : rebuild.days) {
        // OR IGNORE, because the statement's own rows on these days were copied just above. The
        // rows added here belong to the other statements.
        KRV_CHECK(db.execute(::fmt::format("INSERT OR IGNORE INTO operation_bin({0}) SELECT {0} FROM operation "
                                           "WHERE contract = ? AND book_date = ?",
                                           kOperationFields),
                             target.contract, notation::day_text(d)));
    }
    // The rows go before the statement they refer to by statement_id.
    KRV_CHECK(db.execute("DELETE FROM operation WHERE statement_id = ?", target.id));
    KRV_CHECK(db.execute("DELETE FROM statement WHERE id = ?", target.id));
    // The highest id left in the whole table, not just in this account. It must be read after the
    // delete and before the merge: if 480 is left and the merge adds 481 to 483, the undo removes
    // this contract's rows above 480. Read before the delete, it could lie above ids that are
    // given out again.
    KRV_TRY(const std::int64_t written_after, count_of(db, "SELECT ifnull(max(id), 0) FROM operation"));

    for (const Day d : rebuild.days) {
        // Started anew for each day: the spans of the holders already merged into it, so that
        // merge_day knows which statements came before. Holders are taken in id order, the order
        // they were stored in.
        std::vector<store::import::StoredSpan> earlier;
        for (std::size_t i = 0; i < rebuild.holders.size(); ++i) {
            const StoredRow& holder = rebuild.holders[i];
            if (!holds(holder, d)) continue;
            // originals runs parallel to rebuild.holders, so the index i must mean the same
            // statement in both.
            KRV_CHECK(store::import::merge_day(db, originals[i], holder.id, holder.account, d, earlier));
            earlier.push_back({holder.period_from, holder.covered_to, holder.created});
        }
    }

    // Asked only now, with the statement gone from the table, so that statements checked against
    // its closing turn up.
    KRV_TRY(const std::vector<std::int64_t> lost, joins_without_base(db, target.contract));
    for (const std::int64_t id : lost) {
        // The old level, opening and note are saved before the update below overwrites them; the
        // undo copies them back from here.
        KRV_CHECK(db.execute("INSERT INTO statement_bin_level(statement, level, opening, note) "
                             "SELECT id, level, opening, note FROM statement WHERE id = ?",
                             id));
        KRV_CHECK(db.execute("UPDATE statement SET level = ?, opening = NULL, note = ? WHERE id = ?",
                             statement::level_name(Level::none), kLostBase, id));
    }
    // Taken last, after the merge and the lowered levels, because the undo compares the account
    // with exactly this text. Any change to the account's rows after this point would make the
    // undo refuse.
    KRV_TRY(const std::string state, account_state(db, target.contract));
    // No WHERE is needed: the bin was emptied above and holds this one statement.
    KRV_CHECK(db.execute("UPDATE statement_bin SET written_after = ?, state = ?", written_after, state));
    return static_cast<std::uint64_t>(count);
}

// The original held by the inbox folder again: a new file there with the bytes read.
Result<fs::path> copy_to_inbox(const Effects& effects, const fs::path& original, std::string_view bytes) {
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // The name in the inbox is taken from the returned path, which the caller stores in the bin
    // for the undo to find the file by.
    KRV_TRY(InboxCopy copy, write_inbox_file(effects.data, effects.writer, original.filename().string(), data));
    return copy.path;
}

}  // namespace

Result<DeletedStatement> delete_statement(const Effects& effects, std::int64_t id) {
    KRV_TRY(store::Connection db, effects.opener.write(effects.data.database, effects.writer, effects.key));
    KRV_TRY(const std::optional<StoredRow> target, statement_row(db, id));
    if (!target) return fail("выписки нет");
    // A statement whose bank is found in the built-in list is refused.
    if (statement::find_bank_identity(target->bank))
        return fail(refused("удалить можно только выписку из файла банка вне списка"));
    // Deleting moves the whole file back to the inbox, so a file that other stored statements rest
    // on must stay. This row's own key shows it by a '/'.
    if (target->sha256.find('/') != std::string::npos)
        return fail(refused("файл выписки держит и другие счета"));
    // The row may also hold the bare digest while the file's other rows have it with a '/' and a
    // suffix. The prefix compared is one longer than the digest, to take in the '/'.
    KRV_TRY(const std::int64_t sharing,
            count_of(db, "SELECT count(*) FROM statement WHERE substr(file_sha256, 1, length(?1) + 1) = ?1 || '/'",
                             target->sha256));
    if (sharing > 0) return fail(refused("файл выписки держит и другие счета"));
    const std::optional<fs::path> original = original_path(target->file_path, effects.data);
    if (!original) return fail(refused("у выписки нет файла"));
    Result<std::string> bytes = files::read_regular_file(*original, pdf::kMaxStatementBytes);
    if (!bytes) return fail(refused(::fmt::format("оригинал не читается: {}", bytes.error())));
    // These bytes become the inbox copy, and the undo accepts that copy only by this digest, so
    // they must match before anything is changed.
    if (sha256::hex_of(*bytes) != target->sha256)
        return fail(refused(::fmt::format("оригинал изменился: {}", original->filename().string())));

    // The originals of the days to rebuild are read before the lock, as an import reads its file.
    KRV_TRY(const Rebuild rebuild, days_to_rebuild(db, *target));
    // Filled in the order of rebuild.holders, which delete_rows relies on.
    std::vector<statement::Statement> originals;
    for (const StoredRow& holder : rebuild.holders) {
        KRV_TRY(statement::Statement read, read_original(holder, db, effects));
        originals.push_back(std::move(read));
    }

    // An immediate transaction takes SQLite's write lock at once, so no other connection can write
    // between the check below and the commit.
    KRV_TRY(auto tx, store::Transaction::begin(db, store::TxBehavior::immediate));
    KRV_TRY(const Rebuild again, days_to_rebuild(db, *target));
    const auto ids = [](const Rebuild& r) {
        std::vector<std::int64_t> out;
        for (const StoredRow& st : r.holders) out.push_back(st.id);
        return out;
    };
    // Another import may have been stored while the originals were read. With other days or
    // holders, the originals in hand would no longer fit the rebuild.
    if (again.days != rebuild.days || ids(again) != ids(rebuild))
        return fail(refused("выписки счёта изменились во время удаления, попробуйте ещё раз"));
    // The copy is made before any row is changed: if it fails, nothing has happened, and its name
    // is needed for the bin. From here to the commit the file lies in both places.
    KRV_TRY(const fs::path inbox, copy_to_inbox(effects, *original, *bytes));
    // Kept as a Result and not returned at once, so that a failure here also reaches the branch
    // below that removes the inbox copy.
    Result<std::uint64_t> removed = delete_rows(db, *target, rebuild, originals, inbox.filename().string());
    Status committed = removed ? tx.commit() : Status(removed.failure());
    if (!committed) {
        (void)effects.writer.remove(inbox);
        return fail(std::move(committed).error());
    }
    // Best effort: a copy left behind is a stray whose bytes wait in the inbox, which the
    // next start removes.
    (void)effects.writer.remove(*original);
    return DeletedStatement{.inbox = inbox.filename().string(), .operations = *removed};
}

// Undoes the deletion only while the bin still holds this id, the inbox still has the file with
// the same bytes, and the account is as the deletion left it. All row changes are in one
// transaction, with the file written back before the commit.
Status restore_statement(const Effects& effects, std::int64_t id) {
    KRV_TRY(store::Connection db, effects.opener.write(effects.data.database, effects.writer, effects.key));
    KRV_TRY(const auto kept, (store::query_rows<std::string, std::string, std::optional<std::string>, std::string,
                                                std::int64_t, std::string>(
                                 db,
                                 "SELECT contract, file_sha256, file_path, inbox, written_after, state "
                                 "FROM statement_bin WHERE id = ?",
                                 id)));
    if (kept.empty()) return fail("удалённой выписки нет: вернуть нечего");
    const auto& [contract, sha256, file_path, inbox_name, written_after, state] = kept.front();
    const std::optional<fs::path> original = original_path(file_path, effects.data);
    const std::optional<std::string> plain = plain_file_name(inbox_name);
    // The name is joined to the inbox folder below, so it must already be a plain file name; one
    // that plain_file_name would alter is refused.
    if (!original || !plain || *plain != inbox_name) return fail("выписку не вернуть: её файл не найти");
    const fs::path inbox = effects.data.inbox / inbox_name;
    Result<std::string> bytes = files::read_regular_file(inbox, pdf::kMaxStatementBytes);
    // The whole key is compared, since rows with a '/' in it are refused for deletion.
    if (!bytes || sha256::hex_of(*bytes) != sha256)
        return fail(::fmt::format("выписку не вернуть: её файла {} больше нет во входящих", inbox_name));

    KRV_TRY(auto tx, store::Transaction::begin(db, store::TxBehavior::immediate));
    // Compared under the write lock, so the account cannot change between this check and the
    // commit.
    KRV_TRY(const std::string now, account_state(db, contract));
    if (now != state) return fail("выписку не вернуть: выписки счёта изменились после удаления");
    // Removes what the merge added for the rebuilt days. With written_after 480, this contract's
    // rows from 481 on go, while those of other accounts stay.
    KRV_CHECK(db.execute("DELETE FROM operation WHERE contract = ? AND id > ?", contract, written_after));
    // Another account's import since may have taken the statement's id, or its rows' ids:
    // those come back under new ones, never over what is there.
    KRV_TRY(const std::int64_t id_taken, count_of(db, "SELECT count(*) FROM statement WHERE id = ?", id));
    // The id the statement ends up with; the rows below are tied to it.
    std::int64_t restored = id;
    if (id_taken == 0) {
        KRV_CHECK(db.execute(
            ::fmt::format("INSERT INTO statement({0}) SELECT {0} FROM statement_bin WHERE id = ?", kStatementFields), id));
    } else {
        // Without the leading "id, " the list starts at account, and SQLite gives the row a new
        // id.
        KRV_CHECK(db.execute(::fmt::format("INSERT INTO statement({0}) SELECT {0} FROM statement_bin WHERE id = ?",
                                           kStatementFields.substr(kStatementFields.find(',') + 2)),
                             id));
        // Must directly follow the insert: another insert on this connection would change the
        // value.
        restored = db.last_insert_rowid();
    }
    const std::string_view row_fields = kOperationFields.substr(kOperationFields.find(',') + 2);
    // Only the deleted statement's rows are tied to its new id. If 7 was taken and it came back as
    // 12, bin rows of 7 go to 12, while those of statement 9 stay with 9.
    const std::string statement_of = ::fmt::format("CASE WHEN b.statement_id = {} THEN {} ELSE b.statement_id END", id, restored);
    const std::string after_statement = std::string(row_fields.substr(row_fields.find(',') + 2));
    // Rows whose id is free return under it. An id still present is either the same row, which the
    // rebuild left alone, or another row that took the number; the next insert tells them apart.
    KRV_CHECK(db.execute(::fmt::format("INSERT INTO operation(id, {0}) SELECT b.id, {1}, {2} FROM operation_bin b "
                                       "WHERE NOT EXISTS (SELECT 1 FROM operation o WHERE o.id = b.id)",
                                       row_fields, statement_of, after_statement)));
    // An id held by a row with another contract, fp or book date was taken by something else, so
    // the bin row gets a new id. If all three agree, the row is already there and is skipped. This
    // has to follow the insert above: new ids given out earlier could take a number that a bin row
    // still needs.
    KRV_CHECK(db.execute(::fmt::format("INSERT INTO operation({0}) SELECT {1}, {2} FROM operation_bin b "
                                       "WHERE EXISTS (SELECT 1 FROM operation o WHERE o.id = b.id AND "
                                       "(o.contract <> b.contract OR o.fp <> b.fp OR o.book_date <> b.book_date))",
                                       row_fields, statement_of, after_statement)));
    // Statements that lost their base get back the level, opening and note saved by the deletion.
    KRV_CHECK(db.execute("UPDATE statement SET level = b.level, opening = b.opening, note = b.note "
                         "FROM statement_bin_level b WHERE statement.id = b.statement"));
    // An undo works once. The bin is emptied in the same transaction, so a failure further down
    // leaves it for another try.
    KRV_CHECK(db.execute("DELETE FROM statement_bin"));
    KRV_CHECK(db.execute("DELETE FROM operation_bin"));
    KRV_CHECK(db.execute("DELETE FROM statement_bin_level"));

    // The original goes back where its row expects it, made anew and never over another file.
    // Made and checked from the top, so that nothing is made through a planted link.
    fs::path folder = effects.data.statements;
    for (const fs::path& part : original->parent_path().lexically_relative(effects.data.statements)) {
        folder /= part;
        KRV_CHECK(effects.writer.make_folder(folder));
    }
    // Synced before the commit, so that the committed row does not point at a file that has not
    // reached the disk.
    const files::WriteOptions fresh{.creation = files::Creation::exclusive, .mode = 0600, .sync = true};
    auto written = effects.writer.write(*original, std::as_bytes(std::span(bytes->data(), bytes->size())), fresh);
    if (!written) return fail(::fmt::format("выписку не вернуть: {}", written.error()));
    // A file already there with the same bytes is accepted: the deletion may have failed to remove
    // the original. Different bytes end the undo with the transaction uncommitted.
    if (*written == files::WriteResult::target_exists) {
        Result<std::string> there = files::read_regular_file(*original, pdf::kMaxStatementBytes);
        if (!there || *there != *bytes)
            return fail(::fmt::format("выписку не вернуть: на месте её файла лежит другой: {}", file_path.value_or("")));
    }
    if (Status committed = tx.commit(); !committed) {
        // Only a file made by this call is removed; one that was already there stays. The inbox
        // copy is still in place, so the undo can be tried again.
        if (*written == files::WriteResult::written) (void)effects.writer.remove(*original);
        return committed;
    }
    (void)effects.writer.remove(inbox);
    return {};
}

}  // namespace korvelin::import
