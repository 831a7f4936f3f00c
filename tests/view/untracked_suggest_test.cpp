// Patterns proposed for an own account without statements from the picked operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "records/pattern_suggestion.hpp"
#include "support/test_ledger.hpp"
#include "view/suggestion_print.hpp"
#include "view/untracked.hpp"

namespace korvelin {
namespace {

using records::PatternSuggestion;
using Suggestions = std::vector<PatternSuggestion>;

constexpr const char* kCard = "40817810000000012345";

class UntrackedSuggest : public ::testing::Test {
protected:
    UntrackedSuggest() { ledger_.account("t-bank/karta", "Карта", kCard); }

    // The counter makes each amount different, -10001, then -10002, and the day moves on too, so
    // no two operations look alike.
    void op(const std::string& description) {
        ledger_.op(kCard, day_, -10000 - (++count_), description);
        day_ = day::add_days(day_, 1);
    }
    // The suggestions for the operations with these descriptions.
    Suggestions suggest(const std::vector<std::string>& descriptions) {
        // All operations are stored before the book is loaded, since it must contain them. Their
        // ids are then looked up by description, so the descriptions passed in have to differ from
        // each other.
        for (const auto& d : descriptions) op(d);
        const ledger::Book book = ledger_.book();
        std::vector<std::int64_t> ids;
        for (const auto& d : descriptions) ids.push_back(ledger_.op_id(d));
        return view::untracked::suggest(book, ids);
    }

    testing::TestLedger ledger_;
    Day day_ = day::from_ymd(2024, 3, 1);
    int count_ = 0;
};

// Each description yields at most one number with its kind, and then the title, which is the text
// up to the first comma. In "Договор № 1234567, взнос" the seven digits are a contract number,
// while the five in "Договор 12345, взнос" are too few and only the title remains.
TEST_F(UntrackedSuggest, CandidatesOfOneOperation) {
    struct Case {
        std::string description;
        Suggestions expected;
    };
    const std::vector<Case> cases = {
        {"Перевод по договору № 12345678 от 01.02.2024", {{"12345678", "договор"}, {"Перевод по договору № 12345678 от 01.02.2024", "текст"}}},
        {"Договор № 1234567, взнос", {{"1234567", "договор"}, {"Договор № 1234567", "текст"}}},
        {"Договор 12345, взнос", {{"Договор 12345", "текст"}}},
        // An account number is a "счёт" and not again a "номер".
        {"Перевод на 40817810900000012345, себе", {{"40817810900000012345", "счёт"}, {"Перевод на 40817810900000012345", "текст"}}},
        {"Перевод на 40817RUR0000012, себе", {{"40817RUR0000012", "счёт"}, {"Перевод на 40817RUR0000012", "текст"}}},
        {"Перевод на KZ123456789012345678, себе", {{"KZ123456789012345678", "счёт"}, {"Перевод на KZ123456789012345678", "текст"}}},
        // Phone numbers are no account numbers.
        {"Перевод +79161234567, себе", {{"Перевод +79161234567", "текст"}}},
        {"Перевод 9161234567, себе", {{"Перевод 9161234567", "текст"}}},
        {"Перевод 79161234567 и 89161234567, себе", {{"Перевод 79161234567 и 89161234567", "текст"}}},
        {"Перевод 123456789, себе", {{"123456789", "номер"}, {"Перевод 123456789", "текст"}}},
        {"123456789 перевод, себе", {{"123456789", "номер"}, {"123456789 перевод", "текст"}}},
        // Digits glued to a word: only after a space.
        {"ИНН7707083893 и 7707083893, себе", {{"7707083893", "номер"}, {"ИНН7707083893 и 7707083893", "текст"}}},
        {"Перевод, себе", {{"Перевод", "текст"}}},
    };
    // Stores every case first, so that one book serves all of them in the second loop.
    for (const Case& c : cases) {
        ledger_.op(kCard, day_, -100, c.description);
        day_ = day::add_days(day_, 1);
    }
    const ledger::Book book = ledger_.book();
    for (const Case& c : cases) {
        const auto id = ledger_.op_id(c.description);
        // The result is used without a check against the end, which relies on the operation having
        // been stored above.
        const auto& op = *std::find_if(book.ops.begin(), book.ops.end(), [&](const auto& o) { return o.id == id; });
        EXPECT_EQ(view::untracked::candidates(op), c.expected) << c.description;
    }
}

// The contract number occurs in both operations and so precedes the titles, which occur once each.
// It is listed a single time, and titles with equal counts keep the order of the operations.
TEST_F(UntrackedSuggest, SharedPatternCountsAndComesFirst) {
    const Suggestions got = suggest({"Взнос, договор 7654321", "Перевод по договору 7654321, срочно"});
    EXPECT_EQ(got, (Suggestions{{"7654321", "договор"}, {"Взнос", "текст"}, {"Перевод по договору 7654321", "текст"}}));
}

TEST_F(UntrackedSuggest, TitlesComeLastAtEqualCounts) {
    // The title of the first operation is found before the number of the second.
    const Suggestions got = suggest({"Взнос наличными, касса", "Перевод, счёт 40817810900000099999"});
    // All three patterns occur once, so the kind decides: the account number moves ahead of the
    // title found before it.
    EXPECT_EQ(got, (Suggestions{{"40817810900000099999", "счёт"}, {"Взнос наличными", "текст"}, {"Перевод", "текст"}}));
}

// One operation is stored, so the empty answers come from the ids and not from an empty book. An
// unknown or negative id is skipped without an error.
TEST_F(UntrackedSuggest, UnknownIdsGiveNothing) {
    op("Перевод по договору 7654321");
    const ledger::Book book = ledger_.book();
    EXPECT_EQ(view::untracked::suggest(book, {}), Suggestions{});
    EXPECT_EQ(view::untracked::suggest(book, {424242, -1}), Suggestions{});
}

// The third value is the number of operations sharing the pattern. It is needed for ranking only
// and is dropped without sorting again.
TEST(UntrackedSuggestCounts, StripKeepsOrder) {
    EXPECT_EQ(view::untracked::strip_counts({{"7654321", "договор", 2}, {"Взнос", "текст", 1}}),
              (Suggestions{{"7654321", "договор"}, {"Взнос", "текст"}}));
}

}  // namespace
}  // namespace korvelin
