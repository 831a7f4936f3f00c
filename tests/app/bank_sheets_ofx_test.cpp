// Spreadsheets and OFX files through the commands: a sheet with a balance column imported
// at `balance`, a broken one refused; OFX months of one account joined each to the closing
// before it, a closing off by a rouble refused, a re-sent month adding nothing; a CSV after
// a joined month checked against that month's closing.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bank_file_commands.hpp"
#include "import/kept_statements.hpp"
#include "support/bank_files.hpp"
#include "support/sheet_files.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using testing::bytes_of;

using SheetsAndOfx = testing::BankFileCommands;

TEST_F(SheetsAndOfx, ASheetWithABalanceColumnIsStoredAtBalanceAndABrokenOneRefused) {
    const json saved = save(testing::chain_xlsx_profile());
    ASSERT_FALSE(saved.contains("refused")) << saved;
    EXPECT_EQ(saved["format"], "xlsx");
    // A workbook has no text encoding and no delimiter, so the saved profile answers null for
    // both.
    EXPECT_EQ(saved["encoding"], nullptr);
    EXPECT_EQ(saved["delimiter"], nullptr);
    EXPECT_EQ(saved["sheet"], "Выписка");

    const json preview = call("file_preview", {{"name", "март.xlsx"}, {"data", bytes_of(testing::chain_xlsx())}});
    EXPECT_EQ(preview["format"], "xlsx") << preview;
    EXPECT_EQ(preview["sheets"], json({"Выписка", "Пояснения"}));
    // Row 0 is the header. The cells come back as text, the date in day-first form, and the
    // balance 1699.50 in this row is the closing that the import below stores.
    EXPECT_EQ(preview["rows"][1], json({"05.03.2024", "-300", "Аптека", "1699.50"}));
    EXPECT_EQ(preview["profiles"], json({"Банк таблиц счёт"}));
    // No account exists yet. The balance column is enough to check the sheet by itself, so the
    // preview can already give the level.
    EXPECT_EQ(preview["statement"]["level"], "balance") << preview;

    // The argument spoils the balance chain, and the import must refuse what the same sheet
    // without it passes.
    const json broken = import("март.xlsx", testing::chain_xlsx(2));
    EXPECT_EQ(broken["ok"], false);
    EXPECT_NE(broken["message"].get<std::string>().find("март.xlsx: не сходится"), std::string::npos) << broken;
    // A refused file is not dropped: it waits in the inbox under its own name.
    EXPECT_EQ(broken["inbox"], "март.xlsx");
    // Other bytes of the same name wait beside it, the extension kept whole.
    EXPECT_EQ(import("март.xlsx", testing::chain_xlsx())["inbox"], "март (2).xlsx");

    const json reply = bring("март.xlsx", testing::chain_xlsx(), "Таблица");
    ASSERT_EQ(reply["ok"], true) << reply;
    EXPECT_EQ(reply["level"], "balance");
    EXPECT_EQ(reply["added"], 3);
    // Amounts are stored in kopecks: 1000.00 is 100000 and 1699.50 is 169950.
    EXPECT_EQ(text("SELECT opening || ' ' || closing FROM statement"), "100000 169950");
    // The same bytes, once stored, are recognised and not imported a second time.
    EXPECT_EQ(import("март.xlsx", testing::chain_xlsx())["known"], true);
}

TEST_F(SheetsAndOfx, AMappingNotYetWholeStillShowsTheRowsItReads) {
    // The screen's mapping before a date column is chosen: refused, the rows in sight, read
    // from the sheet (or in the encoding) it names.
    bankfiles::Profile sheet = testing::chain_xlsx_profile();
    // The missing date column is the one fault of this mapping, which is why a single problem is
    // expected below.
    sheet.columns.date.reset();
    // Not the first sheet, so the expected first row proves that the mapping's choice of sheet is
    // followed even though the mapping is refused.
    sheet.sheet = "Пояснения";
    bankfiles::Profile csv = testing::vtb_profile();
    csv.columns.date.reset();
    struct Case {
        std::string name;
        std::string bytes;
        bankfiles::Profile profile;
        json first_row;
    };
    const Case cases[] = {
        {"март.xlsx", testing::chain_xlsx(), sheet, json({"Выписка по счёту"})},
        {"vtb.csv", testing::vtb_csv(), csv, json({"Выписка по счёту", "40817810100000012345"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The profile travels inside the request and is never saved, as the mapping is still being
        // made.
        const json preview = call("file_preview", {{"name", c.name}, {"data", bytes_of(c.bytes)},
                                                   {"profile", json::parse(records::to_json(c.profile))}});
        ASSERT_EQ(preview["problems"].size(), 1u) << preview;
        // Operations cannot be dated without that column, so there is no statement to show, but
        // the rows must still come.
        EXPECT_EQ(preview["statement"], nullptr);
        ASSERT_FALSE(preview["rows"].empty()) << preview;
        EXPECT_EQ(preview["rows"][0], c.first_row);
    }
}

TEST_F(SheetsAndOfx, AFileItsProfileReadsAsFoundIsReadOnce) {
    // Every table read, counted.
    int reads = 0;
    // The real reader is copied out before it is replaced, so the wrapper calls the copy and not
    // itself. The counter is a local taken by reference, so the wrapper must not run after this
    // test body ends.
    const bankfiles::ReadTable read = context_.read_table;
    app_.context.read_table = [&reads, read](const bankfiles::TableFile& file) {
        ++reads;
        return read(file);
    };
    // A spreadsheet's profile that names no sheet reads the first, as the file was read.
    bankfiles::Profile any_sheet = testing::chain_xlsx_profile();
    // With no sheet named, the table read to recognise the file is the very one the profile wants.
    // A profile naming another sheet would need a second reading.
    any_sheet.sheet.reset();
    ASSERT_FALSE(save(any_sheet).contains("refused"));
    ASSERT_FALSE(save(testing::vtb_profile()).contains("refused"));
    const struct {
        std::string name;
        std::string bytes;
    } files[] = {{"март.xlsx", testing::chain_xlsx()}, {"vtb.csv", testing::vtb_csv()}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        // Set back for each file, so that the count covers one import alone.
        reads = 0;
        const json reply = import(file.name, file.bytes);
        // Not null means the file got as far as naming an account that does not exist yet, so a
        // profile was matched and applied within the one reading counted below.
        EXPECT_FALSE(reply["unknown"].is_null()) << reply;
        EXPECT_EQ(reads, 1);
    }
}

// A data folder of its own with its commands, every table read counted.
struct CountedStand {
    using json = nlohmann::json;

    CountedStand() {
        // Copied before the replacement below, or the wrapper would end up calling itself.
        const bankfiles::ReadTable read = context.read_table;
        app.context.read_table = [this, read](const bankfiles::TableFile& file) {
            ++reads;
            return read(file);
        };
    }
    // The wrapper holds this object's address. A copied stand would go on counting in the one it
    // was copied from, so copying is ruled out.
    CountedStand(const CountedStand&) = delete;
    CountedStand& operator=(const CountedStand&) = delete;

    // A command that fails comes back as an object with "refused", so tests look for that key. An
    // import turned down for its contents is a normal answer with "ok" false, and the two must not
    // be confused.
    json call(const std::string& command, const json& args) {
        Result<std::string> answer = testing::call_command(app, command, args.dump());
        if (!answer) return json{{"refused", answer.error()}};
        return json::parse(*answer);
    }
    json save(const bankfiles::Profile& profile) {
        // The record is written as JSON text, so it is parsed back to be nested as an object and
        // not as a string.
        return call("file_profile_save", {{"profile", json::parse(records::to_json(profile))}});
    }
    json import(const std::string& name, const std::string& bytes) {
        // The command's name speaks of PDF, but spreadsheets, CSV and OFX files go through it here
        // as well.
        return call("import_pdf", {{"name", name}, {"data", bytes_of(bytes)}});
    }
    // Takes the answer of an import and adopts the file it left in the inbox. The account name is
    // fixed, so two stands adopting the same file can be compared reply for reply. The extra
    // fields carry choices such as a profile.
    json adopt(const json& waiting, json extra = json::object()) {
        extra["inbox"] = waiting["inbox"];
        extra["folder"] = nullptr;
        extra["name"] = "Новый счёт";
        return call("adopt_pdf", extra);
    }
    std::string text(const std::string& sql) {
        // Opens the stand's own database by a separate handle. A failure throws because gtest's
        // ASSERT macros cannot be used in a function that returns a value.
        auto db = store::schema::open_rw(context.data.database, files::real_writer(), testing::write_key());
        if (!db) throw std::runtime_error(db.error());
        return testing::query_text(*db, sql);
    }
    // What the database holds of statements and operations, the import's time aside.
    std::string stored() {
        // Rows are put in id order before they are gathered, so two databases are equal here when
        // they hold the same rows stored in the same order. JSON arrays keep a null apart from an
        // empty text.
        return text("SELECT json_group_array(json_array(account, contract, currency, period_from, covered_to, created, "
                    "opening, closing, file_sha256, file_path, level, note, profile)) "
                    "FROM (SELECT * FROM statement ORDER BY id)") +
               text("SELECT json_group_array(json_array(statement_id, account, contract, currency, book_date, date, time, "
                    "amount, op_amount, op_currency, card, kind, doc_id, description, fp)) "
                    "FROM (SELECT * FROM operation ORDER BY id)");
    }

    // The order of these members matters. The context is built on the folder, the state on the
    // context's database and opener, and the app on both. Destruction runs the other way, so the
    // folder goes after everything that uses it.
    testing::TempDir data;
    context::Context context = testing::test_context(data.path());
    state::AppState state{context.data.database, context.opener};
    commands::App app{.context = context, .state = state, .emit = {}};
    int reads = 0;
};

TEST_F(SheetsAndOfx, AnAdoptionRightAfterItsImportReadsNoFileAgainAndStoresAsAReadingWould) {
    // The OFX file has no profile, as its format says what each field is. The other two need
    // theirs saved before the import.
    const struct {
        std::string name;
        std::string bytes;
        std::optional<bankfiles::Profile> profile;
    } files[] = {{"март.xlsx", testing::chain_xlsx(), testing::chain_xlsx_profile()},
                 {"vtb.csv", testing::vtb_csv(), testing::vtb_profile()},
                 {"jan.ofx", testing::ofx_month_bytes(testing::ofx_month(1, "10000.00")), std::nullopt}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        // One stand adopts right after the import; the other as after a restart, its file
        // read again.
        CountedStand kept;
        CountedStand restarted;
        json replies[2];
        for (CountedStand* stand : {&kept, &restarted}) {
            if (file.profile) {
                ASSERT_FALSE(stand->save(*file.profile).contains("refused"));
            }
            const json waiting = stand->import(file.name, file.bytes);
            ASSERT_FALSE(waiting["unknown"].is_null()) << waiting;
            // The first reading is counted on both stands, so a zero later means the result was
            // kept and not that the counter missed it.
            EXPECT_EQ(stand->reads, 1);
            // An empty store in place of the filled one leaves the stand as a restart would: the
            // file waits in the inbox, but its reading is gone.
            if (stand == &restarted) stand->app.kept_statements = std::make_shared<import::KeptStatements>();
            // From here the count belongs to the adoption alone.
            stand->reads = 0;
            // The comparison gives the index: 0 for the stand that kept its reading, 1 for the
            // restarted one.
            replies[stand == &restarted] = stand->adopt(waiting);
            ASSERT_EQ(replies[stand == &restarted]["ok"], true) << replies[stand == &restarted];
        }
        EXPECT_EQ(kept.reads, 0);
        EXPECT_GE(restarted.reads, 1);
        // Skipping the second reading must change nothing the user or the database can see, so
        // both the replies and the stored rows are compared.
        EXPECT_EQ(replies[0], replies[1]);
        EXPECT_EQ(kept.stored(), restarted.stored());
        // An adopted statement leaves the store, so readings do not pile up there.
        EXPECT_EQ(kept.app.kept_statements->size(), 0u);
    }
}

TEST_F(SheetsAndOfx, AReadingChangedSinceTheImportReadsTheFileAgainForItsAdoption) {
    bankfiles::Profile edited = testing::vtb_profile();
    // Two columns now make the description, so the stored text becomes «Магазин Исполнено» in
    // place of «Магазин». A reading kept from before the edit would give the shorter one.
    edited.columns.description = {4, 5};
    bankfiles::Profile twin = testing::vtb_profile();
    // The same header under a second name leaves two profiles that fit the file, and the adoption
    // must refuse to pick one.
    twin.name = "ВТБ счёт второй";
    const struct {
        std::string change;
        // What happens between the import and the adoption. It is a std::function because some
        // cases capture a profile. An ASSERT that fails inside leaves the lambda, not the test.
        std::function<void(CountedStand&)> between;
        json adoption;
        std::string answer;  // the adoption's message, or a stored description when it stores
    } cases[] = {
        {"профиль изменён", [&](CountedStand& s) { ASSERT_FALSE(s.save(edited).contains("refused")); }, json::object(),
         "Магазин Исполнено"},
        {"профиль удалён",
         [](CountedStand& s) { ASSERT_FALSE(s.call("file_profile_delete", {{"name", "ВТБ счёт"}}).contains("refused")); },
         json::object(), "оставлен во входящих: для файла нет разметки столбцов: vtb.csv"},
        {"второй профиль того же заголовка", [&](CountedStand& s) { ASSERT_FALSE(s.save(twin).contains("refused")); },
         json::object(), "оставлен во входящих: vtb.csv: подходят несколько разметок: ВТБ счёт, ВТБ счёт второй"},
        {"другой выбор при чтении", [](CountedStand&) {}, json{{"profile", "ВТБ счёт"}}, "Магазин"},
        {"другие байты под тем же именем",
         [](CountedStand& s) {
             // Writes over the waiting file with a total that does not match its operations. The
             // stream is a temporary, closed at the end of the statement, so the new bytes are on
             // disk before the adoption looks.
             std::ofstream(s.context.data.inbox / "vtb.csv", std::ios::binary | std::ios::trunc) << testing::vtb_csv("1,00");
         },
         json::object(), "оставлен во входящих: vtb.csv: не сходится"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        CountedStand stand;
        ASSERT_FALSE(stand.save(testing::vtb_profile()).contains("refused"));
        const json waiting = stand.import("vtb.csv", testing::vtb_csv());
        ASSERT_FALSE(waiting["unknown"].is_null()) << waiting;
        // The change has to come after the import. Made earlier, it would be part of the first
        // reading and prove nothing about the kept one.
        c.between(stand);
        stand.reads = 0;
        const json adopted = stand.adopt(waiting, c.adoption);
        // Whatever the outcome, the file must have been read again. Naming a profile gives the
        // same «Магазин» as before, so in that case the count is the one sign that the kept
        // reading was not used.
        EXPECT_GE(stand.reads, 1);
        if (adopted["ok"] == true) {
            // The pattern picks out the shop's operation, the one whose text tells the two
            // mappings apart.
            EXPECT_EQ(stand.text("SELECT description FROM operation WHERE description LIKE 'Магазин%'"), c.answer);
        } else {
            // Compared by its beginning, since a message about balances may go on with figures.
            EXPECT_EQ(adopted["message"].get<std::string>().substr(0, c.answer.size()), c.answer) << adopted;
        }
    }
}

TEST_F(SheetsAndOfx, OfxMonthsAreJoinedEachToTheClosingBefore) {
    // January: nothing before it, stored unchecked with the closing it prints.
    const json january = bring("jan.ofx", testing::ofx_month_bytes(testing::ofx_month(1, "10000.00")), "Зарубежный");
    ASSERT_EQ(january["ok"], true) << january;
    EXPECT_EQ(january["level"], "none");
    // The file gives no opening, so none is stored, and the dash stands for the null. The closing
    // is 10000.00 + 2500.00 in kopecks.
    EXPECT_EQ(text("SELECT coalesce(opening, '-') || ' ' || closing FROM statement"), "- 1250000");
    EXPECT_EQ(text("SELECT bank_name FROM account"), "Северный банк");
    // February follows on from January's closing.
    const json february = import("feb.ofx", testing::ofx_month_bytes(testing::ofx_month(2, "12500.00")));
    ASSERT_EQ(february["ok"], true) << february;
    EXPECT_EQ(february["level"], "joined");
    // The opening that January lacked is here, taken from its closing: 12500.00 + 2500.00 =
    // 15000.00.
    EXPECT_EQ(text("SELECT opening || ' ' || closing FROM statement WHERE period_from = '2024-02-01'"), "1250000 1500000");
    // March prints a closing a rouble off.
    const json march = import("mar.ofx", testing::ofx_month_bytes(testing::ofx_month(3, "15000.00", "4000.00", "1.00")));
    EXPECT_EQ(march["ok"], false);
    EXPECT_EQ(march["message"],
              "оставлен во входящих: mar.ofx: не сходится: остаток по операциям от закрытия прошлой выписки 17500.00, "
              "в файле 17501.00");
    // Asked to, it is stored unchecked with the difference noted.
    const json unchecked =
        import("mar.ofx", testing::ofx_month_bytes(testing::ofx_month(3, "15000.00", "4000.00", "1.00")), {{"accept_unchecked", true}});
    ASSERT_EQ(unchecked["ok"], true) << unchecked;
    EXPECT_EQ(unchecked["level"], "none");
    // The level "none" alone would look the same as January's, so the note has to keep the reason.
    EXPECT_NE(text("SELECT note FROM statement WHERE period_from = '2024-03-01'").find("не сходится"), std::string::npos);
    // February again: nothing added.
    const json again = import("feb.ofx", testing::ofx_month_bytes(testing::ofx_month(2, "12500.00")));
    EXPECT_EQ(again["known"], true) << again;
    EXPECT_EQ(again["added"], 0);
    // Two operations from each of the three months. Neither the refused March file nor the second
    // February one left any behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM operation"), 6);
}

TEST_F(SheetsAndOfx, AnOfxTwoFileAndAHeaderThatLiesAboutItsCharset) {
    testing::OfxSpec xml = testing::ofx_month(1, "0.00");
    xml.version = 2;
    xml.charset = "UTF-8";
    const json two = bring("x.ofx", testing::ofx_text(xml), "Второй");
    ASSERT_EQ(two["ok"], true) << two;
    EXPECT_EQ(two["added"], 2);
    testing::OfxSpec lying = testing::ofx_month(2, "2500.00");
    // Code page 1252 has no Cyrillic letters, so trusting this header would garble the text. The
    // description checked below must come out whole all the same.
    lying.charset = "1252";
    const json read = import("y.ofx", testing::ofx_month_bytes(lying));
    ASSERT_EQ(read["ok"], true) << read;
    // January came as OFX 2 and February in the older form. The account and the closing 2500.00
    // join them, whatever the version.
    EXPECT_EQ(read["level"], "joined");
    EXPECT_EQ(text("SELECT description FROM operation WHERE date = '2024-02-05'"), "Кофейня «Зерно» оплата картой");
}

TEST_F(SheetsAndOfx, ACsvAfterAJoinedMonthMeetsItsClosingWithTypedBalances) {
    ASSERT_EQ(bring("jan.ofx", testing::ofx_month_bytes(testing::ofx_month(1, "0.00")), "Счёт")["ok"], true);
    ASSERT_EQ(import("feb.ofx", testing::ofx_month_bytes(testing::ofx_month(2, "2500.00")))["level"], "joined");
    // The T-Bank layout on the same account, its rows in March 2024 (net −1 500.00).
    ASSERT_FALSE(save(testing::tbank_profile("Счёт CSV", testing::kOfxAccount)).contains("refused"));
    const std::string march = testing::tbank_csv(testing::FixtureEncoding::utf8_bom, 1);
    // These balances agree with the rows, 4000.00 − 1500.00 = 2500.00, but February closed at
    // 5000.00. The refusal comes from the opening, not from the sum.
    const json wrong = import("march.csv", march, {{"balances", {{"opening", "4000.00"}, {"closing", "2500.00"}}}});
    EXPECT_EQ(wrong["message"], "оставлен во входящих: march.csv: не сходится") << wrong;
    // Now both hold: the opening is February's closing, and 5000.00 − 1500.00 = 3500.00.
    const json right = import("march.csv", march, {{"balances", {{"opening", "5000.00"}, {"closing", "3500.00"}}}});
    ASSERT_EQ(right["ok"], true) << right;
    EXPECT_EQ(right["level"], "typed");
}

TEST_F(SheetsAndOfx, TypedOfxMonthsMeetTheTypedClosingBefore) {
    // The typed pair fits the operations, 0.00 + 2500.00 = 2500.00, so January is stored at
    // "typed" and not at "none".
    const json january = bring("jan.ofx", testing::ofx_month_bytes(testing::ofx_month(1, "0.00")), "Счёт",
                               {{"balances", {{"opening", "0.00"}, {"closing", "2500.00"}}}});
    ASSERT_EQ(january["level"], "typed") << january;
    // February printing a closing that starts a hundred roubles short of January's.
    const std::string february = testing::ofx_month_bytes(testing::ofx_month(2, "2400.00"));
    // The typed figures agree with February's own operations, 2400.00 + 2500.00 = 4900.00. What
    // fails is the step from January, which closed at 2500.00.
    const json wrong = import("feb.ofx", february, {{"balances", {{"opening", "2400.00"}, {"closing", "4900.00"}}}});
    EXPECT_EQ(wrong["message"], "оставлен во входящих: feb.ofx: не сходится") << wrong;
    // January's is the one statement stored, so the refused month left nothing behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM statement"), 1);
}

TEST_F(SheetsAndOfx, ACsvPrintingItsClosingAloneIsJoinedToTheMonthBefore) {
    // The VTB layout reading only its closing (91 369.45 after February's rows, net 81 369.45).
    bankfiles::Profile closing_only = testing::vtb_profile();
    // With the income and spending totals gone, the closing is the one printed figure left to
    // check, and it needs an earlier statement to be checked against.
    closing_only.totals.income.reset();
    closing_only.totals.spending.reset();
    ASSERT_FALSE(save(closing_only).contains("refused"));
    // January of the same account ends on 10 000.00: February joins it.
    testing::OfxSpec january = testing::ofx_month(1, "7500.00");
    // The month is moved to the account of the VTB file, since a closing is carried on within one
    // account.
    january.account = std::string(testing::kVtbAccount);
    ASSERT_EQ(bring("jan.ofx", testing::ofx_month_bytes(january), "ВТБ")["level"], "none");
    const json joined = import("feb.csv", testing::vtb_csv());
    ASSERT_EQ(joined["ok"], true) << joined;
    EXPECT_EQ(joined["level"], "joined");
    // The opening is January's 7500.00 + 2500.00 = 10000.00. Adding February's 81369.45 gives the
    // printed 91369.45, stored as 9136945 kopecks.
    EXPECT_EQ(text("SELECT opening || ' ' || closing FROM statement WHERE period_from = '2024-02-01'"), "1000000 9136945");
}

}  // namespace
}  // namespace korvelin
