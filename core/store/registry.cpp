/*
 * Moves the registry between its database tables and one JSON tree, in both directions. Reading
 * goes through list, which joins the party, alias, contract and card rows into the tree, and load
 * hands that tree to Registry::from_value. Writing goes through write_tree, which empties four
 * tables and refills them from a tree; it opens no transaction, so import_json and migrate_json
 * begin one, check the tree with Registry::from_value before the first write, and commit. Account
 * rows are not deleted on the way but updated in place. Database failures travel up as results
 * through the KRV_ macros, and a return before the commit leaves the tables as they were.
 */
#include "store/registry.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "accounts/classify.hpp"
#include "base/file_read.hpp"
#include "base/move.hpp"
#include "base/unicode.hpp"
#include "base/failure_words.hpp"
#include "registry/tree.hpp"

namespace korvelin::store::registry {
namespace {

namespace fs = std::filesystem;
using korvelin::registry::Registry;
namespace tree = korvelin::registry::tree;
using nlohmann::json;

// The column name is chosen here, never taken from outside.
std::string_view owner_column(AliasOwner owner) { return owner == AliasOwner::party ? "party" : "contract"; }

// A column name cannot be a bound parameter, so it is formatted into the text, while the key stays
// a parameter that run_alias_query binds. The key must suit the column: an id for a party, a
// number for a contract.
Result<Statement> prepare_alias_query(Connection& db, AliasOwner owner) {
    return db.prepare(::fmt::format("SELECT pattern FROM alias WHERE {} = ? ORDER BY id", owner_column(owner)));
}

// One run of the alias query, prepared once per shape and reused for every key.
Result<json> run_alias_query(Statement& query, const AliasKey& key) {
    // SQLite refuses to bind to a statement that has been stepped and not reset, so the reset
    // comes before the bind.
    KRV_CHECK(query.reset());
    KRV_CHECK(std::visit([&](const auto& value) { return query.bind(1, value); }, key));
    json patterns = json::array();
    for (;;) {
        KRV_TRY(bool row, query.step());
        if (!row) break;
        KRV_TRY(std::string pattern, query.get<std::string>(0));
        patterns.push_back(std::move(pattern));
    }
    return patterns;
}

// SELECT EXISTS gives exactly one row whatever it finds, so an absent column is a row holding
// false, and no row at all is reported as a failure.
Result<bool> run_column_query(Statement& query, std::string_view column) {
    KRV_CHECK(query.reset());
    KRV_CHECK(query.bind(1, column));
    KRV_TRY(bool row, query.step());
    if (!row) return fail(db_error("запрос столбцов не вернул строки"));
    KRV_TRY(bool present, query.get<bool>(0));
    // The statement has been stepped to its row but not to its end. Resetting it ends the read it
    // holds open, and must come after the value has been taken out.
    KRV_CHECK(query.reset());
    return present;
}

Result<Statement> prepare_column_query(Connection& db) {
    return db.prepare("SELECT EXISTS(SELECT 1 FROM pragma_table_info('party') WHERE name = ?)");
}

// One row of the query in read_parties, fields in the order of its columns. An empty optional
// stands for NULL, which is also what a column the schema lacks yields.
struct PartyRow {
    std::int64_t id = 0;
    std::string label;
    bool owner = false;
    std::optional<std::string> incoming;
    std::optional<std::string> category;
    std::optional<std::string> untracked_bank;  // set only for an untracked party
};

// Asks which of the later columns exist before naming them, because SQLite fails to prepare a
// query that names an unknown column.
Result<std::vector<PartyRow>> read_parties(Connection& db) {
    KRV_TRY(Statement columns, prepare_column_query(db));
    KRV_TRY(bool has_category, run_column_query(columns, "category"));
    KRV_TRY(bool has_untracked, run_column_query(columns, "untracked"));
    // A missing column is replaced by the literal NULL, so positions 0 to 5 hold on any schema.
    // With neither column the text reads "SELECT p.id, p.label, p.owner, p.incoming, NULL, NULL
    // FROM party p". The CASE has no ELSE: a tracked party gives NULL, an untracked one without a
    // bank gives an empty text, and so the two stay apart.
    std::string sql = ::fmt::format(
        "SELECT p.id, p.label, p.owner, p.incoming, {}, {} FROM party p {} ORDER BY p.id",
        has_category ? "c.name" : "NULL",
        has_untracked ? "CASE WHEN p.untracked = 1 THEN COALESCE(p.bank, '') END" : "NULL",
        has_category ? "LEFT JOIN category c ON c.id = p.category" : "");
    KRV_TRY(Statement query, db.prepare(sql));
    std::vector<PartyRow> rows;
    for (;;) {
        KRV_TRY(bool row, query.step());
        if (!row) break;
        PartyRow party;
        KRV_TRY(party.id, query.get<std::int64_t>(0));
        KRV_TRY(party.label, query.get<std::string>(1));
        KRV_TRY(party.owner, query.get<bool>(2));
        KRV_TRY(party.incoming, query.get<std::optional<std::string>>(3));
        KRV_TRY(party.category, query.get<std::optional<std::string>>(4));
        KRV_TRY(party.untracked_bank, query.get<std::optional<std::string>>(5));
        rows.push_back(std::move(party));
    }
    return rows;
}

// Gives one element per contract, not per account: an account with two contracts appears twice
// with the same folder, and an account with none is left out by the inner join.
Result<json> read_contracts(Connection& db) {
    KRV_TRY(Statement query, db.prepare("SELECT a.bank, c.number, a.folder, a.name, a.archived FROM contract c "
                                        "JOIN account a ON a.folder = c.account "
                                        "ORDER BY a.position, a.folder, c.number"));
    json contracts = json::array();
    for (;;) {
        KRV_TRY(bool row, query.step());
        if (!row) break;
        KRV_TRY(std::string bank, query.get<std::string>(0));
        KRV_TRY(std::string number, query.get<std::string>(1));
        KRV_TRY(std::string folder, query.get<std::string>(2));
        KRV_TRY(std::string name, query.get<std::string>(3));
        KRV_TRY(bool archived, query.get<bool>(4));
        contracts.push_back(
            json{{"bank", bank}, {"number", number}, {"folder", folder}, {"name", name}, {"archived", archived}});
    }
    return contracts;
}

// Builds an object keyed by the tail, so if a tail came up twice the later row would replace the
// earlier holder.
Result<json> read_cards(Connection& db) {
    KRV_TRY(Statement query, db.prepare("SELECT tail, holder FROM card ORDER BY tail"));
    json cards = json::object();
    for (;;) {
        KRV_TRY(bool row, query.step());
        if (!row) break;
        KRV_TRY(std::string tail, query.get<std::string>(0));
        KRV_TRY(std::string holder, query.get<std::string>(1));
        cards[tail] = std::move(holder);
    }
    return cards;
}

// Every alias read once, grouped by its owner in id order: one query per party would
// walk the whole table each time. A pattern that is not a text keeps its failure for
// the owner that lists it.
struct AllAliases {
    std::map<std::int64_t, std::vector<Result<std::string>>> by_party;
    // The transparent comparison lets read_aliases search by the cell's text without building a
    // string for each row.
    std::map<std::string, std::vector<Result<std::string>>, std::less<>> by_contract;
};

Result<AllAliases> read_aliases(Connection& db) {
    KRV_TRY(Statement query, db.prepare("SELECT pattern, party, contract FROM alias ORDER BY id"));
    AllAliases all;
    for (;;) {
        KRV_TRY(bool row, query.step());
        if (!row) break;
        const Statement::Cell party = query.cell(1);
        const Statement::Cell contract = query.cell(2);
        // The kind of the cell decides, so a NULL side is skipped. An alias that names both a
        // party and a contract lands in both groups, and one that names neither lands in none.
        if (party.kind == Statement::CellKind::integer)
            all.by_party[party.integer].push_back(query.get<std::string>(0));
        if (contract.kind == Statement::CellKind::text) {
            auto found = all.by_contract.find(contract.text);
            if (found == all.by_contract.end()) found = all.by_contract.try_emplace(std::string(contract.text)).first;
            found->second.push_back(query.get<std::string>(0));
        }
    }
    return all;
}

// An owner with no group gets an empty array, not a failure. A failure kept by read_aliases
// surfaces here, when its owner is asked for; one filed under a number that no contract row bears
// is therefore not reported by list.
template <class Map, class Key>
Result<json> patterns_of(const Map& groups, const Key& key) {
    json patterns = json::array();
    const auto found = groups.find(key);
    if (found == groups.end()) return patterns;
    for (const Result<std::string>& pattern : found->second) {
        if (!pattern) return fail(pattern.error());
        patterns.push_back(*pattern);
    }
    return patterns;
}

// Serves party and contract aliases alike: the column that parameter 2 fills is fixed by the
// INSERT the caller prepared, so the key must be of that owner's kind.
Status insert_alias(Statement& insert, const std::string& pattern, const AliasKey& key) {
    KRV_CHECK(insert.reset());
    KRV_CHECK(insert.bind(1, pattern));
    KRV_CHECK(std::visit([&](const auto& value) { return insert.bind(2, value); }, key));
    return insert.run();
}

// The writes of an import, inside the caller's transaction.
Status write_tree(Connection& db, const json& root) {
    // Aliases go before the contracts and parties they name, so no row points at a deleted one in
    // between. The account table is left out on purpose of the upsert below, which keeps the kind
    // and position of a folder already there.
    KRV_CHECK(db.exec("DELETE FROM alias; DELETE FROM card; DELETE FROM contract; DELETE FROM party;"));
    if (const json* owner = tree::member(root, "owner"); owner != nullptr && owner->is_object())
        KRV_CHECK(insert_party(db, *owner, true));
    for (const json& party : tree::elements(root, "parties")) KRV_CHECK(insert_party(db, party, false));

    KRV_TRY(Statement contract, db.prepare("INSERT INTO contract(number, account) VALUES (?, ?)"));
    KRV_TRY(Statement alias, db.prepare("INSERT INTO alias(pattern, contract) VALUES (?, ?)"));
    for (const json& item : tree::elements(root, "accounts")) {
        const std::string folder = tree::text(item, "folder");
        const std::string number = tree::text(item, "number");
        // The account is written before the contract that names its folder. Two items with one
        // folder make one account row, which ends with the bank, name and archived flag of the
        // later item, and two contract rows.
        KRV_CHECK(upsert_account(db, folder, tree::text(item, "bank"), tree::text(item, "name"), number,
                                 tree::flag(item, "archived")));
        KRV_CHECK(contract.reset());
        KRV_CHECK(contract.bind_all(number, folder));
        KRV_CHECK(contract.run());
        for (const std::string& pattern : tree::texts(item, "aliases"))
            KRV_CHECK(insert_alias(alias, pattern, std::string_view(number)));
    }

    if (const json* cards = tree::member(root, "cards"); cards != nullptr && cards->is_object()) {
        KRV_TRY(Statement card, db.prepare("INSERT INTO card(tail, holder) VALUES (?, ?)"));
        for (const auto& [tail, holder] : cards->items()) {
            KRV_CHECK(card.reset());
            // A holder that is not a text does not stop the import: the card is kept with an empty
            // holder.
            KRV_CHECK(card.bind_all(tail, holder.is_string() ? holder.get<std::string>() : std::string()));
            KRV_CHECK(card.run());
        }
    }
    return {};
}

// The encoding is checked before parsing, so a file in another encoding is refused with its path
// rather than with a parser message.
Result<std::string> read_file(const fs::path& path) {
    Result<std::string> read = files::read_regular_file(path);
    if (!read) return fail(::fmt::format("справочник не прочитан: {}", read.error()));
    std::string out = std::move(read).value();
    if (!unicode::is_valid_utf8(out))
        return fail(::fmt::format("справочник не прочитан: {}: текст не в кодировке UTF-8", path.string()));
    return out;
}

// json::parse reports bad input by throwing. The exception is caught here and becomes a failed
// result like the others; an empty file fails this way too.
Result<json> parse_file(const std::string& text) {
    try {
        return json::parse(text);
    } catch (const json::exception& e) {
        return fail(::fmt::format("справочник не разобран: {}", e.what()));
    }
}

// The legacy file moved aside; an existing file of that name is never replaced.
Status rename_migrated(const fs::path& path, const files::Writer& writer) {
    fs::path target = path;
    // Only the last extension is replaced and the dot is supplied: registry.json becomes
    // registry.json.migrated.
    target.replace_extension("json.migrated");
    auto moved = writer.move(path, target);
    // An occupied target is a successful answer of move, not an error, so it is turned into a
    // failure with the system's words for EEXIST. The order of the test matters: the result is
    // dereferenced only once it is known to hold a value.
    if (!moved || *moved == files::MoveResult::target_exists)
        return fail(::fmt::format("registry.json перенесён в базу, но не переименован: {}",
                                  moved ? words::system_failure(EEXIST) : moved.error()));
    return {};
}

}  // namespace

Result<bool> party_has_column(Connection& db, std::string_view column) {
    KRV_TRY(Statement query, prepare_column_query(db));
    return run_column_query(query, column);
}

// Runs a query for a single owner; list reads all aliases in one pass instead.
Result<json> alias_patterns(Connection& db, AliasOwner owner, const AliasKey& key) {
    KRV_TRY(Statement query, prepare_alias_query(db, owner));
    return run_alias_query(query, key);
}

Result<json> list(Connection& db) {
    KRV_TRY(std::vector<PartyRow> rows, read_parties(db));
    KRV_TRY(const AllAliases aliases, read_aliases(db));
    // Stays null in the tree when no party row is marked as the owner.
    json owner = nullptr;
    json parties = json::array();
    for (PartyRow& row : rows) {
        KRV_TRY(json patterns, patterns_of(aliases.by_party, row.id));
        json party{{"label", std::move(row.label)}, {"aliases", std::move(patterns)}};
        // The owner's object carries its label and aliases alone and is kept out of "parties".
        if (row.owner) {
            owner = std::move(party);
            continue;
        }
        if (row.incoming) party["incoming"] = std::move(*row.incoming);
        if (row.category) party["category"] = std::move(*row.category);
        // A present value means untracked, even when it is empty: the tree then gets "bank" as an
        // empty text, which insert_party turns back into NULL.
        if (row.untracked_bank) {
            party["untracked"] = true;
            party["bank"] = std::move(*row.untracked_bank);
        }
        parties.push_back(std::move(party));
    }

    KRV_TRY(json accounts, read_contracts(db));
    for (json& contract : accounts) {
        KRV_TRY(json patterns, patterns_of(aliases.by_contract, contract["number"].get_ref<const std::string&>()));
        contract["aliases"] = std::move(patterns);
    }

    KRV_TRY(json cards, read_cards(db));
    return json{{"owner", std::move(owner)},
                {"accounts", std::move(accounts)},
                {"parties", std::move(parties)},
                {"cards", std::move(cards)}};
}

Result<Registry> load(Connection& db) {
    KRV_TRY(json root, list(db));
    return Registry::from_value(root);
}

// Adds three counts and compares the sum with zero, so a single alias, the owner's included, makes
// the registry non-empty. Account and card rows do not count.
Result<bool> is_empty(Connection& db) {
    KRV_TRY(Statement query, db.prepare("SELECT (SELECT COUNT(*) FROM contract) + (SELECT COUNT(*) FROM party "
                                        "WHERE owner = 0) + (SELECT COUNT(*) FROM alias)"));
    KRV_TRY(bool row, query.step());
    if (!row) return fail(db_error("запрос справочника не вернул строки"));
    KRV_TRY(std::int64_t count, query.get<std::int64_t>(0));
    return count == 0;
}

Status upsert_account(Connection& db, std::string_view folder, std::string_view bank, std::string_view name,
                      std::string_view contract_number, bool archived) {
    // A number that classify does not recognise still gets a kind, the general "счёт". The value
    // matters only for a new folder, as the conflict branch does not set it.
    auto cls = accounts::classify(contract_number);
    std::string kind = cls ? cls->kind : std::string("счёт");
    return db.execute(
        "INSERT INTO account(folder, bank, name, kind, archived) VALUES (?, ?, ?, ?, ?) "
        "ON CONFLICT(folder) DO UPDATE SET bank = excluded.bank, name = excluded.name, archived = excluded.archived",
        folder, bank, name, kind, archived);
}

Status insert_party(Connection& db, const json& party, bool owner) {
    const json* incoming = tree::member(party, "incoming");
    std::optional<std::string> incoming_text;
    // An "incoming" that is absent or not a text is stored as NULL, and list then leaves the key
    // out.
    if (incoming != nullptr && incoming->is_string()) incoming_text = incoming->get<std::string>();
    KRV_CHECK(db.execute("INSERT INTO party(label, owner, incoming, untracked, bank) VALUES (?, ?, ?, ?, NULLIF(?, ''))",
                         tree::text(party, "label"), owner, incoming_text, tree::flag(party, "untracked"),
                         tree::text(party, "bank")));
    // The id must be taken before the aliases go in, since each insert into a table with row ids
    // changes what last_insert_rowid returns.
    const std::int64_t id = db.last_insert_rowid();
    KRV_TRY(Statement alias, db.prepare("INSERT INTO alias(pattern, party) VALUES (?, ?)"));
    for (const std::string& pattern : tree::texts(party, "aliases")) KRV_CHECK(insert_alias(alias, pattern, id));
    return {};
}

Status import_json(Connection& db, const json& root) {
    // Built only to see whether it can be; the registry itself is discarded.
    KRV_CHECK(Registry::from_value(root));
    KRV_TRY(Transaction tx, Transaction::begin(db));
    KRV_CHECK(write_tree(db, root));
    return tx.commit();
}

Result<Registry> migrate_json(Connection& db, const fs::path& path, const files::Writer& writer) {
    {
        // The write lock first: two starts never both find the registry empty.
        KRV_TRY(Transaction tx, Transaction::begin(db, TxBehavior::immediate));
        KRV_TRY(bool empty, is_empty(db));
        std::error_code ec;
        // Whatever lies at the name (a link or a pipe too) is read as the reader reads,
        // which refuses all but a regular file of the user's.
        const fs::file_status status = fs::symlink_status(path, ec);
        // A missing file, or a status that cannot be read, skips the migration without a failure.
        // A registry that already has content leaves the file untouched under its old name.
        if (empty && !ec && fs::exists(status)) {
            KRV_TRY(std::string text, read_file(path));
            KRV_TRY(json root, parse_file(text));
            KRV_CHECK(Registry::from_value(root));
            KRV_CHECK(write_tree(db, root));
            // The commit comes before the rename. If it fails, the file still bears its name and
            // the next start tries again. If the rename fails, this call fails but the rows stay,
            // and once they include a contract, a party or an alias the next start loads them and
            // passes the file by.
            KRV_CHECK(tx.commit());
            KRV_CHECK(rename_migrated(path, writer));
        }
    }
    // Runs after the block has ended the transaction, so the write lock is no longer held while
    // the registry is read. A transaction left uncommitted there has written nothing.
    return load(db);
}

}  // namespace korvelin::store::registry
