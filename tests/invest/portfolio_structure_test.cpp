// How the portfolio is spread, with the two concentration warnings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invest/structure.hpp"
#include "support/days.hpp"
#include "support/must.hpp"

namespace korvelin::invest::structure {
namespace {

using testing::iso_day;
using testing::must;

// Fixed, so that the term buckets depend on nothing but the maturity a test sets.
const Day kToday = iso_day("2025-06-01");

// Takes the value as decimal text, so that no binary rounding gets into the limits tested. The
// fields it does not take, such as class_code, maturity and floating, are set afterwards by the
// tests that need them.
StructurePosition item(std::string kind, std::string name, std::string_view value, std::string rating = "",
                       std::string risk = "") {
    StructurePosition p;
    p.kind = std::move(kind);
    p.name = std::move(name);
    p.rating = std::move(rating);
    p.risk = std::move(risk);
    p.value = must(Decimal::parse(value));
    return p;
}

StructurePosition bond(std::string name, std::string_view value, std::string rating = "", std::string risk = "") {
    return item("bond", std::move(name), value, std::move(rating), std::move(risk));
}

// Pairs compare as whole lists, so a check covers the order of the rows as well as their content.
// The shares are compared exactly, which suits round results such as 100.0; other shares are
// checked with a tolerance.
std::vector<std::pair<std::string, double>> rows(const Block& b) {
    std::vector<std::pair<std::string, double>> out;
    for (const ShareRow& r : b.items) out.emplace_back(r.label, r.share);
    return out;
}

// A portfolio without bonds still has all five blocks in their fixed order: the three bond blocks
// are present and empty, not left out. The same holds for a portfolio of nothing at all. The
// single share is 100 % of one name and still raises no warning, because the issuer limit is about
// bonds.
TEST(PortfolioStructure, OneShareFillsTheFirstTwoBlocksOnly) {
    const Structure s = build({item("share", "Северсталь", "100")}, kToday);
    ASSERT_EQ(s.blocks.size(), 5u);
    const char* titles[] = {"Класс", "Эмитент", "Рейтинг облигаций", "Срок до погашения", "Купон"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(s.blocks[i].title, titles[i]);
        // The flag marks the blocks from index 2 on, which are drawn from bonds alone.
        EXPECT_EQ(s.blocks[i].bonds, i >= 2);
    }
    EXPECT_EQ(rows(s.blocks[0]), (std::vector<std::pair<std::string, double>>{{"Акции", 100.0}}));
    EXPECT_EQ(rows(s.blocks[1]), (std::vector<std::pair<std::string, double>>{{"Северсталь", 100.0}}));
    for (std::size_t i = 2; i < 5; ++i) EXPECT_TRUE(s.blocks[i].items.empty());
    EXPECT_TRUE(s.warnings.empty());
    EXPECT_TRUE(build({}, kToday).warnings.empty());
    EXPECT_EQ(build({}, kToday).blocks.size(), 5u);
}

// Both bond names reduce to one issuer, so their values are added before the limit is applied: 200
// + 100 of 1000 is 30 %. The fund, at 70 %, comes first among the issuers, which puts the bonds'
// issuer at index 1, and it gets no warning of its own.
TEST(PortfolioStructure, OneCorporateIssuerAboveAQuarterIsWarnedOf) {
    const Structure s = build({bond("Ромашка К 1P2", "200"), bond("Ромашка К БО-02", "100"), item("etf", "Фонд", "700")},
                              kToday);
    ASSERT_EQ(s.blocks[1].items.size(), 2u);
    EXPECT_EQ(s.blocks[1].items[1].label, "Ромашка К");
    EXPECT_DOUBLE_EQ(s.blocks[1].items[1].share, 30.0);
    EXPECT_EQ(s.warnings,
              std::vector<std::string>{"Ромашка К: 30 % портфеля у одного эмитента — при дефолте потеря этой доли"});
}

// Both limits are strict, so a share equal to the limit passes. Each build leaves out one reason
// for a warning: the state as issuer, a name that belongs to no bond, and then the exact figures.
TEST(PortfolioStructure, NoWarningForTheStateAForeignShareOrExactLimits) {
    // 60 % in government bonds.
    EXPECT_TRUE(build({bond("ОФЗ 26238", "600"), item("share", "Акция", "400")}, kToday).warnings.empty());
    // A share of 40 % whose name is no bond's issuer.
    EXPECT_TRUE(build({item("share", "Акция", "400"), bond("Лес 1", "100"), item("etf", "Ф1", "250"),
                       item("etf", "Ф2", "250")},
                      kToday)
                    .warnings.empty());
    // Exactly 25 % of one issuer and exactly 20 % of high risk.
    EXPECT_TRUE(build({bond("Лес 1", "25", "", "высокий"), bond("Река 1", "20", "", "высокий"), bond("Гора 1", "20"),
                       bond("Поле 1", "20"), item("etf", "Ф", "15")},
                      kToday)
                    .warnings.size() == 1);  // 45 % high risk is warned of, the 25 % issuer is not
    // High risk alone stands at its limit here: 20 of 100 is marked as such, and no issuer holds
    // more than 20 %.
    EXPECT_TRUE(build({bond("Лес 1", "20", "", "высокий"), bond("Река 1", "20"), bond("Гора 1", "20"),
                       bond("Поле 1", "20"), bond("Луг 1", "20")},
                      kToday)
                    .warnings.empty());
}

// One bond of 30 in a total of 100 passes both limits at once, 25 % for an issuer and 20 % for
// high risk.
TEST(PortfolioStructure, HighRiskAboveAFifthIsWarnedOfAfterTheIssuers) {
    const Structure s = build({bond("Лес 1", "30", "", "высокий"), item("etf", "Ф1", "20"), item("etf", "Ф2", "20"),
                               item("etf", "Ф3", "15"), item("etf", "Ф4", "15")},
                              kToday);
    // Comparing the whole list pins the order too: the issuer's warning precedes the one about
    // risk.
    EXPECT_EQ(s.warnings, (std::vector<std::string>{
                              "Лес: 30 % портфеля у одного эмитента — при дефолте потеря этой доли",
                              "бумаги высокого риска — 30 % портфеля"}));
}

// With a total of zero a plain division would give NaN, which equals nothing and would fail the
// comparison with 0.0. The bond is high risk and the only one of its issuer, so a warning would
// show if zero were taken for a large share.
TEST(PortfolioStructure, ZeroTotalGivesZeroSharesAndNoWarning) {
    const Structure s = build({bond("Лес 1", "0", "", "высокий"), item("share", "А", "0")}, kToday);
    for (const Block& b : s.blocks)
        for (const ShareRow& r : b.items) EXPECT_EQ(r.share, 0.0);
    EXPECT_TRUE(s.warnings.empty());
}

TEST(PortfolioStructure, ClassesAndIssuers) {
    // The name says nothing of the state here, so the class has to come from the class code.
    StructurePosition by_code = bond("Облигация 1", "1");
    by_code.class_code = "SU26238RMFS";
    // A code of a single letter is not enough to make a government bond, and the issuer then comes
    // from the name.
    StructurePosition short_code = bond("Облигация 1", "1");
    short_code.class_code = "S";
    // The issuer of a corporate bond is its name without the series at the end: "Северный Лес
    // БО-003P-05" gives "Северный Лес". A no-break space separates words like a plain one, and a
    // name that starts with a digit is kept whole. Names that are not bonds are left as they are,
    // even "Фьючерс 1" or one that begins with "ОФЗ". Cyrillic letters take two bytes in UTF-8, so
    // "ОФ" has only four of the six bytes of "ОФЗ".
    const struct {
        StructurePosition position;
        const char* asset;
        const char* issuer;
    } cases[] = {
        {item("etf", "Фонд", "1"), "Фонды", "Фонд"},
        {item("share", "Акция", "1"), "Акции", "Акция"},
        {item("currency", "Рубль", "1"), "Деньги", "Рубль"},
        {item("futures", "Фьючерс 1", "1"), "Прочее", "Фьючерс 1"},
        {bond("ОФЗ 26238", "1"), "ОФЗ", "Минфин (ОФЗ)"},
        {by_code, "ОФЗ", "Минфин (ОФЗ)"},
        {short_code, "Корпоративные облигации", "Облигация"},
        {bond("ОФЗ", "1"), "ОФЗ", "Минфин (ОФЗ)"},  // six bytes are enough
        {bond("ОФ", "1"), "Корпоративные облигации", "ОФ"},
        {bond("Северный Лес БО-003P-05", "1"), "Корпоративные облигации", "Северный Лес"},
        {bond("Ромашка К 1P2", "1"), "Корпоративные облигации", "Ромашка К"},
        {bond("Ромашка\u00a0 П 01", "1"), "Корпоративные облигации", "Ромашка"},
        {bond("Гора ПБО 2", "1"), "Корпоративные облигации", "Гора"},
        {bond("2-й выпуск", "1"), "Корпоративные облигации", "2-й выпуск"},
        {item("share", "ОФЗ-фонд", "1"), "Акции", "ОФЗ-фонд"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(asset_class(c.position), c.asset) << c.position.name;
        EXPECT_EQ(issuer(c.position), c.issuer) << c.position.name;
    }
}

TEST(PortfolioStructure, RatingBuckets) {
    // The grade is found behind an agency's name and between "ru" marks, and its plus or minus is
    // dropped: "Агентство ruA+" falls under "A". Grades from BB+ down share one bucket, and an
    // agency without a grade counts as no rating.
    const struct {
        const char* rating;
        const char* bucket;
    } cases[] = {{"", "Без рейтинга"},          {"Агентство AA-(RU)", "AA"}, {"Агентство ruA+", "A"},
                 {"Агентство BB+.ru", "Ниже BBB"}, {"Агентство", "Без рейтинга"}, {"X AAA(RU)", "AAA"},
                 {"X BBB-", "BBB"},             {"X BB+", "Ниже BBB"}};
    for (const auto& c : cases) EXPECT_EQ(rating_bucket(bond("Лес 1", "1", c.rating)), c.bucket) << c.rating;
    // The state as issuer takes precedence over any rating, even one that would fall below BBB.
    EXPECT_EQ(rating_bucket(bond("ОФЗ 26238", "1", "X BB")), "Госбумаги");
}

TEST(PortfolioStructure, TermAndCouponBuckets) {
    // Each upper limit belongs to its own bucket: 365 days is still up to a year and 366 is not;
    // 1095 is 3 × 365, and 1826 is 5 × 365 plus a leap day. A maturity already past counts as up
    // to a year.
    const struct {
        long long days;
        const char* bucket;
    } cases[] = {{-10, "До года"}, {365, "До года"}, {366, "1–3 года"}, {1095, "1–3 года"},
                 {1096, "3–5 лет"}, {1826, "3–5 лет"}, {1827, "Больше 5 лет"}};
    for (const auto& c : cases) {
        StructurePosition p = bond("Лес 1", "1");
        p.maturity = day::add_days(kToday, c.days);
        EXPECT_EQ(term_bucket(p, kToday), c.bucket) << c.days;
    }
    // A new bond, because the maturity has to be unset for the bucket without a term.
    StructurePosition p = bond("Лес 1", "1");
    EXPECT_EQ(term_bucket(p, kToday), "Без срока");
    EXPECT_EQ(coupon_bucket(p), "Фиксированный");
    p.floating = true;
    EXPECT_EQ(coupon_bucket(p), "Плавающий");
}

// Two bonds of 10 tie, and the tie is settled by the label, so "AA" precedes "AAA" although it was
// given second. The larger 30 comes first and the unrated 5 last.
TEST(PortfolioStructure, RowsByValueThenLabelBytes) {
    const Structure s = build({bond("Б1", "10", "X AAA"), bond("Б2", "10", "X AA"), bond("Б3", "5"),
                               bond("Б4", "30", "X BB")},
                              kToday);
    std::vector<std::string> labels;
    for (const ShareRow& r : s.blocks[2].items) labels.push_back(r.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Ниже BBB", "AA", "AAA", "Без рейтинга"}));
    // The share is taken of the 55 held in bonds: 30 / 55 is 54.5454… %.
    EXPECT_NEAR(s.blocks[2].items[0].share, 54.545454, 1e-5);
}

}  // namespace
}  // namespace korvelin::invest::structure
