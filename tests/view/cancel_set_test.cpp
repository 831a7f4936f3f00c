#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/decimal.hpp"
#include "ledger/book.hpp"
#include "support/days.hpp"
#include "view/cancel_set.hpp"

namespace korvelin::view::operations {
namespace {

using ledger::LedgerOp;
using ledger::SharedText;

// Operations in book order, as the book holds them.
struct Ops {
    std::vector<LedgerOp> list;

    Ops& add(std::int64_t id, std::string_view account, Day book_date, std::string_view amount,
             std::string_view description) {
        LedgerOp op;
        op.id = id;
        op.account = SharedText(std::string(account));
        op.currency = "RUB";
        op.book_date = book_date;
        op.date = book_date;
        op.amount = *Decimal::parse(amount);
        op.description = SharedText(std::string(description));
        list.push_back(std::move(op));
        return *this;
    }
};

using testing::ymd;

TEST(CancelSet, CancellationTakesItsCharge) {
    Ops ops;
    ops.add(1, "t-bank/card", ymd(2024, 3, 1), "-1500.00", "Оплата в SHOP")
        .add(2, "t-bank/card", ymd(2024, 3, 2), "-1500.00", "Оплата в OTHER")
        .add(3, "t-bank/card", ymd(2024, 3, 10), "1500.0", "Отмена операции оплаты SHOP");
    // Of two charges the later one is taken; 1500.0 equals 1500.00.
    EXPECT_EQ(cancelled_ops(ops.list), (CancelSet{2, 3}));
}

TEST(CancelSet, SecondCancellationTakesTheOtherCharge) {
    Ops ops;
    ops.add(1, "t-bank/card", ymd(2024, 3, 1), "-1500.00", "Оплата в SHOP")
        .add(2, "t-bank/card", ymd(2024, 3, 1), "-1500.00", "Оплата в SHOP")
        .add(3, "t-bank/card", ymd(2024, 3, 10), "1500.00", "ОТМЕНА операции")
        .add(4, "t-bank/card", ymd(2024, 3, 11), "1500.00", "сторно списания");
    EXPECT_EQ(cancelled_ops(ops.list), (CancelSet{1, 2, 3, 4}));
}

TEST(CancelSet, ThirtyDaysBackAtMost) {
    Ops at30;
    at30.add(1, "a/1", ymd(2024, 3, 1), "-99.99", "Покупка").add(2, "a/1", ymd(2024, 3, 31), "99.99", "Отмена покупки");
    EXPECT_EQ(cancelled_ops(at30.list), (CancelSet{1, 2}));

    Ops at31;
    at31.add(1, "a/1", ymd(2024, 3, 1), "-99.99", "Покупка").add(2, "a/1", ymd(2024, 4, 1), "99.99", "Отмена покупки");
    // The cancellation stays marked alone.
    EXPECT_EQ(cancelled_ops(at31.list), (CancelSet{2}));
}

TEST(CancelSet, OnlyAnEarlierChargeOfTheSameAccountAndAmount) {
    Ops ops;
    ops.add(1, "a/1", ymd(2024, 3, 5), "1500.00", "Сторно")           // nothing before it
        .add(2, "a/1", ymd(2024, 3, 6), "-1500.00", "Покупка позже")  // after the cancellation
        .add(3, "a/2", ymd(2024, 3, 4), "-1500.00", "Другой счёт")
        .add(4, "a/1", ymd(2024, 3, 4), "-1500.01", "Другая сумма")
        .add(5, "a/1", ymd(2024, 3, 4), "1500.00", "Возврат");  // an incoming that is not a cancellation
    EXPECT_EQ(cancelled_ops(ops.list), (CancelSet{1}));
}

TEST(CancelSet, SameDayChargeAndHighestId) {
    Ops ops;
    ops.add(7, "a/1", ymd(2024, 3, 5), "-10.00", "Покупка 1")
        .add(9, "a/1", ymd(2024, 3, 5), "-10.00", "Покупка 2")
        .add(12, "a/1", ymd(2024, 3, 5), "10.00", "Отмена");
    EXPECT_EQ(cancelled_ops(ops.list), (CancelSet{9, 12}));
}

TEST(CancelSet, PatternIsAWholeFirstWord) {
    const struct {
        std::string_view text;
        bool matches;
    } cases[] = {
        {"Отмена операции", true}, {"СТОРНО", true},        {"сторно: возврат", true}, {"Отменаоплаты", false},
        {"Сторнирование", false},  {" Отмена", false},      {"Возврат. Отмена", false}, {"ОТМЕНА", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(regex::is_match(marks::cancel_pattern(), c.text), c.matches) << c.text;
    }
}

}  // namespace
}  // namespace korvelin::view::operations
