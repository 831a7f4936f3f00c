/*
 * Fills and edits the category tables with SQL, checking names, kinds and rules on the way. A
 * category with a code is a system one: it can be renamed, but neither re-kinded nor removed,
 * while categories made by add get no code. Writes that refer to a category check first that it
 * exists, so the user gets a readable refusal. Name collisions in add and update go through one
 * mapping to a message. Later steps rely on the connection's last insert id and change count, so
 * no other statement may come between a write and the reading of these.
 */
#include "store/category.hpp"

#include "category/category.hpp"
#include "store/query.hpp"

namespace korvelin::store::category {

namespace builtin = ::korvelin::category;

// Both statements are prepared once and reused for every entry, which is why each turn resets them
// before binding: SQLite refuses to bind to a statement that has not been reset after a run.
Status seed(Connection& db) {
    KRV_TRY(Statement insert_category,
            db.prepare("INSERT INTO category(code, name, kind, position) VALUES (?, ?, ?, ?)"));
    KRV_TRY(Statement insert_rule, db.prepare("INSERT INTO category_rule(category, pattern) VALUES (?, ?)"));
    std::int64_t position = 0;
    for (const auto& entry : builtin::INITIAL) {
        KRV_CHECK(insert_category.reset());
        // Positions count up from 0 in the order of the built-in list, so reordering that list
        // changes the order a new directory shows.
        KRV_CHECK(insert_category.bind_all(entry.code, entry.name, builtin::kind_text(entry.kind), position++));
        KRV_CHECK(insert_category.run());
        // Has to be read before the rules are inserted, as each of those inserts replaces the
        // connection's last insert id.
        std::int64_t id = db.last_insert_rowid();
        for (std::string_view rule : entry.rules) {
            KRV_CHECK(insert_rule.reset());
            KRV_CHECK(insert_rule.bind_all(id, rule));
            KRV_CHECK(insert_rule.run());
        }
    }
    // Runs after the loop because the subquery needs the salary category to be in the table;
    // without it the parties would get NULL and lose their old mark as well.
    return db.execute(
        "UPDATE party SET category = (SELECT id FROM category WHERE code = 'salary'), incoming = NULL "
        "WHERE incoming = 'salary'");
}

// Looks up each entry by name, so a category the user already has under that name receives the
// rules, with its kind and position left alone.
Status seed_supplement(Connection& db) {
    KRV_TRY(Statement find, db.prepare("SELECT id FROM category WHERE name = ?"));
    // The subquery is evaluated at every run, so categories created one after another get
    // successive positions: after 0..29 come 30, 31 and so on. An empty table gives 1.
    KRV_TRY(Statement insert_category,
            db.prepare("INSERT INTO category(name, kind, position) VALUES (?, ?, "
                       "(SELECT COALESCE(MAX(position), 0) + 1 FROM category))"));
    KRV_TRY(Statement insert_rule, db.prepare("INSERT INTO category_rule(category, pattern) VALUES (?, ?)"));
    for (const auto& entry : builtin::SUPPLEMENT) {
        KRV_CHECK(find.reset());
        KRV_CHECK(find.bind_all(entry.name));
        KRV_TRY(bool found, find.step());
        std::int64_t id = 0;
        if (found) {
            KRV_TRY(id, find.get<std::int64_t>(0));
        } else if (!entry.create_missing) {
            // Skips the entry's rules too, as there is no category to hang them on.
            continue;
        } else {
            KRV_CHECK(insert_category.reset());
            KRV_CHECK(insert_category.bind_all(entry.name, builtin::kind_text(entry.kind)));
            KRV_CHECK(insert_category.run());
            id = db.last_insert_rowid();
        }
        for (std::string_view rule : entry.rules) {
            // A rule is compiled before it is stored because load compiles the stored rules and
            // fails as a whole on one that does not parse.
            KRV_CHECK(builtin::parse_rule(rule));
            KRV_CHECK(insert_rule.reset());
            KRV_CHECK(insert_rule.bind_all(id, rule));
            KRV_CHECK(insert_rule.run());
        }
    }
    return {};
}

// EXISTS gives one row whether or not the category is there, so the flag can be read in either
// case.
Status check_write(Connection& db, std::int64_t category) {
    KRV_TRY(bool found, query_flag(db, "SELECT EXISTS(SELECT 1 FROM category WHERE id = ?)", category));
    if (!found) return fail("категории нет в справочнике");
    return {};
}

// Replaces only the message of a unique fault; the fault itself stays, and callers can still test
// for it.
Error map_unique(Error error) {
    // Of the unique columns only the name can collide in these writes.
    if (fault_of(error) == Fault::unique) error.message = "такая категория уже есть";
    return error;
}

namespace {

Status unique_write(Status written) {
    if (!written) return map_unique(std::move(written).take_error());
    return {};
}

}  // namespace

// The kind is parsed before any SQL, and its canonical text is what gets stored.
Status add(Connection& db, std::string_view name, std::string_view kind) {
    KRV_TRY(builtin::CategoryKind parsed, builtin::parse_kind(kind));
    KRV_TRY(auto rows, query_rows<std::int64_t>(db, "SELECT COALESCE(MAX(position), 0) + 1 FROM category"));
    // An aggregate without GROUP BY returns one row even from an empty table, so front() has
    // something to give; COALESCE turns the NULL into position 1.
    const std::int64_t position = std::get<0>(rows.front());
    return unique_write(db.execute("INSERT INTO category(name, kind, position) VALUES (?, ?, ?)", name,
                                   builtin::kind_text(parsed), position));
}

Status update(Connection& db, std::int64_t id, std::string_view name, std::string_view kind) {
    KRV_TRY(builtin::CategoryKind parsed, builtin::parse_kind(kind));
    KRV_TRY(auto rows, (query_rows<std::optional<std::string>, std::string>(
                           db, "SELECT code, kind FROM category WHERE id = ?", id)));
    if (rows.empty()) return fail("категории нет в справочнике");
    const auto& [code, stored_kind] = rows.front();
    // Compares the stored kind with the requested one, so an edit that sends the same kind along
    // with a new name goes through.
    if (code && stored_kind != builtin::kind_text(parsed)) return fail("вид системной категории не меняется");
    return unique_write(db.execute("UPDATE category SET name = ?, kind = ? WHERE id = ?", name,
                                   builtin::kind_text(parsed), id));
}

// The code is read first to tell a missing category from a system one; the DELETE alone would
// report neither.
Status remove(Connection& db, std::int64_t id) {
    KRV_TRY(auto rows, query_rows<std::optional<std::string>>(db, "SELECT code FROM category WHERE id = ?", id));
    if (rows.empty()) return fail("категории нет в справочнике");
    if (std::get<0>(rows.front())) return fail("системную категорию удалить нельзя — её можно переименовать");
    // The foreign keys take the rules, manual choices and proposals and clear the parties.
    return db.execute("DELETE FROM category WHERE id = ?", id);
}

// Looks for a saved copy before judging the pattern. A rule stored earlier is therefore answered
// with its id even if the checks for new patterns would now refuse it.
Result<std::int64_t> add_rule(Connection& db, std::int64_t category, std::string_view pattern) {
    KRV_CHECK(check_write(db, category));
    // HAVING drops the row when nothing matches; otherwise MAX would return one row holding NULL
    // and the result would never be empty. With several copies the newest id is given.
    KRV_TRY(auto saved,
            query_rows<std::int64_t>(
                db, "SELECT MAX(id) FROM category_rule WHERE category = ? AND pattern = ? HAVING COUNT(*) > 0",
                category, pattern));
    if (!saved.empty()) return std::get<0>(saved.front());
    KRV_CHECK(builtin::parse_rule(pattern));
    KRV_CHECK(builtin::refuse_empty_rule(pattern));
    KRV_CHECK(db.execute("INSERT INTO category_rule(category, pattern) VALUES (?, ?)", category, pattern));
    return db.last_insert_rowid();
}

Status delete_rule(Connection& db, std::int64_t rule) {
    KRV_CHECK(db.execute("DELETE FROM category_rule WHERE id = ?", rule));
    // A DELETE that matches nothing succeeds in SQL, so the change count is what reveals an
    // unknown id.
    if (db.changes() == 0) return fail("правила нет в справочнике");
    return {};
}

Status set_party_category(Connection& db, std::int64_t party, std::optional<std::int64_t> category) {
    if (category) KRV_CHECK(check_write(db, *category));
    // The owner test sits in the WHERE clause, so the check and the write are one statement.
    KRV_CHECK(db.execute("UPDATE party SET category = ? WHERE id = ? AND owner = 0", category, party));
    // A missing party and the owner's own are refused alike.
    if (db.changes() == 0) return fail("стороны нет в справочнике");
    return {};
}

// Does not check the category itself; set_op_category does that before calling. The conflict
// clause relies on (account, fp) being unique in the table.
Status upsert_manual(Connection& db, std::string_view account, std::string_view fp, std::int64_t category) {
    return db.execute(
        "INSERT INTO op_category(account, fp, category) VALUES (?, ?, ?) "
        "ON CONFLICT(account, fp) DO UPDATE SET category = excluded.category",
        account, fp, category);
}

// Uses the operation's id only to find its (account, fp); the choice is stored under that pair.
Status set_op_category(Connection& db, std::int64_t operation, std::optional<std::int64_t> category) {
    KRV_TRY(auto rows, (query_rows<std::string, std::string>(db, "SELECT account, fp FROM operation WHERE id = ?",
                                                             operation)));
    if (rows.empty()) return fail("операции нет в базе");
    const auto& [account, fp] = rows.front();
    // Clearing a choice that was never made deletes nothing and still succeeds.
    if (!category) return db.execute("DELETE FROM op_category WHERE account = ? AND fp = ?", account, fp);
    KRV_CHECK(check_write(db, *category));
    return upsert_manual(db, account, fp, *category);
}

}  // namespace korvelin::store::category
