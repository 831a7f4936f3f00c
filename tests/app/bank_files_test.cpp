// Statements of any bank through the commands: mapping profiles saved and found by their
// header, CSV and 1C files imported through the inbox at the level their checks reach,
// tampered copies refused, re-sent and overlapping files adding nothing twice, and a
// statement stored unchecked raised once its balances are typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "bank_file_commands.hpp"
#include "support/bank_files.hpp"
#include "support/journal_tools.hpp"
#include "support/must.hpp"
#include "support/statement_layout.hpp"
#include "support/statement_pdf.hpp"
#include "support/tbank_statement.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::bytes_of;

// Takes bank files through the whole command path: a mapping profile is saved, a file is imported,
// its account is adopted, and the stored level, rows and filed original are read back by SQL.
// Profiles come first, because a CSV with no matching header is left in the inbox, while 1C
// exchange files and PDFs are brought in without one. The tests work on the fixture's database and
// inbox, so within a test each step builds on the statements and waiting files of the steps before
// it. The last one exports what was stored and has outside accounting tools read it.
class BankFiles : public testing::BankFileCommands {
protected:
    json bring_pdf(const std::string& name);
};

TEST_F(BankFiles, ProfilesAreSavedCheckedListedAndDeleted) {
    const json saved = save(testing::vtb_profile());
    ASSERT_FALSE(saved.contains("refused")) << saved;
    EXPECT_EQ(saved["name"], "ВТБ счёт");
    EXPECT_EQ(saved["signature"].get<std::string>().size(), 64u);
    bankfiles::Profile both = testing::tbank_profile();
    // The T-Bank profile already names an amount column, so adding debit and credit columns gives
    // the amount two sources.
    both.columns.debit = 1;
    both.columns.credit = 2;
    EXPECT_EQ(save(both)["refused"], "сумма задана дважды: и столбцом суммы, и расходом с приходом");
    // Differs from the saved name in letter case and in a doubled space, and still counts as the
    // same name. The refusal quotes the name as it was saved.
    bankfiles::Profile taken = testing::tbank_profile("втб  СЧЁТ");
    EXPECT_EQ(save(taken)["refused"], "название разметки занято: ВТБ счёт");
    const json listed = call("file_profiles", json::object());
    // One entry shows that neither refused profile was stored. It is an ASSERT because the next
    // line indexes the list.
    ASSERT_EQ(listed.size(), 1u) << listed;
    EXPECT_EQ(listed[0]["columns"]["amount"], 2);
    // Success answers null, and a second delete of the same name is refused.
    EXPECT_EQ(call("file_profile_delete", {{"name", "ВТБ счёт"}}), nullptr);
    EXPECT_EQ(call("file_profile_delete", {{"name", "ВТБ счёт"}})["refused"], "разметки «ВТБ счёт» нет");
    EXPECT_TRUE(call("file_profiles", json::object()).empty());
}

TEST_F(BankFiles, EachLayoutIsStoredAtItsLevel) {
    // The profiles are saved before the first import, since the cases name none and rely on the
    // file's header to find the right one.
    for (const bankfiles::Profile& p :
         {testing::vtb_profile(), testing::tbank_profile(), testing::alfa_profile(), testing::chain_profile()})
        ASSERT_FALSE(save(p).contains("refused")) << p.name;
    // `extra` is passed along with the import, for instance typed balances. A null `closing` means
    // the file reaches no balance and the check of the stored closing is skipped.
    struct Case {
        std::string name;
        std::string bytes;
        json extra;
        std::string level;
        std::uint64_t added;
        std::uint64_t skipped;
        std::uint64_t pending;
        json opening;
        json closing;
    };
    // The levels follow from what each file can be checked against. T-Bank's rows add up to
    // -1500.00, so the typed 2000.00 has to end on 500.00. The VTB rows add 81369.45 to 10000.00
    // and meet 91369.45. Alfa's file is imported with nothing to compare, so it stays at "none".
    const Case cases[] = {
        {"vtb.csv", testing::vtb_csv(), json::object(), "printed", 3, 0, 1, "10000.00", "91369.45"},
        {"tbank.csv", testing::tbank_csv(), {{"balances", {{"opening", "2000.00"}, {"closing", "500.00"}}}}, "typed", 4,
         1, 0, "2000.00", "500.00"},
        {"alfa.csv", testing::alfa_csv(), json::object(), "none", 3, 0, 0, nullptr, nullptr},
        {"chain.csv", testing::chain_csv(), json::object(), "balance", 3, 0, 0, "1000.00", "1700.00"},
        {"1c.txt", testing::exchange_file(), json::object(), "printed", 2, 0, 0, "1000.00", "4799.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets an account of its own, so the queries by folder below see that case's
        // rows alone.
        const json reply = bring(c.name, c.bytes, "Счёт " + c.name, c.extra);
        ASSERT_EQ(reply["ok"], true) << reply;
        EXPECT_EQ(reply["level"], c.level);
        EXPECT_EQ(reply["added"], c.added);
        EXPECT_EQ(reply["skipped"], c.skipped);
        EXPECT_EQ(reply["pending"], c.pending);
        EXPECT_TRUE(reply["folder"].get<std::string>().starts_with("file/")) << reply;
        const std::string folder = reply["folder"];
        // Compares the reply's count with the rows really stored.
        EXPECT_EQ(count("SELECT COUNT(*) FROM operation WHERE account = '" + folder + "'"),
                  static_cast<std::int64_t>(c.added));
        EXPECT_EQ(text("SELECT level FROM statement WHERE account = '" + folder + "'"), c.level);
        if (!c.closing.is_null()) {
            // A product such as 91369.45 * 100 may land just under the whole number, and the cast
            // cuts the fraction off. Adding 0.5 first rounds it to 9136945. This holds for
            // closings of zero or more, which these are.
            const auto kopecks = static_cast<std::int64_t>(std::stod(c.closing.get<std::string>()) * 100 + 0.5);
            EXPECT_EQ(count("SELECT closing FROM statement WHERE account = '" + folder + "'"), kopecks);
        }
        // The original is filed whole under its own extension, not as a PDF.
        const std::string filed = text("SELECT file_path FROM statement WHERE account = '" + folder + "'");
        EXPECT_EQ(fs::path(filed).extension(), fs::path(c.name).extension()) << filed;
        // The filed original has to equal the sent bytes exactly, in its own encoding, with
        // nothing converted on the way.
        EXPECT_EQ(testing::file_bytes(context_.data.root / filed), c.bytes) << filed;
        // Sent again: known, nothing added.
        const json again = import(c.name, c.bytes, c.extra);
        EXPECT_EQ(again["known"], true) << again;
        EXPECT_EQ(again["added"], 0);
    }
    // Holds after the repeats too: a file already known does not stay waiting.
    EXPECT_TRUE(inbox_files().empty());
    // The bank's name comes with the file: the profile's, or 1C's until renamed.
    EXPECT_EQ(text("SELECT bank_name FROM account WHERE folder LIKE 'file/%' AND name = 'Счёт vtb.csv'"), "ВТБ");
    EXPECT_EQ(text("SELECT bank_name FROM account WHERE name = 'Счёт 1c.txt'"), "Банк из файла");
    // The statement unchecked is counted where completeness shows it.
    const json completeness = call("completeness", json::object());
    // Alfa's is the one case of level "none". The size is asserted first because the next line
    // takes element 0.
    ASSERT_EQ(completeness["unchecked"].size(), 1u) << completeness["unchecked"];
    EXPECT_EQ(completeness["unchecked"][0]["name"], "Счёт alfa.csv");
}

TEST_F(BankFiles, TamperedCopiesAreRefusedAndWaitInTheInbox) {
    ASSERT_FALSE(save(testing::vtb_profile()).contains("refused"));
    ASSERT_FALSE(save(testing::chain_profile()).contains("refused"));
    struct Case {
        std::string name;
        std::string bytes;
        std::string words;
    };
    // Each copy is off by a little in a different place: a kopeck in the printed income, ten
    // kopecks in the balance after one row, a kopeck in the closing balance. The expected words
    // name both figures.
    const Case cases[] = {
        {"vtb.csv", testing::vtb_csv("82 604,02"), "vtb.csv: не сходится: поступления по операциям 82604.01, в файле 82604.02"},
        {"chain.csv", testing::chain_csv(2), "chain.csv: не сходится: в строке 3 остаток 2000.10, по операциям 2000.00"},
        {"1c.txt", testing::exchange_file(false, "4799.51"), "1c.txt: не сходится: остаток по операциям 4799.50, в файле 4799.51"},
    };
    for (const Case& c : cases) {
        // No account is adopted first. A file whose figures disagree is refused on that ground,
        // and `unknown` stays null, so nobody is asked to adopt an account for it.
        const json reply = import(c.name, c.bytes);
        EXPECT_EQ(reply["ok"], false) << reply;
        EXPECT_EQ(reply["message"], "оставлен во входящих: " + c.words);
        EXPECT_EQ(reply["inbox"], c.name);
        EXPECT_EQ(reply["unknown"], nullptr);
        EXPECT_EQ(reply["level"], nullptr);
        // The same bytes again take the copy that waits: no «(2)».
        EXPECT_EQ(import(c.name, c.bytes)["inbox"], c.name);
    }
    // Three names after six imports: the second sending of each file added no copy.
    EXPECT_EQ(inbox_files(), (std::set<std::string>{"vtb.csv", "chain.csv", "1c.txt"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM statement"), 0);
    // Typed balances that do not meet the rows: only «не сходится».
    ASSERT_FALSE(save(testing::tbank_profile()).contains("refused"));
    // 2000.00 less 1500.00 is 500.00, so the typed closing is one kopeck too high. Unlike the
    // refusals above, the message gives no figures.
    const json typed = import("tbank.csv", testing::tbank_csv(),
                              {{"balances", {{"opening", "2000.00"}, {"closing", "500.01"}}}});
    EXPECT_EQ(typed["message"], "оставлен во входящих: tbank.csv: не сходится");
    // A picked total that fails is stored unchecked when asked, its difference noted.
    const json unchecked = bring("vtb.csv", testing::vtb_csv("82 604,02"), "ВТБ", {{"accept_unchecked", true}});
    // The same bytes refused above are now stored, but at "none" and with the difference kept in
    // the note, so the failed check stays visible.
    ASSERT_EQ(unchecked["ok"], true) << unchecked;
    EXPECT_EQ(unchecked["level"], "none");
    EXPECT_EQ(text("SELECT note FROM statement"), "не сходится: поступления по операциям 82604.01, в файле 82604.02");
}

TEST_F(BankFiles, TypedThenOverlappingUncheckedLeavesEveryDayOnce) {
    ASSERT_FALSE(save(testing::tbank_profile()).contains("refused"));
    // Covers March 1 to 4. The second file covers March 3 to 6, so two days are in both.
    const json first = bring("march.csv", testing::tbank_csv(testing::FixtureEncoding::utf8_bom, 1), "Т-Банк карта",
                             {{"balances", {{"opening", "2000.00"}, {"closing", "500.00"}}}});
    ASSERT_EQ(first["level"], "typed") << first;
    // Older T-Bank files are windows-1251; this one starts two days later.
    const json second = import("march-2.csv", testing::tbank_csv(testing::FixtureEncoding::windows1251, 3));
    ASSERT_EQ(second["ok"], true) << second;
    EXPECT_EQ(second["level"], "none");
    // The account is marked over any period, not only over the statement's days.
    const auto unchecked = [&] {
        return call("overview", {{"start", "2024-05-01"}, {"end", "2024-05-31"}})["accounts"][0]["unchecked"];
    };
    EXPECT_EQ(unchecked(), true);
    // Days 1..6, each of its operations once: 4 of the first file, the two days only the second holds.
    EXPECT_EQ(count("SELECT COUNT(*) FROM operation"), 6);
    // The plain count could hide one row doubled and another lost. Grouping by day and fingerprint
    // looks for a repeat directly.
    EXPECT_EQ(count("SELECT COUNT(*) FROM (SELECT book_date, fp FROM operation GROUP BY book_date, fp HAVING COUNT(*) > 1)"), 0);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT book_date) FROM operation"), 6);

    // Typed afterwards: raised when the stored rows of its days meet the balances.
    const std::int64_t id = count("SELECT id FROM statement WHERE level = 'none'");
    EXPECT_EQ(call("statement_check", {{"id", id}, {"balances", {{"opening", "0.00"}, {"closing", "1.00"}}}})["refused"],
              "не сходится");
    // 1000.00 less 1500.00 is -500.00, so a closing below zero is accepted. The check passes
    // although two of the statement's four days are held by the first one's rows.
    const json raised =
        call("statement_check", {{"id", id}, {"balances", {{"opening", "1000.00"}, {"closing", "-500.00"}}}});
    ASSERT_FALSE(raised.contains("refused")) << raised;
    EXPECT_EQ(raised["level"], "typed");
    EXPECT_EQ(raised["bank_name"], "Т-Банк");
    EXPECT_EQ(raised["opening"], "1000.00");
    // Both places that show the mark drop it as soon as the statement is raised.
    EXPECT_TRUE(call("completeness", json::object())["unchecked"].empty());
    EXPECT_EQ(unchecked(), false);
}

TEST_F(BankFiles, TwoProfilesOfOneHeaderReachTheirOwnAccounts) {
    // The two profiles differ in name and account number but read the same header, so the header
    // alone cannot choose between them.
    ASSERT_FALSE(save(testing::tbank_profile("Карта 1", testing::kTbankAccount)).contains("refused"));
    ASSERT_FALSE(save(testing::tbank_profile("Карта 2", testing::kVtbAccount)).contains("refused"));
    // The program does not pick one by itself: the file waits, and the message lists the
    // candidates by name.
    EXPECT_EQ(import("x.csv", testing::tbank_csv())["message"],
              "оставлен во входящих: x.csv: подходят несколько разметок: Карта 1, Карта 2");
    const json one = bring("x.csv", testing::tbank_csv(), "Первая", {{"profile", "Карта 1"}});
    // Starts on March 10, so this is a different file from the first and not a repeat of it.
    const json two = bring("y.csv", testing::tbank_csv(testing::FixtureEncoding::utf8_bom, 10), "Вторая", {{"profile", "Карта 2"}});
    ASSERT_EQ(one["ok"], true) << one;
    ASSERT_EQ(two["ok"], true) << two;
    EXPECT_NE(one["folder"], two["folder"]);
    // Goes from the contract number given in the profile to the account, showing that "Карта 2"
    // fed the account adopted for it.
    EXPECT_EQ(text("SELECT a.name FROM contract c JOIN account a ON a.folder = c.account WHERE c.number = '" +
                   std::string(testing::kVtbAccount) + "'"),
              "Вторая");
    // A profile whose statements were stored keeps its fingerprint inputs.
    bankfiles::Profile changed = testing::tbank_profile("Карта 1", testing::kTbankAccount);
    // The description is part of an operation's fingerprint. Reading it from other columns would
    // give the same operations new fingerprints, and a file sent again would no longer be
    // recognised row by row.
    changed.columns.description = {9, 11};
    EXPECT_EQ(save(changed)["refused"], "разметка уже использована: сохраните как новую");
    // A header that no saved profile has: the file waits, and the message asks for a mapping.
    EXPECT_EQ(import("z.csv", "Дата;Сумма\r\n01.01.2024;1,00\r\n")["message"],
              "оставлен во входящих: для файла нет разметки столбцов: z.csv");
}

TEST_F(BankFiles, ExchangeFileOfTwoAccountsIsAdoptedAccountByAccount) {
    const json waiting = import("two.txt", testing::exchange_file(true));
    ASSERT_FALSE(waiting["unknown"].is_null()) << waiting;
    // Adopts the first account under a new name. The reply asks for the second one in the same way
    // the import asked for the first.
    json first = call("adopt_pdf", {{"inbox", "two.txt"}, {"folder", nullptr}, {"name", "Расчётный"}});
    // The first account is filed; the second still waits.
    ASSERT_FALSE(first["unknown"].is_null()) << first;
    EXPECT_EQ(first["unknown"]["tail"], "1111");
    // Nothing is stored while one of the file's accounts is unknown, although the first is already
    // adopted. Both statements are written once the second is known.
    EXPECT_EQ(count("SELECT COUNT(*) FROM statement"), 0);
    const json second = call("adopt_pdf", {{"inbox", "two.txt"}, {"folder", nullptr}, {"name", "Второй"}});
    ASSERT_EQ(second["ok"], true) << second;
    // Counts the rows of both accounts: the exchange file of a single account has two.
    EXPECT_EQ(second["added"], 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM statement"), 2);
    // The two statements share one filed original.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT file_path) FROM statement"), 1);
}

// A T-Bank statement PDF imported and adopted as the account `name`: the reply.
json BankFiles::bring_pdf(const std::string& name) {
    // The PDF is built in memory from a described layout, and must() unwraps each step's result.
    const std::string pdf = testing::must(testing::statement_pdf_bytes(testing::layout_pdf(testing::tbank_statement())));
    return bring("выписка.pdf", pdf, name);
}

TEST_F(BankFiles, AFileIntoAContractFedByABanksStatementsIsRefusedNamingTheBank) {
    ASSERT_EQ(bring_pdf("Т-Банк PDF")["ok"], true);
    const std::string number = text("SELECT number FROM contract");
    // Ties the CSV profile to the contract number the PDF created, so both sources aim at one
    // contract.
    ASSERT_FALSE(save(testing::tbank_profile("Т-Банк из файла", number)).contains("refused"));
    const json reply = import("tbank.csv", testing::tbank_csv());
    EXPECT_EQ(reply["ok"], false) << reply;
    // The message shows the last four digits of the number, so the expected text is cut from the
    // number the PDF gave.
    EXPECT_EQ(reply["message"], "оставлен во входящих: tbank.csv: счёт …" + number.substr(number.size() - 4) +
                                    " ведётся по выпискам банка Т-Банк: два источника спорили бы за каждый день");
    // The account is known, so this is a refusal and not a request to adopt.
    EXPECT_EQ(reply["unknown"], nullptr);
    EXPECT_EQ(count("SELECT COUNT(*) FROM statement"), 1);
    // The five rows are the PDF's own; none came from the CSV.
    EXPECT_EQ(count("SELECT COUNT(*) FROM operation"), 5);
    EXPECT_EQ(inbox_files(), (std::set<std::string>{"tbank.csv"}));
}

// Both tools read the journal of a world holding a statement at every level, each
// account of a bank outside the fixed table under the bank's own name.
TEST_F(BankFiles, TheJournalOfEveryLevelPassesBothToolsUnderTheBanksOwnNames) {
    // The VTB profile is not needed, as the PDF supplies the "printed" level here.
    for (const bankfiles::Profile& p : {testing::tbank_profile(), testing::alfa_profile(), testing::chain_profile()})
        ASSERT_FALSE(save(p).contains("refused")) << p.name;
    ASSERT_EQ(bring_pdf("Карта из PDF")["level"], "printed");
    EXPECT_EQ(bring("chain.csv", testing::chain_csv(), "Карта с остатком")["level"], "balance");
    EXPECT_EQ(bring("tbank.csv", testing::tbank_csv(), "Карта из файла",
                    {{"balances", {{"opening", "2000.00"}, {"closing", "500.00"}}}})["level"],
              "typed");
    EXPECT_EQ(bring("alfa.csv", testing::alfa_csv(), "Счёт Альфы")["level"], "none");

    testing::TempDir out;
    const fs::path path = out / "books.journal";
    const json exported = call("export_books", {{"format", "journal"}, {"path", path.string()}});
    ASSERT_FALSE(exported.contains("refused")) << exported;
    const std::string journal = testing::file_bytes(path);
    // With --strict hledger also rejects accounts and commodities the journal uses without
    // declaring them, so the export has to write those declarations itself.
    const testing::ToolRun strict = testing::hledger(journal, {"check", "--strict"});
    EXPECT_TRUE(strict.clean()) << strict.error << journal;
    // Ledger warns about undeclared names under --strict and fails on them under --pedantic, so
    // both modes are run.
    for (const char* mode : {"--strict", "--pedantic"}) {
        const testing::ToolRun led = testing::ledger_tool(journal, {mode, "bal"});
        EXPECT_TRUE(led.clean()) << mode << ": " << led.error;
    }
    // Looks for the `account` directive, not just the name. The middle part is the bank's name
    // from the profile or the PDF.
    for (const char* account : {"Активы:Т-Банк:Карта из PDF", "Активы:Газпромбанк:Карта с остатком",
                                "Активы:Т-Банк:Карта из файла", "Активы:Альфа-Банк:Счёт Альфы"})
        EXPECT_NE(journal.find(std::string("account ") + account), std::string::npos) << account << "\n" << journal;
    // These accounts live in folders that begin with "file/", and that folder name must not end up
    // in the place of the bank's.
    EXPECT_EQ(journal.find("Активы:file"), std::string::npos) << journal;

    // The directory names the banks alike.
    const json directory = call("directory", json::object());
    std::set<std::string> banks;
    // The set folds the two T-Bank accounts, one from the PDF and one from the CSV, into one name,
    // so four accounts give three banks. A different spelling in either would make a fourth.
    for (const json& account : directory["accounts"]) banks.insert(account["bank_name"]);
    EXPECT_EQ(banks, (std::set<std::string>{"Т-Банк", "Газпромбанк", "Альфа-Банк"})) << directory;
}

}  // namespace
}  // namespace korvelin
