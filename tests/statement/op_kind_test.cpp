/*
 * Checks three lookups of operation kinds against each other: the stored text, the way back from
 * text to kind, and the Russian caption. Two tests walk `kOpKinds`, so a kind added to that list
 * is checked with no change here. The literal comparisons pin a few texts that saved files depend
 * on, and the last test feeds the reverse lookup near misses.
 */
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
        // `insert` returns false in `second` for a repeat, so two kinds sharing one text fail
        // here.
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

// The card shows the caption: it is Russian words, one of its own for each kind, never the
// stored English text.
TEST(OpKindCaption, EveryKindHasItsOwnRussianCaption) {
    std::set<std::string_view> captions;
    for (OpKind kind : statement::kOpKinds) {
        const std::string_view caption = statement::op_kind_caption(kind);
        const std::string_view text = statement::op_kind_text(kind);
        EXPECT_TRUE(captions.insert(caption).second) << text << ": «" << caption << "»";
        // Cyrillic letters in UTF-8 use no ASCII bytes, so this byte search finds only real Latin
        // letters or underscores.
        EXPECT_EQ(caption.find_first_of("_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string_view::npos)
            << text << ": «" << caption << "»";
    }
    EXPECT_EQ(statement::op_kind_caption(OpKind::sbp_in), "входящий перевод по СБП");
    EXPECT_EQ(statement::op_kind_caption(OpKind::sweep_to_deposit), "перевод на вклад");
}

TEST(OpKindText, TextOutsideTheTableNamesNoKind) {
    // The match is exact: case, padding, a prefix such as "card" or a trailing newline each give
    // no kind.
    for (std::string_view text : {"", "Fee", "fee ", " fee", "cashback_in", "card", "card_purchase\n"})
        EXPECT_EQ(statement::op_kind_of(text), std::nullopt) << "«" << text << "»";
}

}  // namespace
}  // namespace korvelin
