// Patterns proposed for a mark from one operation's description.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/day.hpp"
#include "records/pattern_suggestion.hpp"
#include "support/must.hpp"
#include "support/test_ledger.hpp"
#include "view/suggestion_print.hpp"
#include "view/marks.hpp"
#include "view/untracked.hpp"

namespace korvelin {
namespace {

using records::PatternSuggestion;
using Suggestions = std::vector<PatternSuggestion>;

class MarkSuggest : public ::testing::Test {
protected:
    MarkSuggest() { ledger_.account("t-bank/karta", "Карта", "40817810000000012345"); }

    // The suggestions for one operation with this description (and kind).
    Suggestions suggest(const std::string& description, std::optional<statement::OpKind> kind = std::nullopt) {
        ledger_.op("40817810000000012345", day_, -10000, description).kind = std::move(kind);
        day_ = day::add_days(day_, 1);
        const ledger::Book book = ledger_.book();
        return testing::must(view::mark::suggest(book, ledger_.op_id(description)));
    }

    testing::TestLedger ledger_;
    Day day_ = day::from_ymd(2024, 3, 1);
};

TEST_F(MarkSuggest, NameThenInnThenTitle) {
    EXPECT_EQ(suggest("ООО  \"Ромашка\"\nИНН 7707083893. Оплата по счёту"),
              (Suggestions{{"Ромашка", "название"},
                           {"re:ИНН\\D{0,3}7707083893", "ИНН"},
                           {"ООО \"Ромашка\" ИНН 7707083893", "текст"}}));
}

// A statement's own text that begins like a rule's prefix stays text: it is proposed
// escaped, as an expression of its own letters, never read as one or as a phone number.
TEST_F(MarkSuggest, TextThatLooksLikeARuleIsProposedAsText) {
    EXPECT_EQ(suggest("Оплата «re:Shop (1)+ 2»", statement::OpKind::interest), (Suggestions{{"re:re\\:Shop\\s+\\(1\\)\\+\\s+2", "выражение"}}));
    EXPECT_EQ(suggest("Оплата «phone:79161234567»", statement::OpKind::interest), (Suggestions{{"re:phone\\:79161234567", "выражение"}}));
}

TEST_F(MarkSuggest, KindsAndRefusals) {
    struct Case {
        std::string description;
        Suggestions expected;
        std::optional<statement::OpKind> kind = std::nullopt;  // interest titles it "Проценты", so no title
    };
    const std::string long_name(81, 'x');
    const std::vector<Case> cases = {
        // Quotes: 3..80 characters; « and » pair with straight quotes either way.
        {.description = "Оплата «АБ», чек", .expected = {{"Оплата «АБ»", "текст"}}},
        {.description = "Оплата \"" + long_name + "\", чек", .expected = {}, .kind = statement::OpKind::interest},
        {.description = "Оплата \"" + long_name.substr(1) + "\", чек", .expected = {{long_name.substr(1), "название"}},
         .kind = statement::OpKind::interest},
        {.description = "Оплата «Альфа\", \"Бета», чек", .expected = {{"Альфа", "название"}, {"Бета", "название"}},
         .kind = statement::OpKind::interest},
        // Taxpayer numbers: ten or twelve digits, upper-case ИНН only.
        {.description = "Налог, ИНН:77070838931", .expected = {{"Налог", "текст"}}},
        {.description = "Налог, ИНН№ 770708389312",
         .expected = {{"re:ИНН\\D{0,3}770708389312", "ИНН"}, {"Налог", "текст"}}},
        {.description = "Налог, инн 7707083893", .expected = {{"Налог", "текст"}}},
        // Account numbers: an organisation's is proposed, a person's is not.
        {.description = "Перевод, счёт 40702810900000012345",
         .expected = {{"40702810900000012345", "счёт получателя"}, {"Перевод", "текст"}}},
        {.description = "Перевод, счёт 40817810900000012345", .expected = {{"Перевод", "текст"}}},
        // Latin-case duplicates go, Cyrillic-case ones stay.
        {.description = "\"ROMASHKA\" и \"Romashka\", чек", .expected = {{"ROMASHKA", "название"}}, .kind = statement::OpKind::interest},
        {.description = "\"Ромашка\" и \"РОМАШКА\", чек",
         .expected = {{"Ромашка", "название"}, {"РОМАШКА", "название"}}, .kind = statement::OpKind::interest},
        // A title of two characters is no pattern.
        {.description = "Ок, спасибо", .expected = {}},
    };
    for (const Case& c : cases) EXPECT_EQ(suggest(c.description, c.kind), c.expected) << c.description;
}

TEST_F(MarkSuggest, TitleNotInTheTextIsNotProposed) {
    // Interest always has the title "Проценты", which this text does not hold.
    EXPECT_EQ(suggest("Капитализация по вкладу", statement::OpKind::interest), Suggestions{});
}

TEST_F(MarkSuggest, UnknownOperation) {
    const ledger::Book book = ledger_.book();
    auto suggested = view::mark::suggest(book, 424242);
    ASSERT_FALSE(suggested);
    EXPECT_EQ(suggested.error(), "операции нет в книге");
}

// A proposal the program rewrote as an expression (a card mask met in either of the forms
// the resolver writes it, a text that begins like a rule's prefix) is offered as an
// expression, whatever it was found as; a text proposed as it reads keeps its kind.
TEST(FiguresAgree, AProposedExpressionIsOfferedUnderTheExpressionKind) {
    testing::TestLedger ledger;
    const char* contract = "40817810000000012345";
    ledger.account("t-bank/karta", "Карта", contract);
    ledger.op(contract, day::from_ymd(2025, 3, 1), -500000, "Снятие наличных 220070******4411 ATM 0042");
    ledger.op(contract, day::from_ymd(2025, 3, 2), -500000, "Оплата «re:Shop (1)» ООО Ромашка");
    const std::int64_t cash = ledger.op_id("Снятие наличных 220070******4411 ATM 0042");
    const std::int64_t shop = ledger.op_id("Оплата «re:Shop (1)» ООО Ромашка");
    const ledger::Book book = ledger.book();

    const Suggestions card{{"re:Снятие\\s+наличных\\s+карта (.+ )?…4411\\s+ATM\\s+0042", "выражение"}};
    EXPECT_EQ(testing::must(view::mark::suggest(book, cash)), card);
    EXPECT_EQ(view::untracked::suggest(book, {cash}), card);
    EXPECT_EQ(testing::must(view::mark::suggest(book, shop)),
              (Suggestions{{"re:re\\:Shop\\s+\\(1\\)", "выражение"}, {"Оплата «re:Shop (1)» ООО Ромашка", "текст"}}));
}

TEST(MarkSuggestPush, TrimsAndDropsShortAndAsciiCaseDuplicates) {
    Suggestions list;
    view::mark::push_suggestion(list, "  \u00a0ab ", "текст");
    view::mark::push_suggestion(list, " Shop\t", "название");
    view::mark::push_suggestion(list, "SHOP", "текст");
    view::mark::push_suggestion(list, "Shop ", "текст");
    view::mark::push_suggestion(list, "ёжик", "текст");
    view::mark::push_suggestion(list, "ЁЖИК", "текст");
    EXPECT_EQ(list, (Suggestions{{"Shop", "название"}, {"ёжик", "текст"}, {"ЁЖИК", "текст"}}));
}

}  // namespace
}  // namespace korvelin
