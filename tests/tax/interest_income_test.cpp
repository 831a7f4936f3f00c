// The year's interest from the statements: per account by name, Russian and foreign,
// the taxable Russian part above the tax-free amount and the note that explains it.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/test_ledger.hpp"
#include "tax/interest.hpp"
#include "tax_values.hpp"

namespace korvelin {
namespace {

using testing::dec;
using testing::iso_day;

constexpr const char* kTbank = "40817810000000000001";
constexpr const char* kAlfa = "40817810000000000002";
constexpr const char* kFreedom = "KZ000000000000000003";

// Each test fills ledger_ with operations and rates, then computes a year through `of`, which can
// be called again after more data is added.
class InterestIncome : public ::testing::Test {
protected:
    void SetUp() override {
        ledger_.account("t-bank/card", "Карта", kTbank)
            .account("alfa/save", "Накопительный", kAlfa)
            .account("freedom/usd", "Депозит USD", kFreedom, "USD");
    }

    // The amount is in hundredths of the account's own currency, so 10'000 on the dollar account
    // is 100 USD. The kind is set by hand on the operation that op returns.
    void interest(const char* contract, const char* day, std::int64_t kopecks, const std::string& text) {
        ledger_.op(contract, iso_day(day), kopecks, text).kind = statement::OpKind::interest;
    }

    // Flushes the ledger and reads a new book on every call, so a second call takes in what was
    // added since the first. By default `today` falls inside 2025, which leaves that year
    // unfinished.
    tax::InterestIncome of(std::int32_t year, const char* extra = "0", const char* today = "2025-06-15") {
        ledger_.flush();
        const ledger::Book book = ledger_.book();
        return testing::must(tax::year::interest(ledger_.db(), book, year, dec(extra), iso_day(today)));
    }

    // Keeps the order of by_account, so the comparisons below check the order of the entries as
    // well as their amounts.
    static std::vector<std::pair<std::string, std::string>> accounts(const tax::InterestIncome& income) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& [name, value] : income.by_account) out.emplace_back(name, value.to_string());
        return out;
    }

    testing::TestLedger ledger_;
};

// The only operation is a transfer, whose kind is not set to interest, so its 5 000 roubles appear
// nowhere. The extra 1 234.56 counts as Russian interest but gets no account entry, and being
// below 210 000 it leaves nothing to tax.
TEST_F(InterestIncome, WithoutInterestTheRussianPartIsTheCallersExtra) {
    ledger_.op(kTbank, iso_day("2025-03-01"), 500'000, "Перевод от друга");
    const tax::InterestIncome income = of(2025, "1234.56");
    EXPECT_TRUE(income.by_account.empty());
    EXPECT_EQ(income.russian, dec("1234.56"));
    EXPECT_EQ(income.foreign, dec("0"));
    EXPECT_EQ(income.exempt, dec("210000"));
    EXPECT_EQ(income.taxable, dec("0"));
    EXPECT_EQ(income.tax, dec("0"));
    EXPECT_EQ(income.year, 2025);
}

// 200 000 and 100 000 roubles add up to 300 000; less the exempt 210 000 that leaves 90 000, and
// 13 % of it is 11 700.
TEST_F(InterestIncome, TaxesRussianInterestAboveTheBuiltInAmountOfAYearStillRunning) {
    interest(kTbank, "2025-02-28", 20'000'000, "Проценты на остаток");
    interest(kAlfa, "2025-05-31", 10'000'000, "Выплата процентов");
    const tax::InterestIncome income = of(2025);
    EXPECT_EQ(accounts(income), (std::vector<std::pair<std::string, std::string>>{{"Карта", "200000.00"},
                                                                                {"Накопительный", "100000.00"}}));
    EXPECT_EQ(income.russian, dec("300000"));
    EXPECT_EQ(income.exempt, dec("210000"));
    EXPECT_EQ(income.taxable, dec("90000"));
    EXPECT_EQ(income.tax, dec("11700"));
    // On 15 June the largest rate of the year can still grow, so the exempt amount is provisional
    // and the note says so.
    EXPECT_FALSE(income.exempt_final);
    EXPECT_EQ(income.note,
              "факт по выпискам в базе, валюта — по курсу ЦБ на день получения; необлагаемая сумма — 1 млн ₽ × 21 % "
              "(наибольшая ключевая ставка на 1-е число месяцев), предварительно: ставка может вырасти; проценты "
              "закрытых договоров без выписок и прогноз до конца года — через extra_russian");
}

// The first rate is of 1 April, so the 100 USD of 10 March have none to use, while the 200 USD of
// 10 April give 200 × 90.5 = 18 100. What is left out shows only as the count that ends the note.
TEST_F(InterestIncome, ForeignInterestWithoutARateIsLeftOutAndCounted) {
    interest(kFreedom, "2025-03-10", 10'000, "Начисление вознаграждения");  // 100 USD before any rate
    interest(kFreedom, "2025-04-10", 20'000, "Начисление вознаграждения");  // 200 USD at 90.5
    interest(kTbank, "2025-04-11", 100'000, "Проценты на остаток");
    ledger_.rate("USD", iso_day("2025-04-01"), "90.5");
    const tax::InterestIncome income = of(2025);
    EXPECT_EQ(income.foreign, dec("18100"));
    EXPECT_EQ(income.russian, dec("1000"));
    EXPECT_EQ(accounts(income), (std::vector<std::pair<std::string, std::string>>{{"Депозит USD", "18100.00"},
                                                                                {"Карта", "1000.00"}}));
    EXPECT_TRUE(income.note.ends_with("через extra_russian; без курса ЦБ, не вошли: 1")) << income.note;

    // Once a rate stands on or before its day, it counts as foreign as well.
    ledger_.rate("USD", iso_day("2025-03-01"), "90");
    // The March payment now adds 100 × 90 = 9 000 to the 18 100, and the count disappears from the
    // note.
    const tax::InterestIncome priced = of(2025);
    EXPECT_EQ(priced.foreign, dec("27100"));
    EXPECT_EQ(priced.russian, dec("1000"));
    EXPECT_TRUE(priced.note.ends_with("через extra_russian")) << priced.note;
}

// Entries are keyed by the account's name, not its contract: 1 000 from one account and 300 from
// the other make 1 300.
TEST_F(InterestIncome, AccountsNamedAlikeShareOneEntry) {
    ledger_.account("sber/save", "Накопительный", "40817810000000000004");
    interest(kAlfa, "2025-01-31", 100'000, "Проценты");
    interest(kTbank, "2025-02-28", 50'000, "Проценты");
    interest("40817810000000000004", "2025-03-31", 30'000, "Проценты");
    EXPECT_EQ(accounts(of(2025)), (std::vector<std::pair<std::string, std::string>>{{"Накопительный", "1300.00"},
                                                                                  {"Карта", "500.00"}}));
}

// Both December operations were made in 2025, but the second is booked on 1 January 2026 and
// belongs to that year. The interest of 31 December 2024 must show up in neither sum.
TEST_F(InterestIncome, TheBookDateDecidesTheYear) {
    auto& last = ledger_.op(kTbank, iso_day("2025-12-30"), 100'000, "Проценты за декабрь");
    last.kind = statement::OpKind::interest;
    last.book_date = iso_day("2025-12-31");
    auto& next = ledger_.op(kTbank, iso_day("2025-12-31"), 700'000, "Проценты за остаток декабря");
    next.kind = statement::OpKind::interest;
    next.book_date = iso_day("2026-01-01");
    interest(kTbank, "2024-12-31", 900'000, "Проценты за прошлый год");
    EXPECT_EQ(of(2025, "0", "2026-02-01").russian, dec("1000"));
    EXPECT_EQ(of(2026, "0", "2026-02-01").russian, dec("7000"));
}

TEST_F(InterestIncome, TheNoteShowsTheStoredKeyRateWithoutTrailingZeros) {
    interest(kTbank, "2024-06-30", 100'000, "Проценты");
    std::string months;
    // Writes twelve months, 2023-12 to 2024-11, one month behind the calendar year. June alone has
    // 16.50, the largest, which gives 1 000 000 × 16.5 % = 165 000.
    for (int m = 0; m < 12; ++m) {
        const std::string key = m == 0 ? "2023-12" : ::fmt::format("2024-{:02}", m);
        months += ::fmt::format("INSERT INTO cbr_macro(month, key_rate, inflation) VALUES ('{}', '{}', '0');", key,
                                m == 6 ? "16.50" : "16.00");
    }
    ledger_.sql(months);
    // The day lies after the end of 2024, so the exempt amount is final.
    const tax::InterestIncome income = of(2024, "0", "2025-01-10");
    EXPECT_EQ(income.exempt, dec("165000"));
    EXPECT_TRUE(income.exempt_final);
    // The closing bracket followed directly by the semicolon also proves that the provisional
    // warning is absent.
    EXPECT_NE(income.note.find("1 млн ₽ × 16.5 % (наибольшая ключевая ставка на 1-е число месяцев); проценты"),
              std::string::npos)
        << income.note;
}

// A stored rate for 2022 does not help: the exempt amount, the taxable part and the tax stay empty
// rather than zero, while the 500 000 roubles of interest are still reported.
TEST_F(InterestIncome, BeforeTheRuleOfTwentyTwentyThreeNothingIsTaxed) {
    interest(kTbank, "2022-06-30", 50'000'000, "Проценты");
    ledger_.sql("INSERT INTO cbr_macro(month, key_rate, inflation) VALUES ('2022-05', '14.00', '0')");
    const tax::InterestIncome income = of(2022);
    EXPECT_EQ(income.russian, dec("500000"));
    EXPECT_EQ(income.exempt, std::nullopt);
    EXPECT_EQ(income.taxable, std::nullopt);
    EXPECT_EQ(income.tax, std::nullopt);
    EXPECT_FALSE(income.exempt_final);
    EXPECT_EQ(income.note, "необлагаемая сумма за 2022 не известна: правило с 2023 года, ставок ЦБ за год в базе нет");
}

TEST_F(InterestIncome, AYearOutsideTheCalendarIsRefused) {
    const ledger::Book book = ledger_.book();
    for (std::int32_t year : {0, -1, 10000}) {
        // Called directly rather than through `of`, because here the error is the result wanted.
        auto income = tax::year::interest(ledger_.db(), book, year, dec("0"), iso_day("2025-06-15"));
        ASSERT_FALSE(income) << year;
        EXPECT_EQ(income.error(), "год вне диапазона");
    }
}

}  // namespace
}  // namespace korvelin
