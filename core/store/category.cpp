#include "store/category.hpp"

#include "category/category.hpp"

namespace korvelin::store::category {

namespace builtin = ::korvelin::category;

Status seed(Connection& db) {
    KRV_TRY(Statement insert_category,
            db.prepare("INSERT INTO category(code, name, kind, position) VALUES (?, ?, ?, ?)"));
    KRV_TRY(Statement insert_rule, db.prepare("INSERT INTO category_rule(category, pattern) VALUES (?, ?)"));
    std::int64_t position = 0;
    for (const auto& entry : builtin::INITIAL) {
        KRV_CHECK(insert_category.reset());
        KRV_CHECK(insert_category.bind_all(entry.code, entry.name, builtin::kind_text(entry.kind), position++));
        KRV_CHECK(insert_category.run());
        std::int64_t id = db.last_insert_rowid();
        for (std::string_view rule : entry.rules) {
            KRV_CHECK(insert_rule.reset());
            KRV_CHECK(insert_rule.bind_all(id, rule));
            KRV_CHECK(insert_rule.run());
        }
    }
    return db.execute(
        "UPDATE party SET category = (SELECT id FROM category WHERE code = 'salary'), incoming = NULL "
        "WHERE incoming = 'salary'");
}

Status seed_supplement(Connection& db) {
    KRV_TRY(Statement find, db.prepare("SELECT id FROM category WHERE name = ?"));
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
            continue;
        } else {
            KRV_CHECK(insert_category.reset());
            KRV_CHECK(insert_category.bind_all(entry.name, builtin::kind_text(entry.kind)));
            KRV_CHECK(insert_category.run());
            id = db.last_insert_rowid();
        }
        for (std::string_view rule : entry.rules) {
            KRV_CHECK(builtin::parse_rule(rule));
            KRV_CHECK(insert_rule.reset());
            KRV_CHECK(insert_rule.bind_all(id, rule));
            KRV_CHECK(insert_rule.run());
        }
    }
    return {};
}

}  // namespace korvelin::store::category
