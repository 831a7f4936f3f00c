// An account's feed over its whole data, read from a span of that account's operations
// alone before the whole book's span is kept, is the feed the whole span gives: the same
// rows, pairs, totals and search for every account of a seeded world.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ledger/book.hpp"
#include "records/json.hpp"
#include "records/ops_query.hpp"
#include "store/query.hpp"
#include "store/registry.hpp"
#include "store/schema.hpp"
#include "support/must.hpp"
#include "support/seeded_world.hpp"
#include "support/temp_dir.hpp"
#include "view/operations.hpp"

namespace korvelin {
namespace {

using testing::must;

records::OpsQuery query(std::string account, std::string start, std::string end) {
    records::OpsQuery q;
    q.start = std::move(start);
    q.end = std::move(end);
    q.account = std::move(account);
    q.limit = 50;
    return q;
}

// Of one account: over all dates and from its own first day; searched by text and by
// amount; by group and by category; pages short, long and whole.
std::vector<records::OpsQuery> queries_of(store::Connection& db, const std::string& folder) {
    const auto [first, last] = must(store::query_rows<std::optional<std::string>, std::optional<std::string>>(
                                        db, "SELECT MIN(date), MAX(date) FROM operation WHERE account = ?", folder))
                                   .at(0);
    std::vector<records::OpsQuery> out{query(folder, "2000-01-01", "2099-12-31")};
    if (first && last) out.push_back(query(folder, *first, *last));
    const records::OpsQuery all = out.back();
    for (const char* text : {"ПЕРЕВОД", "кафе", "perevod", "500"}) {
        out.push_back(all);
        out.back().text = text;
    }
    for (const char* group : {"перевод", "трата", "поступление", "конвертация"}) {
        out.push_back(all);
        out.back().group = group;
    }
    out.push_back(all);
    out.back().category = "Продукты";
    for (const std::size_t limit : {1, 7, 100000}) {
        out.push_back(all);
        out.back().limit = limit;
    }
    return out;
}

std::string answer(store::Connection& db, const ledger::Book& book, const records::OpsQuery& q) {
    return records::to_json(must(view::operations::build(db, book, q, view::Display::plain)));
}

TEST(AccountSpan, EveryAccountsFeedIsTheWholeSpansFeed) {
    testing::TempDir dir;
    testing::build_world(dir.path(), testing::kSmallWorld);
    auto db = must(store::schema::open(dir.path() / "data" / "korvelin.db"));
    const auto registry = must(store::registry::load(db));
    // Each account's queries first, on a book that keeps no whole span ...
    const ledger::Book alone = must(ledger::book::load(db, registry));
    // ... and on one whose whole span is kept by the feed over all dates.
    const ledger::Book whole = must(ledger::book::load(db, registry));
    records::OpsQuery everything;
    everything.start = "2000-01-01";
    everything.end = "2099-12-31";
    (void)answer(db, whole, everything);

    const auto folders = must(store::query_rows<std::string>(db, "SELECT folder FROM account ORDER BY folder"));
    int rows = 0;
    for (const auto& [folder] : folders) {
        for (const records::OpsQuery& q : queries_of(db, folder)) {
            const std::string expected = answer(db, whole, q);
            ASSERT_EQ(answer(db, alone, q), expected)
                << folder << " " << q.start << ".." << q.end << " " << q.text.value_or("") << q.group.value_or("")
                << q.category.value_or("") << " " << q.limit.value_or(0);
            rows += expected.size() > 200;
        }
    }
    EXPECT_GT(rows, 50);
}

}  // namespace
}  // namespace korvelin
