#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "invest/ledger.hpp"

namespace korvelin {
namespace {

TEST(BrokerMoneyClass, ClassesTypesInTheTableOrder) {
    struct Case {
        std::string kind;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"INPUT", "in"},
        {"INPUT_SECURITIES", "in"},  // counted as money in although never posted
        {"INPUT_SWIFT", "in"},
        {"INP_MULTI", "in"},
        {"INPU", std::nullopt},  // shorter than the prefix
        {"OUTPUT", "out"},
        {"OUTPUT_SECURITIES", "out"},
        {"OUT_MULTI", "out"},
        {"OUTPU", std::nullopt},
        {"COUPON", "coupon"},
        {"COUPON_TAX", "tax"},  // only the exact type is a coupon
        {"DIV_EXT", "dividend"},
        {"DIVIDEND", "dividend"},
        {"DIVIDEND_TRANSFER", "dividend"},
        {"DIVIDEND_TAX", "tax"},
        {"BOND_TAX", "tax"},
        {"TAX_FEE", "tax"},  // tax before fee
        {"OUTPUT_TAX", "out"},  // the prefixes come first
        {"BROKER_FEE", "fee"},
        {"COMMISSION", "fee"},
        {"OUT_FEE", "fee"},
        {"BUY", std::nullopt},
        {"SELL", std::nullopt},
        {"BOND_REPAYMENT", std::nullopt},
        {"input", std::nullopt},  // case-sensitive
        {"coupon", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = invest::ledger::money_class(c.kind);
        EXPECT_EQ(got ? std::optional<std::string>(*got) : std::nullopt, c.expected) << c.kind;
    }
}

}  // namespace
}  // namespace korvelin
