// An account's balance history worked out from the book's sums is, byte for byte, what
// the reads of the range give: for every account of the seeded worlds and ranges of
// every kind, those cut through a pair of disagreeing hand-entered balances included.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ledger/book.hpp"
#include "notation/day.hpp"
#include "records/json.hpp"
#include "store/query.hpp"
#include "store/registry.hpp"
#include "store/sqlite.hpp"
#include "support/balances_world.hpp"
#include "support/must.hpp"
#include "support/seeded_world.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"
#include "view/account_history.hpp"

namespace korvelin {
namespace {

using testing::must;

struct Range {
    Day from;
    Day to;
};

// The ranges asked of one account: its whole data and beyond both ends, a long range
// around it, each month it touches, and about each hand-entered balance the day
// itself, the days beside it, from it on and up to it (cutting the pairs on both
// sides); a range wholly before the data, one wholly after, and a reversed one.
std::vector<Range> ranges_of(store::Connection& db, const std::string& folder) {
    std::vector<Range> out;
    const auto [first, last] = must(store::query_rows<std::optional<std::string>, std::optional<std::string>>(
                                        db, "SELECT MIN(date), MAX(date) FROM operation WHERE account = ?", folder))
                                   .at(0);
    std::set<Day> days;
    for (const auto& [text] : must(store::query_rows<std::string>(db, "SELECT day FROM snapshot WHERE account = ?", folder)))
        days.insert(must(notation::parse_day(text)));
    if (first && last) {
        days.insert(must(notation::parse_day(*first)));
        days.insert(must(notation::parse_day(*last)));
    }
    if (days.empty()) days.insert(day::from_ymd(2024, 3, 1));
    const Day start = *days.begin();
    const Day end = *days.rbegin();
    out.push_back({start, end});
    out.push_back({day::add_days(start, -400), day::add_days(end, 400)});
    out.push_back({day::add_days(start, -30), day::add_days(start, -1)});
    out.push_back({day::add_days(end, 1), day::add_days(end, 45)});
    out.push_back({end, start == end ? day::add_days(start, -1) : start});
    for (Day month = day::from_ymd(static_cast<int>(start.year()), static_cast<unsigned>(start.month()), 1); month <= end;
         month = day::add_months_clamped(month, 1))
        out.push_back({month, day::add_days(day::add_months_clamped(month, 1), -1)});
    for (const Day d : days) {
        out.push_back({d, d});
        out.push_back({day::add_days(d, -1), day::add_days(d, 1)});
        out.push_back({day::add_days(d, 1), day::add_days(d, 20)});
        out.push_back({day::add_days(d, -20), day::add_days(d, -1)});
        out.push_back({day::add_days(d, 3), end});
    }
    return out;
}

struct Seen {
    int ranges = 0;
    int known = 0;
    int unknown = 0;
};

void compare_every_account(store::Connection& db, Seen& seen) {
    const auto registry = must(store::registry::load(db));
    const ledger::Book book = must(ledger::book::load(db, registry));
    const auto folders = must(store::query_rows<std::string>(db, "SELECT folder FROM account ORDER BY folder"));
    for (const auto& [folder] : folders) {
        for (const Range& r : ranges_of(db, folder)) {
            const auto read = must(view::accounts::history(db, folder, r.from, r.to));
            const auto kept = must(view::accounts::kept_history(db, book, folder, r.from, r.to));
            ASSERT_EQ(*kept.json, records::to_json(read))
                << folder << " " << notation::day_text(r.from) << ".." << notation::day_text(r.to);
            ++seen.ranges;
            for (const auto& row : read) {
                seen.known += row.balance.has_value();
                seen.unknown += row.unknown;
            }
        }
    }
}

// Hand-entered balances past the statements' end, so that some pairs disagree with no
// statement between them and their days are unknown.
constexpr const char* kUncoveredPairs =
    "INSERT INTO snapshot(account, day, amount) SELECT folder, '2025-03-01', 700000 FROM account WHERE rowid % 2 = 0;"
    "INSERT INTO snapshot(account, day, amount) SELECT folder, '2025-05-15', 1000 FROM account WHERE rowid % 2 = 0;";

TEST(HistoryFromTheBook, TheBalancesWorldAsStoredAndWithADayInAnotherForm) {
    for (const testing::BookStandsCase& c : testing::kBookStandsCases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        auto db = testing::balances_world(dir.path(), c.edit);
        must(db.exec(kUncoveredPairs));
        Seen seen;
        compare_every_account(db, seen);
        EXPECT_GT(seen.ranges, 100);
        EXPECT_GT(seen.known, 1000);
        EXPECT_GT(seen.unknown, 50);
    }
}

TEST(HistoryFromTheBook, TheSmallWorld) {
    testing::TempDir dir;
    testing::build_world(dir.path(), testing::kSmallWorld);
    auto db = must(store::Connection::open(dir.path() / "data" / "korvelin.db", store::OpenMode::read_write,
                                           testing::write_key()));
    Seen seen;
    compare_every_account(db, seen);
    EXPECT_GT(seen.known, 1000);
}

}  // namespace
}  // namespace korvelin
