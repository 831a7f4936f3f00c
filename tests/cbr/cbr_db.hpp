#pragma once
// A real database for the central-bank tests, opened as the program opens it.
#include <map>
#include <string>

#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin::testing {

struct CbrDb {
    TempDir dir;
    std::filesystem::path path = dir / "korvelin.db";
    store::Connection db = open();

    // Every database starts as a copy of one fresh database, built once: a writing
    // open of a new file runs every schema step.
    store::Connection open() {
        static const TempDir template_dir;
        static const std::filesystem::path fresh = [] {
            std::filesystem::path p = template_dir / "fresh.db";
            auto db = store::schema::open_rw(p, files::real_writer(), testing::write_key());
            if (!db) throw std::runtime_error(db.error());
            return p;
        }();
        std::filesystem::copy_file(fresh, path);
        auto db = store::schema::open_rw(path, files::real_writer(), testing::write_key());
        if (!db) throw std::runtime_error(db.error());
        return std::move(db).value();
    }

    // A statement of an account in that currency whose first day is `from`.
    void add_statement(const std::string& currency, const std::string& from) {
        ++statements;
        std::string n = std::to_string(statements);
        exec_sql(db, "INSERT OR IGNORE INTO account(folder, bank, name, kind) VALUES ('t-bank/" + currency +
                         "', 't-bank', 'Счёт " + currency + "', 'счёт физлица');"
                         "INSERT INTO statement(account, contract, currency, period_from, covered_to, file_sha256, "
                         "imported_at) VALUES ('t-bank/" + currency + "', '4081', '" + currency + "', '" + from +
                         "', '" + from + "', 'sha" + n + "', '2024-06-20');");
    }

    void put_rate(const std::string& currency, const std::string& day, const std::string& rate) {
        exec_sql(db, "INSERT INTO cbr_rate(currency, day, rate) VALUES ('" + currency + "', '" + day + "', '" + rate +
                         "')");
    }

    // Day → stored text of one currency.
    std::map<std::string, std::string> rates(const std::string& currency) {
        std::map<std::string, std::string> out;
        auto stmt = db.prepare("SELECT day, rate FROM cbr_rate WHERE currency = ?1");
        if (!stmt) throw std::runtime_error(stmt.error());
        (void)stmt->bind(1, currency);
        while (*stmt->step()) out[*stmt->get<std::string>(0)] = *stmt->get<std::string>(1);
        return out;
    }

    int statements = 0;
};

}  // namespace korvelin::testing
