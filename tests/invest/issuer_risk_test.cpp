// Each bond position joined with its hold outcome, and what a default of each issuer
// would cost today.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invest/issuer_risk.hpp"
#include "invest/money_product.hpp"
#include "support/days.hpp"
#include "support/must.hpp"

namespace korvelin::invest {
namespace {

using testing::must;

// Follows bond positions from stored rows to a table of issuers. portfolio_items parses the rows,
// bond_exposures pairs the bonds with their hold outcomes, and from there issuer_risk groups them
// by issuer while hold_inputs passes them on to trades::hold_totals. The later tests cover helpers
// for shares of a total, walking the bonds in a list and laying out structure blocks. Many cases
// build exposures directly and so skip the parsing step.
Decimal dec(std::string_view text) { return must(Decimal::parse(text)); }

PortfolioItem item(std::string kind, std::string name, std::string_view value) {
    PortfolioItem p;
    p.kind = std::move(kind);
    p.name = std::move(name);
    p.value = dec(value);
    return p;
}

// Only the two outcome fields used for the issuer rows are set; the others keep their defaults.
BondExposure exposure(std::string name, std::string_view value, std::string_view at_risk,
                      std::string_view to_come = "0") {
    PositionOutcome outcome;
    outcome.at_risk = dec(at_risk);
    outcome.to_come = dec(to_come);
    PortfolioItem bond = item("bond", std::move(name), value);
    // The rating contains the bond's own name, so a test can tell which bond of a group supplied
    // the issuer's rating. The name is read from the item because the parameter has already been
    // moved from.
    bond.rating = "X " + bond.name;
    bond.risk = "средний";
    return {bond, outcome};
}

std::vector<std::string> issuers(const std::vector<records::IssuerRisk>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.issuer);
    return out;
}

TEST(IssuerRisk, OtherIssuersBeforeTheStateWhateverIsAtRisk) {
    // "Лес 1" and "Лес БО-2" shorten to the same issuer and are summed: value 600 + 400, at risk
    // 500 + 400, to come 700 + 450. Each issuer holds 1000 of the 2000 total, hence 50 %. The
    // state bond goes last although its 1200 at risk exceeds 900.
    const auto rows = issuer_risk({exposure("ОФЗ 26238", "1000", "1200", "1500"), exposure("Лес 1", "600", "500", "700"),
                                   exposure("Лес БО-2", "400", "400", "450")});
    ASSERT_EQ(rows.size(), 2u);
    const records::IssuerRisk corporate{.issuer = "Лес",
                                        .state = false,
                                        .value = "1000.00",
                                        .share = 50.0,
                                        .at_risk = "900.00",
                                        .to_come = "1150.00",
                                        .rating = "X Лес 1",
                                        .risk = "средний"};
    EXPECT_EQ(rows[0], corporate);
    EXPECT_EQ(rows[1].issuer, "Минфин (ОФЗ)");
    EXPECT_TRUE(rows[1].state);
    EXPECT_EQ(rows[1].share, 50.0);
    EXPECT_EQ(rows[1].at_risk, "1200.00");
}

TEST(IssuerRisk, LargerAtRiskFirstByNumberThenLabelBytes) {
    EXPECT_EQ(issuers(issuer_risk({exposure("Бета 1", "1", "10"), exposure("Альфа 1", "1", "250")})),
              (std::vector<std::string>{"Альфа", "Бета"}));
    // As text "9.50" would sort above "10.00", and by label Аа would also come first, so this
    // order proves a numeric comparison.
    EXPECT_EQ(issuers(issuer_risk({exposure("Аа 1", "1", "9.50"), exposure("Бб 1", "1", "10.00")})),
              (std::vector<std::string>{"Бб", "Аа"}));
    // Equal amounts fall back to the bytes of the label; Cyrillic letters in UTF-8 start with a
    // higher byte than Latin ones, so Ю is last.
    EXPECT_EQ(issuers(issuer_risk({exposure("B 1", "1", "0"), exposure("A 1", "1", "0"), exposure("Ю 1", "1", "0")})),
              (std::vector<std::string>{"A", "B", "Ю"}));
    // A total value of zero must not be divided by: the issuer keeps its row and gets a share of
    // 0.
    const auto zero = issuer_risk({exposure("Лес 1", "0", "0")});
    ASSERT_EQ(zero.size(), 1u);
    EXPECT_EQ(zero[0].at_risk, "0.00");
    EXPECT_EQ(zero[0].share, 0.0);
}

TEST(IssuerRisk, OnlySharesAndFundsHaveNoRiskAndNoHold) {
    std::vector<HeldPosition> positions(2);
    positions[0].row.kind = "share";
    positions[0].row.uid = "s";
    positions[0].row.value = "100.00";
    positions[1].row.kind = "etf";
    positions[1].row.uid = "e";
    positions[1].row.value = "50.00";
    const auto items = portfolio_items(positions);
    // The outcome map is empty too, and the missing bonds carry through: no exposures, no issuer
    // rows, and no totals instead of totals of zero.
    const auto exposures = bond_exposures(positions, items, {});
    EXPECT_TRUE(exposures.empty());
    EXPECT_TRUE(issuer_risk(exposures).empty());
    EXPECT_FALSE(trades::hold_totals(hold_inputs(exposures)));
}

TEST(IssuerRisk, ExposuresFindTheirOutcomeByAccountAndUid) {
    std::vector<HeldPosition> positions(3);
    // The same uid is held in accounts A and B, so a lookup by uid alone would give both positions
    // one outcome.
    positions[0] = {"A", "", {}};
    positions[0].row.uid = "b1";
    positions[0].row.kind = "bond";
    positions[0].row.value = "100.00";
    positions[1] = {"B", "", {}};
    positions[1].row.uid = "b1";
    positions[1].row.kind = "bond";
    positions[1].row.value = "200.00";
    positions[2] = {"A", "", {}};
    positions[2].row.uid = "b2";
    positions[2].row.kind = "bond";
    // An unreadable value becomes zero and a date that does not exist, 30 February, becomes no
    // maturity; neither stops the other positions from being read.
    positions[2].row.value = "not a number";
    positions[2].row.maturity = "2030-02-30";
    OutcomeMap outcomes;
    outcomes[{"A", "b1"}].paid = dec("90");
    outcomes[{"B", "b1"}].paid = dec("180");
    const auto items = portfolio_items(positions);
    EXPECT_EQ(items[2].value, Decimal{});
    EXPECT_FALSE(items[2].maturity);
    // items runs parallel to positions, so both must keep the same order and length. The bond b2
    // has no entry in outcomes and is left out, which leaves two exposures of three positions.
    const auto exposures = bond_exposures(positions, items, outcomes);
    ASSERT_EQ(exposures.size(), 2u);
    const auto inputs = hold_inputs(exposures);
    EXPECT_EQ(inputs[0].first.paid, dec("90"));
    EXPECT_EQ(inputs[0].second, dec("100"));
    EXPECT_EQ(inputs[1].first.paid, dec("180"));
    EXPECT_EQ(inputs[1].second, dec("200"));
}

TEST(IssuerRisk, ShareRows) {
    // A zero total gives a share of 0 instead of a division by zero.
    EXPECT_EQ(structure::share_rows({{"A", dec("50")}, {"B", dec("150")}}, dec("0"))[1].share, 0.0);
    const auto rows = structure::share_rows({{"B", dec("150")}, {"A", dec("50")}}, dec("200"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].label, "A");
    EXPECT_EQ(rows[0].share, 25.0);
    EXPECT_EQ(rows[1].label, "B");
    EXPECT_EQ(rows[1].share, 75.0);
}

TEST(IssuerRisk, NextBondPositionWalksTheBondsOnly) {
    const std::vector<PortfolioItem> items{item("share", "s", "1"), item("bond", "b1", "2"), item("etf", "e", "3"),
                                           item("bond", "b2", "4")};
    // The cursor is advanced by the call itself, past the bond just returned, so repeated calls
    // walk the list. Once it reaches the end, further calls return nothing and leave it there.
    auto cursor = items.cbegin();
    const auto first = next_bond_position(cursor, items.cend());
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, items[1]);
    const auto second = next_bond_position(cursor, items.cend());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name, "b2");
    EXPECT_FALSE(next_bond_position(cursor, items.cend()));
    EXPECT_FALSE(next_bond_position(cursor, items.cend()));
    EXPECT_EQ(cursor, items.cend());
}

TEST(IssuerRisk, StructureBlocksLeaveOutEmptyOnes) {
    // The half in 3.005 goes to the even digit and gives 3.00. The product below, 3 x 1.005 =
    // 3.015, rounds to 3.02 by the same rule.
    const auto blocks = structure_blocks(structure::build({item("share", "А", "3.005")}, testing::iso_day("2025-01-01")).blocks);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].title, "Класс");
    EXPECT_EQ(blocks[0].items, (std::vector<records::StructureItem>{{"Акции", "3.00", 100.0}}));
    EXPECT_EQ(money_product_text(dec("3"), dec("1.005")), "3.02");
}

}  // namespace
}  // namespace korvelin::invest
