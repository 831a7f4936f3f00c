// One operation written two ways is one fingerprint: a CSV month then a sheet of the same
// month add nothing, and a database of the previous version, whose bank files' rows took
// their amounts as written, is brought to amounts at two places.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "bank_file_commands.hpp"
#include "base/decimal.hpp"
#include "notation/day.hpp"
#include "store/import/fingerprint.hpp"
#include "support/bank_files.hpp"
#include "support/db_builder.hpp"
#include "support/must.hpp"
#include "support/sheet_files.hpp"

namespace korvelin {
namespace {

using nlohmann::json;

using BankFileFingerprints = testing::BankFileCommands;

// A sheet and a CSV of the same March (chain_xlsx's rows), the CSV writing kopecks.
std::string march_csv() {
    return testing::csv_text({{"Дата", "Сумма", "Описание", "Остаток"},
                              {"01.03.2024", "1 500,00", "Пополнение", "2 500,00"},
                              {"03.03.2024", "-500,50", "Кафе «Ромашка»", "1 999,50"},
                              {"05.03.2024", "-300,00", "Аптека", "1 699,50"}},
                             ';');
}

bankfiles::Profile march_csv_profile() {
    bankfiles::Profile profile = testing::chain_xlsx_profile();
    profile.name = "Банк таблиц CSV";
    profile.format = "csv";
    profile.sheet.reset();
    profile.encoding = "utf-8";
    profile.delimiter = ";";
    return profile;
}

TEST_F(BankFileFingerprints, ACsvMonthThenASheetOfTheSameMonthAddsNothing) {
    ASSERT_FALSE(save(march_csv_profile()).contains("refused"));
    ASSERT_FALSE(save(testing::chain_xlsx_profile()).contains("refused"));
    const json csv = bring("март.csv", march_csv(), "Таблица");
    ASSERT_EQ(csv["level"], "balance") << csv;
    const json sheet = import("март.xlsx", testing::chain_xlsx());
    ASSERT_EQ(sheet["ok"], true) << sheet;
    EXPECT_EQ(sheet["added"], 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM operation"), 3);
}

// The fingerprint the previous version gave a row: its amount as its file wrote it.
std::string old_fingerprint(const std::string& date, const std::string& amount, const std::string& description) {
    statement::ParsedOperation op;
    op.date = testing::must(notation::parse_day(date));
    op.amount = testing::must(Decimal::parse(amount));
    op.description = description;
    return store::import::fingerprint(op);
}

TEST_F(BankFileFingerprints, ADatabaseOfThePreviousVersionTakesFingerprintsAtTwoPlaces) {
    ASSERT_FALSE(save(testing::chain_xlsx_profile()).contains("refused"));
    ASSERT_FALSE(save(march_csv_profile()).contains("refused"));
    ASSERT_EQ(bring("март.xlsx", testing::chain_xlsx(), "Таблица")["level"], "balance");
    // The rows as the previous version stored them: amounts as the sheet wrote them, a
    // category and a proposal on two of them, and a row whose fingerprint no form gives.
    struct Row {
        const char* date;
        const char* written;
        const char* description;
    };
    const Row rows[] = {{"2024-03-01", "1500", "Пополнение"},
                        {"2024-03-03", "-500.5", "Кафе «Ромашка»"},
                        {"2024-03-05", "-300", "Аптека"}};
    std::map<std::string, std::string> now;
    {
        store::Connection db = testing::open_plain(context_.data.database);
        for (const Row& r : rows) {
            now[r.date] = testing::query_text(db, std::string("SELECT fp FROM operation WHERE date = '") + r.date + "'");
            ASSERT_TRUE(db.execute("UPDATE operation SET fp = ? WHERE date = ?",
                                   old_fingerprint(r.date, r.written, r.description), r.date));
        }
        const std::string account = testing::query_text(db, "SELECT account FROM operation LIMIT 1");
        ASSERT_TRUE(db.execute("INSERT INTO op_category(account, fp, category) VALUES (?, ?, (SELECT MIN(id) FROM category))",
                               account, old_fingerprint("2024-03-03", "-500.5", "Кафе «Ромашка»")));
        ASSERT_TRUE(db.execute("INSERT INTO proposal(created, category, account, fp) "
                               "VALUES ('2024-04-01', (SELECT MIN(id) FROM category), ?, ?)",
                               account, old_fingerprint("2024-03-05", "-300", "Аптека")));
        ASSERT_TRUE(db.execute("INSERT INTO operation(statement_id, account, contract, currency, book_date, date, amount, "
                               "description, fp) SELECT statement_id, account, contract, currency, '2024-02-10', "
                               "'2024-02-10', -100, 'Чужая строка', 'отпечаток, которого не воспроизвести' "
                               "FROM operation LIMIT 1"));
        testing::exec_sql(db, "PRAGMA user_version = 15");
    }
    // The next call opens the database and brings it to this version.
    const json csv = import("март.csv", march_csv());
    ASSERT_EQ(csv["ok"], true) << csv;
    EXPECT_EQ(csv["added"], 0);
    EXPECT_EQ(testing::user_version(context_.data.database), static_cast<std::int64_t>(store::schema::kSchemaVersion));
    EXPECT_EQ(count("SELECT COUNT(*) FROM operation"), 4);
    for (const Row& r : rows)
        EXPECT_EQ(text(std::string("SELECT fp FROM operation WHERE date = '") + r.date + "'"), now[r.date]) << r.date;
    EXPECT_EQ(text("SELECT fp FROM operation WHERE date = '2024-02-10'"), "отпечаток, которого не воспроизвести");
    EXPECT_EQ(text("SELECT fp FROM op_category"), now["2024-03-03"]);
    EXPECT_EQ(text("SELECT fp FROM proposal"), now["2024-03-05"]);
}

}  // namespace
}  // namespace korvelin
