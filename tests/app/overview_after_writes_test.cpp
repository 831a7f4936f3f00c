// The overview over the cached book after each write that changes what it lists beside
// the operations: an account's statements, its name, its hand-entered balances. What the
// book keeps of them is the book's own: the next overview answers as one made afresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "command_call.hpp"
#include "commands/app.hpp"
#include "ledger/book.hpp"
#include "records/json.hpp"
#include "state/app_state.hpp"
#include "store/registry.hpp"
#include "store/schema.hpp"
#include "support/must.hpp"
#include "support/statement_layout.hpp"
#include "support/statement_pdf.hpp"
#include "support/tbank_statement.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ledger.hpp"
#include "view/overview.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using testing::must;

constexpr const char* kContract = "40817810000000012345";  // the builder's T-Bank statement
constexpr const char* kFolder = "t-bank/karta";
const Day kToday = day::from_ymd(2024, 4, 2);
const json kMarch = {{"start", "2024-03-01"}, {"end", "2024-03-31"}};

class OverviewAfterWrites : public ::testing::Test {
protected:
    OverviewAfterWrites() {
        ledger_.account(kFolder, "Карта", kContract);
        ledger_.op(kContract, day::from_ymd(2024, 2, 20), -50000, "Кофейня");
        ledger_.op(kContract, day::from_ymd(2024, 2, 22), 70000, "Зарплата");
        ledger_.snapshot(kFolder, day::from_ymd(2024, 2, 1), 100000, "первый");
        ledger_.flush();
    }

    json call(std::string_view name, const json& args) {
        Result<std::string> answer = testing::call_command(app_, name, args.dump());
        EXPECT_TRUE(answer) << name << ": " << answer.error();
        return answer && !answer->empty() ? json::parse(*answer) : json();
    }
    std::string overview() {
        Result<std::string> answer = testing::call_command(app_, "overview", kMarch.dump());
        EXPECT_TRUE(answer) << answer.error();
        return answer ? *answer : std::string();
    }
    // The same overview from a book built afresh on a connection of its own.
    std::string fresh_overview() {
        store::Connection db = must(store::schema::open(ledger_.db_path()));
        const ledger::Book book = must(ledger::book::load(db, must(store::registry::load(db))));
        return records::to_json(must(view::overview::build(db, book, kToday, day::from_ymd(2024, 3, 1),
                                                           day::from_ymd(2024, 3, 31))));
    }

    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path(), kToday);
    testing::TestLedger ledger_{data_.path()};
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
};

TEST_F(OverviewAfterWrites, EachWriteIsListedByTheNextOverview) {
    struct Write {
        std::string what;
        std::function<void()> write;
    };
    const std::vector<Write> writes = {
        {"another connection's edit of a statement",
         [&] { ledger_.sql("UPDATE statement SET opening = 25000, covered_to = '2024-02-25'"); }},
        {"an import of a statement",
         [&] {
             const std::string pdf =
                 must(testing::statement_pdf_bytes(testing::layout_pdf(testing::tbank_statement())));
             const json imported = call("import_pdf", {{"name", "выписка.pdf"},
                                                       {"data", std::vector<std::uint8_t>(pdf.begin(), pdf.end())}});
             ASSERT_EQ(imported.value("added", -1), 5) << imported;
         }},
        {"a hand-entered balance",
         [&] {
             call("set_snapshot",
                  {{"account", kFolder}, {"dayIso", "2024-03-10"}, {"amount", "1234,56"}, {"note", "второй"}});
         }},
        {"a new name of the account",
         [&] {
             call("registry_edit",
                  {{"edit", {{"op", "rename_account"}, {"folder", kFolder}, {"name", "Основная"}}}});
         }},
    };
    std::string before = overview();
    ASSERT_EQ(before, fresh_overview());
    for (const Write& w : writes) {
        w.write();
        if (HasFatalFailure()) return;
        const std::string after = overview();
        EXPECT_NE(after, before) << w.what;
        EXPECT_EQ(after, fresh_overview()) << w.what;
        // Asked again of the same book: what it kept answers the same.
        EXPECT_EQ(overview(), after) << w.what;
        before = after;
    }
    const json last = json::parse(before);
    ASSERT_EQ(last.at("accounts").size(), 1u) << last;
    // March's overview lists the statement that reaches into March, the imported one; the
    // February one is given for a range that holds it.
    const json& march = last.at("accounts")[0].at("statements");
    ASSERT_EQ(march.size(), 1u) << last;
    EXPECT_EQ(march[0].at("from"), "2024-03-01") << last;
    EXPECT_EQ(last.at("accounts")[0].at("name"), "Основная") << last;
    const json all = call("statements", {{"account", nullptr}, {"start", "2024-01-01"}, {"end", "2024-04-02"}});
    ASSERT_EQ(all.size(), 1u) << all;
    EXPECT_EQ(all[0].at("account"), kFolder);
    EXPECT_EQ(all[0].at("statements").size(), 2u) << all;
}

}  // namespace
}  // namespace korvelin
