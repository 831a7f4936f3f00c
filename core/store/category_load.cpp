/*
 * Reads the category directory from the database into memory, or gives the built-in set when there
 * is no category table. Categories are read first, since rules and manual choices are then tied to
 * them by their index in the loaded list and not by id. Any row that cannot be read, or a rule
 * that does not compile, fails the whole load.
 */
#include <unordered_map>

#include "store/category.hpp"

namespace korvelin::store::category {

using korvelin::category::builtin;
using korvelin::category::Categories;
using korvelin::category::Category;
using korvelin::category::CategoryRule;
using korvelin::category::parse_kind;
using korvelin::category::parse_rule;

Result<Categories> load(Connection& db) {
    {
        // The inner block ends this statement's life before the directory itself is read.
        KRV_TRY(Statement exists,
                db.prepare("SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE name = 'category')"));
        KRV_TRY(bool row, exists.step());
        // EXISTS answers with a row even when the table is absent, so no row at all is a database
        // error and not a missing table.
        if (!row) return fail(db_error("запрос таблицы категорий не вернул строки"));
        KRV_TRY(bool has_table, exists.get<bool>(0));
        if (!has_table) return builtin();
    }

    Categories out;
    // From database id to index in out.categories. With ids 5 and 9 loaded in that order it holds
    // 5 to 0 and 9 to 1.
    std::unordered_map<std::int64_t, std::size_t> index_of;

    // The id settles the order of categories that share a position.
    KRV_TRY(Statement categories, db.prepare("SELECT id, code, name, kind FROM category ORDER BY position, id"));
    for (;;) {
        KRV_TRY(bool row, categories.step());
        if (!row) break;
        Category category;
        KRV_TRY(category.id, categories.get<std::int64_t>(0));
        KRV_TRY(category.code, categories.get<std::optional<std::string>>(1));
        KRV_TRY(category.name, categories.get<std::string>(2));
        KRV_TRY(std::string kind, categories.get<std::string>(3));
        KRV_TRY(category.kind, parse_kind(kind));
        // Taken before the push, when the size equals the index the category is about to get.
        index_of[category.id] = out.categories.size();
        out.categories.push_back(std::move(category));
    }

    // Newest first: the rules keep this order in the list, which is what lets a later rule be
    // tried before the older ones.
    KRV_TRY(Statement rules, db.prepare("SELECT category, pattern FROM category_rule ORDER BY id DESC"));
    for (;;) {
        KRV_TRY(bool row, rules.step());
        if (!row) break;
        KRV_TRY(std::int64_t category, rules.get<std::int64_t>(0));
        KRV_TRY(std::string pattern, rules.get<std::string>(1));
        auto found = index_of.find(category);
        if (found == index_of.end()) continue;  // rule of a category that is gone
        // Compiled only once its category is found, so a bad pattern left over from a missing
        // category does not fail the load.
        KRV_TRY(RegexPtr compiled, parse_rule(pattern));
        out.rules.push_back(CategoryRule{std::move(compiled), found->second, korvelin::category::rule_needle(pattern)});
    }

    // Needs no ordering, because the choices go into a map keyed by account and fp.
    KRV_TRY(Statement manual, db.prepare("SELECT account, fp, category FROM op_category"));
    for (;;) {
        KRV_TRY(bool row, manual.step());
        if (!row) break;
        KRV_TRY(std::string account, manual.get<std::string>(0));
        KRV_TRY(std::string fp, manual.get<std::string>(1));
        KRV_TRY(std::int64_t category, manual.get<std::int64_t>(2));
        auto found = index_of.find(category);
        if (found == index_of.end()) continue;  // choice of a category that is gone
        out.manual[{std::move(account), std::move(fp)}] = found->second;
    }
    return out;
}

}  // namespace korvelin::store::category
