// What the mapping screen is first shown of a file: a workbook read on the sheet that holds
// its table, not on a summary before it; a file that names no account previewed whole, the
// number asked for as the file's, pinned on none of its rows.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bank_file_commands.hpp"
#include "support/bank_files.hpp"
#include "support/xlsx_builder.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using testing::bytes_of;
using testing::inline_cell;
using testing::number_cell;
using testing::SheetRows;

using MappingPreview = testing::BankFileCommands;

SheetRows summary(const std::string& name) {
    return {name, {{inline_cell("Сводка по счёту")}, {inline_cell("Итого за март"), number_cell("1200")}}};
}

SheetRows operations(const std::string& name) {
    return {name,
            {{inline_cell("Дата"), inline_cell("Сумма"), inline_cell("Описание")},
             {inline_cell("01.03.2024"), number_cell("-300"), inline_cell("Аптека")}}};
}

TEST_F(MappingPreview, AWorkbookOpensOnTheFirstSheetWithAStatementsHeader) {
    // The database the program makes at its start.
    ASSERT_FALSE(save(testing::tbank_profile()).contains("refused"));
    struct Case {
        std::string what;
        std::vector<SheetRows> sheets;
        std::string opened;
    };
    const Case cases[] = {
        {"a summary before the operations", {summary("Сводка"), summary("Пояснения"), operations("Операции")}, "Операции"},
        {"the table first", {operations("Выписка"), summary("Сводка")}, "Выписка"},
        {"no sheet a table", {summary("Сводка"), summary("Пояснения")}, "Сводка"},
        {"two tables", {summary("Сводка"), operations("Март"), operations("Апрель")}, "Март"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const json preview = call("file_preview", {{"name", "книга.xlsx"}, {"data", bytes_of(testing::xlsx_bytes(c.sheets))}});
        ASSERT_EQ(preview["format"], "xlsx") << preview;
        EXPECT_EQ(preview["sheet"], c.opened);
        EXPECT_EQ(preview["sheets"].size(), c.sheets.size());
        const bool table = c.opened == "Операции" || c.opened == "Выписка" || c.opened == "Март";
        EXPECT_EQ(preview["rows"][0][0], table ? "Дата" : "Сводка по счёту");
    }
}

TEST_F(MappingPreview, AFileWithoutAnAccountNumberIsPreviewedWholeAndTheNumberAskedOfTheFile) {
    ASSERT_FALSE(save(testing::tbank_profile()).contains("refused"));
    bankfiles::Profile nameless = testing::vtb_profile();
    nameless.account_number.reset();
    const json preview = call("file_preview", {{"name", "vtb.csv"}, {"data", bytes_of(testing::vtb_csv())},
                                               {"profile", json::parse(records::to_json(nameless))}});
    ASSERT_TRUE(preview["statement"].is_object()) << preview;
    EXPECT_EQ(preview["statement"]["account_number"], "");
    EXPECT_GT(preview["statement"]["operations"].get<int>(), 0);
    EXPECT_FALSE(preview["statement"]["first"].empty());
    EXPECT_EQ(preview["problems"], json({"укажите номер счёта: в файле его нет"}));

    // With the number typed, nothing stands in the way.
    const json whole = call("file_preview", {{"name", "vtb.csv"}, {"data", bytes_of(testing::vtb_csv())},
                                             {"profile", json::parse(records::to_json(testing::vtb_profile()))}});
    EXPECT_EQ(whole["problems"], json::array()) << whole;
    EXPECT_EQ(whole["statement"]["operations"], preview["statement"]["operations"]);
    EXPECT_EQ(whole["statement"]["account_number"], testing::kVtbAccount);
}

}  // namespace
}  // namespace korvelin
