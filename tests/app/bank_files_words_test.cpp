// Bank files read as they are and told in the user's words: names a file brings lose what
// shows nothing, a path is no account number, the preview shows the closing the import
// stores, and the journal says what is known of a statement left unchecked.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bank_file_commands.hpp"
#include "support/bank_files.hpp"
#include "support/db_builder.hpp"
#include "support/sheet_files.hpp"
#include "support/temp_dir.hpp"
#include "support/xlsx_builder.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using testing::bytes_of;

using BankFileWords = testing::BankFileCommands;

// An OFX 2 month in UTF-8, so that it can carry any character.
std::string utf8_ofx(testing::OfxSpec spec) {
    // The spec comes by value, so the caller's own version and charset stay as they were.
    spec.version = 2;
    spec.charset = "UTF-8";
    return testing::ofx_text(spec);
}

TEST_F(BankFileWords, NamesFromAFileLoseInvisibleCharactersAndAPathIsNoAccountNumber) {
    testing::OfxSpec spec = testing::ofx_month(1, "0.00");
    // U+200B is a zero-width space and U+202E a right-to-left override. Both must go, while the
    // ordinary space between the two words stays.
    spec.organisation = "Северный\u200B банк\u202E";
    // A pair of direction isolates around the first word. The guillemets are visible and must
    // survive, and the stored description goes on after the name with the operation's further
    // text.
    spec.operations[0].name = "\u2067Кофейня\u2069 «Зерно»";
    const json reply = bring("jan.ofx", utf8_ofx(spec), "Счёт");
    ASSERT_EQ(reply["ok"], true) << reply;
    EXPECT_EQ(text("SELECT bank_name FROM account"), "Северный банк");
    EXPECT_EQ(text("SELECT description FROM operation WHERE date = '2024-01-05'"), "Кофейня «Зерно» оплата картой");

    testing::OfxSpec path = testing::ofx_month(1, "0.00");
    // Dots and slashes fall outside the digits, letters, spaces and hyphens that the refusal
    // lists.
    path.account = "../../x/.";
    const json refused = import("path.ofx", utf8_ofx(path));
    EXPECT_EQ(refused["ok"], false) << refused;
    EXPECT_NE(refused["message"].get<std::string>().find(
                  "path.ofx: номер счёта «../../x/.» недопустим: в нём могут быть только цифры, буквы, пробелы и дефисы"),
              std::string::npos)
        << refused;
    // A non-null "unknown" marks a file waiting for a new account. Null here means the refused
    // file is not offered for one.
    EXPECT_EQ(refused["unknown"], nullptr);
    // The one contract is that of the January file above, so the refusal created nothing.
    EXPECT_EQ(count("SELECT COUNT(*) FROM contract"), 1);
}

TEST_F(BankFileWords, AProfilesTextsTakeTheTypedNameRule) {
    struct Case {
        const char* what;
        // A plain function pointer will do, as the lambdas below capture nothing.
        void (*spoil)(bankfiles::Profile&);
        std::string refusal;
    };
    // One field is spoilt in each case, by a mark at its start or end. The "skip" text gives its
    // length because a C string would stop at the NUL: five Cyrillic letters take 10 bytes in
    // UTF-8, and the NUL makes 11.
    const Case cases[] = {
        {"header", [](bankfiles::Profile& p) { p.header[0] = "Дата\u202E"; }, "заголовок: недопустимый знак"},
        {"outgoing", [](bankfiles::Profile& p) { p.outgoing = {"Списание\x1B"}; }, "списание: недопустимый знак"},
        {"skip", [](bankfiles::Profile& p) { p.skip = {std::string("Отказ\0", 11)}; }, "пропускаемые статусы: недопустимый знак"},
        {"pending", [](bankfiles::Profile& p) { p.pending = {"\u200BВ обработке"}; }, "статусы в обработке: недопустимый знак"},
    };
    for (const Case& c : cases) {
        // A fresh profile for each case, so that a refusal can come from no mark but the case's
        // own.
        bankfiles::Profile profile = testing::alfa_profile();
        c.spoil(profile);
        EXPECT_EQ(save(profile)["refused"], c.refusal) << c.what;
    }
    bankfiles::Profile sheet = testing::chain_xlsx_profile();
    sheet.sheet = "Выписка\u2066";
    EXPECT_EQ(save(sheet)["refused"], "название листа: недопустимый знак");
}

TEST_F(BankFileWords, ATotalsRowUnderTheOperationsEndsThemWhereTheProfileSaysSo) {
    // Alfa's rows, then its totals and a signature line: no operations, and no dates.
    const std::string file = testing::alfa_csv() + "Итого за период,,,6300.00,RUR,\r\n,,,,,\r\nВыписку сформировал,,,,,\r\n";
    bankfiles::Profile profile = testing::alfa_profile();
    ASSERT_FALSE(save(profile).contains("refused"));
    const json without = import("alfa.csv", file);
    EXPECT_EQ(without["ok"], false) << without;
    // With no end text the totals row is taken for an operation, and its first cell fails as a
    // date.
    EXPECT_NE(without["message"].get<std::string>().find("не дата «Итого за период»"), std::string::npos) << without;
    // The profile without an end goes first, so that the import below can match no profile but the
    // one that has it.
    ASSERT_EQ(call("file_profile_delete", {{"name", profile.name}}), nullptr);
    // The text is in lower case and shorter than the cell «Итого за период», so the match must
    // ignore case and accept a part of the cell.
    profile.end = std::vector<std::string>{"итого"};
    const json saved = save(profile);
    ASSERT_FALSE(saved.contains("refused")) << saved;
    EXPECT_EQ(saved["end"], json({"итого"}));
    const json reply = bring("alfa.csv", file, "Альфа");
    ASSERT_EQ(reply["ok"], true) << reply;
    // Three operations stand above the totals row. The empty row and the signature line below it
    // are not read as operations either.
    EXPECT_EQ(reply["added"], 3);
    // An empty text would end every table at its first row.
    profile.name = "Пустой конец";
    // A lone space counts as empty, so a check for zero length would not be enough.
    profile.end = std::vector<std::string>{" "};
    EXPECT_EQ(save(profile)["refused"], "конец операций: пустое значение");
}

TEST_F(BankFileWords, ADamagedSheetIsRefusedForItsFaultWithOrWithoutAProfile) {
    // The profile reads the book's second sheet, which holds an error cell.
    bankfiles::Profile profile = testing::chain_xlsx_profile();
    profile.sheet = "Ошибки";
    ASSERT_FALSE(save(profile).contains("refused"));
    const std::vector<testing::SheetCell> header = {testing::shared_cell("Дата"), testing::shared_cell("Сумма"),
                                                    testing::shared_cell("Описание"), testing::shared_cell("Остаток")};
    // The first sheet is sound and holds a header alone. The fault is in the sheet the profile
    // names, so it shows up just when that sheet is read.
    const std::string book = testing::xlsx_bytes(
        {{"Выписка", {header}},
         {"Ошибки", {header, {testing::date_cell("45352"), testing::error_cell("#DIV/0!"), testing::shared_cell("Кафе"),
                              testing::number_cell("100")}}}});
    // First the file has to find its profile itself, then the request names it. Both ways must
    // report the cell's error, not a failure to match.
    for (const json& extra : {json::object(), json{{"profile", profile.name}}}) {
        const json reply = import("book.xlsx", book, extra);
        EXPECT_EQ(reply["ok"], false) << reply;
        EXPECT_NE(reply["message"].get<std::string>().find("ошибка #DIV/0!"), std::string::npos) << extra << reply;
    }
}

TEST_F(BankFileWords, APreviewOfAnOfxShowsTheClosingItWillStore) {
    // January opens at 0.00 and its operations add 2500.00. That closing is what February is
    // joined to below.
    ASSERT_EQ(bring("jan.ofx", testing::ofx_month_bytes(testing::ofx_month(1, "0.00")), "Счёт")["level"], "none");
    const json preview =
        call("file_preview", {{"name", "feb.ofx"}, {"data", bytes_of(testing::ofx_month_bytes(testing::ofx_month(2, "2500.00")))}});
    ASSERT_FALSE(preview["statement"].is_null()) << preview;
    EXPECT_EQ(preview["statement"]["level"], "joined");
    // The opening is taken from January's stored closing. February's operations add 2500.00 again,
    // which makes 5000.00.
    EXPECT_EQ(preview["statement"]["opening"], "2500.00");
    EXPECT_EQ(preview["statement"]["closing"], "5000.00");
    // With nothing before it, the closing it prints is what it keeps.
    const json alone =
        call("file_preview", {{"name", "jun.ofx"}, {"data", bytes_of(testing::ofx_month_bytes(testing::ofx_month(6, "100.00")))}});
    // January is stored, but months lie between it and June, and the February preview stored
    // nothing. So June stays at "none", with its own closing: 100.00 + 2500.00 = 2600.00.
    EXPECT_EQ(alone["statement"]["level"], "none") << alone;
    EXPECT_EQ(alone["statement"]["closing"], "2600.00");
}

TEST_F(BankFileWords, TheJournalSaysWhatIsKnownOfAStatementLeftUnchecked) {
    ASSERT_FALSE(save(testing::vtb_profile()).contains("refused"));
    // The income total is a kopeck more than the operations come to, 82604.02 against 82604.01.
    // The file is stored because accept_unchecked lets it through at level "none".
    ASSERT_EQ(bring("vtb.csv", testing::vtb_csv("82 604,02"), "ВТБ", {{"accept_unchecked", true}})["level"], "none");
    // This one is unchecked for another reason: no statement precedes it. Its closing is still
    // known.
    ASSERT_EQ(bring("jan.ofx", testing::ofx_month_bytes(testing::ofx_month(1, "0.00")), "Счёт")["level"], "none");
    testing::TempDir out;
    const auto path = out / "books.journal";
    const json exported = call("export_books", {{"format", "journal"}, {"path", path.string()}});
    ASSERT_FALSE(exported.contains("refused")) << exported;
    const std::string journal = testing::file_bytes(path);
    // The line break is part of the expected text, so nothing may follow the two figures on that
    // line.
    EXPECT_NE(journal.find("не сверена: итоги файла не сходятся: поступления по операциям 82604.01, в файле 82604.02\n"),
              std::string::npos)
        << journal;
    EXPECT_NE(journal.find("не сверена: по файлу остаток на конец 2500.00 "), std::string::npos) << journal;
    // Something is known of both statements, so the general phrase about unknown balances must not
    // appear.
    EXPECT_EQ(journal.find("остатки неизвестны"), std::string::npos) << journal;
}

}  // namespace
}  // namespace korvelin
