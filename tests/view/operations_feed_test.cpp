/*
 * Checks how build turns a ledger and a query into a page of operations: the rows, the totals by
 * group and the sums by day. A test queues operations in a TestLedger, and page() then takes a
 * fresh book from it, runs the query and unwraps the result, so whatever the feed should show must
 * be queued before that call. Rows are mostly identified by description, which therefore has to be
 * unique within a test. The cases cover pairing of own transfers, order, limits, filters, search,
 * refunds, cancellations and the JSON form. Amounts go in as kopecks and come out as decimal
 * strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/json.hpp"
#include "records/ops_page.hpp"
#include "records/ops_query.hpp"
#include "support/days.hpp"
#include "support/must.hpp"
#include "support/test_ledger.hpp"
#include "view/operations.hpp"

namespace korvelin::view::operations {
namespace {

using records::OpRow;
using records::OpsPage;
using records::OpsQuery;
using testing::must;
using testing::TestLedger;

constexpr const char* kCard = "40817810000000011111";
constexpr const char* kSave = "40817810000000022222";
// The only account not in rubles. Its operations need a rate before they have a ruble amount.
constexpr const char* kUsd = "40817840000000033333";

using testing::march;

// Holds a ledger with two ruble accounts and one dollar account. The suite names below are aliases
// of this one type, so they share its setup while their tests are reported under separate names.
struct Feed : ::testing::Test {
    Feed() {
        ledger.account("t-bank/card", "Карта", kCard);
        ledger.account("alfa/save", "Копилка", kSave);
        ledger.account("t-bank/usd", "Доллары", kUsd, "USD");
    }

    // Takes a new book each time, so a second call within a test sees the operations and rates
    // added after the first.
    OpsPage page(OpsQuery q) {
        const ledger::Book book = ledger.book();
        return must(build(ledger.db(), book, q));
    }
    OpsPage page(std::string_view start = "2024-03-01", std::string_view end = "2024-03-31") {
        return page(query(start, end));
    }
    // Both ends of the period are included: operations of 1 March and of 31 March appear under the
    // defaults.
    static OpsQuery query(std::string_view start = "2024-03-01", std::string_view end = "2024-03-31") {
        OpsQuery q;
        q.start = std::string(start);
        q.end = std::string(end);
        return q;
    }
    static std::vector<std::string> descriptions(const OpsPage& p) {
        std::vector<std::string> out;
        for (const auto& row : p.items) out.push_back(row.description);
        return out;
    }
    // Returns a reference into the page, so the page must be kept in a variable for as long as the
    // row is used.
    static const OpRow& row(const OpsPage& p, std::string_view description) {
        for (const auto& r : p.items) {
            if (r.description == description) return r;
        }
        // Throwing names the missing description in the failure and leaves no invalid reference to
        // return.
        throw std::runtime_error("no row " + std::string(description));
    }
    // An own transfer of `kopecks` from the card to the savings account.
    void transfer(Day out_day, Day in_day, std::int64_t kopecks, std::string_view tag) {
        // The two legs get different descriptions, so a test can tell which of them became the
        // row.
        ledger.op(kCard, out_day, -kopecks, "Перевод себе " + std::string(tag));
        ledger.op(kSave, in_day, kopecks, "Перевод себе " + std::string(tag) + " зачисление");
    }

    TestLedger ledger;
};

using OperationsFeed = Feed;
using FeedJsonPage = Feed;

// Moves between an account and its own deposit are dropped before any filter: asking for their
// group by name still yields no rows and no neutral count.
TEST_F(OperationsFeed, InsideAccountMovesAreNeverListed) {
    ledger.op(kSave, march(3), -100000, "Пополнение вклада").kind = statement::OpKind::sweep_to_deposit;
    ledger.op(kSave, march(4), 100000, "Выплата из вклада").kind = statement::OpKind::sweep_from_deposit;
    ledger.op(kCard, march(5), -5000, "Кофе");
    EXPECT_EQ(descriptions(page()), (std::vector<std::string>{"Кофе"}));

    OpsQuery inside = query();
    inside.group = "внутри";
    const OpsPage none = page(inside);
    EXPECT_EQ(none.total, 0u);
    EXPECT_TRUE(none.items.empty());
    EXPECT_EQ(none.totals.neutral, 0u);
}

TEST_F(OperationsFeed, PairIsOneRowWithItsCounterpart) {
    // 500000 kopecks leave the card and arrive on the same day, which gives -5000.00 on the row
    // and 5000.00 on its counterpart.
    transfer(march(10), march(10), 500000, "на копилку");
    const OpsPage p = page();
    ASSERT_EQ(p.total, 1u);
    const OpRow& out = p.items.front();
    EXPECT_EQ(out.description, "Перевод себе на копилку");
    EXPECT_EQ(out.group, "перевод");
    EXPECT_EQ(out.amount, "-5000.00");
    ASSERT_TRUE(out.counterpart);
    EXPECT_EQ(out.counterpart->account, "alfa/save");
    EXPECT_EQ(out.counterpart->account_name, "Копилка");
    EXPECT_EQ(out.counterpart->amount, "5000.00");
    EXPECT_EQ(out.counterpart->currency, "RUB");
    EXPECT_FALSE(out.income_side);
    EXPECT_EQ(p.totals.neutral, 1u);
    // The pair enters the neutral total once, by its outgoing leg. Adding both legs would give
    // zero.
    EXPECT_EQ(p.totals.neutral_rub, "-5000.00");
}

// Without an account filter a pair is shown by its outgoing leg. With one, the row is the leg on
// the chosen account and the other leg becomes the counterpart, even though the legs are a day
// apart here.
TEST_F(OperationsFeed, WithAnAccountEitherLegIsListed) {
    transfer(march(10), march(11), 500000, "на копилку");
    OpsQuery save = query();
    save.account = "alfa/save";
    const OpsPage in = page(save);
    ASSERT_EQ(in.total, 1u);
    EXPECT_EQ(in.items[0].description, "Перевод себе на копилку зачисление");
    EXPECT_TRUE(in.items[0].income_side);
    ASSERT_TRUE(in.items[0].counterpart);
    EXPECT_EQ(in.items[0].counterpart->account, "t-bank/card");
    EXPECT_EQ(in.items[0].counterpart->amount, "-5000.00");

    OpsQuery card = query();
    card.account = "t-bank/card";
    const OpsPage out = page(card);
    ASSERT_EQ(out.total, 1u);
    EXPECT_EQ(out.items[0].description, "Перевод себе на копилку");
    ASSERT_TRUE(out.items[0].counterpart);
    EXPECT_EQ(out.items[0].counterpart->account, "alfa/save");
}

TEST_F(OperationsFeed, PartnerOutsideThePeriodGivesNoCounterpart) {
    // The money leaves on 31 March and arrives on 2 April, so each month's feed holds just one of
    // the legs.
    transfer(march(31), day::from_ymd(2024, 4, 2), 300000, "в конце месяца");
    const OpsPage p = page();
    ASSERT_EQ(p.total, 1u);
    EXPECT_EQ(p.items[0].group, "перевод");  // paired over the margin, shown alone
    EXPECT_FALSE(p.items[0].counterpart);
    // The partner is known and merely lies outside the period, so the row must not be flagged as a
    // conversion without a pair.
    EXPECT_FALSE(p.items[0].fx_unpaired);

    // The incoming leg alone in April's feed.
    const OpsPage april = page("2024-04-01", "2024-04-30");
    ASSERT_EQ(april.total, 1u);
    EXPECT_EQ(april.items[0].description, "Перевод себе в конце месяца зачисление");
    EXPECT_FALSE(april.items[0].counterpart);
}

TEST_F(OperationsFeed, UnpairedConversionIsTitledByItsAccount) {
    // At a rate of 90.00 the 100.00 dollars are worth 9000.00 rubles, while the other leg is
    // 7777.00. The amounts are too far apart, and the two conversions stay unpaired.
    ledger.op(kUsd, march(7), 10000, "Покупка валюты").kind = statement::OpKind::conversion;
    ledger.op(kCard, march(8), -777700, "Продажа рублей").kind = statement::OpKind::conversion;
    ledger.rate("USD", march(1), "90.00");
    const OpsPage p = page();
    const OpRow& in = row(p, "Покупка валюты");
    EXPECT_EQ(in.group, "конвертация");
    EXPECT_TRUE(in.fx_unpaired);
    EXPECT_FALSE(in.counterpart);
    // An incoming leg is titled "в" with its account's name, an outgoing one "из".
    EXPECT_EQ(in.title, "Конвертация в Доллары");
    const OpRow& out = row(p, "Продажа рублей");
    EXPECT_TRUE(out.fx_unpaired);
    EXPECT_EQ(out.title, "Конвертация из Карта");
}

TEST_F(OperationsFeed, NewestFirstByDateThenTimeWithoutTimeLast) {
    ledger.op(kCard, march(5), -100, "5 без времени");
    ledger.op(kCard, march(5), -100, "5 в 09:00").time = "09:00";
    ledger.op(kCard, march(5), -100, "5 в 18:30").time = "18:30";
    ledger.op(kCard, march(6), -100, "6 без времени");
    ledger.op(kCard, march(4), -100, "4 в 23:59").time = "23:59";
    auto& late = ledger.op(kCard, march(5), -100, "5 в 18:30, проведено позже");
    late.time = "18:30";
    // Booked on 7 March but made on the 5th. If the feed were ordered by book date, this row would
    // stand above the one of 6 March.
    late.book_date = march(7);
    EXPECT_EQ(descriptions(page()),
              (std::vector<std::string>{"6 без времени", "5 в 18:30, проведено позже", "5 в 18:30", "5 в 09:00",
                                        "5 без времени", "4 в 23:59"}));
}

TEST_F(OperationsFeed, SameDateAndTimeComeHighestIdFirst) {
    ledger.op(kCard, march(5), -100, "первая");
    ledger.op(kCard, march(5), -200, "вторая");
    // Stores the first two operations before the third is queued, so the third, on another
    // account, gets the highest id.
    ledger.flush();
    ledger.op(kSave, march(5), -300, "третья");
    EXPECT_EQ(descriptions(page()), (std::vector<std::string>{"третья", "вторая", "первая"}));
}

TEST_F(OperationsFeed, LimitCutsThePageButNotTheTotals) {
    for (int i = 1; i <= 5; ++i) ledger.op(kCard, march(i), -100 * i, "покупка " + std::to_string(i));
    OpsQuery none = query();
    // A limit of zero is a real limit, not "no limit": the page has no rows, but the count and the
    // totals still cover all five purchases.
    none.limit = 0;
    const OpsPage empty = page(none);
    EXPECT_EQ(empty.total, 5u);
    EXPECT_TRUE(empty.items.empty());
    EXPECT_EQ(empty.totals.spending, 5u);
    // The purchases are 1.00 to 5.00, so together they make 15.00.
    EXPECT_EQ(empty.totals.spending_rub, "-15.00");

    OpsQuery two = query();
    two.limit = 2;
    const OpsPage cut = page(two);
    EXPECT_EQ(cut.total, 5u);
    EXPECT_EQ(descriptions(cut), (std::vector<std::string>{"покупка 5", "покупка 4"}));
    EXPECT_EQ(cut.totals.spending_rub, "-15.00");
}

// Many rows equal in order (the same day, the same time or none) stored in two
// statements, income and spending mixed: whatever the limit, the page is the head of the
// whole feed and its days are the whole feed's days.
TEST_F(OperationsFeed, EveryPageIsTheHeadOfTheWholeFeed) {
    for (int i = 0; i < 60; ++i) {
        // Every fourth operation is income and the rest are spending. Each amount is different, so
        // operations on the two accounts do not look like the legs of one transfer.
        const std::int64_t kopecks = (i % 4 == 0 ? 1 : -1) * 100 * (i + 1);
        auto& op = ledger.op(i < 30 ? kCard : kSave, march(1 + i % 3), kopecks, "операция " + std::to_string(i));
        // The condition picks exactly the operations of 2 March: sixteen at 10:00 and four (10,
        // 25, 40 and 55) at 09:15. Those of 1 and 3 March have no time, so both kinds of tie
        // occur.
        if (i % 3 == 1) op.time = i % 5 ? "10:00" : "09:15";
        // Closes the first statement just where the account changes, after operation 29.
        if (i == 29) ledger.flush();
    }
    OpsQuery all = query();
    all.limit = 100;
    const OpsPage whole = page(all);
    ASSERT_EQ(whole.items.size(), 60u);
    // The limits run from an empty page through every cut inside a day to one more than there are
    // rows.
    for (std::size_t limit = 0; limit <= 61; ++limit) {
        SCOPED_TRACE(limit);
        OpsQuery q = query();
        q.limit = limit;
        const OpsPage cut = page(q);
        EXPECT_EQ(cut.total, whole.total);
        ASSERT_EQ(cut.items.size(), std::min<std::size_t>(limit, 60));
        for (std::size_t i = 0; i < cut.items.size(); ++i) EXPECT_EQ(cut.items[i].id, whole.items[i].id) << i;
        ASSERT_LE(cut.days.size(), whole.days.size());
        for (std::size_t d = 0; d < cut.days.size(); ++d) {
            EXPECT_EQ(cut.days[d].date, whole.days[d].date);
            // A day cut by the limit keeps its full sum and count. With a limit of 1 the page has
            // a single row of 3 March, yet that day's figures are those of the whole feed.
            EXPECT_EQ(cut.days[d].sum_rub, whole.days[d].sum_rub);
            EXPECT_EQ(cut.days[d].count, whole.days[d].count);
        }
        if (!cut.items.empty()) {
            // No day is listed beyond the last row shown.
            EXPECT_EQ(cut.days.back().date, cut.items.back().date);
        }
    }
}

TEST_F(OperationsFeed, DefaultPageHoldsFiveHundred) {
    // One operation more than the default limit, spread over 28 days of March.
    for (int i = 0; i < 501; ++i) ledger.op(kCard, march(1 + i % 28), -100, "покупка " + std::to_string(i));
    const OpsPage p = page();
    EXPECT_EQ(p.total, 501u);
    EXPECT_EQ(p.items.size(), 500u);
}

TEST_F(OperationsFeed, NoRateLeavesAmountRubNullAndCountsUnpriced) {
    ledger.op(kUsd, march(5), -1000, "Книга в долларах");
    const OpsPage p = page();
    ASSERT_EQ(p.total, 1u);
    EXPECT_EQ(p.items[0].amount, "-10.00");
    EXPECT_FALSE(p.items[0].amount_rub);
    // An operation without a rate is counted as unpriced and left out of spending altogether, so
    // the total is not understated without notice.
    EXPECT_EQ(p.totals.unpriced, 1u);
    EXPECT_EQ(p.totals.spending, 0u);
    EXPECT_FALSE(p.totals.approx);

    // The rate of 1 March serves an operation of 5 March: -10.00 at 90.5 gives -905.00. The totals
    // then become approximate, since they contain a converted amount.
    ledger.rate("USD", march(1), "90.5");
    const OpsPage priced = page();
    EXPECT_EQ(priced.items[0].amount_rub, "-905.00");
    EXPECT_EQ(priced.totals.unpriced, 0u);
    EXPECT_TRUE(priced.totals.approx);
}

TEST_F(OperationsFeed, DatesAreReadStartFirst) {
    ledger.op(kCard, march(5), -100, "покупка");
    const ledger::Book book = ledger.book();
    auto bad_start = build(ledger.db(), book, query("2024-13-01", "2024-03-31"));
    ASSERT_FALSE(bad_start);
    EXPECT_TRUE(bad_start.error().starts_with("не дата 2024-13-01: ")) << bad_start.error();
    // Both dates are invalid, and the error names the start, because it is read first. The end is
    // reported only when the start is good.
    auto both_bad = build(ledger.db(), book, query("вчера", "завтра"));
    ASSERT_FALSE(both_bad);
    EXPECT_TRUE(both_bad.error().starts_with("не дата вчера: ")) << both_bad.error();
    auto bad_end = build(ledger.db(), book, query("2024-03-01", "2024-03-32"));
    ASSERT_FALSE(bad_end);
    EXPECT_TRUE(bad_end.error().starts_with("не дата 2024-03-32: ")) << bad_end.error();
}

TEST_F(OperationsFeed, FiltersByGroupCategoryAndCode) {
    ledger.category("Кафе", "spending").rule("Кафе", "КОФЕЙНЯ");
    ledger.op(kCard, march(5), -30000, "КОФЕЙНЯ У ДОМА");
    ledger.op(kCard, march(6), 1000000, "Зарплата");
    ledger.op(kCard, march(7), -5000, "Комиссия за обслуживание");
    const OpsPage all = page();
    ASSERT_EQ(all.total, 3u);
    // value_or turns a missing code into an empty string, so the check below fails with a readable
    // message and nothing is thrown.
    const std::string fee_code = row(all, "Комиссия за обслуживание").category_code.value_or("");
    ASSERT_EQ(fee_code, "fee");

    OpsQuery spending = query();
    // A fee belongs to the spending group, so it is listed beside the café.
    spending.group = "трата";
    EXPECT_EQ(descriptions(page(spending)),
              (std::vector<std::string>{"Комиссия за обслуживание", "КОФЕЙНЯ У ДОМА"}));
    OpsQuery cafe = query();
    cafe.category = "Кафе";
    EXPECT_EQ(descriptions(page(cafe)), (std::vector<std::string>{"КОФЕЙНЯ У ДОМА"}));
    OpsQuery fee = query();
    fee.code = "fee";
    EXPECT_EQ(descriptions(page(fee)), (std::vector<std::string>{"Комиссия за обслуживание"}));
    OpsQuery not_fee = query();
    not_fee.not_code = "fee";
    // The café category has no code and stays.
    EXPECT_EQ(descriptions(page(not_fee)), (std::vector<std::string>{"Зарплата", "КОФЕЙНЯ У ДОМА"}));
}

TEST_F(OperationsFeed, SearchByTextAmountAndCounterpart) {
    // This is 1500.40 and the next is 15000.00. The search "1 500" must find the first without the
    // second, and "15000" the reverse.
    ledger.op(kCard, march(5), -150040, "ПЯТЁРОЧКА 123");
    ledger.op(kCard, march(6), -1500000, "Магнит");
    transfer(march(7), march(7), 70000, "накопления");
    const auto found = [&](std::string_view text) {
        OpsQuery q = query();
        q.text = std::string(text);
        return descriptions(page(q));
    };
    // The search ignores case and treats е and ё as the same letter.
    EXPECT_EQ(found("пятерочка"), (std::vector<std::string>{"ПЯТЁРОЧКА 123"}));
    EXPECT_EQ(found("gznthjxrf"), (std::vector<std::string>{"ПЯТЁРОЧКА 123"}));  // wrong layout
    EXPECT_EQ(found("1 500"), (std::vector<std::string>{"ПЯТЁРОЧКА 123"}));
    EXPECT_EQ(found("15000"), (std::vector<std::string>{"Магнит"}));
    // The counterpart's account name and amount find the outgoing leg.
    EXPECT_EQ(found("копилка"), (std::vector<std::string>{"Перевод себе накопления"}));
    // A name typed in Latin transliteration finds the Cyrillic account name.
    EXPECT_EQ(found("kopilka"), (std::vector<std::string>{"Перевод себе накопления"}));
    EXPECT_EQ(found("700"), (std::vector<std::string>{"Перевод себе накопления"}));
    // Blank text filters nothing. There are three rows rather than four because the transfer's
    // legs share one.
    EXPECT_EQ(found("   ").size(), 3u);
    EXPECT_TRUE(found("молоко").empty());
}

TEST_F(OperationsFeed, RefundAndPlaceholderParty) {
    ledger.op(kCard, march(5), 30000, "Возврат покупки SHOP");
    ledger.op(kCard, march(6), -250000, "Оплата по счёту 40702810900000012345");
    const OpsPage p = page();
    const OpRow& refund = row(p, "Возврат покупки SHOP");
    // Money comes in, but a refund belongs to spending, where it offsets purchases, so it is not
    // on the income side.
    EXPECT_EQ(refund.group, "трата");
    EXPECT_FALSE(refund.income_side);
    EXPECT_EQ(refund.mark, records::OpMark::refund);
    const OpRow& paid = row(p, "Оплата по счёту 40702810900000012345");
    // The account number alone gives a party with no real name. The row leaves the name empty and
    // sets a flag, so the placeholder does not reach the reader as if it were a name.
    EXPECT_EQ(paid.party, "");
    EXPECT_TRUE(paid.party_unnamed);
    EXPECT_FALSE(paid.mark);
}

TEST_F(OperationsFeed, RowCopiesTheOperation) {
    // op() returns a reference to the queued operation, and the fields below are set through it
    // before page() reads the ledger.
    auto& usd = ledger.op(kUsd, march(5), -1250, "Оплата в AMAZON");
    usd.book_date = march(6);
    usd.time = "23:10";
    usd.op_amount = Decimal::from_kopecks(1150);
    usd.op_currency = "EUR";
    usd.card = "4321";
    usd.kind = statement::OpKind::card_purchase;
    const OpsPage p = page();
    ASSERT_EQ(p.total, 1u);
    const OpRow& r = p.items[0];
    EXPECT_EQ(r.id, ledger.op_id("Оплата в AMAZON"));
    // The book date goes to day and the operation's own date to date. The two differ here, so
    // swapping them would be noticed.
    EXPECT_EQ(r.day, march(6));
    EXPECT_EQ(r.date, march(5));
    EXPECT_EQ(r.time, "23:10");
    EXPECT_EQ(r.account, "t-bank/usd");
    EXPECT_EQ(r.account_name, "Доллары");
    EXPECT_EQ(r.currency, "USD");
    EXPECT_EQ(r.amount, "-12.50");
    EXPECT_EQ(r.op_amount, "11.50");  // as the statement gives it
    EXPECT_EQ(r.op_currency, "EUR");
    EXPECT_EQ(r.kind, "card_purchase");
    EXPECT_EQ(r.kind_caption, "оплата картой");
    EXPECT_EQ(r.card, "…4321");
    // The title keeps the merchant and drops the words "Оплата в".
    EXPECT_EQ(r.title, "AMAZON");
    EXPECT_EQ(r.group, "трата");
    EXPECT_FALSE(r.income_side);
    EXPECT_FALSE(r.counterpart);
    EXPECT_FALSE(r.mark);
}

TEST_F(OperationsFeed, KindCaptionIsTheStoredTextForAKindTheProgramDoesNotKnow) {
    ledger.op(kCard, march(5), 1000, "Кешбэк").kind = statement::OpKind::other;
    ledger.op(kCard, march(6), -1000, "Оплата в кафе");
    ledger.flush();
    // The enumeration cannot express an unknown kind, so the text is written straight into the
    // table. The flush above has to come first, or there would be no stored row to update.
    must(ledger.db().execute("UPDATE operation SET kind = 'cashback_in' WHERE description = 'Кешбэк'"));
    const OpsPage p = page();
    ASSERT_EQ(p.total, 2u);
    EXPECT_EQ(row(p, "Кешбэк").kind, "cashback_in");
    EXPECT_EQ(row(p, "Кешбэк").kind_caption, "cashback_in");
    // An operation with no kind gets an empty kind and caption, unlike an unknown kind, which is
    // shown as stored.
    EXPECT_EQ(row(p, "Оплата в кафе").kind, "");
    EXPECT_EQ(row(p, "Оплата в кафе").kind_caption, "");
}

TEST_F(OperationsFeed, EmptyPeriod) {
    ledger.op(kCard, march(5), -100, "покупка");
    const OpsPage p = page("2024-05-01", "2024-05-31");
    EXPECT_EQ(p.total, 0u);
    EXPECT_TRUE(p.items.empty());
    EXPECT_EQ(p.totals.spending_rub, "0.00");
    // A start after the end selects nothing.
    EXPECT_EQ(page("2024-03-31", "2024-03-01").total, 0u);
}

TEST(CancelSetFeed, CancellationAndChargeAreMarkedAndLeftOutOfTotals) {
    TestLedger ledger;
    ledger.account("t-bank/card", "Карта", kCard);
    ledger.op(kCard, march(1), -150000, "Оплата в SHOP ранняя");
    // Two charges of the same amount and shop precede the cancellation. It takes the later one,
    // made on 3 March, and the charge of 1 March remains spending.
    ledger.op(kCard, march(3), -150000, "Оплата в SHOP поздняя");
    ledger.op(kCard, march(10), 150000, "Отмена операции оплаты SHOP");
    ledger.op(kCard, march(12), -20000, "Кофе");
    const ledger::Book book = ledger.book();
    OpsQuery q;
    q.start = "2024-03-01";
    q.end = "2024-03-31";
    const OpsPage p = must(build(ledger.db(), book, q));
    ASSERT_EQ(p.total, 4u);
    for (const auto& r : p.items) {
        const bool cancelled = r.description == "Оплата в SHOP поздняя" || r.description == "Отмена операции оплаты SHOP";
        EXPECT_EQ(r.mark, cancelled ? std::optional(records::OpMark::cancel) : std::nullopt) << r.description;
    }
    EXPECT_EQ(p.totals.spending, 2u);
    // The early charge of 1500.00 and the coffee of 200.00 remain. The cancellation is not counted
    // as income either.
    EXPECT_EQ(p.totals.spending_rub, "-1700.00");
    EXPECT_EQ(p.totals.income, 0u);
    EXPECT_EQ(p.totals.neutral, 0u);
    EXPECT_EQ(p.totals.unpriced, 0u);
}

// Charges booked after their cancellation: marked and left out like any other pair, so the
// feed's spending meets the period report's, which nets the two.
using CancelPairsFeed = Feed;

TEST_F(CancelPairsFeed, ChargesBookedAfterTheirCancellationAreMarkedAndLeftOut) {
    // Charge and cancellation are both made on the 21st, but the charge is booked a day later.
    // Pairing by book date alone would miss it.
    ledger.op(kCard, march(21), -286232, "Оплата в SHOP017").book_date = march(22);
    ledger.op(kCard, march(21), 286232, "Отмена операции SHOP017");
    ledger.op(kCard, march(10), -117333, "Оплата в SHOP018").book_date = march(13);
    ledger.op(kCard, march(10), 117333, "Отмена операции SHOP018");
    // Made on the 11th, after a cancellation made on the 10th and booked on the 12th.
    ledger.op(kCard, march(11), -5000, "Оплата в SHOP019");
    ledger.op(kCard, march(10), 5000, "Отмена операции SHOP019").book_date = march(12);
    ledger.op(kCard, march(12), -20000, "Кофе");
    const OpsPage p = page();
    ASSERT_EQ(p.total, 7u);
    // The SHOP019 charge stays unmarked, since it was made after the cancellation. That
    // cancellation is marked even though it has no charge to go with.
    for (const auto& r : p.items) {
        const bool cancelled = r.description.find("SHOP017") != std::string::npos ||
                               r.description.find("SHOP018") != std::string::npos ||
                               r.description == "Отмена операции SHOP019";
        EXPECT_EQ(r.mark, cancelled ? std::optional(records::OpMark::cancel) : std::nullopt) << r.description;
    }
    EXPECT_EQ(p.totals.spending, 2u);
    // The unmarked SHOP019 charge of 50.00 and the coffee of 200.00 make 250.00.
    EXPECT_EQ(p.totals.spending_rub, "-250.00");
    EXPECT_EQ(p.totals.income, 0u);
}

TEST_F(OperationsFeed, TotalsByGroup) {
    ledger.op(kCard, march(5), -30000, "КОФЕЙНЯ");
    ledger.op(kCard, march(6), 1000000, "Зарплата");
    transfer(march(7), march(7), 70000, "накопления");
    const OpsPage p = page();
    EXPECT_EQ(p.totals.spending_rub, "-300.00");
    EXPECT_EQ(p.totals.income_rub, "10000.00");
    // Only the outgoing leg of the transfer counts, so the neutral total is -700.00 with one
    // operation.
    EXPECT_EQ(p.totals.neutral_rub, "-700.00");
    EXPECT_EQ(p.totals.spending, 1u);
    EXPECT_EQ(p.totals.income, 1u);
    EXPECT_EQ(p.totals.neutral, 1u);
}

TEST_F(FeedJsonPage, EmptyAndUnnamedParty) {
    // The whole text is compared, which fixes the key order, the amounts as strings and the empty
    // lists being written out, not left out.
    EXPECT_EQ(records::to_json(page("2024-05-01", "2024-05-31")),
              R"({"total":0,"items":[],"totals":{"spending_rub":"0.00","income_rub":"0.00","neutral_rub":"0.00",)"
              R"("spending":0,"income":0,"neutral":0,"approx":false,"unpriced":0},"days":[]})");
    ledger.op(kCard, march(6), -250000, "Оплата по счёту 40702810900000012345");
    const std::string json = records::to_json(page());
    EXPECT_NE(json.find(R"("party":"","party_unnamed":true)"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("counterpart":null,"mark":null,"fx_unpaired":false})"), std::string::npos) << json;
    // An absent value must be written as null. An empty object anywhere would mean that some field
    // was serialised without its content.
    EXPECT_EQ(json.find("{}"), std::string::npos) << json;
}

}  // namespace
}  // namespace korvelin::view::operations
