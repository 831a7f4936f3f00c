// The statement plan over a real store: T-Bank statements made by the builder, imported
// through the pipeline or filed by hand, as of 2025-04-15.
#include <gtest/gtest.h>

#include <set>

#include "bank/plan.hpp"
#include "bank/site.hpp"
#include "base/sha256.hpp"
#include "import/pipeline.hpp"
#include "pdf/native/extract.hpp"
#include "store/paths.hpp"
#include "store/registry.hpp"
#include "support/days.hpp"
#include "support/import_file.hpp"
#include "support/must.hpp"
#include "support/pipeline_fixture.hpp"
#include "support/statement_layout.hpp"
#include "support/statement_pdf.hpp"
#include "support/statement_values.hpp"
#include "support/tbank_statement.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ledger.hpp"

namespace korvelin {
namespace {

using testing::ymd;

// Fills a store in two ways, by importing generated PDFs and by inserting statement rows directly,
// then loads the fetch plan and compares its jobs and its reasons for skipping. For a contract,
// the plan goes by the latest statement row: the row gives the day to start from and the PDF gives
// the agreement number. Direct rows can hold what these imports do not produce, such as a missing
// file or an impossible day. Today is fixed at 2025-04-15, and all plans loaded within one test
// share the same kept numbers.
constexpr const char* kCard = "40817810000000000001";
constexpr const char* kDeposit = "40817810000000000002";
constexpr const char* kOther = "40817810000000000003";

class BankPlan : public ::testing::Test {
protected:

    // A builder statement of `contract` for [from, to], made the day after.
    static std::string statement_bytes(const std::string& contract, Day from, Day to,
                                       const std::optional<std::string>& agreement) {
        // Passing the first day twice gives a single operation, on that day. An agreement of
        // nullopt and an empty one are different cases, and the plan gives a different reason for
        // each.
        const testing::Layout layout = testing::tbank_statement_of(
            from, to, day::add_days(to, 1), testing::one_row_a_day(from, from, "Кофе", -15'000), contract, agreement);
        return testing::must(testing::statement_pdf_bytes(testing::layout_pdf(layout)));
    }

    // Through the import pipeline, as the user's import stores it.
    void import(const std::string& contract, Day from, Day to, const std::string& agreement) {
        // The end day is part of the name, so two imports of one contract do not write to the same
        // inbox file.
        const auto file = context_.data.inbox / (contract + "-" + fmt_day(to) + ".pdf");
        std::filesystem::create_directories(file.parent_path());
        testing::write_file(file, statement_bytes(contract, from, to, agreement));
        // The registry is read again for each import because tests add accounts to the ledger as
        // they go.
        const registry::Registry registry = testing::must(store::registry::load(ledger_.db()));
        testing::must(
            testing::import_statement_file(file, registry, ledger_.db(), testing::import_effects(data_.path())));
    }

    // A statement row as an older version may have left it, its file (when any) under
    // the data folder.
    void filed(const std::string& contract, const std::string& account, const std::string& covered_to,
               const std::optional<std::string>& file_path, const std::optional<std::string>& bytes = std::nullopt) {
        if (file_path && bytes) {
            std::filesystem::create_directories((data_.path() / *file_path).parent_path());
            testing::write_file(data_.path() / *file_path, *bytes);
        }
        // The covered day goes in as plain text, which lets a test file 2025-02-30. With bytes the
        // row holds their real hash. Without them it gets "sha-1", "sha-2" and so on from the
        // counter, so that such rows stay distinct.
        testing::must(ledger_.db().execute(
            "INSERT INTO statement(account, contract, currency, period_from, covered_to, file_sha256, "
            "file_path, imported_at) VALUES (?, ?, 'RUB', '2025-01-01', ?, ?, ?, '2025-04-01')",
            account, contract, covered_to, bytes ? sha256::hex_of(*bytes) : "sha-" + std::to_string(++rows_),
            file_path));
    }

    static std::string fmt_day(Day d) { return day::dotted(d); }

    // The site lookup is dereferenced unchecked, so the bank id must be one the program supports.
    // A second call in the same test starts with whatever the first one left in the kept numbers.
    Result<bank::plan::BankPlan> plan() { return bank::plan::load(context_, *bank::find_site("t-bank"), kept_); }

    // Declared first because the context and the ledger take its path. It is therefore built
    // before them and removed only after they are gone.
    testing::TempDir data_;
    bank::agreement::KeptNumbers kept_;
    context::Context context_ = testing::test_context(data_.path(), ymd(2025, 4, 15));
    testing::TestLedger ledger_{data_.path()};
    int rows_ = 0;
};

// Each job becomes one line of account, name, number and period, so comparing the lists checks the
// order of the jobs too.
std::vector<std::string> jobs_of(const bank::plan::BankPlan& plan) {
    std::vector<std::string> out;
    for (const auto& job : plan.jobs)
        out.push_back(job.account + " " + job.name + " " + job.number + " " + job.from + ".." + job.to);
    return out;
}

TEST_F(BankPlan, NothingToPlanWithoutTheBanksStatements) {
    bank::plan::BankPlan empty = testing::must(plan());
    EXPECT_TRUE(empty.jobs.empty());
    EXPECT_TRUE(empty.skipped.empty());
    // Accounts without statements, and another bank's statements, plan nothing either.
    ledger_.account("t-bank/karta", "Карта", kCard).account("alfa/schet", "Альфа", kOther);
    // This row has a covered day and an account, yet it adds neither a job nor a skip reason,
    // because its account belongs to another bank.
    filed(kOther, "alfa/schet", "2025-03-31", std::nullopt);
    empty = testing::must(plan());
    EXPECT_TRUE(empty.jobs.empty());
    EXPECT_TRUE(empty.skipped.empty());
}

TEST_F(BankPlan, OrdersFromTheLastCoveredDayUpToToday) {
    ledger_.account("t-bank/karta", "Карта", kCard).account("t-bank/vklad", "Вклад", kDeposit);
    import(kCard, ymd(2025, 2, 1), ymd(2025, 2, 28), "1111");
    import(kCard, ymd(2025, 3, 1), ymd(2025, 3, 31), "2222");
    // Covered beyond today (a clock gone back): today only.
    import(kDeposit, ymd(2025, 4, 1), ymd(2025, 4, 20), "3333");
    const bank::plan::BankPlan planned = testing::must(plan());
    // The card takes its number and start from the March statement, not from February's. The
    // period begins on the last covered day itself, 2025-03-31, not on the day after. The deposit
    // is covered up to 2025-04-20, past today, so its start is pulled back to 2025-04-15.
    EXPECT_EQ(jobs_of(planned), (std::vector<std::string>{"t-bank/karta Карта 2222 2025-03-31..2025-04-15",
                                                          "t-bank/vklad Вклад 3333 2025-04-15..2025-04-15"}));
    EXPECT_TRUE(planned.skipped.empty());
    EXPECT_EQ(bank::plan::find_job(planned.jobs, "t-bank/vklad")->number, "3333");
    // Folders are matched exactly, including upper and lower case.
    EXPECT_FALSE(bank::plan::find_job(planned.jobs, "t-bank/Vklad"));
}

TEST_F(BankPlan, LatestStatementIsTheHigherIdOnATieAndMayLieInAnotherBank) {
    ledger_.account("t-bank/karta", "Карта", kCard).account("t-bank/vklad", "Вклад", kDeposit);
    ledger_.account("alfa/schet", "Альфа", kOther);
    filed(kCard, "t-bank/karta", "2025-03-31", "statement/a.pdf",
          statement_bytes(kCard, ymd(2025, 3, 1), ymd(2025, 3, 31), "1111"));
    // Both rows are covered up to the same day, so the row id decides. This one was inserted
    // second, and its number 2222 goes into the job.
    filed(kCard, "t-bank/karta", "2025-03-31", "statement/b.pdf",
          statement_bytes(kCard, ymd(2025, 3, 1), ymd(2025, 3, 31), "2222"));
    // The deposit's contract was last seen in another bank's account: not this bank's.
    filed(kDeposit, "t-bank/vklad", "2025-02-28", "statement/c.pdf",
          statement_bytes(kDeposit, ymd(2025, 2, 1), ymd(2025, 2, 28), "3333"));
    // This row is later than the deposit's February row. The latest row is chosen across all
    // accounts before the bank is looked at, so the contract drops out of the jobs and does not
    // fall back to the older statement.
    filed(kDeposit, "alfa/schet", "2025-03-31", std::nullopt);
    EXPECT_EQ(jobs_of(testing::must(plan())),
              std::vector<std::string>{"t-bank/karta Карта 2222 2025-03-31..2025-04-15"});
}

TEST_F(BankPlan, ContractsThatCantBePlannedGetTheirReason) {
    ledger_.account("t-bank/a", "Без файла", "40817810000000000011");
    // The account gets a second contract. The first will have no file and the second will be
    // readable, so the same account appears both among the skipped and among the jobs.
    ledger_.contract("t-bank/a", "40817810000000000012");
    ledger_.account("t-bank/b", "Пропавший", "40817810000000000021");
    ledger_.account("t-bank/c", "Пустой номер", "40817810000000000031");
    ledger_.account("t-bank/d", "Без номера", "40817810000000000041");
    ledger_.account("t-bank/e", "Архивный", "40817810000000000051");
    ledger_.account("t-bank/f", "Хороший", "40817810000000000061");
    filed("40817810000000000011", "t-bank/a", "2025-03-31", std::nullopt);
    import("40817810000000000012", ymd(2025, 3, 1), ymd(2025, 3, 10), "1212");
    import("40817810000000000021", ymd(2025, 3, 1), ymd(2025, 3, 31), "2121");
    // The statement was imported and its row stays, but the file is now gone from the disk. That
    // is a failed read, a different reason from a row that never had a file.
    std::filesystem::remove_all(context_.data.statements / "t-bank" / "b");
    // Here the statement has the field for the number but nothing in it. The next one lacks the
    // field altogether, which the reader reports as a failure to read.
    filed("40817810000000000031", "t-bank/c", "2025-03-31", "statement/c.pdf",
          statement_bytes("40817810000000000031", ymd(2025, 3, 1), ymd(2025, 3, 31), ""));
    filed("40817810000000000041", "t-bank/d", "2025-03-31", "statement/d.pdf",
          statement_bytes("40817810000000000041", ymd(2025, 3, 1), ymd(2025, 3, 31), std::nullopt));
    import("40817810000000000051", ymd(2025, 3, 1), ymd(2025, 3, 31), "5151");
    // The archived account has a readable statement and a number, so only the flag keeps it out.
    // It must give no skip reason either.
    ledger_.sql("UPDATE account SET archived = 1 WHERE folder = 't-bank/e'");
    // A contract the registry does not know.
    filed("40817810000000000099", "t-bank/f", "2025-03-31", std::nullopt);
    import("40817810000000000061", ymd(2025, 3, 1), ymd(2025, 3, 31), "6161");

    const bank::plan::BankPlan planned = testing::must(plan());
    // The first job starts on 2025-03-10, the last day covered for contract 40817810000000000012,
    // and is not affected by the later row of the account's other contract.
    EXPECT_EQ(jobs_of(planned), (std::vector<std::string>{"t-bank/a Без файла 1212 2025-03-10..2025-04-15",
                                                          "t-bank/f Хороший 6161 2025-03-31..2025-04-15"}));
    // The four are the contracts ending in 11, 21, 31 and 41. The archived account and the unknown
    // contract add no line. The size is asserted because the checks below index the list.
    ASSERT_EQ(planned.skipped.size(), 4u) << ::testing::PrintToString(planned.skipped);
    EXPECT_EQ(planned.skipped[0], "Без файла: нет файла последней выписки");
    // The text in the brackets comes from the failed read, so only the words around it are fixed.
    EXPECT_TRUE(planned.skipped[1].starts_with("Пропавший: последняя выписка не прочитана (")) << planned.skipped[1];
    EXPECT_TRUE(planned.skipped[1].ends_with(")")) << planned.skipped[1];
    EXPECT_EQ(planned.skipped[2], "Пустой номер: в выписке нет номера договора");
    EXPECT_EQ(planned.skipped[3], "Без номера: последняя выписка не прочитана (в выписке нет: Номер договора)");

    // The known numbers ignore the registry: the archived account's is there.
    store::Connection& db = ledger_.db();
    // The set lacks 2121, whose file was removed before any plan read it, and has no entry for the
    // statements with an empty or absent number.
    EXPECT_EQ(testing::must(bank::plan::known_numbers(
                  db, "t-bank", {.data_root = data_.path(), .read = pdf::native::read_in_process, .kept = kept_})),
              (std::set<std::string>{"1212", "5151", "6161"}));
}

TEST_F(BankPlan, ALastDayThatIsNoDateFailsThePlanOnlyWhenItIsReached) {
    ledger_.account("t-bank/karta", "Карта", kCard).account("t-bank/vklad", "Вклад", kDeposit);
    import(kDeposit, ymd(2025, 3, 1), ymd(2025, 3, 31), "3333");
    // Without a file the row stops at its text.
    filed(kCard, "t-bank/karta", "2025-02-30", std::nullopt);
    // The missing file is noticed before the day is parsed, so the impossible date does no harm
    // yet and the deposit is still planned.
    bank::plan::BankPlan planned = testing::must(plan());
    EXPECT_EQ(planned.skipped, std::vector<std::string>{"Карта: нет файла последней выписки"});
    EXPECT_EQ(planned.jobs.size(), 1u);
    // With a readable file and a number the whole plan fails.
    const std::string bytes = statement_bytes(kCard, ymd(2025, 2, 1), ymd(2025, 2, 28), "4444");
    testing::write_file(data_.path() / "statement" / "karta.pdf", bytes);
    // Path and hash are changed together so that the row matches the new file. The covered day
    // keeps its bad text, although the PDF itself ends on a real day, 2025-02-28.
    testing::must(
        ledger_.db().execute("UPDATE statement SET file_path = 'statement/karta.pdf', file_sha256 = ? "
                             "WHERE contract = ?",
                             sha256::hex_of(bytes), kCard));
    // The row now has a file and a number, so its day is parsed. The error replaces the whole
    // plan, including the deposit's job that was fine a moment ago.
    Result<bank::plan::BankPlan> failed = plan();
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().starts_with("не дата 2025-02-30: ")) << failed.error();
}

TEST(BankPlanStore, WithoutADatabaseThereIsNoPlan) {
    testing::TempDir data;
    // No ledger is made here, so the folder holds no database. The plan must answer with an error
    // that tells the user how to create one, not with an empty plan.
    const context::Context ctx = testing::test_context(data.path());
    bank::agreement::KeptNumbers kept;
    Result<bank::plan::BankPlan> planned = bank::plan::load(ctx, *bank::find_site("t-bank"), kept);
    ASSERT_FALSE(planned);
    EXPECT_EQ(planned.error(), "база не создана: krv import statement/");
}

TEST(BankPlanJobs, FindJobAnswersTheFirstOfASharedFolder) {
    const std::vector<records::FetchJob> jobs = {
        {.account = "t-bank/a", .name = "A", .from = "", .to = "", .number = "1"},
        {.account = "t-bank/b", .name = "B", .from = "", .to = "", .number = "2"},
        {.account = "t-bank/b", .name = "B", .from = "", .to = "", .number = "3"},
    };
    // Two jobs can share a folder when an account has several contracts. The search looks at the
    // folder alone and takes the first in list order, so number 3 is not reached this way.
    EXPECT_EQ(bank::plan::find_job(jobs, "t-bank/b")->number, "2");
    EXPECT_FALSE(bank::plan::find_job(jobs, "t-bank/c"));
    // An empty list is a valid input and finds nothing.
    EXPECT_FALSE(bank::plan::find_job({}, "t-bank/a"));
}

}  // namespace
}  // namespace korvelin
