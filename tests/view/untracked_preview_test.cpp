// What marking an own account without statements would change, with the count of
// operations that would leave income and spending.
#include <gtest/gtest.h>

#include <string>

#include "base/day.hpp"
#include "records/untracked_preview.hpp"
#include "support/test_ledger.hpp"
#include "view/untracked.hpp"

namespace korvelin {
namespace {

constexpr const char* kCard = "40817810000000012345";

class UntrackedPreview : public ::testing::Test {
protected:
    // The flag lets the derived fixture store the same operations with the party already marked.
    // The alias ties the first two operations to that party, one outgoing and one incoming; the
    // last two match no alias.
    explicit UntrackedPreview(bool brother_untracked = false) {
        ledger_.account("t-bank/karta", "Карта", kCard).owner("Я");
        ledger_.party("Брат", {.untracked = brother_untracked}).alias("Брат", "ПЕТРОВ");
        op("Перевод ПЕТРОВ П.", -500000);
        op("Перевод от ПЕТРОВ П.", 300000);
        op("Перевод на вклад СБЕР 123456789", -1000000);
        op("Оплата в АПТЕКА", -20000);
    }

    // Amounts are in kopecks. Each operation gets the next day, so no two share a date.
    void op(const std::string& description, std::int64_t kopecks) {
        ledger_.op(kCard, day_, kopecks, description);
        day_ = day::add_days(day_, 1);
    }
    // Loads the book on each call, so the preview sees what the test has stored up to then.
    Result<records::UntrackedPreview> preview(std::string_view label, std::string_view pattern) {
        const ledger::Book book = ledger_.book();
        return view::untracked::preview(ledger_.db(), book, label, pattern);
    }

    testing::TestLedger ledger_;
    Day day_ = day::from_ymd(2024, 3, 1);
};

// The label may have blanks around it. One operation matches the pattern and is new to the label,
// and as it counts as spending now, it would also regroup.
TEST_F(UntrackedPreview, GainedSpendingWouldRegroup) {
    auto p = preview(" Вклад ", "СБЕР 123456789");
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->gain, 1u);
    EXPECT_EQ(p->already, 0u);
    EXPECT_TRUE(p->taken.empty());
    ASSERT_EQ(p->samples.size(), 1u);
    EXPECT_EQ(p->samples[0].amount, "-10000.00");
    EXPECT_EQ(p->regroup, 1u);
}

// Nothing is gained, yet both transfers would leave income and spending, because the party is
// still an ordinary one.
TEST_F(UntrackedPreview, LabelThatHoldsEverythingStillRegroupsIt) {
    auto p = preview("Брат", "ПЕТРОВ П");
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->gain, 0u);
    EXPECT_EQ(p->already, 2u);
    EXPECT_EQ(p->regroup, 2u);
}

TEST_F(UntrackedPreview, FailsAsTheMarkPreview) {
    auto p = preview("", "ПЕТРОВ");
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error(), "пустая метка");
}

class UntrackedPreviewMarked : public UntrackedPreview {
protected:
    UntrackedPreviewMarked() : UntrackedPreview(true) {}
};

// Differs from the test above only in the mark: the two transfers are outside income and spending
// already, so none would move.
TEST_F(UntrackedPreviewMarked, OwnTransfersAlreadyAreNotCounted) {
    auto p = preview("Брат", "ПЕТРОВ П");
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->already, 2u);
    EXPECT_EQ(p->regroup, 0u);
}

}  // namespace
}  // namespace korvelin
