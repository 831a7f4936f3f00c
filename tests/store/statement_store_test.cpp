/*
 * Checks what saving a statement does to a database that already holds others. Days are the unit:
 * an incoming day is inserted, left alone, put in place of a partial stored day or reported as a
 * conflict, depending on how completely each side covers it. A table of cases runs this through
 * StoreFixture, each on a new database; the coverage functions behind such decisions are then
 * tested on bare spans. The remaining tests read back the columns written, and make sure that a
 * refused save leaves nothing behind and that a save inside a caller's transaction does not commit
 * it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/import/coverage.hpp"
#include "store/import/fingerprint.hpp"
#include "store/import/save.hpp"
#include "store/paths.hpp"
#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/statement_values.hpp"
#include "support/pipeline_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin::store::import {
namespace {

using testing::march;
using testing::operation;
using testing::query_int;
using testing::query_text;
using testing::statement;

// Amounts are in kopecks: this is 30 000.00, and the one below is -1 140.50.
constexpr std::int64_t kSalary = 3'000'000;
constexpr std::int64_t kCafe = -114'050;

// A plain struct, not a gtest fixture, so that the table test can build a new database for each
// case inside one test body. The directory is declared first because the database is opened in it.
struct StoreFixture {
    testing::TempDir dir;
    Connection db = *schema::open_rw(dir / "korvelin.db", files::real_writer(), testing::write_key());
    registry::Registry registry = testing::card_registry();

    // The sha is the file's identity: saving under one that is already stored means the same file
    // again, while equal operations under another sha are a new statement. It need not be a real
    // digest, and it also goes into the stored path.
    Result<SaveOutcome> save(const statement::Statement& s, const std::string& sha) {
        return save_statement(db, s, registry, sha, std::optional<std::string>("statement/" + sha + ".pdf"),
                              testing::kImportStamp);
    }
    // Tells a known file, which adds no row, from a statement that was stored but brought no new
    // operations, which does.
    std::int64_t statements() { return query_int(db, "SELECT COUNT(*) FROM statement"); }
};

std::vector<Day> days(std::initializer_list<unsigned> numbers) {
    std::vector<Day> out;
    for (unsigned n : numbers) out.push_back(march(n));
    return out;
}

// An operation that lies outside the printed period of its statement.
statement::Statement with_stray(statement::Statement s, statement::ParsedOperation op) {
    s.operations.insert(s.operations.begin(), std::move(op));
    // Rebuilds the statement from day numbers alone, so the period and the creation day must lie
    // in the helper's month, and created must be set because it is dereferenced. The stray row
    // stays outside the period: the bounds are taken from s, not from the operations.
    return statement(static_cast<unsigned>(s.period_from.day()), static_cast<unsigned>(s.period_to.day()),
                     static_cast<unsigned>(s.created->day()), s.operations);
}

// One import on top of earlier ones, with the expected outcome and the expected contents of the
// database. Both are needed, since a conflict has to be reported and also has to leave the stored
// rows as they were.
struct Case {
    const char* name;
    std::vector<statement::Statement> stored;  // imported first, each as a file of its own
    statement::Statement incoming;
    bool same_file_as_first;  // the incoming statement is the first stored file again
    SaveState state;
    std::uint64_t added;
    // Counts stored rows that were removed, while added counts rows inserted, so a replaced day
    // raises both.
    std::uint64_t replaced;
    std::vector<Day> conflicts;
    // Holds day and description only; a wrong amount would not show here.
    std::vector<std::string> after;  // stored operations afterwards
    std::int64_t statement_rows;
};

TEST(StatementStore, DayCoverageTable) {
    // The three numbers are the first day, the last day and the day of creation. Made on the 6th,
    // this one holds the 5th in full.
    const statement::Statement first_week = statement(1, 5, 6, {operation(1, kSalary, "Зарплата"), operation(3, kCafe, "Кафе")});
    // Made on the 5th, its own last day, so the 5th is partial: more operations could still follow
    // that day.
    const statement::Statement made_on_last_day =
        statement(1, 5, 5, {operation(3, kCafe, "Кафе"), operation(5, -30'000, "Такси"), operation(5, -6'000, "Метро")});
    // Two identical purchases share a fingerprint, so days have to be compared by the number of
    // copies, not just by which fingerprints occur.
    const statement::Statement two_coffees = statement(1, 5, 6, {operation(2, -20'000, "Кофе"), operation(2, -20'000, "Кофе")});
    const statement::Statement day_nine = statement(1, 10, 11, {operation(9, kCafe, "Кафе")});

    // A day not yet covered is inserted. A partial stored day gives way to a full incoming one:
    // the 5th loses 2 rows and gets 3, and the 8th brings 1 more, hence added 4 and replaced 2. A
    // full stored day stays when the incoming day is partial. Where both are full they must match,
    // and a covered day without rows counts as full too, so a new row on the 4th conflicts. A row
    // before the period has its own day judged, but not the days in between.
    const Case cases[] = {
        {.name = "same file twice is known", .stored = {first_week}, .incoming = first_week, .same_file_as_first = true,
         .state = SaveState::known_file, .added = 0, .replaced = 0, .conflicts = {},
         .after = {"2024-03-01 Зарплата", "2024-03-03 Кафе"}, .statement_rows = 1},
        {.name = "same operations in another file add nothing", .stored = {first_week}, .incoming = first_week,
         .same_file_as_first = false, .state = SaveState::stored, .added = 0, .replaced = 0, .conflicts = {},
         .after = {"2024-03-01 Зарплата", "2024-03-03 Кафе"}, .statement_rows = 2},
        {.name = "partial last day of a stored statement is replaced", .stored = {made_on_last_day},
         .incoming = statement(5, 10, 11, {operation(5, -30'000, "Такси"), operation(5, -6'000, "Метро"),
                                           operation(5, -45'000, "Аптека"), operation(8, -50'000, "Кино")}),
         .same_file_as_first = false, .state = SaveState::stored, .added = 4, .replaced = 2, .conflicts = {},
         .after = {"2024-03-03 Кафе", "2024-03-05 Аптека", "2024-03-05 Метро", "2024-03-05 Такси", "2024-03-08 Кино"},
         .statement_rows = 2},
        {.name = "a partial new day leaves a full stored day alone",
         .stored = {statement(1, 5, 6, {operation(5, -30'000, "Такси")})},
         .incoming = statement(5, 7, 5, {operation(5, -30'000, "Такси"), operation(5, -6'000, "Метро")}),
         .same_file_as_first = false, .state = SaveState::stored, .added = 0, .replaced = 0, .conflicts = {},
         .after = {"2024-03-05 Такси"}, .statement_rows = 2},
        {.name = "full days on both sides that differ conflict, an empty stored day included",
         .stored = {statement(1, 5, 6, {operation(2, kCafe, "Кафе")})},
         .incoming = statement(1, 5, 6, {operation(2, kCafe, "Кафе"), operation(2, -50'000, "Кино"),
                                         operation(4, -30'000, "Такси")}),
         .same_file_as_first = false, .state = SaveState::conflict, .added = 0, .replaced = 0,
         .conflicts = days({2, 4}), .after = {"2024-03-02 Кафе"}, .statement_rows = 1},
        {.name = "three against two of one fingerprint differ", .stored = {two_coffees},
         .incoming = statement(1, 5, 6, {operation(2, -20'000, "Кофе"), operation(2, -20'000, "Кофе"),
                                         operation(2, -20'000, "Кофе")}),
         .same_file_as_first = false, .state = SaveState::conflict, .added = 0, .replaced = 0, .conflicts = days({2}),
         .after = {"2024-03-02 Кофе", "2024-03-02 Кофе"}, .statement_rows = 1},
        {.name = "two against two of one fingerprint are equal", .stored = {two_coffees},
         .incoming = statement(1, 5, 6, {operation(2, -20'000, "Кофе"), operation(2, -20'000, "Кофе")}),
         .same_file_as_first = false, .state = SaveState::stored, .added = 0, .replaced = 0, .conflicts = {},
         .after = {"2024-03-02 Кофе", "2024-03-02 Кофе"}, .statement_rows = 2},
        {.name = "uncovered days are inserted, a partial last day too", .stored = {},
         .incoming = statement(1, 5, std::nullopt, {operation(1, kSalary, "Зарплата"), operation(5, kCafe, "Кафе")}),
         .same_file_as_first = false, .state = SaveState::stored, .added = 2, .replaced = 0, .conflicts = {},
         .after = {"2024-03-01 Зарплата", "2024-03-05 Кафе"}, .statement_rows = 1},
        {.name = "a row before the period is compared with the stored day", .stored = {day_nine},
         .incoming = with_stray(statement(11, 20, 21, {operation(12, -50'000, "Кино")}), operation(9, kCafe, "Кафе")),
         .same_file_as_first = false, .state = SaveState::stored, .added = 1, .replaced = 0, .conflicts = {},
         .after = {"2024-03-09 Кафе", "2024-03-12 Кино"}, .statement_rows = 2},
        {.name = "a differing row before the period conflicts", .stored = {day_nine},
         .incoming = with_stray(statement(11, 20, 21, {operation(12, -50'000, "Кино")}),
                                operation(9, -30'000, "Такси")),
         .same_file_as_first = false, .state = SaveState::conflict, .added = 0, .replaced = 0, .conflicts = days({9}),
         .after = {"2024-03-09 Кафе"}, .statement_rows = 1},
        {.name = "stored days between a stray row and the period are not judged",
         .stored = {statement(1, 20, 21, {operation(5, kCafe, "Кафе"), operation(7, -50'000, "Кино")})},
         .incoming = with_stray(statement(11, 20, 21, {}), operation(5, kCafe, "Кафе")), .same_file_as_first = false,
         .state = SaveState::stored, .added = 0, .replaced = 0, .conflicts = {},
         .after = {"2024-03-05 Кафе", "2024-03-07 Кино"}, .statement_rows = 2},
        {.name = "an empty statement stores its row only", .stored = {}, .incoming = statement(1, 5, 6, {}),
         .same_file_as_first = false, .state = SaveState::stored, .added = 0, .replaced = 0, .conflicts = {},
         .after = {}, .statement_rows = 1},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built inside the loop so that rows of one case cannot reach the next.
        StoreFixture f;
        for (std::size_t i = 0; i < c.stored.size(); ++i) {
            auto saved = f.save(c.stored[i], "stored" + std::to_string(i));
            ASSERT_TRUE(saved) << saved.error();
            // A precondition rather than the thing under test: if an earlier statement was not
            // stored, the comparison below would mean nothing.
            ASSERT_EQ(saved->state, SaveState::stored);
        }
        // Reusing the name stored0 is what makes the import the same file again, so a case with
        // that flag needs at least one stored statement.
        auto outcome = f.save(c.incoming, c.same_file_as_first ? "stored0" : "incoming");
        ASSERT_TRUE(outcome) << outcome.error();
        EXPECT_EQ(outcome->state, c.state);
        EXPECT_EQ(outcome->added, c.added);
        EXPECT_EQ(outcome->replaced, c.replaced);
        // Compared as a list, so the days must come in this order and without repeats.
        EXPECT_EQ(outcome->conflicts, c.conflicts);
        EXPECT_EQ(testing::stored_operations(f.db), c.after);
        EXPECT_EQ(f.statements(), c.statement_rows);
        // Holds for known files and conflicts as well as for stored statements: no outcome may
        // leave a transaction open.
        EXPECT_FALSE(f.db.in_transaction());
    }
}

TEST(StatementStore, DayCoverageOfOneDay) {
    // A span is its first day, its last covered day and the day it was made. A day inside it is
    // full if it lies before the day it was made, and partial if it is that same day.
    const StoredSpan spans[] = {
        {march(1), march(6), march(6)},  // 6 partial
        {march(6), march(8), march(9)},  // 6, 7, 8 full
    };
    EXPECT_EQ(day_coverage(spans, march(3)), DayCoverage::full);
    EXPECT_EQ(day_coverage(spans, march(6)), DayCoverage::full);  // full in the second
    // With the first span alone the 6th is the day the statement was made, hence a boundary; the
    // second span, made on the 9th, is what turned it full above.
    EXPECT_EQ(day_coverage(std::span(spans, 1), march(6)), DayCoverage::boundary);
    // The 9th is when the second statement was made, but its span ends on the 8th, and being made
    // on a day does not cover it.
    EXPECT_EQ(day_coverage(spans, march(9)), DayCoverage::uncovered);
    EXPECT_EQ(day_coverage({}, march(3)), DayCoverage::uncovered);
    // Full from a statement that was made after its period but ended before the day.
    const StoredSpan made_late[] = {{march(1), march(5), march(9)}};
    EXPECT_EQ(day_coverage(made_late, march(7)), DayCoverage::uncovered);

    // The 6th lies in both spans, which start on the 1st and the 6th, and the later start wins.
    // The 5th lies in the first span only, and the 9th in neither, so there is no start to give.
    EXPECT_EQ(latest_start(spans, march(6)), march(6));
    EXPECT_EQ(latest_start(spans, march(5)), march(1));
    EXPECT_EQ(latest_start(spans, march(9)), std::nullopt);
}

TEST(StatementStore, WritesAccountStatementOperationsAndBalance) {
    StoreFixture f;
    statement::Statement s = statement(1, 5, 6, {operation(1, kSalary, "Зарплата"), operation(3, kCafe, "Кафе Paris")});
    // A reference into the vector, used again for the fingerprint at the end; adding operations to
    // s after this point could leave it dangling.
    statement::ParsedOperation& paris = s.operations[1];
    // Set apart from the day the operation was made, the 3rd, so that mixing up the two date
    // columns would show.
    paris.book_date = march(4);
    paris.time = "14:05";
    paris.op_amount = Decimal::from_kopecks(1'200);
    paris.op_currency = "$";
    paris.card = "1234";
    paris.kind = statement::OpKind::card_purchase;
    paris.doc_id = "A-1";
    s.opening = Decimal::from_kopecks(100);
    s.closing = Decimal::from_kopecks(2'886'050);
    // A balance with its day becomes a snapshot row, and the outcome reports that day.
    s.balance = {march(6), Decimal::from_kopecks(1'234'567)};

    auto outcome = f.save(s, "abc");
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->added, 2u);
    EXPECT_EQ(outcome->snapshot, march(6));

    // In SQL, joining anything with NULL gives NULL, so one column left unset would spoil the
    // whole text instead of slipping through. The same holds for the joined queries below.
    EXPECT_EQ(query_text(f.db, "SELECT folder || '|' || bank || '|' || name || '|' || kind FROM account"),
              "t-bank/karta|t-bank|Карта|счёт физлица");
    EXPECT_EQ(query_text(f.db, "SELECT account || '|' || contract || '|' || currency || '|' || period_from || '|' || "
                               "covered_to || '|' || created || '|' || opening || '|' || closing || '|' || "
                               "file_sha256 || '|' || file_path FROM statement"),
              "t-bank/karta|40817810000000012345|RUB|2024-03-01|2024-03-05|2024-03-06|100|2886050|abc|statement/abc.pdf");
    // Only the shape is checked: 19 characters with a T at index 10, as in 2024-03-06T12:00:00.
    const std::string imported_at = query_text(f.db, "SELECT imported_at FROM statement");
    EXPECT_EQ(imported_at.size(), 19u) << imported_at;
    EXPECT_EQ(imported_at[10], 'T') << imported_at;
    // Amounts come back as whole kopecks, and fp must equal the fingerprint computed here from the
    // same edited operation.
    EXPECT_EQ(query_text(f.db, "SELECT book_date || '|' || date || '|' || time || '|' || amount || '|' || op_amount || "
                               "'|' || op_currency || '|' || card || '|' || kind || '|' || doc_id || '|' || "
                               "description || '|' || currency || '|' || fp FROM operation WHERE description = 'Кафе Paris'"),
              "2024-03-04|2024-03-03|14:05|-114050|1200|$|1234|card_purchase|A-1|Кафе Paris|RUB|" + fingerprint(paris));
    // The inner query relies on there being a single statement row; both operations must point to
    // it.
    EXPECT_EQ(query_int(f.db, "SELECT COUNT(*) FROM operation WHERE statement_id = (SELECT id FROM statement)"), 2);
    EXPECT_EQ(query_text(f.db, "SELECT day || '|' || amount || '|' || note FROM snapshot"),
              "2024-03-06|1234567|остаток из выписки");
}

TEST(StatementStore, RefusesWithoutWritingAnything) {
    StoreFixture f;
    statement::Statement unknown = statement(1, 5, 6, {operation(1, kSalary, "Зарплата")});
    // The rest of the statement is valid, so the contract number alone causes the refusal.
    unknown.contract = "40817810000000099999";
    auto missing = f.save(unknown, "a");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "счёт выписки не найден в справочнике");

    statement::Statement huge = statement(1, 5, 6, {operation(1, kSalary, "Зарплата")});
    // A 1 with twenty zeros is 10^22 in kopecks, while a signed 64-bit integer ends near 9.2 *
    // 10^18.
    huge.operations[0].amount = *Decimal::parse("100000000000000000000.00");
    auto too_large = f.save(huge, "b");
    ASSERT_FALSE(too_large);
    EXPECT_EQ(too_large.error(), "сумма слишком большая");

    // The second statement has a known contract and fails on its amount alone, so an account row
    // written before that failure would show up here.
    EXPECT_EQ(query_int(f.db, "SELECT COUNT(*) FROM account"), 0);
    EXPECT_EQ(f.statements(), 0);
    EXPECT_FALSE(f.db.in_transaction());
}

TEST(StatementStore, RunsInsideTheCallersTransaction) {
    StoreFixture f;
    {
        // SQLite does not allow BEGIN inside an open transaction, so the save has to work within
        // this one.
        auto tx = Transaction::begin(f.db, TxBehavior::immediate);
        ASSERT_TRUE(tx);
        auto outcome = f.save(statement(1, 5, 6, {operation(1, kSalary, "Зарплата")}), "a");
        ASSERT_TRUE(outcome) << outcome.error();
        // Still open after a successful save: ending the transaction is left to the caller.
        EXPECT_TRUE(f.db.in_transaction());
        // dropped uncommitted: the caller's rollback takes the statement with it
    }
    // Had the save committed on its own, the statement would have survived the end of the scope.
    EXPECT_EQ(f.statements(), 0);
    EXPECT_EQ(testing::stored_operations(f.db), std::vector<std::string>{});
}

}  // namespace
}  // namespace korvelin::store::import
