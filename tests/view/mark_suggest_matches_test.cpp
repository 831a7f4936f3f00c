// A rule the naming dialog proposes must find the operation it came from: the resolver
// matches rules after a card mask became "карта {holder} …{tail}", and the proposal has
// to meet that form whoever holds the card, now or later.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "records/pattern_suggestion.hpp"
#include "support/large_world.hpp"
#include "support/must.hpp"
#include "support/test_ledger.hpp"
#include "view/marks.hpp"

namespace korvelin {
namespace {

using testing::must;

constexpr std::string_view kLabel = "Проверка правила";
constexpr std::string_view kWithdrawal = "Снятие наличных 220070******4411 ATM 0042";

bool taken_by(const records::MarkPreview& preview, std::string_view label) {
    return std::any_of(preview.taken.begin(), preview.taken.end(),
                       [&](const records::TakenLabel& t) { return t.label == label; });
}

TEST(MarkSuggestMatches, EveryProposalOfTheSmallWorldFindsItsOperation) {
    testing::OpenWorld world = testing::open_small_world();
    std::set<std::string, std::less<>> seen;
    std::size_t checked = 0;
    for (const ledger::LedgerOp& op : world.book.ops) {
        if (!seen.insert(op.description.str()).second) continue;
        for (const records::PatternSuggestion& s : must(view::mark::suggest(world.book, op.id))) {
            SCOPED_TRACE(op.description.str() + " → " + s.pattern);
            const view::mark::Preview p = must(view::mark::preview(world.db, world.book, kLabel, s.pattern));
            // Found, or kept by the label the operation already carries under a longer rule.
            const bool kept = !op.party.empty() && taken_by(p.preview, op.party.view());
            EXPECT_TRUE(p.gained.contains(op.id) || kept);
            ++checked;
        }
    }
    EXPECT_GT(checked, seen.size() / 2);
}

TEST(MarkSuggestMatches, TheCardWithdrawalRuleTakesEveryWithdrawal) {
    testing::OpenWorld world = testing::open_small_world();
    std::vector<std::int64_t> withdrawals;
    for (const ledger::LedgerOp& op : world.book.ops)
        if (op.description.view() == kWithdrawal) withdrawals.push_back(op.id);
    ASSERT_EQ(withdrawals.size(), 35u);
    const auto suggestions = must(view::mark::suggest(world.book, withdrawals.front()));
    const auto title = std::find_if(suggestions.begin(), suggestions.end(), [](const records::PatternSuggestion& s) {
        // The title, holding a card mask, is proposed as an expression.
        return s.kind == records::suggestion_kind::expression;
    });
    ASSERT_NE(title, suggestions.end());
    const view::mark::Preview p = must(view::mark::preview(world.db, world.book, kLabel, title->pattern));
    EXPECT_EQ(p.preview.gain, 35u) << title->pattern;
    EXPECT_TRUE(p.preview.taken.empty());
    for (std::int64_t id : withdrawals) EXPECT_TRUE(p.gained.contains(id));
}

// The rule made while the card had no holder keeps its operations once the holder is
// named, and again after the holder is renamed.
TEST(MarkSuggestMatches, ACardWithoutAHolderAndOneNamedLater) {
    testing::TestLedger ledger;
    const char* contract = "40817810000000012345";
    ledger.account("t-bank/karta", "Карта", contract);
    Day day = day::from_ymd(2025, 3, 1);
    for (const char* text : {"Снятие наличных 220070******4411 ATM 0042", "Снятие  наличных 220070******4411 ATM 0042",
                             "Снятие наличных 220070******4411 ATM 0077"}) {  // another machine, another title
        ledger.op(contract, day, -500000, text);
        day = day::add_days(day, 1);
    }
    ledger.op(contract, day, -500000, "Снятие наличных 220070******9999 ATM 0042");  // another card
    const std::int64_t first = ledger.op_id("Снятие наличных 220070******4411 ATM 0042");
    const std::int64_t spaced = ledger.op_id("Снятие  наличных 220070******4411 ATM 0042");

    ledger::Book book = ledger.book();
    const auto suggestions = must(view::mark::suggest(book, first));
    ASSERT_FALSE(suggestions.empty());
    const std::string pattern = suggestions.back().pattern;
    EXPECT_EQ(pattern, "re:Снятие\\s+наличных\\s+карта (.+ )?…4411\\s+ATM\\s+0042");
    {
        const view::mark::Preview p = must(view::mark::preview(ledger.db(), book, kLabel, pattern));
        EXPECT_EQ(p.gained, (std::unordered_set<std::int64_t>{first, spaced}));
    }

    ledger.party(std::string(kLabel)).alias(kLabel, pattern);
    for (const char* holder : {"Анна", "Анна Петровна"}) {
        SCOPED_TRACE(holder);
        ledger.card("4411", holder);
        book = ledger.book();
        for (const ledger::LedgerOp& op : book.ops) {
            const bool ours = op.id == first || op.id == spaced;
            EXPECT_EQ(op.party.view(), ours ? kLabel : "") << op.description.view();
        }
    }
}

}  // namespace
}  // namespace korvelin
