// The bond tables: a bond written with its coupons and events replaces what was stored
// for it, reads back with its scales, and stored texts that do not read.
#include "store/invest_bonds.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "store/invest.hpp"
#include "store/schema.hpp"
#include "support/days.hpp"
#include "support/db_builder.hpp"
#include "support/must.hpp"
#include "support/table_dump.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

namespace bonds = store::invest_bonds;
using store::BondCoupon;
using store::BondEvent;
using store::BondInfo;
using testing::exec_sql;
using testing::must;
using testing::ymd;

// Going through text keeps the scale as written: "35.90" and "35.9" are equal amounts but end up
// as different stored texts, and several tests below depend on that.
Decimal dec(std::string_view text) { return must(Decimal::parse(text)); }

// Sets each optional field, and neighbouring flags differ, so two swapped flag columns would show
// in the dumped row, which must read 2|0|1|0|1 after the uid.
BondInfo full_bond() {
    return {.uid = "uid-ofz",
            .coupons_per_year = 2,
            .floating = false,
            .amortization = true,
            .perpetual = false,
            .subordinated = true,
            .call_date = ymd(2027, 6, 1),
            .risk = "средний",
            .sector = "government",
            .rating = "АКРА AA+(RU)",
            .qualified = true,
            .nominal = dec("1000.00"),
            .maturity = ymd(2041, 5, 15)};
}

// The instrument is fixed to uid-ofz; a test that needs a coupon of another bond overwrites that
// field afterwards.
BondCoupon coupon(std::int64_t number, Day day, std::string_view pay) {
    return {.instrument = "uid-ofz", .number = number, .day = day, .pay = dec(pay), .currency = "RUB",
            .kind = "фиксированный", .period = 182};
}

BondEvent event(std::string kind, std::int64_t number, Day day, std::optional<Decimal> pay,
                std::optional<Decimal> value) {
    return {.instrument = "uid-ofz", .kind = std::move(kind), .number = number, .day = day, .pay = pay,
            .value = value, .note = ""};
}

// The folder must stay declared before the connection: the connection's initializer builds its
// path from it, and members are destroyed in reverse order, so the connection goes first.
struct BondStore : ::testing::Test {
    testing::TempDir dir;
    store::Connection db =
        must(store::schema::open_rw(dir / "korvelin.db", files::real_writer(), testing::write_key()));

    // A bond row refers to a stored instrument by foreign key, so without this save the first
    // save_bond of a test would be refused. Only uid-ofz is stored here.
    void SetUp() override {
        store::InvestInstrument ofz;
        ofz.uid = "uid-ofz";
        ofz.name = "ОФЗ 26238";
        ofz.kind = "bond";
        must(store::invest::save_instrument(db, ofz));
    }
    // Dumps the three tables as one list, so a single before-and-after comparison covers the bond
    // row together with its coupons and events.
    std::vector<std::string> rows() { return testing::dump_tables(db, {"invest_bond", "invest_coupon", "invest_event"}); }
};

// A bond saved over what is stored leaves what saving it alone leaves; one saved as
// it is stored writes nothing at all.
TEST(BondSavedOver, LeavesWhatSavingItAloneLeaves) {
    struct Saved {
        BondInfo bond;
        std::vector<BondCoupon> coupons;
        std::vector<BondEvent> events;
    };
    // The changes below reach into these lists by index: coupons[1] is the November coupon,
    // events[0] is MTY and events[1] is CALL, the one with neither pay nor value. Reordering the
    // entries changes what the cases test.
    const Saved base = {full_bond(),
                        {coupon(1, ymd(2024, 5, 22), "35.90"), coupon(2, ymd(2024, 11, 20), "35.90")},
                        {event("MTY", 1, ymd(2041, 5, 15), dec("1000.00"), dec("100")),
                         event("CALL", 1, ymd(2027, 6, 1), std::nullopt, std::nullopt)}};
    // The unchanged copy takes index 0, so "a rating" lands at index 1, where the trigger check at
    // the end of the test picks it up by number. New cases belong after it.
    std::vector<std::pair<const char*, Saved>> cases = {{"the same", base}};
    // Starts from a fresh copy of the base each time, so a case differs from it by its own change
    // alone.
    auto changed = [&](const char* name, auto change) {
        Saved saved = base;
        change(saved);
        cases.emplace_back(name, std::move(saved));
    };
    changed("a rating", [](Saved& s) { s.bond.rating = "АКРА AA(RU)"; });
    changed("a flag", [](Saved& s) { s.bond.qualified = false; });
    changed("no offer day", [](Saved& s) { s.bond.call_date.reset(); });
    // The amount stays equal while the stored text goes from '1000.00' to '1000'. A save that
    // skipped rows by comparing values alone would keep the old text and differ from the bond
    // saved alone.
    changed("a nominal in another scale", [](Saved& s) { s.bond.nominal = dec("1000"); });
    changed("a pay in another scale", [](Saved& s) { s.coupons[1].pay = dec("35.9"); });
    changed("a coupon more", [](Saved& s) { s.coupons.push_back(coupon(3, ymd(2025, 5, 21), "0")); });
    changed("a coupon fewer", [](Saved& s) { s.coupons.pop_back(); });
    // The list now carries numbers 1, 2 and 2. The later one wins, so number 2 must end up on 21
    // November with a pay of 36, even though its first entry equals the stored row.
    changed("one number twice", [](Saved& s) { s.coupons.push_back(coupon(2, ymd(2024, 11, 21), "36")); });
    // The coupon names uid-other while the bond being saved is uid-ofz. The test asks only that
    // both ways of saving leave the same rows.
    changed("a coupon of another bond", [](Saved& s) { s.coupons[0].instrument = "uid-other"; });
    changed("an event fewer", [](Saved& s) { s.events.pop_back(); });
    changed("an event's value gone", [](Saved& s) { s.events[0].value.reset(); });
    changed("an event's note", [](Saved& s) { s.events[1].note = "оферта"; });
    changed("a period", [](Saved& s) { s.coupons[0].period = 183; });

    // Stores uid-other as well as uid-ofz, so the case whose coupon names another bond refers to
    // an instrument that exists. The caller's folder has to outlive the returned connection.
    auto open_with_bond = [](const testing::TempDir& dir) {
        store::Connection db =
            must(store::schema::open_rw(dir / "korvelin.db", files::real_writer(), testing::write_key()));
        for (const char* uid : {"uid-ofz", "uid-other"}) {
            store::InvestInstrument instrument;
            instrument.uid = uid;
            instrument.name = uid;
            instrument.kind = "bond";
            must(store::invest::save_instrument(db, instrument));
        }
        return db;
    };
    auto tables = [](store::Connection& db) {
        return testing::dump_tables(db, {"invest_bond", "invest_coupon", "invest_event"});
    };
    // Each case gets two new databases. For "a coupon fewer", the first holds coupons 1 and 2 and
    // must be brought down to coupon 1, which is what the second holds after its only save.
    for (const auto& [name, saved] : cases) {
        testing::TempDir over_dir;
        store::Connection over = open_with_bond(over_dir);
        must(bonds::save_bond(over, base.bond, base.coupons, base.events));
        must(bonds::save_bond(over, saved.bond, saved.coupons, saved.events));
        testing::TempDir alone_dir;
        store::Connection alone = open_with_bond(alone_dir);
        must(bonds::save_bond(alone, saved.bond, saved.coupons, saved.events));
        EXPECT_EQ(tables(over), tables(alone)) << name;
    }

    // Stored as it is given: not a row is touched, so a refusing trigger never fires.
    testing::TempDir dir;
    store::Connection db = open_with_bond(dir);
    must(bonds::save_bond(db, base.bond, base.coupons, base.events));
    // The nine triggers come after the first save, which has to insert. SQLite fires them per
    // affected row, so a statement that matches no row still passes, while the first row touched
    // aborts with the given text.
    for (const char* table : {"invest_bond", "invest_coupon", "invest_event"})
        for (const char* change : {"INSERT", "UPDATE", "DELETE"})
            exec_sql(db, std::string("CREATE TRIGGER refuse_") + change + "_" + table + " BEFORE " + change + " ON " +
                             table + " BEGIN SELECT RAISE(ABORT, 'записано'); END;");
    must(bonds::save_bond(db, base.bond, base.coupons, base.events));
    // The counterpart of the save above: a changed rating has to run into a trigger. Without it,
    // that save could also succeed because the triggers did not work.
    auto rewritten = bonds::save_bond(db, cases[1].second.bond, base.coupons, base.events);
    ASSERT_FALSE(rewritten);
    EXPECT_EQ(rewritten.error(), "база: записано");
}

TEST_F(BondStore, BondReadsBackAsSaved) {
    // Given in reverse day order and with two scales, so the reads below show both the sorting and
    // that each pay keeps its own scale.
    const std::vector<BondCoupon> coupons = {coupon(2, ymd(2024, 11, 20), "35.9"), coupon(1, ymd(2024, 5, 22), "35.90")};
    std::vector<BondEvent> events = {event("MTY", 1, ymd(2041, 5, 15), dec("1000.00"), dec("100")),
                                     event("CALL", 1, ymd(2027, 6, 1), std::nullopt, std::nullopt)};
    events[1].note = "оферта";
    must(bonds::save_bond(db, full_bond(), coupons, events));

    // Flags are stored as 0 or 1, days as ISO text and amounts as text with their scale. An absent
    // pay or value is NULL, while an empty note is an empty text.
    EXPECT_EQ(rows(), (std::vector<std::string>{
                          "invest_bond:'uid-ofz'|2|0|1|0|1|'2027-06-01'|'средний'|'government'|'АКРА AA+(RU)'|1|"
                          "'1000.00'|'2041-05-15'",
                          "invest_coupon:'uid-ofz'|1|'2024-05-22'|'35.90'|'RUB'|'фиксированный'|182",
                          "invest_coupon:'uid-ofz'|2|'2024-11-20'|'35.9'|'RUB'|'фиксированный'|182",
                          "invest_event:'uid-ofz'|'CALL'|1|'2027-06-01'|NULL|NULL|'оферта'",
                          "invest_event:'uid-ofz'|'MTY'|1|'2041-05-15'|'1000.00'|'100'|''"}));

    EXPECT_EQ(must(bonds::load_bond(db, "uid-ofz")), full_bond());
    // Checks the text besides the equality above, because the text is what shows that the two
    // decimals survived.
    EXPECT_EQ(must(bonds::load_bond(db, "uid-ofz"))->nominal->to_string(), "1000.00");
    const auto loaded = must(bonds::load_coupons(db, "uid-ofz"));
    EXPECT_EQ(loaded, (std::vector<BondCoupon>{coupons[1], coupons[0]})) << "by day";
    EXPECT_EQ(loaded[1].pay.to_string(), "35.9");
    EXPECT_EQ(must(bonds::load_events(db, "uid-ofz")), (std::vector<BondEvent>{events[1], events[0]}));
}

// Only the call date, nominal and maturity become NULL. Unset texts are stored empty and unset
// numbers and flags as 0, and the row still reads back equal to the bare bond.
TEST_F(BondStore, AbsentOptionalsAreNulls) {
    BondInfo bare;
    bare.uid = "uid-ofz";
    must(bonds::save_bond(db, bare, {}, {}));
    EXPECT_EQ(rows(), std::vector<std::string>{"invest_bond:'uid-ofz'|0|0|0|0|0|NULL|''|''|''|0|NULL|NULL"});
    EXPECT_EQ(must(bonds::load_bond(db, "uid-ofz")), bare);
}

TEST_F(BondStore, SavingAgainReplacesTheBondWhole) {
    must(bonds::save_bond(db, full_bond(), {coupon(1, ymd(2024, 5, 22), "35.9"), coupon(2, ymd(2024, 11, 20), "35.9")},
                          {event("MTY", 1, ymd(2041, 5, 15), dec("1000"), std::nullopt)}));
    // Of two coupons with one number the later stays.
    must(bonds::save_bond(db, full_bond(), {coupon(3, ymd(2025, 5, 21), "30"), coupon(3, ymd(2025, 5, 22), "31.5")}, {}));
    // Coupons 1 and 2 of the first save are gone although the second list never mentions them: the
    // lists passed in are the whole new state, not additions.
    EXPECT_EQ(must(bonds::load_coupons(db, "uid-ofz")), std::vector<BondCoupon>{coupon(3, ymd(2025, 5, 22), "31.5")});
    EXPECT_TRUE(must(bonds::load_events(db, "uid-ofz")).empty());

    // Empty lists mean that the bond has no coupons or events, so stored ones are deleted rather
    // than left alone.
    must(bonds::save_bond(db, full_bond(), {}, {}));
    EXPECT_EQ(rows().size(), 1u) << "the bond row alone";
}

// Another bond is stored first, so the empty answers come from the uid and not from empty tables.
// An unknown uid is a success without a value, not an error.
TEST_F(BondStore, UnknownUidIsNoneAndEmpty) {
    must(bonds::save_bond(db, full_bond(), {coupon(1, ymd(2024, 5, 22), "35.9")}, {}));
    EXPECT_FALSE(must(bonds::load_bond(db, "uid-other")));
    EXPECT_TRUE(must(bonds::load_coupons(db, "uid-other")).empty());
    EXPECT_TRUE(must(bonds::load_events(db, "uid-other")).empty());
}

TEST_F(BondStore, BondOfAnUnstoredInstrumentWritesNothing) {
    must(bonds::save_bond(db, full_bond(), {coupon(1, ymd(2024, 5, 22), "35.9")}, {}));
    const auto before = rows();
    BondInfo stranger = full_bond();
    stranger.uid = "uid-unknown";
    BondCoupon its = coupon(1, ymd(2024, 5, 22), "1");
    its.instrument = "uid-unknown";
    auto saved = bonds::save_bond(db, stranger, {its}, {});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "база: нарушено ограничение — FOREIGN KEY constraint failed");
    // The refused save must leave the earlier bond untouched and also close its transaction, or
    // later writes on this connection would still run inside it.
    EXPECT_EQ(rows(), before);
    EXPECT_FALSE(db.in_transaction());
}

TEST_F(BondStore, StoredTextsThatDoNotRead) {
    must(bonds::save_bond(db, full_bond(), {coupon(1, ymd(2024, 5, 22), "35.9"), coupon(2, ymd(2024, 11, 20), "35.9")},
                          {event("MTY", 1, ymd(2041, 5, 15), dec("1000"), dec("100"))}));
    // Optional values that do not read are none, a coupon's pay is 0.
    exec_sql(db,
             "UPDATE invest_bond SET call_date = '2027-02-30', nominal = 'x', maturity = 'когда-то';"
             "UPDATE invest_coupon SET pay = 'x' WHERE number = 1;"
             "UPDATE invest_event SET pay = 'x', value = 'x';");
    // The day 2027-02-30 has the right shape but is not in the calendar, so it counts as
    // unreadable too. The rating checked below shows that the rest of the bond still loads.
    const BondInfo bond = *must(bonds::load_bond(db, "uid-ofz"));
    EXPECT_FALSE(bond.call_date);
    EXPECT_FALSE(bond.nominal);
    EXPECT_FALSE(bond.maturity);
    EXPECT_EQ(bond.rating, "АКРА AA+(RU)");
    // Index 0 is coupon number 1, the earlier day, whose pay was spoiled above.
    EXPECT_EQ(must(bonds::load_coupons(db, "uid-ofz"))[0].pay, Decimal());
    const auto events = must(bonds::load_events(db, "uid-ofz"));
    EXPECT_FALSE(events[0].pay);
    EXPECT_FALSE(events[0].value);

    // A day that does not read fails the list; a flag of another type fails the bond.
    exec_sql(db, "UPDATE invest_coupon SET day = '2024-13-01' WHERE number = 2");
    // The unreadable pay of coupon 1 is still in the table, but it only reads as 0, so the error
    // can come from nothing but the day.
    auto coupons = bonds::load_coupons(db, "uid-ofz");
    ASSERT_FALSE(coupons);
    EXPECT_EQ(coupons.error(), "не дата 2024-13-01: такого дня нет в календаре");
    exec_sql(db, "UPDATE invest_event SET day = '2041-05-32'");
    auto loaded_events = bonds::load_events(db, "uid-ofz");
    ASSERT_FALSE(loaded_events);
    EXPECT_EQ(loaded_events.error(), "не дата 2041-05-32: такого дня нет в календаре");
    // SQLite keeps a text that is not a number as TEXT even in an integer column that is not
    // strict, so the type check happens on reading. Unlike the unreadable dates, it fails the
    // whole bond.
    exec_sql(db, "UPDATE invest_bond SET floating = 'да'");
    auto loaded_bond = bonds::load_bond(db, "uid-ofz");
    ASSERT_FALSE(loaded_bond);
    EXPECT_EQ(loaded_bond.error(), "база: столбец floating: в базе TEXT, ожидался INTEGER");
}

}  // namespace
}  // namespace korvelin
