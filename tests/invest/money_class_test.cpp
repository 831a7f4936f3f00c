/*
 * Pins down how the broker's operation type texts are sorted into classes, first for money
 * movements and then for the finer operation groups, and how kind texts are read back. Both
 * classifiers test their rules in a fixed order, so a type that fits several rules takes the first
 * one. The tables therefore hold types that fit two rules, where a reordering would show.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "invest/posting.hpp"
#include "store/invest_kinds.hpp"

namespace korvelin {
namespace {

TEST(BrokerMoneyClass, ClassesTypesInTheTableOrder) {
    struct Case {
        std::string kind;
        // Empty means the type has no money class at all, as for trades and bond repayments.
        std::optional<invest::posting::MoneyClass> expected;
    };
    using M = invest::posting::MoneyClass;
    // Order decides the mixed names: OUTPUT_TAX starts with OUTPUT and is money out, while OUT_FEE
    // does not and falls through to fee. DIVIDEND_TAX is tax although DIVIDEND_TRANSFER is a
    // dividend.
    const std::vector<Case> cases = {
        {"INPUT", M::in},
        {"INPUT_SECURITIES", M::in},  // counted as money in although never posted
        {"INPUT_SWIFT", M::in},
        {"INP_MULTI", M::in},
        {"INPU", std::nullopt},  // shorter than the prefix
        {"OUTPUT", M::out},
        {"OUTPUT_SECURITIES", M::out},
        {"OUT_MULTI", M::out},
        {"OUTPU", std::nullopt},
        {"COUPON", M::coupon},
        {"COUPON_TAX", M::tax},  // only the exact type is a coupon
        {"DIV_EXT", M::dividend},
        {"DIVIDEND", M::dividend},
        {"DIVIDEND_TRANSFER", M::dividend},
        {"DIVIDEND_TAX", M::tax},
        {"BOND_TAX", M::tax},
        {"TAX_FEE", M::tax},  // tax before fee
        {"OUTPUT_TAX", M::out},  // the prefixes come first
        {"BROKER_FEE", M::fee},
        {"COMMISSION", M::fee},
        {"OUT_FEE", M::fee},
        {"BUY", std::nullopt},
        {"SELL", std::nullopt},
        {"BOND_REPAYMENT", std::nullopt},
        {"input", std::nullopt},  // case-sensitive
        {"coupon", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(invest::posting::money_class(c.kind), c.expected) << c.kind;
    }
}

TEST(BrokerOperationGroup, GroupsTypesInTheRuleOrder) {
    using G = store::invest_kinds::OperationGroup;
    // Unlike money_class, this always yields a group, with other for unknown, lowercase and empty
    // types. Trades differ from trades::position_outcome as well: there SELL_TAX counts as a sale,
    // here BUY_TAX is a tax.
    const std::vector<std::pair<std::string, G>> cases = {
        {"INPUT", G::input},  // only the exact type is an IIS contribution
        {"INPUT_SWIFT", G::input_other},
        {"INP_MULTI", G::input_other},
        {"INPUT_SECURITIES", G::input_securities},
        {"OUTPUT_ACQUIRING", G::output},
        {"OUT_MULTI", G::output},
        {"OUTPUT_SECURITIES", G::output_securities},
        {"BUY_CARD", G::buy},
        {"SELL_MARGIN", G::sell},
        {"BUY_LATER", G::trade_other},
        {"BUY_TAX", G::tax},  // tax and fee come before the trades' prefixes
        {"SELL_FEE", G::fee},
        {"BOND_REPAYMENT", G::repayment},
        {"BOND_REPAYMENT_FULL", G::repayment_full},
        {"BOND_REPAYMENT_PART", G::repayment_other},
        {"DIVIDEND_TRANSFER", G::dividend},
        {"DIVIDEND_TAX_PROGRESSIVE", G::tax},
        {"SERVICE_COMMISSION", G::fee},
        {"OVERNIGHT", G::other},
        {"buy", G::other},
        {"", G::other},
    };
    for (const auto& [type, group] : cases) EXPECT_EQ(store::invest_kinds::operation_group(type), group) << type;
}

TEST(BrokerKindTexts, ReadBackIntoTheirKindsAndNothingElse) {
    using store::invest_kinds::AccountKind;
    using store::invest_kinds::InstrumentKind;
    // InstrumentKind::other is not in the list, because many texts lead to it and it has no single
    // text to come back from.
    for (InstrumentKind kind :
         {InstrumentKind::bond, InstrumentKind::share, InstrumentKind::etf, InstrumentKind::currency})
        EXPECT_EQ(store::invest_kinds::instrument_kind(store::invest_kinds::instrument_kind_text(kind)), kind);
    // Matching is exact, with no trimming and no change of case.
    for (const char* text : {"", "Bond", "futures", "bond "})
        EXPECT_EQ(store::invest_kinds::instrument_kind(text), InstrumentKind::other) << text;
    for (AccountKind kind : {AccountKind::brokerage, AccountKind::iis, AccountKind::invest_box})
        EXPECT_EQ(store::invest_kinds::account_kind(store::invest_kinds::account_kind_text(kind)), kind);
    // An unknown account text gives an empty result, not a fallback kind as instruments do, so a
    // caller has to handle its absence.
    EXPECT_EQ(store::invest_kinds::account_kind("иис"), std::nullopt);
}

}  // namespace
}  // namespace korvelin
