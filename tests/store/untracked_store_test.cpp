// Untracked own accounts: the flag, the bank and the alias each edit writes, and the
// inverse of every case putting the tables back as they were.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "records/edit.hpp"
#include "store/undo.hpp"
#include "support/db_builder.hpp"
#include "support/table_dump.hpp"
#include "support/test_ledger.hpp"

namespace korvelin {
namespace {

using records::Edit;
namespace edit = records::edit;

// Exercises the two edits that turn a party into an untracked own account and back: MarkUntracked,
// which goes by label and can add a party or an alias, and SetUntracked, which goes by party id
// and can drop an alias. The fixture seeds an ordinary party "Жена" and an already untracked
// "Вклад" with a bank, each with one alias, beside an owner and a tracked account. Tests apply an
// edit, read the flag and bank through state(), and compare dumps of the party and alias tables
// around it.
class UntrackedStore : public ::testing::Test {
protected:
    UntrackedStore() {
        ledger_.account("t-bank/karta", "Карта", "40817810000000012345")
            .owner("Я")
            .party("Жена")
            .alias("Жена", "ИВАНОВА")
            .party("Вклад", {.untracked = true, .bank = std::string("Сбербанк")})
            .alias("Вклад", "40817810999999999999");
    }

    store::Connection& db() { return ledger_.db(); }
    std::vector<std::string> dump() { return testing::dump_tables(db(), {"party", "alias"}); }
    std::int64_t id_of(const std::string& sql) { return testing::query_int(db(), sql); }
    std::int64_t party(std::string_view label) {
        return id_of("SELECT id FROM party WHERE label = '" + std::string(label) + "'");
    }
    std::int64_t alias(std::string_view pattern) {
        return id_of("SELECT id FROM alias WHERE pattern = '" + std::string(pattern) + "'");
    }
    // "untracked|bank" of a party, bank as quoted by SQL.
    std::string state(std::string_view label) {
        // quote() turns a missing bank into the text NULL. Without it, joining a NULL would make
        // the whole result NULL and hide the flag as well. A stored bank keeps its quotes, as in
        // 1|'Финам'.
        return testing::query_text(
            db(), "SELECT untracked || '|' || quote(bank) FROM party WHERE label = '" + std::string(label) + "'");
    }
    Result<store::undo::Applied> apply(const Edit& e) { return store::undo::apply(db(), e); }
    Edit mark(std::string_view label, std::string_view bank, std::string_view pattern) {
        return Edit{edit::MarkUntracked{std::string(label), std::string(bank), std::string(pattern)}};
    }

    testing::TestLedger ledger_;
};

// Each case: the edit, what it leaves, its inverse, and the tables after the inverse.
TEST_F(UntrackedStore, EveryInverseRestoresTheTables) {
    // The expected inverse is a function because it may name an alias or party id that exists only
    // once the edit has run.
    struct Case {
        std::string name;
        Edit edit;
        std::string label;     // whose state is checked after the edit
        std::string after;     // state() after the edit
        std::function<Edit()> inverse;  // read after the edit
    };
    const std::int64_t wife = party("Жена");
    const std::int64_t deposit = party("Вклад");
    // The inverse depends on what the mark really added. A new label is undone by deleting the
    // party; a new alias is dropped by its id; an alias that was there before is left alone, hence
    // nullopt. For "Вклад" the inverse also carries the old bank, since the mark overwrote it with
    // NULL.
    const std::vector<Case> cases = {
        {"new label", mark(" Брокер ", " Финам ", "re:ФИНАМ"), "Брокер", "1|'Финам'",
         [&] { return Edit{edit::DeleteParty{party("Брокер")}}; }},
        {"ordinary party, new alias", mark("Жена", "Тинькофф", "ПЕТРОВА"), "Жена", "1|'Тинькофф'",
         [&] { return Edit{edit::SetUntracked{wife, false, "", alias("ПЕТРОВА")}}; }},
        {"ordinary party, alias from a mark", mark("Жена", "", "ИВАНОВА"), "Жена", "1|NULL",
         [&] { return Edit{edit::SetUntracked{wife, false, "", std::nullopt}}; }},
        {"untracked party, new alias", mark("Вклад", "", "ВКЛАД 123"), "Вклад", "1|NULL",
         [&] { return Edit{edit::SetUntracked{deposit, true, "Сбербанк", alias("ВКЛАД 123")}}; }},
        {"set_untracked", Edit{edit::SetUntracked{deposit, false, "  ", std::nullopt}}, "Вклад", "0|NULL",
         [&] { return Edit{edit::SetUntracked{deposit, true, "Сбербанк", std::nullopt}}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = dump();
        auto applied = apply(c.edit);
        ASSERT_TRUE(applied) << applied.error();
        EXPECT_EQ(state(c.label), c.after);
        ASSERT_TRUE(applied->inverse);
        // Must come before the undo, which removes the very rows that inverse() looks up.
        EXPECT_EQ(*applied->inverse, c.inverse());
        auto undone = apply(*applied->inverse);
        ASSERT_TRUE(undone) << undone.error();
        // Also what keeps the cases independent: each one starts from the seed because the one
        // before was fully undone.
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(UntrackedStore, ExistingAliasAddsNoRow) {
    const auto aliases = testing::query_int(db(), "SELECT COUNT(*) FROM alias");
    // "ИВАНОВА" already belongs to "Жена", so the mark sets the flag and reuses the alias. It is
    // accepted because the party was not untracked yet.
    ASSERT_TRUE(apply(mark("Жена", "", "ИВАНОВА")));
    EXPECT_EQ(testing::query_int(db(), "SELECT COUNT(*) FROM alias"), aliases);
}

TEST_F(UntrackedStore, RefusalsWriteNothing) {
    struct Case {
        Edit edit;
        std::string message;
    };
    // Naming another bank does not save a repeated mark: the pattern is trimmed, matches the
    // stored alias, and the edit is refused without touching the bank. In "re:12" the prefix does
    // not count towards the length, leaving two characters where three are needed.
    const std::vector<Case> cases = {
        {mark("Вклад", "Сбербанк", "40817810999999999999"), "это правило у счёта уже есть"},
        {mark("Вклад", "Другой", " 40817810999999999999 "), "это правило у счёта уже есть"},
        {Edit{edit::SetUntracked{party("Я"), true, "", std::nullopt}}, "владелец — не счёт: его переводы и так свои"},
        {Edit{edit::SetUntracked{999, false, "", std::nullopt}}, "стороны нет в справочнике"},
        {mark("", "Сбербанк", "ВКЛАД"), "пустая метка"},
        {mark("Я", "", "ВКЛАД"), "это метка владельца — его операции и так узнаются"},
        {mark("Карта", "", "ВКЛАД"), "так называется свой счёт — выберите другую метку"},
        {mark("Вклад", "", "re:12"), "правило короче 3 знаков совпадёт со случайными операциями"},
    };
    const auto before = dump();
    for (const Case& c : cases) {
        auto applied = apply(c.edit);
        ASSERT_FALSE(applied) << records::edit_to_json(c.edit);
        EXPECT_EQ(applied.error(), c.message);
        EXPECT_EQ(dump(), before) << c.message;
    }
}

TEST_F(UntrackedStore, SecondMarkOfTheSameAliasIsRefused) {
    ASSERT_TRUE(apply(mark("Брат", "Альфа", "БРАТ ПЕТРОВ")));
    // The first mark created the party as untracked with this alias, so nothing is left for the
    // second to do, and it is refused rather than accepted as a silent repeat.
    auto again = apply(mark("Брат", "Альфа", "БРАТ ПЕТРОВ"));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "это правило у счёта уже есть");
}

TEST_F(UntrackedStore, OwnerMayBeClearedButNotSet) {
    const std::int64_t owner = party("Я");
    // Only setting the flag is refused for the owner. Clearing it goes through although it was
    // never set, and the bank is still written.
    auto cleared = apply(Edit{edit::SetUntracked{owner, false, "Банк", std::nullopt}});
    ASSERT_TRUE(cleared) << cleared.error();
    EXPECT_EQ(state("Я"), "0|'Банк'");
    // The owner had no bank before, and the inverse expresses that NULL as an empty string.
    EXPECT_EQ(*cleared->inverse, (Edit{edit::SetUntracked{owner, false, "", std::nullopt}}));
}

TEST_F(UntrackedStore, EmptyBankIsStoredAsNull) {
    // A blank bank is trimmed to empty and replaces the stored "Сбербанк" with NULL, rather than
    // leaving the old value. The second half checks the same rule through SetUntracked.
    ASSERT_TRUE(apply(mark("Вклад", " ", "ВКЛАД 456")));
    EXPECT_EQ(state("Вклад"), "1|NULL");
    ASSERT_TRUE(apply(Edit{edit::SetUntracked{party("Жена"), true, "", std::nullopt}}));
    EXPECT_EQ(state("Жена"), "1|NULL");
}

TEST_F(UntrackedStore, DropAliasTouchesOnlyTheParty) {
    const auto aliases = testing::query_int(db(), "SELECT COUNT(*) FROM alias");
    // The wife's alias named with the deposit's party: nothing is deleted, no error.
    auto other = apply(Edit{edit::SetUntracked{party("Вклад"), true, "Сбербанк", alias("ИВАНОВА")}});
    // The alias id is matched together with the party, so a stale or foreign id deletes nothing
    // and the rest of the edit still succeeds.
    ASSERT_TRUE(other) << other.error();
    EXPECT_EQ(testing::query_int(db(), "SELECT COUNT(*) FROM alias"), aliases);
    auto own = apply(Edit{edit::SetUntracked{party("Вклад"), true, "Сбербанк", alias("40817810999999999999")}});
    ASSERT_TRUE(own) << own.error();
    // One less than at the start, which also confirms that the first edit removed no row.
    EXPECT_EQ(testing::query_int(db(), "SELECT COUNT(*) FROM alias"), aliases - 1);
}

}  // namespace
}  // namespace korvelin
