/*
 * Checks when the text of an operation counts as naming the owner of the accounts. Sender and
 * recipient fields decide first, and every one found must hold an own name; without such fields
 * the owner's label is looked for as a whole word. The helper fills nothing but the text, so the
 * results depend on it and on the set of own names alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/classify.hpp"

namespace korvelin {
namespace {

using ledger::classify::TextSet;

struct OwnerCase {
    std::string text;
    bool own;
};

// The owner's label is fixed as "Личный"; the set adds further names that are accepted in the
// fields.
bool names_owner(std::string_view text, const TextSet& own = {"Копилка", "Вклад в другом банке"}) {
    ledger::LedgerOp op;
    op.text = ledger::SharedText(std::string(text));
    return ledger::classify::names_owner(op, "Личный", own);
}

// Extra spaces after the colon are skipped, and case matters: "личный" is not the label.
TEST(NamesOwner, SenderAndRecipientFields) {
    const std::vector<OwnerCase> cases = {
        {"Пополнение. Отправитель: Личный. Назначение: перевод", true},
        {"Пополнение. Отправитель:   Личный Банк Т-Банк", true},
        {"Пополнение. Отправитель: Личный", true},
        {"Перевод. Получатель: Копилка", true},
        // A prefix is enough: the label opens the name.
        {"Отправитель: Личный кабинет.", true},
        {"Отправитель: Вклад в другом банке.", true},
        {"Отправитель: <ФИО>.", false},
        {"Отправитель: Петров П. Банк", false},
        // The owner named elsewhere does not count once a field names someone else.
        {"Личный перевод. Отправитель: Петров.", false},
        {"Отправитель: личный.", false},
    };
    for (const auto& c : cases) EXPECT_EQ(names_owner(c.text), c.own) << c.text;
}

// One stranger in either kind of field is enough to refuse, whatever the order of the fields.
TEST(NamesOwner, EverySenderMustBeOwn) {
    EXPECT_FALSE(names_owner("Отправитель: Личный. Отправитель: Петров."));
    EXPECT_FALSE(names_owner("Отправитель: Петров. Получатель: Личный."));
    EXPECT_TRUE(names_owner("Отправитель: Личный. Получатель: Копилка."));
}

// Letters, digits and the underscore continue a word, brackets and commas end it. Ё has its own
// case because it lies outside the range from А to Я in Unicode.
TEST(NamesOwner, OwnerLabelAsAWholeWord) {
    const std::vector<OwnerCase> cases = {
        {"Личный", true},
        {"Перевод от Личный", true},
        {"Перевод (Личный)", true},
        {"Личный, перевод", true},
        {"Перевод Личныйкабинет", false},
        {"ПереводЛичный", false},
        {"Перевод Личный1", false},
        {"Перевод _Личный", false},
        {"Перевод ЛичныйЁ", false},
        {"Перевод личный", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(names_owner(c.text), c.own) << c.text;
}

// A label that follows "карта" is part of a card's name and is passed over; another mention before
// or after it still counts.
TEST(NamesOwner, OwnersCardIsNotTheOwner) {
    EXPECT_FALSE(names_owner("Оплата карта Личный …1234"));
    EXPECT_FALSE(names_owner("карта Личный …1234 и карта Личный …5678"));
    EXPECT_TRUE(names_owner("Личный: оплата карта Личный …1234"));
    EXPECT_TRUE(names_owner("Оплата карта Личный …1234 от Личный"));
}

// An account without a name must not make every sender own.
TEST(NamesOwner, EmptyIdentifierNamesNobody) {
    EXPECT_FALSE(names_owner("Отправитель: Петров.", TextSet{""}));
    // The owner's label works even when the set offers no usable name.
    EXPECT_TRUE(names_owner("Отправитель: Личный.", TextSet{""}));
}

}  // namespace
}  // namespace korvelin
