// Spreadsheets and OFX files mapped into statements: a sheet's date, number and formula
// cells read under its profile and checked along its balance column, an OFX file's fields
// becoming operations with the closing it prints kept to be joined.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "bankfiles/file_statements.hpp"
#include "bankfiles/ofx.hpp"
#include "bankfiles/table.hpp"
#include "support/sheet_files.hpp"

namespace korvelin::bankfiles {
namespace {

using namespace korvelin::testing;
using ::testing::HasSubstr;

// Takes sheet and OFX bytes all the way to statements and checks the figures, the dates and the
// wording of refusals. A sheet goes through three steps in order: the profile is checked, the
// table is read from the sheet that profile names, and the table is mapped under the same profile.
// This helper chains them and hands back the first failure, so a test sees one error whichever
// step gave it. An OFX table is mapped with a null profile instead. Money is compared in whole
// kopecks, so no rounding hides a difference.
Result<FileStatements> sheet_statements(const std::string& bytes) {
    Result<Profile> profile = checked_profile(chain_xlsx_profile());
    if (!profile) return profile.failure();
    KRV_TRY(const Table table, read_table(bytes, TableRequest{.encoding = {}, .delimiter = {}, .sheet = profile->sheet}));
    return file_statements(table, &*profile, {});
}

TEST(SheetStatements, ABalanceColumnNewestFirstIsCheckedAndStoredOldestFirst) {
    Result<FileStatements> file = sheet_statements(chain_xlsx());
    ASSERT_TRUE(file.ok()) << file.error();
    ASSERT_EQ(file->statements.size(), 1U);
    const statement::Statement& st = file->statements[0];
    EXPECT_EQ(st.level, statement::Level::balance);
    EXPECT_EQ(st.contract, kSheetAccount);
    // Opening and closing differ by 69950 kopecks, which the three operations must add up to: the
    // middle one is -50050, so the other two together bring 120000.
    EXPECT_EQ(*st.opening, Decimal::from_kopecks(100000));
    EXPECT_EQ(*st.closing, Decimal::from_kopecks(169950));
    ASSERT_EQ(st.operations.size(), 3U);
    // Index 0 is the earliest day although the sheet lists the newest first, so the period's start
    // matches the first operation here.
    EXPECT_EQ(day::dotted(st.operations[0].date), "01.03.2024");
    EXPECT_EQ(st.operations[1].amount, Decimal::from_kopecks(-50050));
    EXPECT_EQ(st.operations[1].description, "Кафе «Ромашка»");
    EXPECT_EQ(day::dotted(st.period_from), "01.03.2024");
    EXPECT_EQ(day::dotted(st.period_to), "05.03.2024");

    // Whichever way the fixture breaks the book, the refusal has to come from the balance chain;
    // an error about a date or a header would not contain these words.
    for (const int broken : {1, 2, 3}) {
        Result<FileStatements> refused = sheet_statements(chain_xlsx(broken));
        ASSERT_FALSE(refused.ok()) << broken;
        EXPECT_THAT(refused.error(), HasSubstr("не сходится")) << refused.error();
    }
}

TEST(SheetStatements, AProfileNamesItsSheetAndAFileWithoutItIsRefused) {
    Profile other = chain_xlsx_profile();
    other.sheet = "Пояснения";
    // The profile check sees no file, so the changed sheet name passes here and is first tried
    // against a book in read_table.
    Result<Profile> checked = checked_profile(other);
    ASSERT_TRUE(checked.ok()) << checked.error();
    Result<Table> table = read_table(chain_xlsx(), TableRequest{.encoding = {}, .delimiter = {}, .sheet = checked->sheet});
    ASSERT_TRUE(table.ok()) << table.error();
    EXPECT_EQ(table->sheet, "Пояснения");
    EXPECT_EQ(table->sheets, (std::vector<std::string>{"Выписка", "Пояснения"}));
    // Reading succeeded because the book does hold this sheet; it is the mapping that finds
    // another header in row 1.
    EXPECT_THAT(file_statements(*table, &*checked, {}).error(), HasSubstr("заголовок в строке 1 не тот"));

    other.sheet = "Нет такого";
    // Here the unknown name stops the reading itself, so there is no table to map.
    Result<Table> missing = read_table(chain_xlsx(), TableRequest{.encoding = {}, .delimiter = {}, .sheet = other.sheet});
    EXPECT_THAT(missing.error(), HasSubstr("в книге нет листа «Нет такого»"));

    // Encoding and delimiter are filled in as a CSV profile would have them, which leaves the
    // sheet name as the thing refused.
    Profile csv_sheet = chain_xlsx_profile();
    csv_sheet.format = "csv";
    csv_sheet.encoding = "utf-8";
    csv_sheet.delimiter = ";";
    EXPECT_THAT(checked_profile(csv_sheet).error(), HasSubstr("лист задаётся только для таблиц XLSX"));
}

// A sheet mapped under a profile whose decimal mark is a comma: number cells come as the
// sheet shows them ("-79.20"), text cells as the bank wrote them ("1 000,50"), and a
// text that holds neither mark reads alike under both. A cell no form reads is refused
// in the profile's own words.
TEST(SheetStatements, AmountsReadInTheSheetsFormAndTheProfilesAlike) {
    Result<Profile> profile = checked_profile(chain_xlsx_profile());
    ASSERT_TRUE(profile.ok()) << profile.error();
    // The table is made by hand, without a workbook, so that the second amount can be any
    // spelling. Its balances fit one amount alone: 2000.50 - 79.20 = 1921.30, then 1921.30 + 12 =
    // 1933.30.
    const auto table_of = [](std::string_view second_amount) {
        Table table{.kind = FileKind::xlsx, .encoding = Encoding::utf8, .delimiter = ';', .rows = {},
                    .sheets = {"Выписка"}, .sheet = "Выписка"};
        const std::vector<std::vector<std::string>> rows = {{"Дата", "Сумма", "Описание", "Остаток"},
                                                            {"01.03.2024", "1 000,50", "Зарплата", "2 000,50"},
                                                            {"02.03.2024", std::string(second_amount), "Кафе", "1921.30"},
                                                            {"03.03.2024", "12", "Проценты", "1 933,30"}};
        for (const std::vector<std::string>& cells : rows) {
            std::string row = cells.front();
            // The separator goes before each cell but the first, so four cells carry three
            // separators.
            for (std::size_t c = 1; c < cells.size(); ++c) row += kCellSeparator + cells[c];
            table.rows.push_back(row);
        }
        return table;
    };
    // Point, comma, and a comma with the typographic minus and one decimal: all three must come to
    // -7920 kopecks.
    for (const std::string_view amount : {"-79.20", "-79,20", "−79,2"}) {
        Result<FileStatements> file = file_statements(table_of(amount), &*profile, {});
        ASSERT_TRUE(file.ok()) << amount << ": " << file.error();
        const statement::Statement& st = file->statements.at(0);
        EXPECT_EQ(st.level, statement::Level::balance) << amount;
        // No row states the opening. It is worked back from the first one: balance 2000.50 less
        // amount 1000.50 gives 1000.00.
        EXPECT_EQ(*st.opening, Decimal::from_kopecks(100000)) << amount;
        ASSERT_EQ(st.operations.size(), 3U) << amount;
        EXPECT_EQ(st.operations[0].amount, Decimal::from_kopecks(100050)) << amount;
        EXPECT_EQ(st.operations[1].amount, Decimal::from_kopecks(-7920)) << amount;
        // With no decimal mark the text is whole roubles, so "12" is 1200 kopecks and not 12.
        EXPECT_EQ(st.operations[2].amount, Decimal::from_kopecks(1200)) << amount;
    }
    // Both marks at once, a word, and a third decimal finer than a kopeck. The refusal quotes the
    // cell as it was written.
    for (const std::string_view amount : {"-79,2.0", "семьдесят", "-79.205"}) {
        Result<FileStatements> refused = file_statements(table_of(amount), &*profile, {});
        ASSERT_FALSE(refused.ok()) << amount;
        EXPECT_THAT(refused.error(), HasSubstr(fmt::format("не сумма «{}»", amount))) << refused.error();
    }
}

TEST(OfxStatements, FieldsBecomeOperationsAndThePrintedClosingWaitsToBeJoined) {
    OfxSpec spec = ofx_month(1, "10000.00");
    Result<Table> table = read_table(ofx_month_bytes(spec), {});
    ASSERT_TRUE(table.ok()) << table.error();
    EXPECT_EQ(table->kind, FileKind::ofx);
    Result<FileStatements> file = file_statements(*table, nullptr, {});
    ASSERT_TRUE(file.ok()) << file.error();
    ASSERT_EQ(file->statements.size(), 1U);
    const statement::Statement& st = file->statements[0];
    EXPECT_EQ(st.bank, "file");
    EXPECT_EQ(st.bank_name, "Северный банк");
    EXPECT_EQ(st.contract, kOfxAccount);
    EXPECT_EQ(st.currency, "RUB");
    EXPECT_EQ(day::dotted(st.period_from), "01.01.2024");
    EXPECT_EQ(day::dotted(st.period_to), "31.01.2024");
    EXPECT_EQ(day::dotted(*st.created), "01.02.2024");
    // A closing without an opening proves nothing about the operations, so the level stays none
    // and the printed figure is kept in a field of its own.
    EXPECT_EQ(st.level, statement::Level::none);
    EXPECT_FALSE(st.opening);
    EXPECT_EQ(*st.printed_closing, Decimal::from_kopecks(1250000));
    ASSERT_EQ(st.operations.size(), 2U);
    EXPECT_EQ(day::dotted(st.operations[0].date), "05.01.2024");
    EXPECT_EQ(st.operations[0].time, "12:00");
    EXPECT_EQ(st.operations[0].amount, Decimal::from_kopecks(-150000));
    EXPECT_EQ(st.operations[0].doc_id, "M1-1");
    EXPECT_EQ(st.operations[0].description, "Кофейня «Зерно» оплата картой");
    // A missing time is an empty optional, not midnight.
    EXPECT_FALSE(st.operations[1].time);
    EXPECT_EQ(st.operations[1].description, "Зарплата");
}

TEST(OfxStatements, RefusesWhatOneStatementPerAccountCannotHold) {
    // Gives the error of whichever step refuses, reading or mapping. If both pass it gives an
    // empty string, which fails the HasSubstr checks below.
    const auto refusal = [](const OfxSpec& spec) {
        Result<Table> table = read_table(ofx_month_bytes(spec), {});
        if (!table) return table.error();
        Result<FileStatements> file = file_statements(*table, nullptr, {});
        return file ? std::string() : file.error();
    };
    // Each spec spoils one field of a good January month, so the refusal can be tied to that
    // field. Here 15 February falls after the period's last day, 31 January.
    OfxSpec outside = ofx_month(1, "0");
    outside.operations[1].posted = "20240215";
    EXPECT_THAT(refusal(outside), HasSubstr("вне периода выписки"));
    OfxSpec no_day = ofx_month(1, "0");
    // An OFX date is written as digits without dashes, 20240105 for this day.
    no_day.operations[0].posted = "2024-01-05";
    EXPECT_THAT(refusal(no_day), HasSubstr("DTPOSTED «2024-01-05» не читается как день"));
    OfxSpec no_amount = ofx_month(1, "0");
    no_amount.operations[0].amount = "1.234.5";
    EXPECT_THAT(refusal(no_amount), HasSubstr("TRNAMT"));
    OfxSpec no_account = ofx_month(1, "0");
    no_account.account = "";
    EXPECT_THAT(refusal(no_account), HasSubstr("нет номера счёта"));
    // Balances are typed for one account; they must end on the closing the file prints.
    Result<Table> table = read_table(ofx_month_bytes(ofx_month(1, "100.00")), {});
    ASSERT_TRUE(table.ok());
    ImportChoices typed;
    // The month's operations add up to 2500.00, so an opening of 100.00 must end on 2600.00. The
    // closing typed here is 2601.00, one rouble off.
    typed.balances = TypedBalances{Decimal::from_kopecks(10000), Decimal::from_kopecks(260100)};
    EXPECT_THAT(file_statements(*table, nullptr, typed).error(), HasSubstr("не сходится"));
    typed.balances = TypedBalances{Decimal::from_kopecks(10000), Decimal::from_kopecks(260000)};
    Result<FileStatements> ok = file_statements(*table, nullptr, typed);
    ASSERT_TRUE(ok.ok()) << ok.error();
    // Typed balances that agree with the operations and the printed closing lift the level from
    // none to typed.
    EXPECT_EQ(ok->statements[0].level, statement::Level::typed);
}

}  // namespace
}  // namespace korvelin::bankfiles
