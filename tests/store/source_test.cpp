/*
 * Checks the payout days of income sources, first as text and then in the party table. The parser
 * turns free text into a sorted list of days from 1 to 31; setting a source stores that list
 * joined by commas, and listing the sources parses it again. The same parse error can therefore
 * come from a user's input or from a stored row.
 */
#include "store/source.hpp"

#include <gtest/gtest.h>

#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

using store::source::distributed_parties;
using store::source::parse_pay_days;
using store::source::PayoutSource;
using store::source::set_source;
using testing::exec_sql;
using testing::query_int;

using Days = std::vector<std::uint32_t>;

// Commas, semicolons and spaces all separate, in any number, so text made only of them is an empty
// list and not an error. A single plus and leading zeros are accepted: '05,+20' gives 5 and 20.
TEST(PayDays, ReadsDaysInOrderWithoutRepeats) {
    const std::pair<const char*, Days> cases[] = {
        {"20, 5;5", {5, 20}}, {"+7", {7}},        {"", {}},       {" ,; ;,", {}},
        {"31 1", {1, 31}},    {"05,+20", {5, 20}}, {" 20,5 ", {5, 20}},
    };
    for (const auto& [text, days] : cases) {
        auto parsed = parse_pay_days(text);
        ASSERT_TRUE(parsed.ok()) << text << ": " << parsed.error();
        EXPECT_EQ(*parsed, days) << text;
    }
}

// Parsing stops at the first bad piece, so '5, 40, x' reports 40 and never reaches x. A tab is not
// a separator, which makes '5\t6' one bad piece.
TEST(PayDays, NamesTheFirstBadPieceAsWritten) {
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0"},     {"32", "32"},   {"-5", "-5"},   {"5x", "5x"},
        {"+", "+"},     {"1.5", "1.5"}, {"++5", "++5"}, {"5, 40, x", "40"},
        {"4294967301", "4294967301"},  // 5 past the 32-bit range
        {"5\t6", "5\t6"},
    };
    for (const auto& [text, piece] : cases) {
        auto parsed = parse_pay_days(text);
        ASSERT_FALSE(parsed.ok()) << text;
        EXPECT_EQ(parsed.error(), std::string("день выплаты 1–31: ") + piece);
    }
}

// A current database with the owner and two more parties.
struct SourceDb {
    // The members depend on this order: the folder must exist before the database opens in it, and
    // the ids are queried from the open database. Destruction runs in reverse, closing the
    // database before the folder goes.
    testing::TempDir dir;
    store::Connection db = open();
    std::int64_t owner = query_int(db, "SELECT id FROM party WHERE owner = 1");
    std::int64_t employer = query_int(db, "SELECT id FROM party WHERE label = 'Работодатель'");
    std::int64_t tenant = query_int(db, "SELECT id FROM party WHERE label = 'Арендатор'");

    store::Connection open() {
        auto opened = store::schema::open_rw(dir / "korvelin.db", files::real_writer(), testing::write_key());
        EXPECT_TRUE(opened.ok()) << opened.error();
        exec_sql(*opened, "INSERT INTO party(label) VALUES ('Работодатель'), ('Арендатор')");
        return std::move(opened).value();
    }

    // "distribute|pay_days" with NULL shown as "NULL".
    std::string stored(std::int64_t party) {
        auto stmt = db.prepare("SELECT distribute || '|' || COALESCE(pay_days, 'NULL') FROM party WHERE id = ?");
        // This expectation also does the work: it binds the id and steps to the row that the next
        // line reads.
        EXPECT_TRUE(stmt.ok() && stmt->bind_all(party).ok() && *stmt->step());
        return *stmt->get<std::string>(0);
    }
};

TEST(IncomeSources, SetSourceStoresDaysJoinedOrNull) {
    SourceDb t;
    ASSERT_TRUE(set_source(t.db, t.employer, true, "  20,5  ").ok());
    EXPECT_EQ(t.stored(t.employer), "1|5,20");
    ASSERT_TRUE(set_source(t.db, t.employer, true, "").ok());
    EXPECT_EQ(t.stored(t.employer), "1|NULL");
    // Clearing the flag still parses and stores the days.
    ASSERT_TRUE(set_source(t.db, t.employer, false, "10;10").ok());
    EXPECT_EQ(t.stored(t.employer), "0|10");
    EXPECT_FALSE(t.db.in_transaction());
}

// The days '5, 0' are refused as a whole, so the good 5 is not stored either.
TEST(IncomeSources, SetSourceRefusalsWriteNothing) {
    SourceDb t;
    EXPECT_EQ(set_source(t.db, t.owner, true, "5").error(), "свои переводы не распределяются");
    EXPECT_EQ(set_source(t.db, 9999, false, "5").error(), "стороны нет в справочнике");
    EXPECT_EQ(set_source(t.db, t.employer, true, "5, 0").error(), "день выплаты 1–31: 0");
    EXPECT_EQ(t.stored(t.owner), "0|NULL");
    EXPECT_EQ(t.stored(t.employer), "0|NULL");
    EXPECT_FALSE(t.db.in_transaction());
    // The owner's flag may always be cleared.
    ASSERT_TRUE(set_source(t.db, t.owner, false, "1").ok());
    EXPECT_EQ(t.stored(t.owner), "0|1");
}

TEST(IncomeSources, DistributedPartiesByLabelWithTheirDays) {
    SourceDb t;
    ASSERT_TRUE(set_source(t.db, t.employer, true, "20,5").ok());
    ASSERT_TRUE(set_source(t.db, t.tenant, true, "").ok());
    auto sources = distributed_parties(t.db);
    ASSERT_TRUE(sources.ok()) << sources.error();
    // The employer was inserted first, so this order comes from the label and not the id. Days
    // stored as NULL read back as an empty list.
    const std::vector<PayoutSource> expected{{t.tenant, "Арендатор", {}}, {t.employer, "Работодатель", {5, 20}}};
    EXPECT_EQ(*sources, expected);
}

TEST(IncomeSources, StoredDaysThatDoNotParseFailTheList) {
    SourceDb t;
    // Written with SQL because setting a source would refuse day 35. One bad row fails the whole
    // list.
    exec_sql(t.db, "UPDATE party SET distribute = 1, pay_days = '5,35' WHERE label = 'Арендатор'");
    EXPECT_EQ(distributed_parties(t.db).error(), "день выплаты 1–31: 35");
}

}  // namespace
}  // namespace korvelin
