// A window's operations cut from the book's one classification and paired in the
// window, and those of a book that has not built it yet, answer exactly as the
// window's copies classified alone: every month, every
// 190 days back from a payout, random spans and single days, on the large seeded world
// and on it with a payout on most days.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ledger/balance.hpp"
#include "ledger/book.hpp"
#include "ledger/classified.hpp"
#include "ledger/prepare.hpp"
#include "store/registry.hpp"
#include "store/schema.hpp"
#include "support/budget_world.hpp"
#include "support/must.hpp"
#include "support/seeded_world.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ledger.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

using ledger::LedgerOp;
using testing::must;

bool within(Day d, Day first, Day last) { return first <= d && d <= last; }

// The window [start − 3, end + 3] copied, its period first, classified by itself.
std::vector<LedgerOp> classified_alone(const ledger::Book& book, Day start, Day end) {
    const Day from = day::add_days(start, -ledger::classified::kMarginDays);
    const Day to = day::add_days(end, ledger::classified::kMarginDays);
    std::vector<LedgerOp> window;
    for (const LedgerOp& op : book.ops)
        if (within(op.date, from, to) || within(op.book_date, from, to)) window.push_back(op);
    std::stable_partition(window.begin(), window.end(), [&](const LedgerOp& op) { return within(op.date, start, end); });
    ledger::prepare(book, window, book.categories);
    std::erase_if(window, [&](const LedgerOp& op) { return !within(op.date, start, end); });
    return window;
}

std::string line(const LedgerOp& op) {
    return std::to_string(op.id) + " " + std::string(ledger::group_text(op.group)) + " " + op.category.str() + " " +
           op.category_code.value_or("-") + " " + (op.pair ? std::to_string(*op.pair) : "-") + " " +
           (op.category_party ? "party" : "") + (op.category_manual ? "manual" : "");
}

std::vector<std::string> lines(const std::vector<LedgerOp>& ops) {
    std::vector<std::string> out;
    out.reserve(ops.size());
    for (const LedgerOp& op : ops) out.push_back(line(op));
    return out;
}

// The line of an operation without its partner.
std::vector<std::string> group_lines(const std::vector<LedgerOp>& ops) {
    std::vector<std::string> out;
    out.reserve(ops.size());
    for (LedgerOp op : ops) {
        op.pair.reset();
        out.push_back(line(op));
    }
    return out;
}

std::vector<std::string> transfer_lines(const std::vector<LedgerOp>& ops) {
    std::vector<std::string> out;
    for (const LedgerOp& op : ops)
        if (op.group == ledger::OpGroup::transfer) out.push_back(std::to_string(op.id) + " " + op.amount.to_string());
    return out;
}

void expect_same_windows(const ledger::Book& book, const std::vector<std::pair<Day, Day>>& windows) {
    // A copy starts with an empty memo; its windows that leave some operation out never
    // build the whole classification, so they take the path of a fresh process.
    const ledger::Book fresh = book;
    for (const auto& [start, end] : windows) {
        SCOPED_TRACE(day::iso(start) + " " + day::iso(end));
        const std::vector<LedgerOp> alone = classified_alone(book, start, end);
        if (alone.size() < book.ops.size()) {
            EXPECT_EQ(lines(ledger::classified::window(fresh, start, end)), lines(alone));
            EXPECT_EQ(fresh.memo.classified_if_built(), nullptr);
        }
        EXPECT_EQ(lines(ledger::classified::window(book, start, end)), lines(alone));
        EXPECT_EQ(lines(*ledger::classified::period(book, start, end)), lines(alone));
        EXPECT_EQ(transfer_lines(ledger::classified::paired_transfers(book, start, end)), transfer_lines(alone));
        // Read in place, as the whole-history views read it, each operation is the same.
        const ledger::classified::In in = ledger::classified::in_period(book, start, end);
        ASSERT_EQ(ledger::classified::count(in), alone.size());
        // Gathered first and compared once: a check per operation costs minutes in a
        // checking build over the large world's windows.
        std::vector<LedgerOp> read;
        read.reserve(alone.size());
        bool same_parts = true;
        LedgerOp scratch;
        for (std::size_t i = 0; i < alone.size(); ++i) {
            read.push_back(ledger::classified::at(in, i, scratch));
            same_parts = same_parts && ledger::classified::stored(in, i).id == alone[i].id &&
                         ledger::classified::group_of(in, i) == alone[i].group &&
                         ledger::classified::pair_of(in, i) == alone[i].pair;
        }
        EXPECT_TRUE(same_parts);
        EXPECT_EQ(lines(read), lines(alone));
    }
}

// Every month, each 190 days back to a 5th or 20th, the whole history, single days at
// the months' edges, and spans of up to 400 days from a fixed seed.
std::vector<std::pair<Day, Day>> windows_over(Day first, Day last) {
    std::vector<std::pair<Day, Day>> out;
    for (Day m = day::add_months_clamped(first, -1); m <= last; m = day::add_months_clamped(m, 1)) {
        const Day start = day::from_ymd(static_cast<int>(m.year()), static_cast<unsigned>(m.month()), 1);
        out.emplace_back(start, day::month_end(start));
        out.emplace_back(day::month_end(start), day::month_end(start));
        out.emplace_back(day::add_days(start, 4), day::add_days(start, 4));
        out.emplace_back(day::add_days(start, 4), day::add_days(start, 18));
        out.emplace_back(day::add_days(start, -190 + 19), day::add_days(start, 19));
    }
    out.emplace_back(day::add_days(first, -30), day::add_days(last, 30));
    out.emplace_back(first, last);
    std::mt19937_64 dice(77);
    const auto span = static_cast<std::uint64_t>(day::days_between(first, last));
    for (int i = 0; i < 150; ++i) {
        const Day start = day::add_days(first, static_cast<long long>(dice() % (span + 20)) - 10);
        out.emplace_back(start, day::add_days(start, static_cast<long long>(dice() % 400)));
    }
    return out;
}

struct WorldCase {
    std::string name;
    std::function<void(const std::filesystem::path&)> make;
};

// The large world in `dir`, made over by `world`, and its book as loaded.
ledger::Book book_of_world(const testing::TempDir& dir, const WorldCase& world) {
    testing::build_world(dir.path(), testing::kLargeWorld);
    const std::filesystem::path db_path = dir.path() / "data" / "korvelin.db";
    world.make(db_path);
    store::Connection db = must(store::schema::open(db_path));
    return must(ledger::book::load(db, must(store::registry::load(db))));
}

// Each world its own test: under a checking build the two together outlast one test's time.
void expect_windows_of_world(const WorldCase& world) {
    testing::TempDir dir;
    const ledger::Book book = book_of_world(dir, world);
    expect_same_windows(book, windows_over(day::from_ymd(2024, 1, 1), day::from_ymd(2028, 12, 31)));
}

TEST(ClassifiedWindows, CutFromTheWholeAnswerAsTheWindowClassifiedAlone) {
    expect_windows_of_world({"large world", [](const std::filesystem::path&) {}});
}

TEST(ClassifiedWindows, CutFromTheWholeAnswerAsTheWindowClassifiedAloneWithDailyPayouts) {
    expect_windows_of_world({"a payout on most days", testing::add_daily_payouts});
}

// The outgoing transfer of the 31st has a partner on each side of the month's edge; the
// 28th's transfer takes the earlier one in the whole history but not in April alone.
TEST(ClassifiedWindows, TransferWithPartnersAcrossTheMonthsEdge) {
    testing::TestLedger ledger;
    ledger.account("t-bank/karta", "Карта", "40817810000000000001")
        .account("alfa/tekushchiy", "Текущий", "40817810000000000002")
        .account("sber/vklad", "Вклад", "40817810000000000005");
    const auto op = [&](const char* contract, Day date, std::int64_t kopecks, const char* text, const char* kind) {
        ledger.op(contract, date, kopecks, text).kind = statement::op_kind_of(kind);
    };
    op("40817810000000000001", day::from_ymd(2024, 3, 28), -500000, "Перевод на Текущий 28", "transfer_out");
    op("40817810000000000002", day::from_ymd(2024, 3, 29), 500000, "Перевод с Карты 29", "transfer_in");
    op("40817810000000000001", day::from_ymd(2024, 3, 31), -500000, "Перевод на Вклад 31", "transfer_out");
    op("40817810000000000005", day::from_ymd(2024, 4, 2), 500000, "Перевод с Карты 2", "transfer_in");
    ledger.flush();
    const ledger::Book book = ledger.book();
    std::vector<std::pair<Day, Day>> windows;
    for (Day start = day::from_ymd(2024, 3, 20); start <= day::from_ymd(2024, 4, 8); start = day::add_days(start, 1))
        for (long long length : {0, 1, 2, 3, 5, 10, 30})
            windows.emplace_back(start, day::add_days(start, length));
    expect_same_windows(book, windows);
    const std::vector<LedgerOp> april = ledger::classified::window(book, day::from_ymd(2024, 4, 1), day::from_ymd(2024, 4, 30));
    ASSERT_EQ(april.size(), 1u);
    EXPECT_NE(april[0].group, ledger::OpGroup::transfer);
    EXPECT_EQ(ledger::classified::history(book)->listed(book).back().group, ledger::OpGroup::transfer);

    // Kept with the book and read in place by the period that holds every operation,
    // which keeps no copy of the book; a copy of the book works it out again.
    const auto kept = ledger::classified::history(book);
    EXPECT_EQ(ledger::classified::history(book), kept);
    const ledger::classified::In whole = ledger::classified::in_period(book, day::from_ymd(2024, 3, 1), day::from_ymd(2024, 4, 30));
    EXPECT_EQ(whole.window, nullptr);
    EXPECT_EQ(whole.whole, kept);
    EXPECT_EQ(lines(*ledger::classified::period(book, day::from_ymd(2024, 3, 1), day::from_ymd(2024, 4, 30))),
              lines(kept->listed(book)));
    const ledger::Book copy = book;
    EXPECT_NE(ledger::classified::history(copy), kept);
}

// Windows are found among the operations booked near them, as far as the book's dates
// lie from its book dates: an operation booked 45 days after it was made, and one booked
// before it, still fall in the windows of their own days. A book out of book-date order
// is searched whole.
TEST(ClassifiedWindows, OperationsBookedFarFromTheirDayFallInTheirWindows) {
    testing::TestLedger ledger;
    ledger.account("t-bank/karta", "Карта", "40817810000000000001");
    const auto op = [&](Day made, Day booked, std::int64_t kopecks, const char* text) {
        statement::ParsedOperation& o = ledger.op("40817810000000000001", made, kopecks, text);
        o.book_date = booked;
        o.kind = statement::op_kind_of("card_purchase");
    };
    for (int d = 1; d <= 28; d += 3) op(day::from_ymd(2024, 5, d), day::from_ymd(2024, 5, d), -1000 * d, "Кофейня");
    op(day::from_ymd(2024, 3, 10), day::from_ymd(2024, 4, 24), -77700, "Отель с поздним списанием");
    op(day::from_ymd(2024, 6, 12), day::from_ymd(2024, 6, 2), -88800, "Списание раньше покупки");
    ledger.flush();
    const ledger::Book book = ledger.book();
    std::vector<std::pair<Day, Day>> windows;
    for (Day start = day::from_ymd(2024, 3, 1); start <= day::from_ymd(2024, 6, 30); start = day::add_days(start, 2))
        for (long long length : {0, 3, 9, 31}) windows.emplace_back(start, day::add_days(start, length));
    expect_same_windows(book, windows);
    EXPECT_EQ(ledger::classified::window(book, day::from_ymd(2024, 3, 10), day::from_ymd(2024, 3, 10)).size(), 1u);
    EXPECT_EQ(ledger::classified::window(book, day::from_ymd(2024, 6, 12), day::from_ymd(2024, 6, 12)).size(), 1u);

    ledger::Book shuffled = book;
    std::reverse(shuffled.ops.begin(), shuffled.ops.end());
    EXPECT_EQ(ledger::classified::window(shuffled, day::from_ymd(2024, 3, 10), day::from_ymd(2024, 3, 10)).size(), 1u);
    EXPECT_EQ(ledger::classified::window(shuffled, day::from_ymd(2024, 5, 1), day::from_ymd(2024, 5, 31)).size(), 10u);
}

// The load classifies the operations as it reads them, in the order read, on threads
// beside the reading one, and sums them by day beside the rest of its build: the book
// comes classified and summed, as a copy of the book (an empty memo) classifies and sums
// itself after the load, every field of it. The
// operations are read by id: in book order as the world is written, and in reverse when
// its ids run the other way (the classes then put in book order with the operations),
// the ids below zero also leaving no room reserved, so that the list moves as it grows.
TEST(ClassifiedWindows, ClassifiedAndSummedAsReadAnswerAsAfterTheLoad) {
    const WorldCase worlds[] = {
        {"as written", [](const std::filesystem::path&) {}},
        {"ids against book order, below zero",
         [](const std::filesystem::path& db_path) {
             store::Connection db = must(store::schema::open_rw(db_path, files::real_writer(), testing::write_key()));
             must(db.exec("UPDATE operation SET id = -id"));
         }},
        {"a payout on most days", testing::add_daily_payouts},
    };
    for (const WorldCase& world : worlds) {
        SCOPED_TRACE(world.name);
        testing::TempDir dir;
        const ledger::Book book = book_of_world(dir, world);
        ASSERT_GT(book.ops.size(), 8u * 1024u);
        const std::shared_ptr<const ledger::ClassifiedHistory> ahead = book.memo.classified_if_built();
        ASSERT_NE(ahead, nullptr);
        const ledger::Book copy = book;
        ASSERT_EQ(copy.memo.classified_if_built(), nullptr);
        const std::shared_ptr<const ledger::ClassifiedHistory> after = ledger::classified::history(copy);
        EXPECT_EQ(lines(ahead->listed(book)), lines(after->listed(copy)));
        EXPECT_EQ(ahead->pairs, after->pairs);
        EXPECT_EQ(ahead->candidates, after->candidates);
        EXPECT_EQ(ahead->candidate_of, after->candidate_of);
        EXPECT_EQ(ahead->pairing, after->pairing);
        const auto class_lines = [](const std::vector<ledger::OpClass>& classes) {
            std::vector<std::string> out;
            for (const ledger::OpClass& c : classes)
                out.push_back(std::string(ledger::group_text(c.group)) + " " + c.category.str() + " " +
                              c.category_code.value_or("-") + (c.category_party ? " party" : "") +
                              (c.category_manual ? " manual" : ""));
            return out;
        };
        EXPECT_EQ(class_lines(ahead->unpaired), class_lines(after->unpaired));
        EXPECT_EQ(class_lines(ahead->classes), class_lines(after->classes));
        EXPECT_GT(std::count_if(ahead->pairs.begin(), ahead->pairs.end(), [](const auto& p) { return p.has_value(); }),
                  0);

        const std::shared_ptr<const ledger::balance::BookSums> summed = book.memo.sums_if_built();
        ASSERT_NE(summed, nullptr);
        copy.memo.set_days_as_stored();
        const std::shared_ptr<const ledger::balance::BookSums> summed_after = ledger::balance::book_sums(copy);
        ASSERT_NE(summed_after, summed);
        using Sums = std::map<std::string, ledger::balance::DaySums, std::less<>>;
        const auto sum_lines = [](const Sums& sums) {
            std::vector<std::string> out;
            for (const auto& [key, day_sums] : sums)
                for (std::size_t i = 0; i < day_sums.table->days.size(); ++i)
                    out.push_back(key + " " + day_sums.table->days[i] + " " +
                                  std::to_string(static_cast<std::int64_t>(day_sums.table->prefix[i + 1])));
            return out;
        };
        EXPECT_EQ(sum_lines(summed->made), sum_lines(summed_after->made));
        EXPECT_EQ(sum_lines(summed->booked), sum_lines(summed_after->booked));
        EXPECT_EQ(sum_lines(summed->contract_booked), sum_lines(summed_after->contract_booked));
        EXPECT_FALSE(sum_lines(summed->made).empty());
    }
}

std::shared_ptr<const ledger::Book> loaded(const std::filesystem::path& db_path) {
    store::Connection db = must(store::schema::open(db_path));
    return std::make_shared<const ledger::Book>(must(ledger::book::load(db, must(store::registry::load(db)))));
}

std::size_t paired(const std::vector<LedgerOp>& ops) {
    return static_cast<std::size_t>(std::count_if(ops.begin(), ops.end(), [](const LedgerOp& op) { return op.pair; }));
}

// A book with its rates read again takes its classification from the book it copies
// and pairs it under the new rates: the same as a book loaded afresh, whether the
// original had classified itself by then or not, and the original is let go. Before
// that, its groups and categories are answered from the original without classifying.
TEST(ClassifiedWindows, RatesReadAgainAnswerAsABookLoadedAfresh) {
    struct RatesCase {
        std::string name;
        std::function<std::filesystem::path(const std::filesystem::path&)> make;
        std::string new_rates;  // SQL run between the two loads
        std::pair<Day, Day> span;
    };
    const RatesCase cases[] = {
        {"a conversion that pairs only at the new rate",
         [](const std::filesystem::path& dir) {
             testing::TestLedger ledger(dir);
             ledger.account("t-bank/dollary", "Доллары", "40817840000000000001", "USD")
                 .account("t-bank/rubli", "Рубли", "40817810000000000002")
                 .account("alfa/tekushchiy", "Текущий", "40817810000000000003");
             const auto op = [&](const char* contract, int d, std::int64_t kopecks, const char* text, const char* kind) {
                 ledger.op(contract, day::from_ymd(2024, 5, d), kopecks, text).kind = statement::op_kind_of(kind);
             };
             op("40817840000000000001", 10, -10000, "Продажа валюты", "conversion");
             op("40817810000000000002", 10, 900000, "Покупка рублей", "conversion");
             op("40817810000000000002", 12, -300000, "Перевод на Текущий", "transfer_out");
             op("40817810000000000003", 13, 300000, "Перевод с Рублей", "transfer_in");
             op("40817810000000000002", 14, -45000, "Кофейня", "card_purchase");
             ledger.rate("USD", day::from_ymd(2024, 5, 1), "50");
             ledger.flush();
             return ledger.db_path();
         },
         "INSERT OR REPLACE INTO cbr_rate(currency, day, rate) VALUES ('USD', '2024-05-01', '90')",
         {day::from_ymd(2024, 5, 1), day::from_ymd(2024, 5, 31)}},
        {"the large world with the dollar at half",
         [](const std::filesystem::path& dir) {
             testing::build_world(dir, testing::kLargeWorld);
             return dir / "data" / "korvelin.db";
         },
         "UPDATE cbr_rate SET rate = '45.5' WHERE currency = 'USD'",
         {day::from_ymd(2024, 1, 1), day::from_ymd(2028, 12, 31)}},
    };
    for (const RatesCase& c : cases) {
        for (const bool original_classified_first : {true, false}) {
            SCOPED_TRACE(c.name + (original_classified_first ? ", the original classified first" : ""));
            testing::TempDir dir;
            const std::filesystem::path db_path = c.make(dir.path() / "ledger");
            std::shared_ptr<const ledger::Book> original = loaded(db_path);
            const std::shared_ptr<const ledger::Book> before_book = loaded(db_path);
            const std::vector<LedgerOp> before = ledger::classified::history(*before_book)->listed(*before_book);
            if (original_classified_first) (void)ledger::classified::history(*original);
            {
                store::Connection rw =
                    must(store::schema::open_rw(db_path, files::real_writer(), testing::write_key()));
                must(rw.exec(c.new_rates));
            }
            store::Connection db = must(store::schema::open(db_path));
            const ledger::Book copy = must(ledger::book::with_rates_read_again(db, original));
            const std::weak_ptr<const ledger::Book> original_left = original;
            original.reset();
            const std::shared_ptr<const ledger::Book> afresh = loaded(db_path);
            const auto [first, last] = c.span;

            const auto groups = ledger::classified::period_for_groups(copy, first, last);
            EXPECT_EQ(copy.memo.classified_if_built(), nullptr);
            EXPECT_FALSE(original_left.expired());
            EXPECT_EQ(group_lines(*groups), group_lines(*ledger::classified::period(*afresh, first, last)));

            const auto history = ledger::classified::history(copy);
            EXPECT_TRUE(original_left.expired());
            const auto expected = ledger::classified::history(*afresh);
            EXPECT_EQ(lines(history->listed(copy)), lines(expected->listed(*afresh)));
            EXPECT_EQ(history->candidates, expected->candidates);
            EXPECT_EQ(history->candidate_of, expected->candidate_of);
            EXPECT_NE(paired(history->listed(copy)), paired(before));  // the rates changed some pairing
            EXPECT_EQ(group_lines(*ledger::classified::period_for_groups(copy, first, last)), group_lines(*groups));
            expect_same_windows(copy, {{first, last}, {first, day::add_days(first, 40)}, {day::add_days(last, -60), last}});
        }
    }
}

}  // namespace
}  // namespace korvelin
