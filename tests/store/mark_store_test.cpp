// Marks: the label check, the party and alias a mark writes, and the inverse that
// takes exactly that back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/edit.hpp"
#include "store/mark.hpp"
#include "store/undo.hpp"
#include "support/db_builder.hpp"
#include "support/must.hpp"
#include "support/table_dump.hpp"
#include "support/test_ledger.hpp"

namespace korvelin {
namespace {

using records::Edit;
namespace edit = records::edit;
using testing::must;

// Every mark goes through undo::apply, so a test gets the inverse edit together with the write and
// can play it back on the same ledger.
class MarkStore : public ::testing::Test {
protected:
    // The refusal cases lean on these rows: Я is the owner's label, Карта is the name of an own
    // account, and Жена is a party that already has the pattern ИВАНОВА.
    MarkStore() {
        ledger_.account("t-bank/karta", "Карта", "40817810000000012345").owner("Я").party("Жена").alias("Жена", "ИВАНОВА");
    }

    store::Connection& db() { return ledger_.db(); }
    // Only these two tables are compared, since a mark writes a party and an alias.
    std::vector<std::string> dump() { return testing::dump_tables(db(), {"party", "alias"}); }
    std::int64_t id_of(const std::string& sql) { return testing::query_int(db(), sql); }
    Result<store::undo::Applied> mark(std::string_view label, std::string_view pattern) {
        return store::undo::apply(db(), Edit{edit::Mark{std::string(label), std::string(pattern)}});
    }
    // Applies the inverse and checks that the tables are back as they were.
    void expect_undone(const Edit& inverse, const std::vector<std::string>& before) {
        auto undone = store::undo::apply(db(), inverse);
        ASSERT_TRUE(undone) << undone.error();
        EXPECT_EQ(dump(), before);
    }

    testing::TestLedger ledger_;
};

// Several cases break two rules at once, and the message shows which check runs first: the label's
// emptiness and angle brackets come before the pattern's length.
TEST_F(MarkStore, RefusalsComeInOrderAndWriteNothing) {
    struct Case {
        std::string label;
        std::string pattern;
        std::string message;
    };
    // The length is counted in characters after trimming and without the re: or phone: prefix. So
    // re:ab has 2, and ёж has 2 although it takes four bytes in UTF-8.
    const std::string too_short = "правило короче 3 знаков совпадёт со случайными операциями";
    const std::vector<Case> cases = {
        {"", "ПЯТЁРОЧКА", "пустая метка"},
        {" \u00a0\t", "ПЯТЁРОЧКА", "пустая метка"},
        {"", "ab", "пустая метка"},  // the label is checked first
        {"<организация>", "ПЯТЁРОЧКА", "метки в угловых скобках — служебные (<организация>, <ФИО>)"},
        {" <ФИО>", "ab", "метки в угловых скобках — служебные (<организация>, <ФИО>)"},
        {"Магазин", "re:ab", too_short},
        {"Магазин", "phone:12", too_short},
        // An expression that matches the empty text says so first.
        {"Магазин", "re:", "шаблон может совпасть с пустым текстом"},
        {"Магазин", "re:a?", "шаблон может совпасть с пустым текстом"},
        {"Магазин", "ab", too_short},
        {"Магазин", "  ёж  ", too_short},
        {"Я", "ПЯТЁРОЧКА", "это метка владельца — его операции и так узнаются"},
        {" Я ", "ПЯТЁРОЧКА", "это метка владельца — его операции и так узнаются"},
        {"Карта", "ПЯТЁРОЧКА", "так называется свой счёт — выберите другую метку"},
        {"Жена", "ИВАНОВА", "это правило у метки уже есть"},
        {" Жена ", " ИВАНОВА ", "это правило у метки уже есть"},
    };
    const auto before = dump();
    for (const Case& c : cases) {
        auto applied = mark(c.label, c.pattern);
        ASSERT_FALSE(applied) << c.label << " / " << c.pattern;
        EXPECT_EQ(applied.error(), c.message) << c.label << " / " << c.pattern;
        // Compared after each case, so a refusal that wrote something is reported with the label
        // that caused it.
        EXPECT_EQ(dump(), before) << c.label;
    }
}

// These patterns sit exactly on the limit or just above it, and the result must be the trimmed
// pair, ready to be stored.
TEST_F(MarkStore, CheckGivesTrimmedPairAndLetsThreeCharactersPass) {
    // ёжи is three letters in six bytes. Re:ab passes with two letters after the colon because the
    // prefix is recognised only in lower case, so all five characters count.
    for (std::string pattern : {"abc", "re:abc", "phone:123", "ёжи", "Re:ab"}) {
        auto checked = store::mark::check_label(db(), "\tМагазин ", " " + pattern + " ");
        ASSERT_TRUE(checked) << pattern << ": " << checked.error();
        EXPECT_EQ(checked->label, "Магазин");
        EXPECT_EQ(checked->pattern, pattern);
    }
}

// An unknown label creates the party and its first alias in one edit. The inverse is DeleteParty
// alone, and the comparison of both tables shows that the alias goes with it.
TEST_F(MarkStore, NewLabelMakesPartyAndUndoIsDeleteParty) {
    const auto before = dump();
    auto applied = mark("  Пятёрочка ", " ПЯТЁРОЧКА ");
    ASSERT_TRUE(applied) << applied.error();
    const std::int64_t party = id_of("SELECT id FROM party WHERE label = 'Пятёрочка'");
    EXPECT_EQ(testing::query_text(db(), "SELECT pattern FROM alias WHERE party = (SELECT id FROM party WHERE "
                                        "label = 'Пятёрочка')"),
              "ПЯТЁРОЧКА");
    // Every other column keeps its default.
    EXPECT_EQ(testing::query_int(db(), "SELECT owner + distribute + untracked + (incoming IS NOT NULL) + "
                                       "(category IS NOT NULL) + (pay_days IS NOT NULL) + (bank IS NOT NULL) "
                                       "FROM party WHERE label = 'Пятёрочка'"),
              0);
    ASSERT_TRUE(applied->inverse);
    EXPECT_EQ(*applied->inverse, (Edit{edit::DeleteParty{party}}));
    expect_undone(*applied->inverse, before);
}

// The party existed before the mark, so the inverse may name only the new alias; deleting the
// party would also take the earlier ИВАНОВА pattern.
TEST_F(MarkStore, ExistingLabelGetsAliasAndUndoIsDeleteAlias) {
    const auto before = dump();
    // The doubled backslash is C++ escaping: the stored pattern holds a single one.
    auto applied = mark(" Жена", "re:ПЕТРОВА\\s+А");
    ASSERT_TRUE(applied) << applied.error();
    const std::int64_t alias = id_of("SELECT id FROM alias WHERE pattern = 're:ПЕТРОВА\\s+А'");
    EXPECT_EQ(id_of("SELECT party FROM alias WHERE id = " + std::to_string(alias)),
              id_of("SELECT id FROM party WHERE label = 'Жена'"));
    ASSERT_TRUE(applied->inverse);
    EXPECT_EQ(*applied->inverse, (Edit{edit::DeleteAlias{alias}}));
    expect_undone(*applied->inverse, before);
}

// The kind of inverse tells which path was taken: DeleteAlias means the label was found,
// DeleteParty means a new one was made.
TEST_F(MarkStore, ComparisonsAreExact) {
    // Another letter case is another pattern, and another label.
    auto pattern = mark("Жена", "иванова");
    ASSERT_TRUE(pattern) << pattern.error();
    EXPECT_TRUE(std::holds_alternative<edit::DeleteAlias>(pattern->inverse->value));
    // ИВАНОВА already belongs to Жена, yet it is accepted here, because a repeated pattern is
    // refused only within one label.
    auto label = mark("жена", "ИВАНОВА");
    ASSERT_TRUE(label) << label.error();
    EXPECT_TRUE(std::holds_alternative<edit::DeleteParty>(label->inverse->value));
    EXPECT_EQ(testing::query_int(db(), "SELECT COUNT(*) FROM party WHERE label IN ('Жена', 'жена')"), 2);
}

// The label is new and valid, so a party could have been made before the pattern failed; the
// unchanged dump shows that none was.
TEST_F(MarkStore, PatternThatDoesNotCompileIsRefusedAsTheMarksAndNothingIsWritten) {
    const auto before = dump();
    auto applied = mark("Новая", "re:((abc");
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error(), "шаблон метки не разобран: не закрыта скобка в конце шаблона");
    EXPECT_EQ(dump(), before);
}

}  // namespace
}  // namespace korvelin
