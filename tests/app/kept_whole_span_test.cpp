// What the program keeps with its book over the whole span: the feed over all dates, its
// search over the folded texts, an account's whole history. After each kind of write
// (a named counterparty, a category, a renamed account, an import, a hand-entered
// balance, an undo) the next answers are those a program started afresh gives, and asked
// again they stay the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "command_call.hpp"
#include "commands/app.hpp"
#include "state/app_state.hpp"
#include "store/query.hpp"
#include "support/must.hpp"
#include "support/statement_layout.hpp"
#include "support/statement_pdf.hpp"
#include "support/tbank_statement.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"
#include "support/test_ledger.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using testing::must;

constexpr const char* kCard = "40817810000000012345";  // the builder's T-Bank statement
constexpr const char* kSave = "40817810000000022222";
constexpr const char* kCardFolder = "t-bank/karta";
const Day kToday = day::from_ymd(2024, 4, 2);

json all_dates(std::optional<std::string> text = std::nullopt) {
    json query = {{"start", "2000-01-01"}, {"end", "2024-12-31"}, {"limit", 50}};
    if (text) query["text"] = *text;
    return {{"query", query}};
}

// The calls compared: the feed over all dates, searches that each write changes, and the
// card's history over its whole span.
const std::vector<std::pair<std::string, json>>& reads() {
    static const std::vector<std::pair<std::string, json>> calls = {
        {"operations", all_dates()},
        {"operations", all_dates("любимое")},
        {"operations", all_dates("кафе")},
        {"operations", all_dates("море")},
        {"operations", all_dates("ПЕРЕВОД")},
        {"operations", all_dates("500")},
        {"history", {{"account", kCardFolder}, {"from", "2024-02-01"}, {"to", "2024-04-02"}}},
    };
    return calls;
}

class KeptWholeSpan : public ::testing::Test {
protected:
    KeptWholeSpan() {
        ledger_.account(kCardFolder, "Карта", kCard).account("sber/vklad", "Вклад", kSave);
        ledger_.category("Кафе", "spending");
        ledger_.op(kCard, day::from_ymd(2024, 2, 20), -50000, "Кофейня Ромашка");
        ledger_.op(kCard, day::from_ymd(2024, 2, 22), 7000000, "Зарплата");
        ledger_.op(kCard, day::from_ymd(2024, 2, 25), -100000, "Перевод себе на вклад");
        ledger_.op(kSave, day::from_ymd(2024, 2, 25), 100000, "Перевод себе на вклад зачисление");
        ledger_.snapshot(kCardFolder, day::from_ymd(2024, 2, 1), 100000, "первый");
        ledger_.flush();
    }

    static std::vector<std::string> answers(const commands::App& app) {
        std::vector<std::string> out;
        for (const auto& [name, args] : reads()) {
            Result<std::string> answer = testing::call_command(app, name, args.dump());
            EXPECT_TRUE(answer) << name << " " << args << ": " << answer.error();
            out.push_back(answer ? *answer : std::string());
        }
        return out;
    }
    // The same calls to a program started afresh on the same folder.
    std::vector<std::string> fresh_answers() {
        state::AppState state{context_.data.database, context_.opener};
        const commands::App app{.context = context_, .state = state, .emit = {}};
        return answers(app);
    }
    json call(std::string_view name, const json& args) {
        Result<std::string> answer = testing::call_command(app_, name, args.dump());
        EXPECT_TRUE(answer) << name << ": " << answer.error();
        return answer && !answer->empty() ? json::parse(*answer) : json();
    }
    json edit(const json& e) { return call("registry_edit", {{"edit", e}}); }
    std::int64_t id_of(std::string_view sql) {
        return std::get<0>(must(store::query_rows<std::int64_t>(ledger_.db(), sql)).at(0));
    }

    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path(), kToday);
    testing::TestLedger ledger_{data_.path()};
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
};

TEST_F(KeptWholeSpan, EachWriteIsMetAsAFreshProgramMeetsIt) {
    json named;  // the inverse of the naming, which the last write sends back
    struct Write {
        std::string what;
        std::size_t changes;  // which of reads() must answer otherwise after it
        std::function<void()> write;
    };
    const std::vector<Write> writes = {
        {"a counterparty named", 1,
         [&] { named = edit({{"op", "mark"}, {"label", "Любимое кафе"}, {"pattern", "Кофейня"}}); }},
        {"a category picked for one operation", 2,
         [&] {
             edit({{"op", "set_op_category"},
                   {"operation", ledger_.op_id("Кофейня Ромашка")},
                   {"category", id_of("SELECT id FROM category WHERE name = 'Кафе'")}});
         }},
        {"the other account renamed", 3,
         [&] { edit({{"op", "rename_account"}, {"folder", "sber/vklad"}, {"name", "Копилка на море"}}); }},
        {"a statement imported", 0,
         [&] {
             const std::string pdf =
                 must(testing::statement_pdf_bytes(testing::layout_pdf(testing::tbank_statement())));
             const json imported = call("import_pdf", {{"name", "выписка.pdf"},
                                                       {"data", std::vector<std::uint8_t>(pdf.begin(), pdf.end())}});
             ASSERT_EQ(imported.value("added", -1), 5) << imported;
         }},
        {"a hand-entered balance", 6,
         [&] {
             call("set_snapshot",
                  {{"account", kCardFolder}, {"dayIso", "2024-03-10"}, {"amount", "1234,56"}, {"note", "второй"}});
         }},
        {"the naming undone", 1, [&] { edit(named); }},
    };
    std::vector<std::string> before = answers(app_);
    ASSERT_EQ(before, fresh_answers());
    for (const Write& w : writes) {
        w.write();
        if (HasFatalFailure()) return;
        const std::vector<std::string> after = answers(app_);
        EXPECT_NE(after[w.changes], before[w.changes]) << w.what << ": " << reads()[w.changes].second;
        const std::vector<std::string> fresh = fresh_answers();
        for (std::size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i], fresh[i]) << w.what << ": " << reads()[i].first << " " << reads()[i].second;
        // Asked again of the same book: what it kept answers the same.
        EXPECT_EQ(answers(app_), after) << w.what;
        before = after;
    }
}

}  // namespace
}  // namespace korvelin
