#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "store/invest_kinds.hpp"

namespace korvelin {
namespace {

TEST(BrokerMoneyClass, ClassesTypesInTheTableOrder) {
    struct Case {
        std::string kind;
        std::optional<store::invest_kinds::MoneyClass> expected;
    };
    using M = store::invest_kinds::MoneyClass;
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
        EXPECT_EQ(store::invest_kinds::money_class(c.kind), c.expected) << c.kind;
    }
}

}  // namespace
}  // namespace korvelin
