// Consecutive monthly T-Bank statements as files: a payment made on the last day of
// March and booked in April is listed by March only, and must survive April.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "import/pipeline.hpp"
#include "support/days.hpp"
#include "support/db_builder.hpp"
#include "support/import_file.hpp"
#include "support/pipeline_fixture.hpp"
#include "support/statement_pdf.hpp"
#include "support/tbank_statement.hpp"

namespace korvelin::import {
namespace {

using testing::ymd;

// The third row is the one under test: made on 31 March, with 2 April as the separate booking day
// in its fourth value. The other rows leave that value out.
testing::Layout march_made_on(Day created) {
    return testing::tbank_statement_of(ymd(2024, 3, 1), ymd(2024, 3, 31), created,
                                       {{ymd(2024, 3, 5), 3'000'000, "Зарплата"},
                                        {ymd(2024, 3, 31), -80'000, "Продукты"},
                                        {ymd(2024, 3, 31), -25'000, "Оплата поздно вечером", ymd(2024, 4, 2)}});
}

// The taxi row is booked on 2 April too, so April has a booking of its own on the day the March
// payment was booked.
const testing::Layout kApril = testing::tbank_statement_of(
    ymd(2024, 4, 1), ymd(2024, 4, 30), ymd(2024, 5, 1), {{ymd(2024, 4, 1), -30'000, "Такси", ymd(2024, 4, 2)}, {ymd(2024, 4, 2), -45'000, "Аптека"}});

// A failed build is recorded by EXPECT, and an empty file is then written, because a Result
// holding an error has no bytes to dereference.
std::filesystem::path inbox_pdf(const testing::PipelineFixture& f, const std::string& name,
                                const testing::Layout& layout) {
    auto bytes = testing::statement_pdf_bytes(testing::layout_pdf(layout));
    EXPECT_TRUE(bytes) << bytes.error();
    return f.inbox_file(name, bytes ? *bytes : std::string());
}

TEST(StatementBoundary, ConsecutiveMonthFilesKeepARowBookedInTheNext) {
    // One March statement is made before the late payment's booking day of 2 April, the other
    // after it.
    for (const Day created : {ymd(2024, 4, 1), ymd(2024, 4, 5)}) {
        // Either month may be imported first; the later import must not displace the earlier one's
        // row.
        for (const bool march_first : {true, false}) {
            SCOPED_TRACE(day::iso(created) + (march_first ? " March first" : " April first"));
            // Each of the four combinations gets its own fixture, so the counts below start from
            // an empty database.
            testing::PipelineFixture f;
            const testing::Layout march = march_made_on(created);
            const testing::Layout* order[] = {&march, &kApril};
            if (!march_first) std::swap(order[0], order[1]);
            std::uint64_t added = 0;
            for (const testing::Layout* layout : order) {
                auto outcome = testing::import_statement_file(inbox_pdf(f, "выписка.pdf", *layout), f.registry, f.db, f.effects);
                ASSERT_TRUE(outcome) << outcome.error();
                // Zero replaced rows in both orders means neither month claims the other's
                // payment.
                EXPECT_EQ(outcome->replaced, 0u);
                added += outcome->added;
            }
            // Three rows of March and two of April.
            EXPECT_EQ(added, 5u);
            // The booking day alone would also match April's taxi row, so the payment's own day
            // and amount are part of the condition.
            EXPECT_EQ(testing::query_int(f.db, "SELECT COUNT(*) FROM operation WHERE book_date = '2024-04-02' AND "
                                               "date = '2024-03-31' AND amount = -25000"),
                      1);
            // Counts what is really stored: the sum of added rows would stay 5 even if the second
            // import had deleted a row.
            EXPECT_EQ(testing::query_int(f.db, "SELECT COUNT(*) FROM operation"), 5);
        }
    }
}

}  // namespace
}  // namespace korvelin::import
