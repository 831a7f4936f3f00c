/*
 * Pins the import fingerprint of an operation and the rules for which days a statement covers.
 * Tests start from `coffee()`, an operation with only its required fields, and change one or more
 * fields to see what the result depends on. Expected hashes are built from the joined text written
 * out in full, so a change in field order or formatting shows up as a mismatch.
 */
#include <gtest/gtest.h>

#include "base/sha256.hpp"
#include "statement/op_kind.hpp"
#include "statement/operation.hpp"
#include "store/import/fingerprint.hpp"
#include "support/days.hpp"

namespace korvelin {
namespace {

using store::import::fingerprint;
using statement::ParsedOperation;
using statement::Statement;

using testing::ymd;
// The result is dereferenced unchecked, so pass only text that parses.
Decimal dec(std::string_view text) { return *Decimal::parse(text); }

ParsedOperation coffee() { return statement::new_operation(ymd(2024, 3, 5), dec("-1500.00"), "Кофе"); }

TEST(Fingerprint, IsTheShaOfTheEightPipeJoinedFields) {
    // An absent field is written as None and keeps its place between the pipes.
    EXPECT_EQ(fingerprint(coffee()), sha256::hex_of("2024-03-05|None|None|-1500.00|None|None|None|Кофе"));

    ParsedOperation full = coffee();
    full.book_date = ymd(2024, 3, 6);
    full.time = "14:05";
    full.op_amount = dec("12.00");
    full.op_currency.emplace("$");  // assigning a short literal trips a false g++ 12 -Wrestrict
    // A pipe inside a field is not escaped: "A|1" enters the joined text as it stands.
    full.doc_id = "A|1";
    EXPECT_EQ(fingerprint(full),
              sha256::hex_of("2024-03-05|2024-03-06|14:05|-1500.00|12.00|$|A|1|Кофе"));
}

TEST(Fingerprint, DistinguishesWhatTheStoreMustTellApart) {
    const std::string base = fingerprint(coffee());
    EXPECT_EQ(base.size(), 64u);
    EXPECT_EQ(base.find_first_not_of("0123456789abcdef"), std::string::npos);

    ParsedOperation same_day_booked = coffee();
    // A book date equal to the operation date is still not the same as none: the second field
    // becomes 2024-03-05 instead of None.
    same_day_booked.book_date = same_day_booked.date;
    EXPECT_NE(fingerprint(same_day_booked), base);

    ParsedOperation unscaled = coffee();
    // The amount is hashed as text with its scale, so -1500 and -1500.00 differ though equal in
    // value.
    unscaled.amount = dec("-1500");
    EXPECT_NE(fingerprint(unscaled), base);

    ParsedOperation empty_time = coffee();
    // A time that is present but empty leaves nothing between its pipes, while an absent one gives
    // None.
    empty_time.time = "";
    EXPECT_NE(fingerprint(empty_time), base);
    EXPECT_EQ(fingerprint(empty_time), sha256::hex_of("2024-03-05|None||-1500.00|None|None|None|Кофе"));
}

TEST(Fingerprint, IgnoresCardAndKind) {
    ParsedOperation with_card = coffee();
    // Neither field is part of the joined text, so setting them later leaves the fingerprint as it
    // was.
    with_card.card = "1234";
    with_card.kind = statement::OpKind::card_purchase;
    EXPECT_EQ(fingerprint(with_card), fingerprint(coffee()));
    EXPECT_EQ(fingerprint(coffee()), fingerprint(coffee()));
}

TEST(NewOperation, LeavesEveryOptionalFieldAbsent) {
    const ParsedOperation op = coffee();
    EXPECT_EQ(op.date, ymd(2024, 3, 5));
    EXPECT_EQ(op.amount.to_string(), "-1500.00");
    EXPECT_EQ(op.description, "Кофе");
    EXPECT_FALSE(op.book_date || op.time || op.op_amount || op.op_currency || op.card || op.kind || op.doc_id);
}

Statement period(Day from, Day to, std::optional<Day> created) {
    Statement s;
    s.period_from = from;
    s.period_to = to;
    s.created = created;
    return s;
}

TEST(StatementDays, CoveredToIsTheEarlierOfCreationAndPeriodEnd) {
    using statement::covered_to;
    EXPECT_EQ(covered_to(period(ymd(2024, 3, 1), ymd(2024, 3, 31), std::nullopt)), ymd(2024, 3, 31));
    EXPECT_EQ(covered_to(period(ymd(2024, 3, 1), ymd(2024, 3, 31), ymd(2024, 4, 2))), ymd(2024, 3, 31));
    EXPECT_EQ(covered_to(period(ymd(2024, 3, 1), ymd(2024, 3, 31), ymd(2024, 3, 20))), ymd(2024, 3, 20));
}

TEST(StatementDays, LastDayIsFullOnlyWhenTheStatementWasMadeLater) {
    using statement::is_full_day;
    const Statement no_created = period(ymd(2024, 3, 1), ymd(2024, 3, 31), std::nullopt);
    EXPECT_TRUE(is_full_day(no_created, ymd(2024, 3, 1)));
    EXPECT_TRUE(is_full_day(no_created, ymd(2024, 3, 30)));
    // With no creation date the last day of the period cannot be taken as complete.
    EXPECT_FALSE(is_full_day(no_created, ymd(2024, 3, 31)));

    const Statement made_later = period(ymd(2024, 3, 1), ymd(2024, 3, 31), ymd(2024, 4, 1));
    EXPECT_TRUE(is_full_day(made_later, ymd(2024, 3, 31)));

    const Statement made_early = period(ymd(2024, 3, 1), ymd(2024, 3, 31), ymd(2024, 3, 20));
    EXPECT_TRUE(is_full_day(made_early, ymd(2024, 3, 19)));
    // The day of creation is itself partial: made on the 20th, the statement is full up to the
    // 19th.
    EXPECT_FALSE(is_full_day(made_early, ymd(2024, 3, 20)));
    EXPECT_FALSE(is_full_day(made_early, ymd(2024, 3, 25)));
}

TEST(StatementDays, AnOperationBelongsToItsBookDate) {
    ParsedOperation op = coffee();
    EXPECT_EQ(statement::operation_day(op), ymd(2024, 3, 5));
    // The book date wins once it is set; the operation date serves only while it is absent.
    op.book_date = ymd(2024, 3, 7);
    EXPECT_EQ(statement::operation_day(op), ymd(2024, 3, 7));
}

}  // namespace
}  // namespace korvelin
