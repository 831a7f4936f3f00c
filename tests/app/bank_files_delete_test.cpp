// A statement of a bank file taken back: its rows go, its original waits in the inbox
// again, the days another statement holds are rebuilt from that one's file, a statement
// joined to it drops to «не сверено», and the program's undo brings all of it back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "bank_file_commands.hpp"
#include "support/bank_files.hpp"
#include "support/must.hpp"
#include "support/sheet_files.hpp"
#include "support/statement_layout.hpp"
#include "support/statement_pdf.hpp"
#include "support/tbank_statement.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Runs the statement_delete and statement_restore commands against a real database, inbox and
// filed originals, all reached through the fixture's context_. A typical test brings a file in,
// reads the new statement's id by SQL, snapshots the tables as text, deletes, looks at what is
// left, then restores and compares with the snapshot. The snapshot has to be taken before the
// delete, and the id kept, because the restore is asked for by the id the statement had. Refusals
// come back as a "refused" key in the reply, so the tests check that key and then check that the
// tables did not move.
class BankFileDelete : public testing::BankFileCommands {
protected:
    json remove(std::int64_t id) { return call("statement_delete", {{"id", id}}); }
    // Takes the id the statement had before it was deleted, although no such row need exist at the
    // time of the call.
    json restore(std::int64_t id) { return call("statement_restore", {{"id", id}}); }
    // Every stored row of the account as it reads: id, day, amount, description, statement.
    std::string rows() {
        // The inner ORDER BY keeps the text the same from run to run, and the outer ifnull turns
        // an empty table into "" instead of NULL. Ids and statement_id are part of the text, so
        // two equal snapshots mean the same rows under the same ids, held by the same statements.
        // Categories and fingerprints are not in it and need a query of their own.
        return text("SELECT ifnull(group_concat(r, '|'), '') FROM (SELECT id || ' ' || book_date || ' ' || amount || ' ' || "
                    "description || ' ' || statement_id AS r FROM operation ORDER BY id)");
    }
    std::string statements() {
        // In SQL a NULL joined with || makes the whole string NULL, and group_concat skips NULLs,
        // so a statement without an opening or a note would drop out of the snapshot. The '-'
        // keeps it in.
        return text("SELECT ifnull(group_concat(r, '|'), '') FROM (SELECT id || ' ' || level || ' ' || "
                    "ifnull(opening, '-') || ' ' || ifnull(note, '-') || ' ' || file_path AS r FROM statement ORDER BY id)");
    }
    // Takes file_path as the statement table stores it, relative to the data root.
    bool filed(const std::string& relative) { return fs::is_regular_file(context_.data.root / relative); }
};

bankfiles::Profile inverted_tbank_profile() {
    // It needs its own name because a profile name can be taken once. It reads the same header as
    // the plain T-Bank profile, so while both are saved an import has to name the one it wants.
    bankfiles::Profile profile = testing::tbank_profile("Т-Банк наоборот");
    profile.amount_sign = "inverted";
    return profile;
}

TEST_F(BankFileDelete, AStatementOfAWrongMappingIsTakenBackImportedAgainAndTheDeleteUndone) {
    ASSERT_FALSE(save(inverted_tbank_profile()).contains("refused"));
    ASSERT_FALSE(save(testing::tbank_profile()).contains("refused"));
    // Every sign backwards: the 3 000,00 top-up stored as spending.
    const json wrong = bring("march.csv", testing::tbank_csv(), "Карта", {{"profile", "Т-Банк наоборот"}});
    ASSERT_EQ(wrong["ok"], true) << wrong;
    // Amounts are stored in kopecks: 3 000,00 is 300000, negative here because of the inverted
    // sign.
    ASSERT_EQ(count("SELECT amount FROM operation WHERE description LIKE 'Пополнение%'"), -300000);
    const std::int64_t id = count("SELECT id FROM statement");
    const std::string original = text("SELECT file_path FROM statement");
    // A category picked by hand on one of its rows.
    const std::int64_t category = count("SELECT id FROM category WHERE code = 'other'");
    const std::int64_t picked = count("SELECT min(id) FROM operation");
    const json chosen = call("registry_edit", {{"edit", {{"op", "set_op_category"}, {"operation", picked}, {"category", category}}}});
    ASSERT_FALSE(chosen.contains("refused")) << chosen;
    // Taken after the category edit and before the delete, so it is the state the undo has to
    // reach.
    const std::string rows_before = rows();
    const std::string statements_before = statements();

    const json deleted = remove(id);
    ASSERT_FALSE(deleted.contains("refused")) << deleted;
    EXPECT_EQ(deleted["operations"], 4);
    const std::string inbox = deleted["inbox"];
    // Comparing the whole set shows that the original came back under the name the reply gives and
    // that nothing else was left beside it.
    EXPECT_EQ(inbox_files(), std::set<std::string>{inbox});
    EXPECT_EQ(count("SELECT count(*) FROM statement"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM operation"), 0);
    EXPECT_FALSE(filed(original));
    // The account and its contract stay, empty.
    EXPECT_EQ(count("SELECT count(*) FROM account"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM contract"), 1);

    // Undone: the rows with their ids, the hand-picked category, the original in its place.
    const json undone = restore(id);
    ASSERT_FALSE(undone.contains("refused")) << undone;
    EXPECT_EQ(rows(), rows_before);
    EXPECT_EQ(statements(), statements_before);
    // A category is tied to account and fingerprint, not to the operation's id. The join therefore
    // finds it only if the restored row has its old fingerprint, and the WHERE also asks for its
    // old id.
    EXPECT_EQ(count("SELECT category FROM op_category o JOIN operation p ON p.fp = o.fp AND p.account = o.account "
                    "WHERE p.id = " + std::to_string(picked)),
              category);
    EXPECT_TRUE(filed(original));
    EXPECT_TRUE(inbox_files().empty());
    // An undo is used up by its first success.
    EXPECT_EQ(restore(id)["refused"], "удалённой выписки нет: вернуть нечего");

    // Deleted again, the same file waits in the inbox and is taken under the right mapping
    // without its account adopted again. Once the account holds another statement, the
    // deletion is undone no more.
    ASSERT_FALSE(remove(id).contains("refused"));
    // Starts on March 10, clear of the deleted days, so the refusal below comes from the account
    // having changed and not from overlapping days.
    const json later = import("later.csv", testing::tbank_csv(testing::FixtureEncoding::utf8_bom, 10), {{"profile", "Т-Банк карта"}});
    ASSERT_EQ(later["ok"], true) << later;
    EXPECT_EQ(restore(id)["refused"], "выписку не вернуть: выписки счёта изменились после удаления");
    // The name is read from the inbox because the deleted original is the one file waiting there.
    const json again = call("adopt_pdf", {{"inbox", *inbox_files().begin()}, {"folder", nullptr}, {"name", "Карта"},
                                          {"profile", "Т-Банк карта"}});
    ASSERT_EQ(again["ok"], true) << again;
    EXPECT_EQ(again["added"], 4) << again;
    // The same top-up that was -300000 under the inverted profile.
    EXPECT_EQ(count("SELECT amount FROM operation WHERE description LIKE 'Пополнение%'"), 300000);
    EXPECT_EQ(count("SELECT count(*) FROM account"), 1);
    EXPECT_TRUE(inbox_files().empty());
}

TEST_F(BankFileDelete, TheDaysAnotherStatementHoldsAreRebuiltFromItsFile) {
    ASSERT_FALSE(save(testing::tbank_profile()).contains("refused"));
    // March 1–4, then March 3–6: the second adds only the 5th and the 6th; the 3rd and 4th
    // stay the first one's rows.
    ASSERT_EQ(bring("first.csv", testing::tbank_csv(), "Карта")["ok"], true);
    // The second argument is the first day of the file's four: 3 gives March 3 to 6.
    const json second = import("second.csv", testing::tbank_csv(testing::FixtureEncoding::utf8_bom, 3));
    ASSERT_EQ(second["ok"], true) << second;
    // Ids grow with each import, so the smallest belongs to the first file and the largest to the
    // second.
    const std::int64_t first = count("SELECT min(id) FROM statement");
    const std::int64_t later = count("SELECT max(id) FROM statement");
    // The starting point the test depends on: the second file has four operations but holds two,
    // because the 3rd and 4th were already taken.
    ASSERT_EQ(count("SELECT count(*) FROM operation WHERE statement_id = " + std::to_string(later)), 2);
    const std::string rows_before = rows();

    ASSERT_FALSE(remove(first).contains("refused"));
    // The 1st and 2nd are gone; the 3rd and 4th are the second file's own rows now.
    EXPECT_EQ(count("SELECT count(*) FROM operation WHERE book_date < '2024-03-03'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM operation WHERE statement_id = " + std::to_string(later)), 4);
    // Names each day and amount, since the count of four alone would not show which rows were
    // rebuilt.
    EXPECT_EQ(text("SELECT group_concat(book_date || ' ' || amount, ',') FROM (SELECT book_date, amount FROM operation "
                   "ORDER BY book_date, amount)"),
              "2024-03-03 -100000,2024-03-04 -100000,2024-03-05 -250000,2024-03-06 300000");

    ASSERT_FALSE(restore(first).contains("refused"));
    // The text includes statement_id, so this also proves that the 3rd and 4th went back from the
    // second statement to the first.
    EXPECT_EQ(rows(), rows_before);
}

TEST_F(BankFileDelete, AStatementJoinedToTheOneDeletedIsUncheckedAgainUntilTheUndo) {
    ASSERT_EQ(bring("jan.ofx", testing::ofx_month_bytes(testing::ofx_month(1, "0.00")), "Счёт")["level"], "none");
    // Each of these months adds 2500.00, so January opened at 0.00 closes on 2500.00, the figure
    // given for February, and the two join.
    ASSERT_EQ(import("feb.ofx", testing::ofx_month_bytes(testing::ofx_month(2, "2500.00")))["level"], "joined");
    const std::int64_t january = count("SELECT min(id) FROM statement");
    const std::string before = statements();

    ASSERT_FALSE(remove(january).contains("refused"));
    // One statement is left, so no WHERE is needed. Its opening is cleared along with the level,
    // because it rested on January's closing.
    EXPECT_EQ(text("SELECT level || ' ' || ifnull(opening, '-') || ' ' || note FROM statement"),
              "none - не сверено: выписка, по закрытию которой она сверена, удалена");

    ASSERT_FALSE(restore(january).contains("refused"));
    EXPECT_EQ(statements(), before);
}

TEST_F(BankFileDelete, AnUndoAfterAnotherAccountsImportTookTheIdsLosesNothing) {
    ASSERT_FALSE(save(testing::tbank_profile()).contains("refused"));
    ASSERT_EQ(bring("march.csv", testing::tbank_csv(), "Карта")["ok"], true);
    const std::int64_t id = count("SELECT id FROM statement");
    // Ids are left out on purpose, as the restored rows cannot have them back here. The
    // fingerprint stands in for identity and also settles the order within a day.
    const std::string card_rows = text("SELECT group_concat(r, '|') FROM (SELECT book_date || ' ' || amount || ' ' || "
                                       "description || ' ' || fp AS r FROM operation ORDER BY book_date, fp)");
    ASSERT_FALSE(remove(id).contains("refused"));
    // The statement and its rows held the last ids: another account's file takes them now.
    const json other = bring("other.txt", testing::exchange_file(), "Расчётный");
    ASSERT_EQ(other["ok"], true) << other;
    // Makes sure the clash really happens: without the same id given out again, the rest would
    // prove nothing.
    ASSERT_EQ(count("SELECT id FROM statement"), id);

    // The id now also belongs to the other account's live statement, yet the call has to bring
    // back the deleted one. An import into another account does not block the undo, unlike one
    // into the same account.
    const json undone = restore(id);
    ASSERT_FALSE(undone.contains("refused")) << undone;
    EXPECT_EQ(count("SELECT count(*) FROM statement"), 2);
    // Four card rows and the two of the other file.
    EXPECT_EQ(count("SELECT count(*) FROM operation"), 6);
    const std::string card = std::string(testing::kTbankAccount);
    EXPECT_EQ(text("SELECT group_concat(r, '|') FROM (SELECT book_date || ' ' || amount || ' ' || description || ' ' || fp "
                   "AS r FROM operation WHERE contract = '" + card + "' ORDER BY book_date, fp)"),
              card_rows);
    // Rows restored with their old statement_id would now point at the other account's statement.
    // The join counts the card's rows only where their statement is the card's too.
    EXPECT_EQ(count("SELECT count(*) FROM operation o JOIN statement s ON s.id = o.statement_id WHERE s.contract = '" +
                    card + "'"),
              4);
    EXPECT_EQ(count("SELECT count(*) FROM operation WHERE contract <> '" + card + "'"), 2);
}

TEST_F(BankFileDelete, WhatCannotBeDeletedOrUndoneIsRefusedAndNothingChanges) {
    ASSERT_FALSE(save(testing::tbank_profile()).contains("refused"));
    ASSERT_EQ(bring("march.csv", testing::tbank_csv(), "Карта")["ok"], true);
    const std::int64_t id = count("SELECT id FROM statement");
    const std::string before = rows();
    struct Case {
        std::string command;
        std::int64_t id;
        std::string refusal;
    };
    // One id that no statement has, and one statement that is there but was never deleted.
    for (const Case& c : {Case{"statement_delete", id + 100, "выписки нет"},
                          Case{"statement_restore", id, "удалённой выписки нет: вернуть нечего"}}) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(call(c.command, {{"id", c.id}})["refused"], c.refusal);
        EXPECT_EQ(rows(), before);
    }

    // The original changed behind the program's back: the statement stays.
    const fs::path original = context_.data.root / text("SELECT file_path FROM statement");
    // Adds the owner's write bit and leaves the others, so the append can open the file even if it
    // was filed read-only.
    fs::permissions(original, fs::perms::owner_write, fs::perm_options::add);
    {
        // The inner block closes the stream, so the extra byte is on disk before the delete looks
        // at the original.
        std::ofstream out(original, std::ios::app | std::ios::binary);
        out << "x";
    }
    EXPECT_EQ(remove(id)["refused"], "выписка не удалена: оригинал изменился: " + original.filename().string());
    EXPECT_EQ(rows(), before);
    // The refusal comes before the original is moved, so no copy appears in the inbox.
    EXPECT_TRUE(inbox_files().empty());
}

TEST_F(BankFileDelete, OnlyAStatementOfABankFileOfOneAccountIsDeleted) {
    const std::string pdf = testing::must(testing::statement_pdf_bytes(testing::layout_pdf(testing::tbank_statement())));
    ASSERT_EQ(bring("выписка.pdf", pdf, "Т-Банк PDF")["ok"], true);
    // Adopting the first account is not enough: the reply still names an unknown one, which the
    // next call adopts.
    ASSERT_FALSE(bring("two.txt", testing::exchange_file(true), "Первый")["unknown"].is_null());
    ASSERT_EQ(call("adopt_pdf", {{"inbox", "two.txt"}, {"folder", nullptr}, {"name", "Второй"}})["ok"], true);
    const std::int64_t statements_before = count("SELECT count(*) FROM statement");
    const std::int64_t rows_before = count("SELECT count(*) FROM operation");
    struct Case {
        std::string what;
        std::string where;
        std::string refusal;
    };
    // Both accounts of the exchange file share one original, so neither can give it up alone. The
    // second one's file_sha256 contains a slash, which is how the queries tell the two apart.
    for (const Case& c :
         {Case{"a bank's PDF", "file_path LIKE '%.pdf'", "выписка не удалена: удалить можно только выписку из файла банка вне списка"},
          Case{"the first of a file of two", "file_path LIKE '%.txt' AND file_sha256 NOT LIKE '%/%'",
               "выписка не удалена: файл выписки держит и другие счета"},
          Case{"the second of it", "file_sha256 LIKE '%/%'", "выписка не удалена: файл выписки держит и другие счета"}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(remove(count("SELECT id FROM statement WHERE " + c.where))["refused"], c.refusal);
        // Checked inside the loop, so a change is pinned to the case that caused it.
        EXPECT_EQ(count("SELECT count(*) FROM statement"), statements_before);
        EXPECT_EQ(count("SELECT count(*) FROM operation"), rows_before);
        EXPECT_TRUE(inbox_files().empty());
    }
}

TEST_F(BankFileDelete, TheOriginalLeftInTheInboxAfterAnUndoIsRefusedWhenItIsGone) {
    ASSERT_FALSE(save(testing::tbank_profile()).contains("refused"));
    ASSERT_EQ(bring("march.csv", testing::tbank_csv(), "Карта")["ok"], true);
    const std::int64_t id = count("SELECT id FROM statement");
    const json deleted = remove(id);
    ASSERT_FALSE(deleted.contains("refused")) << deleted;
    // The undo needs the original back from the inbox, and here it has been taken away by hand.
    fs::remove(context_.data.inbox / deleted["inbox"].get<std::string>());
    EXPECT_EQ(restore(id)["refused"],
              "выписку не вернуть: её файла " + deleted["inbox"].get<std::string>() + " больше нет во входящих");
    // The refused undo wrote nothing: the statement is not brought back without its file.
    EXPECT_EQ(count("SELECT count(*) FROM statement"), 0);
}

}  // namespace
}  // namespace korvelin
