// The tax year from the ledger and the broker tables: salary and foreign interest on the
// main scale, coupons, dividends and Russian interest on the investment scale, the IIS
// refund, the data date, the notes and what the user pays himself.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "records/json.hpp"
#include "support/test_ledger.hpp"
#include "tax/report.hpp"
#include "tax/year.hpp"
#include "tax_values.hpp"
#include "tax_year_world.hpp"

namespace korvelin {
namespace {

using testing::broker_op;
using testing::dec;
using testing::iso_day;

// The account decides which interest figure an operation feeds: interest on kSave is counted as
// russian_interest, interest on kUsd as foreign_interest.
constexpr const char* kCard = "40817810000000000001";
constexpr const char* kSave = "40817810000000000002";
constexpr const char* kUsd = "KZ000000000000000003";

// Keeps one ledger per test with three accounts and an employer. Tests add operations, rates and
// broker rows to it, then call compute, or attempt where an error is expected. Both may be called
// repeatedly as the ledger grows.
class TaxYearFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ledger_.account("t-bank/card", "Карта", kCard)
            .account("alfa/save", "Накопительный", kSave)
            .account("freedom/usd", "Депозит USD", kUsd, "USD");
        // The alias is the name that salary() writes into its text, which ties those operations to
        // a party of the category "Зарплата".
        ledger_.party("Работодатель", {.category = "Зарплата"}).alias("Работодатель", "ООО Работодатель");
    }

    // The flush has to come before the book is read: op() hands out a reference that callers still
    // change, so operations are written later. The default today is 15 June 2025, the day that the
    // expected notes and data dates assume.
    tax::TaxYear compute(std::int32_t year, const char* today = "2025-06-15") {
        ledger_.flush();
        const ledger::Book book = ledger_.book();
        return testing::must(tax::year::compute(ledger_.db(), book, year, iso_day(today)));
    }

    // Does the same as compute but hands back the Result, so a test can look at the error.
    Result<tax::TaxYear> attempt(std::int32_t year, const char* today = "2025-06-15") {
        ledger_.flush();
        const ledger::Book book = ledger_.book();
        return tax::year::compute(ledger_.db(), book, year, iso_day(today));
    }

    // Amounts are in hundredths of the account's currency: 34'800'000 on kCard is 348,000 roubles,
    // 100'000 on kUsd is 1,000 dollars.
    statement::ParsedOperation& salary(const char* contract, const char* day, std::int64_t kopecks) {
        return ledger_.op(contract, iso_day(day), kopecks, "Зарплата ООО Работодатель");
    }
    void interest(const char* contract, const char* day, std::int64_t kopecks) {
        // The kind is set on the returned reference, so it must be in place before the next flush.
        ledger_.op(contract, iso_day(day), kopecks, "Проценты на остаток").kind = statement::OpKind::interest;
    }

    testing::TestLedger ledger_;
};

// One busy year in which nearly every row either feeds a figure or must be kept out of it. A
// changed amount here usually moves several expected values below, since the salary, the foreign
// interest and the limit are fitted to each other.
class TaxYearCompute : public TaxYearFixture {
protected:
    void SetUp() override {
        // The accounts and the employer must exist before operations refer to them.
        TaxYearFixture::SetUp();
        // 5 × 348 000 net is 2 000 000 gross; 4 000 USD of interest at 100 fills it to
        // exactly 2 400 000.
        for (const char* day : {"2025-01-10", "2025-02-10", "2025-03-10", "2025-04-10", "2025-05-10"})
            salary(kCard, day, 34'800'000);
        // A negative operation in the salary category. It does not lower salary_net, which stays
        // at 5 × 348,000 = 1,740,000, but as the latest bank operation it moves the data date to
        // 20 May.
        ledger_.op(kCard, iso_day("2025-05-20"), -1'000'000, "Корректировка зарплаты");
        salary(kUsd, "2025-01-15", 100'000);  // no rate stands on that day
        interest(kUsd, "2025-03-25", 400'000);
        interest(kSave, "2025-04-30", 30'000'000);
        // A rate stands from its day onwards: the interest of 25 March is converted at 100 into
        // 400,000 roubles, while the salary of 15 January comes too early and ends up in a note.
        ledger_.rate("USD", iso_day("2025-02-01"), "100");
        ledger_.manual("Корректировка зарплаты", "Зарплата");

        testing::broker_account(ledger_, "iis1", "ИИС");
        testing::broker_account(ledger_, "br1", "брокерский");
        broker_op(ledger_, "1", "iis1", "2025-01-20", "INPUT", "500000");
        // INP_MULTI does not count as a contribution, nor does an INPUT on the ordinary account,
        // so iis_contributed stays at 500,000.
        broker_op(ledger_, "2", "iis1", "2025-02-20", "INP_MULTI", "100000");
        broker_op(ledger_, "3", "br1", "2025-02-21", "INPUT", "70000");
        // Coupons are split by account: these 1,000 go to iis_coupons, the next 2,000 to coupons.
        // The dividend on the same IIS account still goes to the common dividends figure.
        broker_op(ledger_, "4", "iis1", "2025-03-20", "COUPON", "1000");
        broker_op(ledger_, "5", "br1", "2025-03-21", "COUPON", "2000");
        broker_op(ledger_, "6", "iis1", "2025-04-20", "DIVIDEND", "3000");
        // Withheld tax arrives as a negative amount and a correction as a positive one: 1,300 -
        // 300 gives broker_withheld of 1,000.
        broker_op(ledger_, "7", "br1", "2025-04-21", "DIVIDEND_TAX", "-1300");
        broker_op(ledger_, "8", "br1", "2025-04-22", "TAX_CORRECTION", "300");
        // From here on no row may change a figure: a coupon in dollars, a cancelled one, a
        // purchase, a withdrawal, a fee, and coupons outside the period.
        broker_op(ledger_, "9", "br1", "2025-04-23", "COUPON", "50", "EXECUTED", "USD");
        broker_op(ledger_, "10", "br1", "2025-04-24", "COUPON", "5000", "CANCELED");
        broker_op(ledger_, "11", "br1", "2025-04-25", "BUY", "-90000");
        broker_op(ledger_, "12", "br1", "2025-04-26", "OUTPUT", "-1000");
        broker_op(ledger_, "13", "br1", "2025-04-27", "BROKER_FEE", "-100");
        broker_op(ledger_, "14", "br1", "2025-06-16", "COUPON", "700");  // after today
        broker_op(ledger_, "15", "br1", "2024-12-31", "COUPON", "800");  // the year before
    }
};

TEST_F(TaxYearCompute, FiguresOfBothBases) {
    const tax::TaxYear t = compute(2025);
    EXPECT_EQ(t.year, 2025);
    EXPECT_EQ(t.as_of, iso_day("2025-05-20"));
    // Gross is restored from net at 13 %: 1,740,000 / 0.87 = 2,000,000, and the difference of
    // 260,000 is the tax.
    EXPECT_EQ(t.salary_net, dec("1740000"));
    EXPECT_EQ(t.salary_gross, dec("2000000"));
    EXPECT_EQ(t.salary_tax, dec("260000"));
    EXPECT_EQ(t.foreign_interest, dec("400000"));
    EXPECT_EQ(t.foreign_tax, dec("52000"));
    EXPECT_EQ(t.salary_rate, 15);  // exactly at the limit: the next rate
    EXPECT_EQ(t.russian_interest, dec("300000"));
    // The ledger holds no stored key rates, so the built-in 21 for 2025 applies, and 300,000 of
    // interest leaves a base of 90,000.
    EXPECT_EQ(t.exempt, dec("210000"));
    EXPECT_EQ(t.interest_base, dec("90000"));
    EXPECT_EQ(t.coupons, dec("2000"));
    EXPECT_EQ(t.iis_coupons, dec("1000"));
    EXPECT_EQ(t.dividends, dec("3000"));
    EXPECT_EQ(t.broker_withheld, dec("1000"));
    // 90 000 on top of 5 000 coupons and dividends.
    EXPECT_EQ(t.interest_tax, dec("11700"));
    EXPECT_EQ(t.invest_rate, 13);
    // The refund is taken on 400,000 of the 500,000 paid in, at 13 %. It is reported separately
    // and does not reduce the total.
    EXPECT_EQ(t.iis_contributed, dec("500000"));
    EXPECT_EQ(t.iis_refund, dec("52000"));  // 400 000 off the top of 2 000 000
    EXPECT_EQ(t.total, dec("324700"));      // 260 000 + 52 000 + 1 000 + 11 700
}

TEST_F(TaxYearCompute, SalaryReceiptsFeedTheForecast) {
    const tax::TaxYear t = compute(2025);
    // ASSERT ends the test here, so the lines below never dereference an empty forecast.
    ASSERT_TRUE(t.forecast);
    // Standing on 20 May: April is the last complete month.
    EXPECT_EQ(t.forecast->sample_month, iso_day("2025-04-01"));
    // The monthly figures come from that one month: 348,000 / 0.87 = 400,000.
    EXPECT_EQ(t.forecast->monthly_net, dec("348000"));
    EXPECT_EQ(t.forecast->monthly_gross, dec("400000"));
}

TEST_F(TaxYearCompute, SelfPayAndNotesInTheirOrder) {
    const tax::TaxYear t = compute(2025);
    // What the employer and the broker withhold is left out; the list holds the two taxes the user
    // pays, both due in the year after the income.
    EXPECT_EQ(t.self_pay, (std::vector<tax::SelfPayItem>{
                              {"проценты иностранных банков", "3-НДФЛ до 30 апреля 2026", iso_day("2026-07-15"),
                               dec("52000")},
                              {"проценты банков РФ сверх необлагаемой суммы", "по уведомлению ФНС",
                               iso_day("2026-12-01"), dec("11700")},
                          }));
    // The whole list is compared, so both wording and order are fixed. The note on the provisional
    // amount is there because 2025 is not over on 15 June, and the note on missing rates comes
    // last.
    EXPECT_EQ(t.notes,
              (std::vector<std::string>{
                  "Факт с 1 января: выписки банков по 20.05.2025, операции брокера по 15.06.2025; начисленная зарплата "
                  "восстановлена по сумме на счёт по шкале 13\u201322 %: вычеты, другие работодатели и выплаты не через "
                  "«Зарплату» не видны.",
                  "Результат продажи бумаг считает брокер: его налог — в удержанном брокером, сам результат в порог "
                  "2,4 млн ₽ здесь не включён.",
                  "Иностранные проценты — 3-НДФЛ до 30 апреля 2026, уплата до 15 июля; налог, удержанный за рубежом, "
                  "можно зачесть по соглашению.",
                  "Необлагаемая сумма предварительная — по ключевой ставке на 1-е число прошедших месяцев: если ставка "
                  "вырастет, она увеличится.",
                  "Налог с процентов РФ — по уведомлению ФНС, уплата до 1 декабря 2026.",
                  "Возврат по ИИС — по 3-НДФЛ или упрощённо с 2026 года.",
                  "Без курса ЦБ не вошли: зарплата в USD — 1 опер. с 15.01.2025 по 15.01.2025",
              }));
}

}  // namespace
}  // namespace korvelin

namespace korvelin {
namespace {

using TaxYearEdges = TaxYearFixture;

constexpr const char* kFirstNoteTail =
    "; начисленная зарплата восстановлена по сумме на счёт по шкале 13\u201322 %: вычеты, другие работодатели и выплаты "
    "не через «Зарплату» не видны.";

TEST_F(TaxYearEdges, WithoutStatementsTheFactRunsToToday) {
    const tax::TaxYear t = compute(2025);
    EXPECT_EQ(t.as_of, iso_day("2025-06-15"));
    ASSERT_FALSE(t.notes.empty());
    // With no statement to date the facts, the day falls back to today, and the note uses its
    // short form without a broker's day.
    EXPECT_EQ(t.notes[0], std::string("Факт с 1 января по 15.06.2025") + kFirstNoteTail);
    for (const Decimal& zero : {t.salary_net, t.salary_gross, t.salary_tax, t.foreign_interest, t.foreign_tax,
                                t.russian_interest, t.coupons, t.dividends, t.broker_withheld, t.iis_coupons,
                                t.iis_contributed, t.iis_refund, t.total})
        EXPECT_EQ(zero, dec("0"));
    EXPECT_EQ(t.salary_rate, 13);
    EXPECT_EQ(t.invest_rate, 13);
    EXPECT_TRUE(t.self_pay.empty());
    EXPECT_EQ(t.forecast, std::nullopt);  // nothing was received in May
}

TEST_F(TaxYearEdges, TheDataDateCountsBankStatementsOnly) {
    salary(kCard, "2025-03-31", 10'000'000);
    // No broker linked: the fact ends with the statements, and no broker's day is named.
    EXPECT_EQ(compute(2025).notes.at(0), std::string("Факт с 1 января по 31.03.2025") + kFirstNoteTail);
    const std::string both = "Факт с 1 января: выписки банков по 31.03.2025, операции брокера по 15.06.2025";

    // The broker sync files a statement covering its day under a ledger account.
    ledger_.account("t-invest/2000111", "Брокерский", "2000111");
    ledger_.op("2000111", iso_day("2025-06-15"), 100'000, "Пополнение брокерского счета").kind = statement::OpKind::transfer_in;
    ledger_.flush();
    testing::broker_account(ledger_, "2000111", "брокерский");
    const tax::TaxYear t = compute(2025);
    EXPECT_EQ(t.as_of, iso_day("2025-03-31"));
    EXPECT_EQ(t.notes.at(0), both + kFirstNoteTail);
    ASSERT_TRUE(t.forecast);  // standing on 31 March, March is complete
    EXPECT_EQ(t.forecast->sample_month, iso_day("2025-03-01"));

    // The same statement without its broker account is a bank's.
    ledger_.sql("DELETE FROM invest_account");
    EXPECT_EQ(compute(2025).as_of, iso_day("2025-06-15"));
}

TEST_F(TaxYearEdges, ADataDateInAnEarlierYearGivesNoForecast) {
    // The only statement ends before 2025 begins. The data date is not raised to 1 January, and
    // the December salary stays out of the 2025 sums.
    salary(kCard, "2024-12-20", 10'000'000);
    const tax::TaxYear t = compute(2025);
    EXPECT_EQ(t.as_of, iso_day("2024-12-20"));
    EXPECT_EQ(t.forecast, std::nullopt);
    EXPECT_EQ(t.salary_net, dec("0"));
    EXPECT_EQ(t.notes.at(0), std::string("Факт с 1 января по 20.12.2024") + kFirstNoteTail);
}

TEST_F(TaxYearEdges, APastYearEndsOnItsLastDay) {
    salary(kCard, "2024-11-10", 10'000'000);
    // Sits on the last day of the year to show that the bound is inclusive: both payments of
    // 100,000 count.
    salary(kCard, "2024-12-31", 10'000'000);
    const tax::TaxYear t = compute(2024);
    EXPECT_EQ(t.as_of, iso_day("2024-12-31"));
    EXPECT_EQ(t.notes.at(0), std::string("Факт с 1 января по 31.12.2024") + kFirstNoteTail);
    EXPECT_EQ(t.salary_net, dec("200000"));
    EXPECT_EQ(t.forecast, std::nullopt);  // asked for on 31 December
}

TEST_F(TaxYearEdges, AFutureYearHasNothingYet) {
    salary(kCard, "2025-05-10", 10'000'000);
    testing::broker_account(ledger_, "br1", "брокерский");
    broker_op(ledger_, "1", "br1", "2025-05-11", "COUPON", "1000");
    // The salary and the coupon belong to 2025, so the sums of 2026 are zero, yet the data date
    // still comes from the statement of 10 May.
    const tax::TaxYear t = compute(2026);
    EXPECT_EQ(t.as_of, iso_day("2025-05-10"));
    EXPECT_EQ(t.salary_net, dec("0"));
    EXPECT_EQ(t.coupons, dec("0"));
    EXPECT_EQ(t.total, dec("0"));
    EXPECT_EQ(t.forecast, std::nullopt);
    EXPECT_EQ(t.exempt, dec("160000"));  // the built-in rate of 2026
}

TEST_F(TaxYearEdges, SalaryStopsAtTodayWhileInterestTakesTheWholeYear) {
    salary(kCard, "2025-05-10", 10'000'000);
    salary(kCard, "2025-06-20", 50'000'000);  // booked ahead of today
    // Dated after today, like the salary above, but counted. If interest also stopped at today,
    // the base would be 0 and not 300,000 - 210,000 = 90,000.
    interest(kSave, "2025-06-30", 30'000'000);
    const tax::TaxYear t = compute(2025);
    EXPECT_EQ(t.salary_net, dec("100000"));
    EXPECT_EQ(t.russian_interest, dec("300000"));
    EXPECT_EQ(t.interest_base, dec("90000"));
}

TEST_F(TaxYearEdges, BeforeTwentyTwentyThreeInterestIsNotTaxed) {
    interest(kSave, "2022-06-30", 50'000'000);
    testing::broker_account(ledger_, "br1", "брокерский");
    // At 2,500,000 this coupon passes the limit by itself, so the higher investment rate does not
    // depend on the untaxed interest. The total stays 0 because it adds what the broker's
    // operations withheld, and here there are none.
    broker_op(ledger_, "1", "br1", "2022-05-11", "COUPON", "2500000");
    const tax::TaxYear t = compute(2022);
    EXPECT_EQ(t.russian_interest, dec("500000"));
    EXPECT_EQ(t.exempt, std::nullopt);
    EXPECT_EQ(t.interest_base, std::nullopt);
    EXPECT_EQ(t.interest_tax, std::nullopt);
    EXPECT_EQ(t.invest_rate, 15);  // coupons alone pass 2 400 000
    EXPECT_EQ(t.total, dec("0"));
    EXPECT_TRUE(t.self_pay.empty());
    EXPECT_EQ(t.notes.back(), "Необлагаемая сумма процентов за 2022 не задана — налог с процентов РФ не посчитан.");
}

TEST_F(TaxYearEdges, InterestBelowTheTaxFreeAmountOwesNothingYetIsExplained) {
    interest(kSave, "2025-04-30", 20'000'000);
    const tax::TaxYear t = compute(2025);
    // 200,000 lies below the 210,000 for 2025. The base stops at zero and does not become -10,000,
    // and the tax is a present 0, unlike in 2022, where both are absent.
    EXPECT_EQ(t.interest_base, dec("0"));
    EXPECT_EQ(t.interest_tax, dec("0"));
    EXPECT_TRUE(t.self_pay.empty());
    EXPECT_EQ(t.notes.back(), "Налог с процентов РФ — по уведомлению ФНС, уплата до 1 декабря 2026.");
}

TEST_F(TaxYearEdges, EmptyBrokerTablesGiveZeros) {
    salary(kCard, "2025-05-10", 10'000'000);
    const tax::TaxYear t = compute(2025);
    for (const Decimal& zero : {t.coupons, t.iis_coupons, t.dividends, t.broker_withheld, t.iis_contributed, t.iis_refund})
        EXPECT_EQ(zero, dec("0"));
}

TEST_F(TaxYearEdges, RefusesYearsWhoseTaxesFallOutsideTheCalendar) {
    // Taxes fall due in the following year, so 9999 would need a day in the year 10000, and adding
    // one to 2147483647 would overflow 32 bits. That makes 9998 the last year accepted.
    for (std::int32_t year : {0, -5, 9999, 2147483647}) {
        auto t = attempt(year);
        ASSERT_FALSE(t) << year;
        EXPECT_EQ(t.error(), "год вне диапазона") << year;
    }
    auto last = attempt(9998);
    ASSERT_TRUE(last) << last.error();
    EXPECT_EQ(last->self_pay.size(), 0u);
}

TEST_F(TaxYearEdges, AStoredDayThatIsNoDayFails) {
    salary(kCard, "2025-02-10", 10'000'000);
    ledger_.flush();
    // Shaped like a date, but February has no 30th day. The flush above must come first, or there
    // would be no statement row to update; the error has to name the stored text.
    ledger_.sql("UPDATE statement SET covered_to = '2025-02-30'");
    auto t = attempt(2025);
    ASSERT_FALSE(t);
    EXPECT_TRUE(t.error().starts_with("не дата 2025-02-30: ")) << t.error();
}

}  // namespace
}  // namespace korvelin

namespace korvelin {
namespace {

using TaxYearMissingRate = TaxYearFixture;

// Income in a currency without a central-bank rate for its day is left out of the sums,
// and the notes say what was left out; nothing else moves.
TEST_F(TaxYearMissingRate, LeftOutIncomeIsNamedAndTheRestStays) {
    // This currency never gets a rate in the test, whereas the dollar has one from 1 February.
    ledger_.account("freedom/cny", "Депозит CNY", "KZ000000000000000004", "CNY");
    for (const char* day : {"2025-01-10", "2025-02-10", "2025-03-10"}) salary(kCard, day, 34'800'000);
    interest(kUsd, "2025-03-25", 400'000);
    interest(kSave, "2025-04-30", 1'000'000);
    ledger_.rate("USD", iso_day("2025-02-01"), "100");
    // A snapshot of the report before the unconverted income is added; the second report must
    // equal it apart from the notes.
    const std::string before = records::to_json(tax::year_report(compute(2025)));

    // Before the first dollar rate, and a currency with no rate at all.
    interest(kUsd, "2025-01-20", 100'000);
    interest(kUsd, "2025-01-05", 50'000);
    salary(kUsd, "2025-01-12", 70'000);
    interest("KZ000000000000000004", "2025-04-25", 30'000);
    const tax::TaxYear t = compute(2025);
    nlohmann::json after = nlohmann::json::parse(records::to_json(tax::year_report(t)));
    nlohmann::json expected = nlohmann::json::parse(before);
    // Operations are grouped by kind and currency, one note for each group with its count and its
    // first and last day. JSON arrays compare in order, so salary must come before interest, and
    // CNY before USD.
    for (const char* note : {"Без курса ЦБ не вошли: зарплата в USD — 1 опер. с 12.01.2025 по 12.01.2025",
                             "Без курса ЦБ не вошли: проценты в CNY — 1 опер. с 25.04.2025 по 25.04.2025",
                             "Без курса ЦБ не вошли: проценты в USD — 2 опер. с 05.01.2025 по 20.01.2025"})
        expected["notes"].push_back(note);
    EXPECT_EQ(after, expected);
    EXPECT_EQ(t.foreign_interest, dec("400000"));  // 4 000 dollars at 100
}

TEST_F(TaxYearMissingRate, NoNoteWhileEveryIncomeHasItsRate) {
    // No operation falls on this day: the rate of 1 January also serves the 12th and the 20th, so
    // neither income is left out.
    ledger_.rate("USD", iso_day("2025-01-01"), "90");
    salary(kUsd, "2025-01-12", 70'000);
    interest(kUsd, "2025-01-20", 100'000);
    for (const std::string& note : compute(2025).notes) EXPECT_FALSE(note.starts_with("Без курса ЦБ")) << note;
}

}  // namespace
}  // namespace korvelin
