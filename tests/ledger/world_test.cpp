/*
 * Builds a generated ledger on disk in a temporary directory and loads it step by step: open the
 * database, load the registry, then load the book from both. One test compares the loaded book
 * with the count reported by the generator and with expected names and sizes; the other builds the
 * same world twice and compares the operations.
 */
#include <gtest/gtest.h>

#include "ledger/book.hpp"
#include "store/registry.hpp"
#include "store/schema.hpp"
#include "support/seeded_world.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

TEST(BookLoadWorld, SmallWorldOpensReadOnlyAndLoads) {
    testing::TempDir dir;
    const auto stats = testing::build_world(dir.path(), testing::kSmallWorld);
    EXPECT_GT(stats.operations, 2000);
    EXPECT_LT(stats.operations, 3200);

    auto db = store::schema::open(dir.path() / "data" / "korvelin.db");
    // Each result is asserted before the next step dereferences it, so a failed load ends the test
    // with its error text.
    ASSERT_TRUE(db) << db.error();
    auto reg = store::registry::load(*db);
    ASSERT_TRUE(reg) << reg.error();
    auto book = ledger::book::load(*db, *reg);
    ASSERT_TRUE(book) << book.error();
    EXPECT_EQ(static_cast<std::int64_t>(book->ops.size()), stats.operations);
    EXPECT_EQ(book->account_names.size(), 8u);
    EXPECT_EQ(book->rates.size(), 2u);
    std::set<std::string> parties;
    for (const auto& op : book->ops) parties.insert(op.party.str());
    EXPECT_TRUE(parties.count("Работодатель"));
    EXPECT_TRUE(parties.count("<организация>"));
    EXPECT_TRUE(parties.count("Вклад в другом банке"));
}

TEST(BookLoadWorld, SameSeedSameWorld) {
    testing::TempDir a;
    testing::TempDir b;
    const testing::WorldSize tiny{2, 8, 5, 2, 2, 2};
    EXPECT_EQ(testing::build_world(a.path(), tiny).operations, testing::build_world(b.path(), tiny).operations);
    // Lists fp and text of each operation in the order of the book, so the two worlds must agree
    // in order as well as in content.
    auto fps = [](const std::filesystem::path& dir) {
        auto db = store::schema::open(dir / "data" / "korvelin.db");
        auto reg = store::registry::load(*db);
        auto book = ledger::book::load(*db, *reg);
        std::vector<std::string> out;
        for (const auto& op : book->ops) out.push_back(op.fp.str() + op.text.str());
        return out;
    };
    EXPECT_EQ(fps(a.path()), fps(b.path()));
}

}  // namespace
}  // namespace korvelin
