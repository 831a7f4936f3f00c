#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "statement/op_kind.hpp"

namespace korvelin {
namespace {

using statement::OpKind;

TEST(OpKindText, EveryKindReadsBackFromItsOwnText) {
    std::set<std::string_view> texts;
    for (OpKind kind : statement::kOpKinds) {
        const std::string_view text = statement::op_kind_text(kind);
        EXPECT_FALSE(text.empty());
        EXPECT_TRUE(texts.insert(text).second) << text;
        EXPECT_EQ(statement::op_kind_of(text), kind) << text;
    }
}

TEST(OpKindText, StoredTextsAsBefore) {
    // What `operation.kind` holds in files already written.
    EXPECT_EQ(statement::op_kind_text(OpKind::card_purchase), "card_purchase");
    EXPECT_EQ(statement::op_kind_text(OpKind::transfer_from_other_bank), "transfer_from_other_bank");
    EXPECT_EQ(statement::op_kind_text(OpKind::sweep_from_deposit), "sweep_from_deposit");
    EXPECT_EQ(statement::op_kind_text(OpKind::invest_trade), "invest_trade");
}

TEST(OpKindText, TextOutsideTheTableNamesNoKind) {
    for (std::string_view text : {"", "Fee", "fee ", " fee", "cashback_in", "card", "card_purchase\n"})
        EXPECT_EQ(statement::op_kind_of(text), std::nullopt) << "«" << text << "»";
}

}  // namespace
}  // namespace korvelin
