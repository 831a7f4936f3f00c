/*
 * Checks which operations count as cancelled: an incoming one whose description starts with a
 * cancellation word, together with the charge it takes back. A charge fits when its account is the
 * same, its amount is the exact opposite, and it was made on the day of the cancellation or at
 * most thirty days before. Each case lists operations by hand and compares the ids that
 * cancelled_ops returns with the expected set. A cancellation that finds no charge is still in the
 * set, alone. The last test applies the same rule to a whole ready-made book.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/decimal.hpp"
#include "ledger/book.hpp"
#include "support/days.hpp"
#include "support/large_world.hpp"
#include "view/cancel_set.hpp"

namespace korvelin::view::operations {
namespace {

using ledger::LedgerOp;
using ledger::SharedText;

// Operations in book order, as the book holds them.
struct Ops {
    // Filled by add in call order and never sorted, so each test decides the order itself.
    std::vector<LedgerOp> list;

    // Made on `book_date` unless `made` says otherwise.
    Ops& add(std::int64_t id, std::string_view account, Day book_date, std::string_view amount,
             std::string_view description, std::optional<Day> made = std::nullopt) {
        LedgerOp op;
        op.id = id;
        op.account = SharedText(std::string(account));
        op.currency = "RUB";
        op.book_date = book_date;
        op.date = made.value_or(book_date);
        // The amount must be a well-formed decimal, because the parsed value is taken out at once.
        op.amount = *Decimal::parse(amount);
        op.description = SharedText(std::string(description));
        list.push_back(std::move(op));
        // Returning the object lets calls be chained. The result is an lvalue even when the chain
        // starts from a temporary, which is why the tables below wrap such chains in std::move.
        return *this;
    }
};

using testing::ymd;

TEST(CancelSet, CancellationTakesItsCharge) {
    Ops ops;
    // Both charges fit by amount and day. The cancellation names SHOP, yet it takes the later
    // charge in OTHER, so the shop in the text plays no part.
    ops.add(1, "t-bank/card", ymd(2024, 3, 1), "-1500.00", "Оплата в SHOP")
        .add(2, "t-bank/card", ymd(2024, 3, 2), "-1500.00", "Оплата в OTHER")
        .add(3, "t-bank/card", ymd(2024, 3, 10), "1500.0", "Отмена операции оплаты SHOP");
    // Of two charges the later one is taken; 1500.0 equals 1500.00.
    EXPECT_EQ(cancelled_ops(ops.list), (CancelSet{2, 3}));
}

// An amount equals across the ways it is written, with few decimals or many.
TEST(CancelSet, AmountsPairAcrossTheirScales) {
    struct Case {
        const char* charge;
        const char* cancellation;
        bool paired;
    };
    // Trailing zeros do not matter, but every other digit does: -12.3400001 and 12.34 differ in
    // the seventh decimal and stay apart. -1500 against 150.0 shows that the same digits at
    // another scale are another amount.
    const Case cases[] = {{"-1500", "1500.000", true},         {"-12.3400000", "12.34", true},
                          {"-7.1234560", "7.123456", true},    {"-0.5", "0.50000000", true},
                          {"-12.3400001", "12.34", false},     {"-1500", "150.0", false},
                          {"-7.123456", "7.1234561", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.charge) + " " + c.cancellation);
        Ops ops;
        ops.add(1, "a/1", ymd(2024, 3, 1), c.charge, "Покупка").add(2, "a/1", ymd(2024, 3, 2), c.cancellation, "Отмена");
        // An unpaired case still expects id 2, because the cancellation is marked either way.
        EXPECT_EQ(cancelled_ops(ops.list), c.paired ? (CancelSet{1, 2}) : (CancelSet{2}));
    }
}

TEST(CancelSet, SecondCancellationTakesTheOtherCharge) {
    Ops ops;
    ops.add(1, "t-bank/card", ymd(2024, 3, 1), "-1500.00", "Оплата в SHOP")
        .add(2, "t-bank/card", ymd(2024, 3, 1), "-1500.00", "Оплата в SHOP")
        .add(3, "t-bank/card", ymd(2024, 3, 10), "1500.00", "ОТМЕНА операции")
        .add(4, "t-bank/card", ymd(2024, 3, 11), "1500.00", "сторно списания");
    // A charge can be taken once. The first cancellation uses up one of the two equal charges and
    // the second gets the other; if both took the same one, the set would hold three ids.
    EXPECT_EQ(cancelled_ops(ops.list), (CancelSet{1, 2, 3, 4}));
}

TEST(CancelSet, ThirtyDaysBackAtMost) {
    Ops at30;
    // From 1 to 31 March is exactly 30 days, which still fits. The list below moves the
    // cancellation to 1 April, one day too far.
    at30.add(1, "a/1", ymd(2024, 3, 1), "-99.99", "Покупка").add(2, "a/1", ymd(2024, 3, 31), "99.99", "Отмена покупки");
    EXPECT_EQ(cancelled_ops(at30.list), (CancelSet{1, 2}));

    Ops at31;
    at31.add(1, "a/1", ymd(2024, 3, 1), "-99.99", "Покупка").add(2, "a/1", ymd(2024, 4, 1), "99.99", "Отмена покупки");
    // The cancellation stays marked alone.
    EXPECT_EQ(cancelled_ops(at31.list), (CancelSet{2}));
}

TEST(CancelSet, OnlyAnEarlierChargeOfTheSameAccountAndAmount) {
    Ops ops;
    // Each operation below misses by one condition: the day, the account, one kopeck of the
    // amount, or the sign.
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
    // No days apart is allowed. With equal dates the higher id wins, so 9 is taken and 7 is left.
    EXPECT_EQ(cancelled_ops(ops.list), (CancelSet{9, 12}));
}

TEST(CancelSet, PatternIsAWholeFirstWord) {
    // Letter case is ignored and the word must stand at the very start, so a leading space already
    // fails. A colon ends the word, while a letter straight after it, as in "Отменаоплаты", makes
    // it another word.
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

// The bank books a charge when it settles, which may be days after the shop cancelled it:
// the day the operation was made decides, the book day only orders.
TEST(CancelPairs, TheOperationDayDecides) {
    // In the first case the charge is booked on 22 April, after the cancellation, but made on the
    // 21st, so it fits. In the fourth, 28 February to 30 March is 30 days and fits, although the
    // book days are 31 apart. In the fifth the book days are only 19 apart, but the operation days
    // are 31 apart and the charge is refused.
    const struct {
        const char* name;
        Ops ops;
        // The last three cases settle ties. A charge made on 7 April beats one made on the 6th,
        // though booked earlier. Of two made on the 5th, the one booked on the 7th wins, and a
        // third booked later still loses because it was made on the 4th. In the final case id 12
        // stands before 7 in the list, so it is the id that counts and not the position.
        CancelSet expected;
    } cases[] = {
        {"списание проведено на день позже отмены",
         std::move(Ops{}
                       .add(1, "a/1", ymd(2025, 4, 22), "-2862.32", "Оплата в SHOP017", ymd(2025, 4, 21))
                       .add(2, "a/1", ymd(2025, 4, 21), "2862.32", "Отмена операции SHOP017")),
         {1, 2}},
        {"списание проведено через три дня после отмены",
         std::move(Ops{}
                       .add(1, "a/1", ymd(2025, 4, 10), "1173.33", "Отмена операции SHOP")
                       .add(2, "a/1", ymd(2025, 4, 13), "-1173.33", "Оплата в SHOP", ymd(2025, 4, 10))),
         {1, 2}},
        {"покупка сделана после отмены, хоть и проведена раньше",
         std::move(Ops{}
                       .add(1, "a/1", ymd(2025, 4, 11), "-500.00", "Оплата", ymd(2025, 4, 11))
                       .add(2, "a/1", ymd(2025, 4, 12), "500.00", "Отмена", ymd(2025, 4, 10))),
         {2}},
        {"30 дней до дня отмены, не по дням проведения",
         std::move(Ops{}
                       .add(1, "a/1", ymd(2025, 3, 1), "-99.99", "Покупка", ymd(2025, 2, 28))
                       .add(2, "a/1", ymd(2025, 4, 1), "99.99", "Отмена", ymd(2025, 3, 30))),
         {1, 2}},
        {"31 день до дня отмены — уже нет",
         std::move(Ops{}
                       .add(1, "a/1", ymd(2025, 3, 1), "-99.99", "Покупка", ymd(2025, 2, 27))
                       .add(2, "a/1", ymd(2025, 3, 20), "99.99", "Отмена", ymd(2025, 3, 30))),
         {2}},
        // Of the fitting charges: the latest day made, then the latest booked, then the highest id.
        {"позже сделанная, хоть и раньше проведённая",
         std::move(Ops{}
                       .add(1, "a/1", ymd(2025, 4, 5), "-10.00", "Покупка 1", ymd(2025, 4, 7))
                       .add(2, "a/1", ymd(2025, 4, 8), "-10.00", "Покупка 2", ymd(2025, 4, 6))
                       .add(3, "a/1", ymd(2025, 4, 9), "10.00", "Отмена")),
         {1, 3}},
        {"в один день сделанные: позже проведённая",
         std::move(Ops{}
                       .add(1, "a/1", ymd(2025, 4, 6), "-10.00", "Покупка 1", ymd(2025, 4, 5))
                       .add(2, "a/1", ymd(2025, 4, 7), "-10.00", "Покупка 2", ymd(2025, 4, 5))
                       .add(3, "a/1", ymd(2025, 4, 8), "-10.00", "Покупка 3", ymd(2025, 4, 4))
                       .add(4, "a/1", ymd(2025, 4, 9), "10.00", "Отмена")),
         {2, 4}},
        {"в один день сделанные и проведённые: наибольший номер",
         std::move(Ops{}
                       .add(12, "a/1", ymd(2025, 4, 6), "-10.00", "Покупка 1", ymd(2025, 4, 5))
                       .add(7, "a/1", ymd(2025, 4, 6), "-10.00", "Покупка 2", ymd(2025, 4, 5))
                       .add(20, "a/1", ymd(2025, 4, 9), "10.00", "Отмена")),
         {12, 20}},
    };
    // The case name is printed on failure, since all cases share this one line.
    for (const auto& c : cases) EXPECT_EQ(cancelled_ops(c.ops.list), c.expected) << c.name;
}

// The small world cancels some purchases on the day they were made, while the purchase
// itself may be booked the next day: every cancellation finds its charge.
TEST(CancelPairs, EveryCancellationOfTheSmallWorldIsPaired) {
    const testing::OpenWorld world = testing::open_small_world();
    std::size_t cancellations = 0;
    for (const LedgerOp& op : world.book.ops)
        if (op.amount.sign() > 0 && regex::is_match(marks::cancel_pattern(), op.description.view())) ++cancellations;
    // Pins the number found, so the next check cannot pass on a world without cancellations.
    EXPECT_EQ(cancellations, 56u);
    // The set holds each id once, so 112 ids mean that every cancellation has a charge of its own.
    // One left unpaired would make the set smaller.
    EXPECT_EQ(cancelled_ops(world.book.ops).size(), 2 * cancellations);
}

}  // namespace
}  // namespace korvelin::view::operations
