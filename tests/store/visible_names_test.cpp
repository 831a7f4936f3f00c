// A name the user types needs a character that shows: one made only of controls, format
// characters or white space is refused as an empty one, at every place a name is checked,
// and nothing is stored.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "records/budget_edit.hpp"
#include "store/budget.hpp"
#include "store/mark.hpp"
#include "store/undo.hpp"
#include "support/db_builder.hpp"
#include "support/test_ledger.hpp"
#include "view/untracked.hpp"

namespace korvelin {
namespace {

using namespace std::string_literals;

constexpr const char* kCard = "40817810000000012345";

class VisibleNames : public ::testing::Test {
protected:
    VisibleNames() {
        ledger_.account("t-bank/karta", "Карта", kCard).owner("Я");
        ledger_.op(kCard, day::from_ymd(2024, 3, 1), -500000, "Перевод ПЕТРОВ П.");
        ledger_.flush();
    }

    std::int64_t count(const std::string& table) {
        return testing::query_int(ledger_.db(), "SELECT COUNT(*) FROM " + table);
    }

    testing::TestLedger ledger_;
};

// Names with nothing visible: U+0000, U+200B, U+2060, U+FEFF, alone or among spaces.
const std::vector<std::string> kInvisible = {
    "\0"s, "\u200b", "\u2060", "\ufeff", " \u200b\u2060 ", "\t\0\u200b"s, "\u00a0\u2060\u3000",
};

TEST_F(VisibleNames, RefusedAsEmptyAtEveryNameCheck) {
    struct Place {
        const char* what;
        std::string refusal;  // the text each place gives for an empty name
        std::function<std::string(const std::string&)> check;  // the refusal, or "" when taken
    };
    const auto error_of = [](const auto& result) { return result ? std::string() : result.error(); };
    const std::vector<Place> places = {
        {"budget item", "у статьи нужны название и сумма больше нуля",
         [&](const std::string& name) {
             const records::BudgetEdit item{records::budget_edit::Item{name, "100", "all", std::nullopt}};
             return error_of(store::budget::edit(ledger_.db(), item, day::from_ymd(2024, 4, 1)));
         }},
        {"required text", "пустое поле: метка",
         [&](const std::string& name) { return error_of(store::undo::required_text(name, "метка")); }},
        {"mark label", "пустая метка",
         [&](const std::string& name) { return error_of(store::mark::check_label(ledger_.db(), name, "ПЕТРОВ")); }},
        {"untracked label", "пустая метка",
         [&](const std::string& name) {
             const ledger::Book book = ledger_.book();
             return error_of(view::untracked::preview(ledger_.db(), book, name, "ПЕТРОВ"));
         }},
    };
    for (const Place& place : places) {
        for (const std::string& name : kInvisible) {
            EXPECT_EQ(place.check(name), place.refusal) << place.what << ": " << ::testing::PrintToString(name);
        }
        // A visible character among blanks is a name (an invisible character inside one is
        // refused where a name is stored: the export's names test goes through each entry).
        EXPECT_EQ(place.check("\u00a0Вклад\u3000"), "") << place.what;
    }
    EXPECT_EQ(count("budget_item"), 1);  // the visible one only
}

TEST_F(VisibleNames, AnInvisibleLabelWritesNoParty) {
    const std::int64_t parties = count("party");
    for (const std::string& name : kInvisible) {
        auto added = store::undo::apply(ledger_.db(),
                                        records::Edit{records::edit::AddParty{name, "income"}});
        ASSERT_FALSE(added) << ::testing::PrintToString(name);
        EXPECT_EQ(added.error(), "пустое поле: метка");
        auto marked = store::undo::apply(ledger_.db(), records::Edit{records::edit::Mark{name, "ПЕТРОВ"}});
        ASSERT_FALSE(marked) << ::testing::PrintToString(name);
        EXPECT_EQ(marked.error(), "пустая метка");
    }
    EXPECT_EQ(count("party"), parties);
}

}  // namespace
}  // namespace korvelin
