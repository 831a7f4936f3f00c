// The bank plan on the seeded worlds: its contract-by-contract query gives the rows of
// the query it replaced (kept here as the reference), through the indexes; `banks`
// answers as before, and reads a statement's file for its number once while the file
// stays as it was read; a file changed since is answered as a fresh program answers it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/command_call.hpp"
#include "bank/plan.hpp"
#include "bank/site.hpp"
#include "base/sha256.hpp"
#include "commands/app.hpp"
#include "shell/pdf_child.hpp"
#include "state/app_state.hpp"
#include "store/query.hpp"
#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/must.hpp"
#include "support/run_program.hpp"
#include "support/seeded_world.hpp"
#include "support/statement_layout.hpp"
#include "support/statement_pdf.hpp"
#include "support/statement_values.hpp"
#include "support/tbank_statement.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"
#include "support/test_ledger.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The plan's first query: for every statement of the bank's accounts, whether it is its
// contract's latest, by a sorted pass over that contract's statements.
constexpr std::string_view kReference =
    "SELECT s.contract, s.account, s.covered_to, s.file_path, s.id, s.file_sha256 FROM statement s JOIN account a "
    "ON a.folder = s.account WHERE a.bank = ?1 AND s.id = (SELECT id FROM statement WHERE contract = s.contract "
    "ORDER BY covered_to DESC, id DESC LIMIT 1) ORDER BY s.account, s.id";

const std::vector<std::string_view> kBanks = {"t-bank", "alfa", "sber", "yandex", "ozon", "dom-rf", "rshb", "нет"};

// The rows of both queries, bank by bank.
void expect_same_rows(store::Connection& db) {
    std::size_t rows = 0;
    for (const std::string_view bank : kBanks) {
        SCOPED_TRACE(bank);
        const auto reference = testing::must(store::query_all(db, kReference, bank::plan::read_latest_row, bank));
        const auto planned = testing::must(bank::plan::latest_statements(db, bank));
        EXPECT_EQ(planned, reference);
        rows += planned.size();
    }
    EXPECT_GT(rows, 0u);
}

store::Connection opened(const fs::path& database) { return testing::must(store::schema::open(database)); }

TEST(BankPlanWorlds, TheLatestStatementsAreTheReferencesOnEveryWorld) {
    for (const fs::path& database : {testing::small_world_db(), testing::large_world_db()}) {
        SCOPED_TRACE(database.string());
        store::Connection db = opened(database);
        expect_same_rows(db);
    }
}

// The small world with the corners the query must keep: a contract last seen in another
// bank's account, two latest statements of one last day (the higher id wins), a latest
// statement without a file, and one contract whose latest lies before an older one's id.
TEST(BankPlanWorlds, TheLatestStatementsAreTheReferencesAtTheCorners) {
    testing::TempDir data;
    fs::create_directories(data.path() / "data");
    fs::copy_file(testing::small_world_db(), data.path() / "data" / "korvelin.db");
    {
        testing::TestLedger world(data.path());
        const std::string insert =
            "INSERT INTO statement(account, contract, currency, period_from, covered_to, file_sha256, file_path, "
            "imported_at) VALUES ";
        world.sql(insert +
                  // the T-Bank card's contract moves to an Alfa account
                  "('alfa/schet-2', '40817810000000001000', 'RUB', '2025-05-01', '2025-05-20', 'a1', 'x/a1.pdf', '2025-06-01'),"
                  // two of one last day on the Sber account
                  "('sber/schet-3', '40817810000000001002', 'RUB', '2025-05-01', '2025-05-20', 'a2', 'x/a2.pdf', '2025-06-01'),"
                  "('sber/schet-3', '40817810000000001002', 'RUB', '2025-05-02', '2025-05-20', 'a3', NULL, '2025-06-01'),"
                  // an earlier statement of Yandex's contract filed after its latest
                  "('yandex/schet-4', '40817810000000001003', 'RUB', '2023-01-01', '2023-01-31', 'a4', 'x/a4.pdf', '2025-06-01')");
    }
    store::Connection db = opened(data.path() / "data" / "korvelin.db");
    expect_same_rows(db);
    const auto alfa = testing::must(bank::plan::latest_statements(db, "alfa"));
    EXPECT_TRUE(std::any_of(alfa.begin(), alfa.end(), [](const auto& row) { return row.file_sha256 == "a1"; }));
    const auto sber = testing::must(bank::plan::latest_statements(db, "sber"));
    EXPECT_TRUE(std::any_of(sber.begin(), sber.end(), [](const auto& row) { return row.file_sha256 == "a3"; }));
}

// The query searches, it never passes over every statement, nor sorts a contract's: its
// cost does not grow with the number of statements.
TEST(BankPlanWorlds, TheLatestStatementsAreFoundThroughTheIndexes) {
    store::Connection db = opened(testing::small_world_db());
    const auto plan = testing::must(store::query_all(
        db, "EXPLAIN QUERY PLAN " + std::string(bank::plan::kLatestStatements),
        [](const store::Statement& row) -> Result<std::string> {
            KRV_TRY(auto columns, (store::read_columns<std::int64_t, std::int64_t, std::int64_t, std::string>(row)));
            return std::get<3>(columns);
        },
        "t-bank"));
    int searches = 0;
    for (const std::string& line : plan) {
        EXPECT_THAT(line, Not(HasSubstr("SCAN statement"))) << line;
        EXPECT_THAT(line, Not(HasSubstr("SCAN s "))) << line;
        if (line.find("SEARCH statement USING COVERING INDEX statement_latest") != std::string::npos) ++searches;
    }
    // the first contract, the next one, and each one's latest
    EXPECT_EQ(searches, 3) << ::testing::PrintToString(plan);
}

// A statement file of the builder's T-Bank layout for the contract and period, filed
// under the data folder; gives its path there and its hash.
std::pair<std::string, std::string> filed_statement(const fs::path& root, const std::string& contract, Day from,
                                                    Day to, const std::string& number) {
    const std::string bytes = testing::must(testing::statement_pdf_bytes(testing::layout_pdf(testing::tbank_statement_of(
        from, to, day::add_days(to, 1), testing::one_row_a_day(from, from, "Кофе", -15'000), contract, number))));
    const fs::path relative = fs::path("statement") / "t-bank" / (contract + "-" + number + ".pdf");
    fs::create_directories((root / relative).parent_path());
    testing::write_file(root / relative, bytes);
    return {relative.string(), sha256::hex_of(bytes)};
}

constexpr const char* kCard = "40817810000000001000";
constexpr const char* kDeposit = "40817810000000009999";

// The small world, its T-Bank card's latest statement filed (number 7000000001), and a
// deposit opened in April with one filed statement (number 7000000099).
class BankPlanReads : public ::testing::Test {
protected:
    void SetUp() override {
        testing::build_world(data_.path(), testing::kSmallWorld);
        testing::TestLedger world(data_.path());
        const std::string id = std::to_string(testing::query_int(
            world.db(), std::string("SELECT id FROM statement WHERE contract = '") + kCard +
                            "' ORDER BY covered_to DESC, id DESC LIMIT 1"));
        const Day from = *day::parse(testing::query_text(world.db(), "SELECT period_from FROM statement WHERE id = " + id),
                                     DayForm::Iso);
        const Day to = *day::parse(testing::query_text(world.db(), "SELECT covered_to FROM statement WHERE id = " + id),
                                   DayForm::Iso);
        const auto [path, sha] = filed_statement(data_.path(), kCard, from, to, "7000000001");
        world.sql("UPDATE statement SET file_path = '" + path + "', file_sha256 = '" + sha + "' WHERE id = " + id);
        world.account("t-bank/vklad", "Вклад", kDeposit);
        deposit(world, "7000000099");
        // Every read goes to the program's reading child, counted.
        context_.read_pdf = [reads = reads_, child = shell::pdf_child_reader()](const pdf::PdfFile& file,
                                                                                const pdf::Bands& bands) {
            ++*reads;
            return child(file, bands);
        };
        app_.context.read_pdf = context_.read_pdf;
    }

    // The deposit's one statement, with its file.
    void deposit(testing::TestLedger& world, const std::string& number) {
        const auto [path, sha] =
            filed_statement(data_.path(), kDeposit, day::from_ymd(2025, 4, 1), day::from_ymd(2025, 4, 30), number);
        world.sql(std::string("INSERT INTO statement(account, contract, currency, period_from, covered_to, file_sha256, "
                              "file_path, imported_at) VALUES ('t-bank/vklad', '") +
                  kDeposit + "', 'RUB', '2025-04-01', '2025-04-30', '" + sha + "', '" + path + "', '2025-05-01T10:00:00')");
    }

    std::string banks() { return testing::must(testing::call_command(app_, "banks", "{}")); }

    std::vector<std::string> numbers() { return numbers_of(*app_.agreement_numbers); }

    std::vector<std::string> numbers_of(bank::agreement::KeptNumbers& kept) {
        const auto planned = testing::must(bank::plan::load(context_, *bank::find_site("t-bank"), kept));
        std::vector<std::string> out;
        for (const auto& job : planned.jobs) out.push_back(job.account + " " + job.number);
        return out;
    }

    bank::plan::StatementFiles files() {
        return {.data_root = context_.data.root, .read = context_.read_pdf, .kept = *app_.agreement_numbers};
    }

    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path(), day::from_ymd(2025, 5, 3));
    std::shared_ptr<std::atomic<int>> reads_ = std::make_shared<std::atomic<int>>(0);
    // The running program, whose agreement numbers are kept from one call to the next.
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
};

// As recorded before the numbers were kept.
constexpr std::string_view kBanksAnswer =
    R"([{"id":"t-bank","title":"Т-Банк","state":"closed","jobs":[{"account":"t-bank/schet-1","name":"Счёт t-bank 1",)"
    R"("from":"2025-04-30","to":"2025-05-03"},{"account":"t-bank/vklad","name":"Вклад","from":"2025-04-30",)"
    R"("to":"2025-05-03"}],"skipped":["Валютный USD 7: нет файла последней выписки"]}])";

TEST_F(BankPlanReads, BanksAnswersAsBeforeAndReadsEachFileOnce) {
    EXPECT_EQ(banks(), kBanksAnswer);
    EXPECT_EQ(reads_->load(), 2);
    EXPECT_EQ(banks(), kBanksAnswer);
    EXPECT_EQ(numbers(), (std::vector<std::string>{"t-bank/schet-1 7000000001", "t-bank/vklad 7000000099"}));
    // The accounts' discovery asks the same numbers.
    {
        store::Connection db = opened(context_.data.database);
        EXPECT_EQ(testing::must(bank::plan::known_numbers(db, "t-bank", files())),
                  (std::set<std::string>{"7000000001", "7000000099"}));
    }
    EXPECT_EQ(reads_->load(), 2);

    // The deposit's statement removed and another filed under the same id: its number is
    // read from its own file.
    {
        testing::TestLedger world(data_.path());
        const std::int64_t id = testing::query_int(world.db(), "SELECT MAX(id) FROM statement");
        world.sql("DELETE FROM statement WHERE id = " + std::to_string(id));
        deposit(world, "7000000100");
        EXPECT_EQ(testing::query_int(world.db(), "SELECT MAX(id) FROM statement"), id);
    }
    EXPECT_EQ(numbers(), (std::vector<std::string>{"t-bank/schet-1 7000000001", "t-bank/vklad 7000000100"}));
    EXPECT_EQ(reads_->load(), 3);
}

// Asked at once from several commands, a file is still read once.
TEST_F(BankPlanReads, PlansAskedAtOnceReadEachFileOnce) {
    std::vector<std::thread> askers;
    for (int i = 0; i < 4; ++i) askers.emplace_back([this] { EXPECT_EQ(numbers().size(), 2u); });
    for (std::thread& asker : askers) asker.join();
    EXPECT_EQ(reads_->load(), 2);
}

// A file that cannot be read is not kept unread: the next plan tries it again.
TEST_F(BankPlanReads, AFileThatCouldNotBeReadIsTriedAgain) {
    const fs::path card = data_.path() / "statement" / "t-bank" / (std::string(kCard) + "-7000000001.pdf");
    const std::string bytes = testing::file_bytes(card);
    fs::remove(card);
    const auto skipped =
        testing::must(bank::plan::load(context_, *bank::find_site("t-bank"), *app_.agreement_numbers)).skipped;
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_THAT(skipped[0], HasSubstr("Счёт t-bank 1: последняя выписка не прочитана"));
    testing::write_file(card, bytes);
    EXPECT_EQ(numbers(), (std::vector<std::string>{"t-bank/schet-1 7000000001", "t-bank/vklad 7000000099"}));
    // The missing file was never handed to the reader; the deposit's was read once.
    EXPECT_EQ(reads_->load(), 2);
}

// The same number of bytes as `bytes`, every one of them other.
std::string other_bytes_of(const std::string& bytes) {
    std::string other = bytes;
    for (char& c : other) c = static_cast<char>(c ^ 0x20);
    return other;
}

// `file` rewritten in place (its inode and size kept) with `bytes`, then its times put back
// as they were with `touch -r`, as a user's tool can: only the change time, which no tool
// sets, still tells. Put back again until the change time has moved on from what it was,
// on a clock coarser than the steps.
void rewrite_keeping_times(const fs::path& file, const std::string& bytes) {
    const fs::path times = file.string() + ".times";
    const std::vector<std::string> environment = testing::environment_without({});
    struct stat was {};
    ASSERT_EQ(::lstat(file.c_str(), &was), 0);
    ASSERT_EQ(testing::run_program("/usr/bin/touch", environment, {}, {"-r", file.string(), times.string()}).exit_code, 0);
    {
        std::fstream rewrite(file, std::ios::binary | std::ios::in | std::ios::out);
        rewrite.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    struct stat now {};
    do {
        ASSERT_EQ(testing::run_program("/usr/bin/touch", environment, {}, {"-r", times.string(), file.string()}).exit_code, 0);
        ASSERT_EQ(::lstat(file.c_str(), &now), 0);
    } while (now.st_ctim.tv_sec == was.st_ctim.tv_sec && now.st_ctim.tv_nsec == was.st_ctim.tv_nsec);
    fs::remove(times);
    ASSERT_EQ(now.st_ino, was.st_ino);
    ASSERT_EQ(now.st_size, was.st_size);
    ASSERT_EQ(now.st_mtim.tv_sec, was.st_mtim.tv_sec);
    ASSERT_EQ(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
    ASSERT_EQ(testing::file_bytes(file), bytes);
}

// What the program answers of the bank's statements: `banks`, the plan's numbers and the
// numbers the accounts' discovery knows.
struct PlanAnswers {
    std::string banks;
    std::vector<std::string> numbers;
    std::set<std::string> known;
    bool operator==(const PlanAnswers&) const = default;
};

// The card's latest statement file changed after the running program kept its number:
// replaced by another statement of the card, by a copy of itself, by something that is no
// statement, or removed. The program answers as a program started afresh answers, and a
// file whose bytes are not the row's is never read as the statement.
TEST_F(BankPlanReads, AChangedStatementFileIsAnsweredAsAFreshProgramAnswersIt) {
    const fs::path card = data_.path() / "statement" / "t-bank" / (std::string(kCard) + "-7000000001.pdf");
    const std::string bytes = testing::file_bytes(card);
    const std::string other =
        testing::file_bytes(data_.path() / filed_statement(data_.path(), kCard, day::from_ymd(2025, 4, 1),
                                                           day::from_ymd(2025, 4, 30), "7000000002")
                                               .first);
    struct Case {
        const char* what;
        std::function<void()> change;
        bool read;  // the card's number is still read
    };
    const Case cases[] = {
        {"replaced by another statement", [&] { testing::write_file(card, other); }, false},
        {"replaced by a copy of itself",
         [&] {
             fs::remove(card);
             testing::write_file(card, bytes);
         },
         true},
        {"replaced by what is no statement", [&] { testing::write_file(card, std::string(bytes.size(), 'x')); }, false},
        {"rewritten in place, its times put back with touch -r", [&] { rewrite_keeping_times(card, other_bytes_of(bytes)); },
         false},
        {"removed", [&] { fs::remove(card); }, false},
    };
    const auto answers = [&](commands::App& app) {
        store::Connection db = opened(context_.data.database);
        return PlanAnswers{
            .banks = testing::must(testing::call_command(app, "banks", "{}")),
            .numbers = numbers_of(*app.agreement_numbers),
            .known = testing::must(bank::plan::known_numbers(
                db, "t-bank",
                {.data_root = context_.data.root, .read = context_.read_pdf, .kept = *app.agreement_numbers}))};
    };
    const PlanAnswers first = answers(app_);
    ASSERT_EQ(first.numbers, (std::vector<std::string>{"t-bank/schet-1 7000000001", "t-bank/vklad 7000000099"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(answers(app_), first);  // the number kept
        c.change();
        const PlanAnswers running = answers(app_);
        // A program started now: its own state and kept numbers.
        state::AppState fresh_state{context_.data.database, context_.opener};
        commands::App fresh{.context = context_, .state = fresh_state, .emit = {}};
        EXPECT_EQ(running, answers(fresh));
        if (c.read) {
            EXPECT_EQ(running, first);
        } else {
            EXPECT_EQ(running.numbers, std::vector<std::string>{"t-bank/vklad 7000000099"});
            EXPECT_EQ(running.known, std::set<std::string>{"7000000099"});
            EXPECT_THAT(running.banks, HasSubstr("Счёт t-bank 1: последняя выписка не прочитана"));
        }
        // Put back as it was filed, for the next case.
        fs::remove(card);
        testing::write_file(card, bytes);
    }
}

}  // namespace
}  // namespace korvelin
