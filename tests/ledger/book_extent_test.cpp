// The book's extent: its operations' earliest and latest own day (not their booking
// order) and their currencies, kept with the book; a copy edited afterwards finds its
// own, and the whole-book question of the windows follows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/book.hpp"
#include "ledger/classified.hpp"

namespace korvelin {
namespace {

using ledger::LedgerOp;

Day d(int month, int day_of_month) {
    return day::from_ymd(2024, static_cast<unsigned>(month), static_cast<unsigned>(day_of_month));
}

LedgerOp op(std::int64_t id, Day booked, Day own, std::string_view currency) {
    LedgerOp out;
    out.id = id;
    out.book_date = booked;
    out.date = own;
    out.currency = ledger::SharedText(currency);
    return out;
}

TEST(BookExtent, EarliestAndLatestOwnDayAndEveryCurrencyOnce) {
    ledger::Book book;
    // In booking order; the own days run earlier and later than the booked ones.
    book.ops = {op(1, d(3, 1), d(2, 27), "RUB"), op(2, d(3, 2), d(3, 2), "USD"), op(3, d(3, 3), d(3, 1), "RUB"),
                op(4, d(3, 5), d(3, 9), "EUR"), op(5, d(3, 6), d(3, 4), "USD")};
    const auto extent = ledger::book::extent(book);
    EXPECT_EQ(extent->first, d(2, 27));
    EXPECT_EQ(extent->last, d(3, 9));
    EXPECT_EQ(extent->currencies, (std::vector<std::string>{"EUR", "RUB", "USD"}));
    EXPECT_TRUE(ledger::classified::holds_all(book, d(2, 27), d(3, 9)));
    EXPECT_FALSE(ledger::classified::holds_all(book, d(2, 28), d(3, 9)));
    EXPECT_FALSE(ledger::classified::holds_all(book, d(2, 27), d(3, 8)));

    ledger::Book copy = book;
    copy.ops.push_back(op(6, d(3, 7), d(3, 12), "CNY"));
    const auto copied = ledger::book::extent(copy);
    EXPECT_EQ(copied->last, d(3, 12));
    EXPECT_EQ(copied->currencies, (std::vector<std::string>{"CNY", "EUR", "RUB", "USD"}));
    EXPECT_FALSE(ledger::classified::holds_all(copy, d(2, 27), d(3, 9)));
    EXPECT_EQ(ledger::book::extent(book)->last, d(3, 9));
}

TEST(BookExtent, AnEmptyBookHoldsAllOfAnyPeriod) {
    const ledger::Book book;
    EXPECT_TRUE(ledger::book::extent(book)->currencies.empty());
    EXPECT_TRUE(ledger::classified::holds_all(book, d(5, 1), d(4, 1)));
}

}  // namespace
}  // namespace korvelin
