/*
 * Checks how the stored operations and the directory (accounts, parties, aliases, cards, rates)
 * become a ledger::Book. Most tests queue operations in a temporary ledger, in places edit the
 * stored rows with SQL, and then inspect the book that is loaded from them. They cover row order,
 * exact field values, the party and text resolved from each description, loading in batches and
 * the error reported for a broken row. Operations get their ids when they are stored, so tests
 * that depend on ids call flush() between rows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "notation/day.hpp"
#include "ledger/book.hpp"
#include "ledger/title.hpp"
#include "registry/registry.hpp"
#include "store/registry.hpp"
#include "store/query.hpp"
#include "store/schema.hpp"
#include "support/days.hpp"
#include "support/must.hpp"
#include "support/test_ledger.hpp"

namespace korvelin {
namespace {

using testing::TestLedger;

constexpr const char* kCard = "40817810000000012345";
constexpr const char* kSaving = "40817810000000067890";

using testing::january;
using testing::must;

// Two accounts, so that a test can tell what depends on the account from what depends on the
// description. ledger.op() returns the queued operation by reference, and tests set its other
// fields through it before it is stored.
struct Fixture : ::testing::Test {
    Fixture() {
        ledger.account("t-bank/karta", "Карта", kCard);
        ledger.account("alfa/nakop", "Копилка", kSaving);
    }
    TestLedger ledger;

    // The one operation of the book with that description.
    static const ledger::LedgerOp& only(const ledger::Book& book, std::string_view description,
                                        std::string_view account = "") {
        // The reference returned points into the book's own list, so the book must outlive it. An
        // empty account means any account.
        const ledger::LedgerOp* found = nullptr;
        for (const auto& op : book.ops) {
            if (op.description != description || (!account.empty() && op.account != account)) continue;
            // A second match is reported but does not stop the search; the last match is then
            // returned. Tests that store one description twice must pass the account or walk the
            // list themselves.
            EXPECT_EQ(found, nullptr) << "twice: " << description;
            found = &op;
        }
        // A reference cannot say "not found", so a missing operation throws, which gtest reports
        // as a failure of that test.
        if (found == nullptr) throw std::runtime_error("no operation " + std::string(description));
        return *found;
    }

    // Takes a plain list of operations, for copies kept after their book is gone. It returns the
    // first match and does not look for a second one.
    static const ledger::LedgerOp& only_in(const std::vector<ledger::LedgerOp>& ops, std::string_view description) {
        for (const auto& op : ops)
            if (op.description == description) return op;
        throw std::runtime_error("no operation " + std::string(description));
    }

    // One operation on the card account, as the book has it.
    ledger::LedgerOp resolved(const std::string& description) {
        ledger.op(kCard, january(2), -100, description);
        // The book is a temporary here and dies at the end of the statement, so the operation is
        // returned as a copy and not as a reference into it.
        return only(ledger.book(), description);
    }
};

using BookLoad = Fixture;

TEST_F(BookLoad, OperationsComeByBookDateThenId) {
    ledger.op(kCard, january(5), -100, "пятое");
    ledger.op(kSaving, january(3), 200, "третье");
    auto& late = ledger.op(kCard, january(1), -300, "проведено шестого");
    // Made on the 1st but booked on the 6th: it has to come last, which shows that the order
    // follows the booking day and not the day of the operation.
    late.book_date = january(6);
    // Stores the first three rows now, so that the next one gets a larger id than the other row of
    // 5 January and the tie has a definite order.
    ledger.flush();
    ledger.op(kSaving, january(5), 400, "пятое на копилке");  // a later id on the same day
    const ledger::Book book = ledger.book();

    std::vector<std::string> order;
    for (const auto& op : book.ops) order.push_back(notation::day_text(op.book_date) + " " + op.description.str());
    EXPECT_EQ(order, (std::vector<std::string>{"2024-01-03 третье", "2024-01-05 пятое", "2024-01-05 пятое на копилке",
                                               "2024-01-06 проведено шестого"}));
    EXPECT_LT(book.ops[1].id, book.ops[2].id);
    const auto& moved = only(book, "проведено шестого");
    EXPECT_EQ(notation::day_text(moved.date), "2024-01-01");
    EXPECT_EQ(moved.account, "t-bank/karta");
    EXPECT_EQ(moved.contract, kCard);
    EXPECT_EQ(moved.currency, "RUB");
    // The fingerprint is 64 characters long on a loaded row.
    EXPECT_EQ(moved.fp.view().size(), 64u);
}

// Rows stored out of day order come back by (book date, id), whether their days lie
// close together or far apart (the two ways the load orders them).
TEST_F(BookLoad, OrderHoldsForDaysCloseTogetherAndFarApart) {
    struct Case {
        const char* name;
        std::vector<Day> days;  // in the order the rows are stored, on the two accounts in turn
    };
    // In the close case the rows come back as the 5th, 3rd, 6th, 4th, 1st, 2nd and 7th stored: the
    // two of 2 January and the two of 9 January keep the order of their ids. The far case spreads
    // its days over more than twenty years, again with repeated days.
    const std::vector<Case> cases{
        {"close", {january(9), january(9), january(2), january(5), january(1), january(2), january(31)}},
        {"far", {day::from_ymd(2024, 3, 1), day::from_ymd(2024, 3, 1), day::from_ymd(2001, 7, 15),
                 day::from_ymd(2013, 1, 2), day::from_ymd(2002, 1, 1), day::from_ymd(2001, 7, 15)}},
    };
    for (const Case& c : cases) {
        TestLedger fresh;
        fresh.account("t-bank/karta", "Карта", kCard);
        fresh.account("alfa/nakop", "Копилка", kSaving);
        // One row a statement, so each row's id follows the list.
        for (std::size_t i = 0; i < c.days.size(); ++i) {
            fresh.op(i % 2 ? kSaving : kCard, c.days[i], 100, "строка " + std::to_string(i));
            fresh.flush();
        }
        const ledger::Book book = fresh.book();
        std::vector<std::pair<Day, std::int64_t>> got;
        for (const auto& op : book.ops) got.emplace_back(op.book_date, op.id);
        // The expected order is the loaded list itself, sorted by booking day and id. That alone
        // would not notice a lost row, hence the size check that follows.
        auto expected = got;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected) << c.name;
        ASSERT_EQ(got.size(), c.days.size()) << c.name;
    }
}

// The texts each row has its own of are kept by the book's copies when the book that
// read them is gone, a document number too long to share an allocation among them.
TEST_F(BookLoad, RowTextsOutliveTheBookThatReadThem) {
    // 71680 bytes in a single field.
    const std::string long_doc(70 * 1024, '7');
    for (int i = 0; i < 1500; ++i) ledger.op(kCard, january(1 + i % 28), -100 - i, "покупка " + std::to_string(i));
    ledger.op(kCard, january(3), -1, "длинный документ").doc_id = long_doc;
    // Held in an optional so that the book can be destroyed in the middle of the test, while the
    // copies live on.
    std::optional<ledger::Book> book = ledger.book();
    std::vector<ledger::LedgerOp> kept(book->ops.begin(), book->ops.end());
    // Plain strings taken while the book is alive; they own their characters and so are a sound
    // reference after the reset.
    std::vector<std::string> fps;
    for (const auto& op : book->ops) fps.push_back(op.fp.str());
    book.reset();
    ASSERT_EQ(kept.size(), 1501u);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].fp, fps[i]);
        // Compares with the fingerprint the ledger gives for that description as well, so a text
        // that was kept but attached to the wrong row is found too.
        EXPECT_EQ(kept[i].fp, ledger.fp(kept[i].description)) << kept[i].description.view();
    }
    EXPECT_EQ(*only_in(kept, "длинный документ").doc_id, long_doc);
}

TEST_F(BookLoad, AmountsKeepKopecksExactlyAndAbsentFieldsStayEmpty) {
    // 12345 kopecks become 123.45 with two decimal places, and -5 becomes -0.05: the sign has to
    // survive although the whole part is zero.
    ledger.op(kCard, january(2), 12345, "плюс");
    auto& minus = ledger.op(kCard, january(2), -5, "минус");
    minus.op_amount = Decimal::from_kopecks(7);
    minus.op_currency = "USD";
    minus.kind = statement::OpKind::card_purchase;
    minus.time = "14:05";
    minus.doc_id = "A-1";
    const ledger::Book book = ledger.book();

    const auto& plus = only(book, "плюс");
    EXPECT_EQ(plus.amount.to_string(), "123.45");
    EXPECT_EQ(plus.amount.scale(), 2u);
    // Fields the row does not have stay empty optionals or empty texts. They must not turn into
    // zero amounts or made-up values, because callers test for their presence.
    EXPECT_FALSE(plus.op_amount);
    EXPECT_FALSE(plus.op_currency);
    EXPECT_FALSE(plus.time);
    EXPECT_FALSE(plus.doc_id);
    EXPECT_TRUE(plus.kind_text.empty());
    EXPECT_FALSE(plus.kind);
    EXPECT_TRUE(plus.card.empty());
    EXPECT_TRUE(plus.category.empty());
    EXPECT_EQ(plus.group, ledger::OpGroup::none);

    const auto& m = only(book, "минус");
    EXPECT_EQ(m.amount.to_string(), "-0.05");
    ASSERT_TRUE(m.op_amount);
    EXPECT_EQ(m.op_amount->to_string(), "0.07");
    EXPECT_EQ(m.op_currency, "USD");
    EXPECT_EQ(m.kind_text, "card_purchase");
    EXPECT_EQ(m.kind, statement::OpKind::card_purchase);
    EXPECT_EQ(m.time, "14:05");
    ASSERT_TRUE(m.doc_id);
    EXPECT_EQ(*m.doc_id, "A-1");
}

// The kind comes from the stored text, met on rows in any order; a text the table lacks
// (a later version's kind, a hand edit) is kept to show and counts as no kind.
TEST_F(BookLoad, KindsAreReadFromTheStoredTextAndUnknownOnesKept) {
    // A row's stored kind text, the kind it must be read as, and the title shown for it. nullopt
    // in stored means NULL in the column.
    struct Case {
        const char* description;
        std::optional<std::string> stored;
        std::optional<statement::OpKind> kind;
        const char* title;
    };
    // Matching is exact: "Interest" and "interest " with a space are not the kind "interest". In
    // this table interest and sweep_to_deposit bring titles of their own, while fee and the rows
    // without a recognised kind show their description.
    const std::vector<Case> cases = {
        {"первая комиссия", "fee", statement::OpKind::fee, "первая комиссия"},
        {"вторая комиссия", "fee", statement::OpKind::fee, "вторая комиссия"},
        {"без вида", std::nullopt, std::nullopt, "без вида"},
        {"новый вид", "cashback_in", std::nullopt, "новый вид"},
        {"пустой вид", "", std::nullopt, "пустой вид"},
        {"начисление", "interest", statement::OpKind::interest, "Проценты"},
        {"начисление заглавными", "Interest", std::nullopt, "начисление заглавными"},
        {"начисление с пробелом", "interest ", std::nullopt, "начисление с пробелом"},
        {"после неизвестного", "sweep_to_deposit", statement::OpKind::sweep_to_deposit, "Пополнение вклада"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) ledger.op(kCard, january(2 + static_cast<unsigned>(i)), -100, cases[i].description);
    // The rows must be in the table before the UPDATE below can find them by description.
    ledger.flush();
    for (const Case& c : cases)
        must(ledger.db().execute("UPDATE operation SET kind = ? WHERE description = ?", c.stored, c.description));
    const ledger::Book book = ledger.book();
    for (const Case& c : cases) {
        const auto& op = only(book, c.description);
        // NULL and an empty text both read as an empty kind_text, while an unrecognised text such
        // as "cashback_in" is kept as it stands.
        EXPECT_EQ(op.kind_text.view(), c.stored.value_or("")) << c.description;
        EXPECT_EQ(op.kind, c.kind) << c.description;
        EXPECT_EQ(ledger::title(op), c.title) << c.description;
    }
}

TEST_F(BookLoad, EmptyLedgerStillCarriesTheDirectory) {
    // Removes the owner's row, so the name "Личный" expected below does not depend on one being
    // stored.
    ledger.sql("DELETE FROM party WHERE owner = 1");
    // Each kind of directory entry is checked in its own part of the book although there are no
    // operations: refund parties as a set, untracked parties with their bank, and categories and
    // rates by lookup.
    ledger.party("Магазин", {.incoming = "refund"});
    ledger.party("Такси Плюс", {.category = "Такси"});
    ledger.party("Вклад в Сбере", {.untracked = true, .bank = "sber"});
    ledger.party("Старый счёт", {.untracked = true});
    ledger.rate("USD", january(9), "92.5058");
    const ledger::Book book = ledger.book();

    EXPECT_TRUE(book.ops.empty());
    EXPECT_EQ(book.owner, "Личный");
    EXPECT_EQ(book.account_names, (std::map<std::string, std::string, std::less<>>{
                                      {"alfa/nakop", "Копилка"}, {"t-bank/karta", "Карта"}}));
    EXPECT_EQ(book.refund_parties, (std::set<std::string, std::less<>>{"Магазин"}));
    // Untracked parties become own parties. The value is the bank, and it is an empty text where
    // none was given, so the key is present in both cases.
    EXPECT_EQ(book.own_parties, (std::map<std::string, std::string, std::less<>>{
                                    {"Вклад в Сбере", "sber"}, {"Старый счёт", ""}}));
    const category::Category* taxi = category::party_category(book.categories, "Такси Плюс");
    ASSERT_NE(taxi, nullptr);
    EXPECT_EQ(taxi->name, "Такси");
    ASSERT_EQ(book.rates.count("USD"), 1u);
    EXPECT_EQ(book.rates.at("USD").at(january(9)).to_string(), "92.5058");
}

TEST_F(BookLoad, NamedOwnerIsKept) {
    ledger.owner("Я");
    EXPECT_EQ(ledger.book().owner, "Я");
}

TEST(BookLoadBinding, FirstCategoryOfTheExactNameAndLaterBindingWins) {
    category::Categories cats = category::builtin();
    // The second binding of one party replaces the first. A category that does not exist, or one
    // written in another letter case, binds nothing, and the party is left without a category.
    ledger::book::bind_party_category(cats, "Шеф", "Зарплата");
    ledger::book::bind_party_category(cats, "Шеф", "Проценты");
    ledger::book::bind_party_category(cats, "Никто", "Нет такой");
    ledger::book::bind_party_category(cats, "Регистр", "зарплата");
    ASSERT_NE(category::party_category(cats, "Шеф"), nullptr);
    EXPECT_EQ(category::party_category(cats, "Шеф")->name, "Проценты");
    EXPECT_EQ(category::party_category(cats, "Никто"), nullptr);
    EXPECT_EQ(category::party_category(cats, "Регистр"), nullptr);
}

TEST(BookLoadCards, LabelByLastFourCharacters) {
    registry::Registry reg;
    // Holders are looked up by the last four characters, so "1234" and "51234" both find this one.
    reg.cards.emplace("1234", "Анна");
    registry::Registry bare;
    struct Case {
        const registry::Registry* reg;
        std::optional<std::string_view> card;
        std::string label;
    };
    // Shorter numbers are shown whole, and both an empty and an absent card give an empty label.
    // In "ab€xyz" the euro sign takes three bytes but counts as one character: cutting at four
    // bytes would split it, and the label must be "…€xyz".
    const std::vector<Case> cases{
        {.reg = &bare, .card = "1234", .label = "…1234"},
        {.reg = &reg, .card = "1234", .label = "Анна …1234"},
        {.reg = &bare, .card = "51234", .label = "…1234"},
        {.reg = &reg, .card = "51234", .label = "Анна …1234"},
        {.reg = &bare, .card = "12", .label = "…12"},
        {.reg = &bare, .card = "", .label = ""},
        {.reg = &bare, .card = std::nullopt, .label = ""},
        {.reg = &bare, .card = "ab€xyz", .label = "…€xyz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ledger::book::card_label(*c.reg, c.card), c.label) << c.card.value_or("(none)");
}

TEST_F(BookLoad, CardColumnAndMaskedCardNumbersUseCardLabels) {
    auto& held = ledger.op(kCard, january(2), -100, "Покупка");
    held.card = "1234";
    auto& shortcard = ledger.op(kCard, january(2), -100, "Покупка по короткой");
    shortcard.card = "12";
    auto& empty = ledger.op(kCard, january(2), -100, "Без карты");
    empty.card = "";
    ledger.op(kCard, january(3), -100, "Перевод 220070******1234");
    ledger.op(kCard, january(3), -100, "Перевод 5536++++9876");
    // Added after the operations were queued, and it still shows in their labels, because labels
    // are made when the book is loaded.
    ledger.card("1234", "Анна");
    const ledger::Book book = ledger.book();

    EXPECT_EQ(only(book, "Покупка").card, "Анна …1234");
    EXPECT_EQ(only(book, "Покупка по короткой").card, "…12");
    EXPECT_TRUE(only(book, "Без карты").card.empty());
    // A masked number in the description is replaced in the text by the same label as the card
    // column uses. The next one has no holder and shows its last four digits alone, and the
    // description itself stays as stored.
    EXPECT_EQ(only(book, "Перевод 220070******1234").text, "Перевод карта Анна …1234");
    EXPECT_EQ(only(book, "Перевод 5536++++9876").text, "Перевод карта …9876");
    EXPECT_EQ(only(book, "Перевод 220070******1234").description, "Перевод 220070******1234");
}

TEST_F(BookLoad, OwnerAliasRewritesTheTextButNamesNoParty) {
    ledger.owner_alias("ИВАН ПЕТРОВ");
    ledger.party("Магазин");
    ledger.alias("Магазин", "ЛАВКА");
    ledger.op(kCard, january(2), -100, "Перевод ИВАН ПЕТРОВ");
    ledger.op(kCard, january(2), -200, "ИВАН ПЕТРОВ в ЛАВКА");
    const ledger::Book book = ledger.book();

    // The owner's alias is replaced by the owner's name in the text, but it does not make the
    // owner a party. In the second row it comes first and the shop is still found as the party.
    const auto& self = only(book, "Перевод ИВАН ПЕТРОВ");
    EXPECT_EQ(self.text, "Перевод Личный");
    EXPECT_TRUE(self.party.empty());
    const auto& shop = only(book, "ИВАН ПЕТРОВ в ЛАВКА");
    EXPECT_EQ(shop.text, "Личный в Магазин");
    EXPECT_EQ(shop.party, "Магазин");
}

TEST_F(BookLoad, OwnAccountAliasNamesNoPartyOnItsOwnAccount) {
    // An alias that stands for one of the user's own accounts. On another account it names that
    // account as the party; on the account itself it would name the account as its own
    // counterparty, so the party stays empty. The text is rewritten in both cases.
    ledger.contract_alias(kSaving, "КОПИЛКА АЛЬФА");
    ledger.op(kSaving, january(2), 100, "Пополнение КОПИЛКА АЛЬФА");
    ledger.op(kCard, january(2), -100, "Пополнение КОПИЛКА АЛЬФА");
    ledger.op(kCard, january(3), -100, "Пополнение КОПИЛКА АЛЬФА");  // resolved from the memo
    const ledger::Book book = ledger.book();

    ASSERT_EQ(book.ops.size(), 3u);
    for (const auto& op : book.ops) {
        EXPECT_EQ(op.text, "Пополнение Копилка");
        EXPECT_EQ(op.party, op.account == "alfa/nakop" ? "" : "Копилка") << op.account.view();
    }
}

TEST_F(BookLoad, LongerAliasWinsAndTheShorterStillRewrites) {
    ledger.party("Короткая");
    ledger.party("Длинная");
    // "ТАКСИ" is contained in "ЯНДЕКС ТАКСИ". The longer alias has to be applied first, or the
    // text would begin with "ЯНДЕКС Короткая". "ГО" still rewrites its own part, which gives
    // "Длинная Короткая", and the party is that of the longest match.
    ledger.alias("Короткая", "ТАКСИ");
    ledger.alias("Длинная", "ЯНДЕКС ТАКСИ");
    ledger.alias("Короткая", "ГО");
    const auto op = resolved("ЯНДЕКС ТАКСИ ГО");
    EXPECT_EQ(op.party, "Длинная");
    EXPECT_EQ(op.text, "Длинная Короткая");
}

TEST_F(BookLoad, AccountNumberGivesAPlaceholderPartyOnlyForItsClass) {
    struct Case {
        std::string description;
        std::string party;
        std::string text;
    };
    // An account number is replaced in the text by its class, and some classes also give a
    // placeholder party. A private person's account gives none, so in the last row the
    // organisation becomes the party although its number comes second.
    const std::vector<Case> cases{
        {"Оплата по счёту 40702810900000054321 ООО Ромашка", "<организация>",
         "Оплата по счёту <счёт организации> ООО Ромашка"},
        {"Перевод на 40817810400000054321", "", "Перевод на <счёт физлица>"},
        {"ИП на 40802810400000054321", "<ИП>", "ИП на <счёт ИП>"},
        {"Налог 03100643000000018500", "<казначейство>", "Налог <счёт казначейства>"},
        {"Сначала 40817810400000054321 потом 40702810900000054321", "<организация>",
         "Сначала <счёт физлица> потом <счёт организации>"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) ledger.op(kCard, january(2), -100 - i, cases[i].description);
    const ledger::Book book = ledger.book();
    for (const Case& c : cases) {
        const auto& op = only(book, c.description);
        EXPECT_EQ(op.party, c.party) << c.description;
        if (c.description.starts_with("Налог")) continue;  // the treasury kind text is the classifier's
        EXPECT_EQ(op.text, c.text) << c.description;
    }
}

TEST_F(BookLoad, AliasPartyStopsTheAccountNumberFallback) {
    ledger.party("Ромашка");
    // Both an account number and an alias could name the party here. The alias gives a real name,
    // so the placeholder <организация> must not replace it.
    ledger.alias("Ромашка", "ООО Ромашка");
    EXPECT_EQ(resolved("Оплата 40702810900000054321 ООО Ромашка").party, "Ромашка");
}

TEST_F(BookLoad, FullNameLabelIsThePartyButMaskedInTheText) {
    ledger.party("Петров Пётр Петрович");
    // The prefix re: makes the alias a regular expression, so the dot is escaped to stand for
    // itself.
    ledger.alias("Петров Пётр Петрович", "re:ПЕТРОВ П\\.");
    const auto op = resolved("Перевод ПЕТРОВ П. по номеру +7 (916) 123-45-67");
    // The party keeps the full name so that operations can be grouped by it, while the text, which
    // is shown, hides the name and the phone number behind placeholders.
    EXPECT_EQ(op.party, "Петров Пётр Петрович");
    EXPECT_EQ(op.text, "Перевод <ФИО> по номеру <телефон>");
}

TEST_F(BookLoad, TextIsSqueezed) {
    // Leading and trailing spaces go, and the non-breaking space and the line break count as
    // spaces: each run becomes a single one.
    EXPECT_EQ(resolved("  Оплата \u00a0 услуг\n связи ").text, "Оплата услуг связи");
}

TEST_F(BookLoad, ResolvingMatchesTheMemoisedLoad) {
    ledger.party("Кафе");
    ledger.alias("Кафе", "re:coffee\\s*\\d+");
    const std::vector<std::string> descriptions{"COFFEE 12", "Coffee 7 220070******1111", "чай"};
    for (const auto& d : descriptions) {
        // Each description is stored on both accounts, so the load meets it twice and can reuse
        // its earlier work, while the direct call below resolves it afresh every time.
        ledger.op(kCard, january(2), -100, d);
        ledger.op(kSaving, january(3), -100, d);
    }
    const registry::Registry reg = ledger.registry();
    const ledger::Book book = ledger.book();
    for (const auto& op : book.ops) {
        // The account's name is passed because it may not be the party on its own account; without
        // it the direct answer could differ from the book's.
        const auto direct = ledger::book::resolve_party(reg, op.description, book.account_names.at(op.account.str()));
        EXPECT_EQ(op.text, direct.text);
        EXPECT_EQ(op.party, direct.party);
    }
}

TEST_F(BookLoad, ImpossibleDayFailsTheWholeLoad) {
    // Both day columns must be checked, so each gets a ledger with just that column broken.
    for (const char* column : {"date", "book_date"}) {
        TestLedger fresh;
        fresh.account("t-bank/karta", "Карта", kCard);
        fresh.op(kCard, january(2), -100, "раз");
        fresh.flush();
        fresh.sql(std::string("UPDATE operation SET ") + column + " = '2024-02-30'");
        // Goes through the steps by hand, since the failure of the load itself is what the test
        // has to look at, and the earlier steps must succeed.
        auto reader = store::schema::open(fresh.db_path());
        ASSERT_TRUE(reader);
        auto reg = store::registry::load(*reader);
        ASSERT_TRUE(reg);
        auto book = ledger::book::load(*reader, *reg);
        ASSERT_FALSE(book) << column;
        EXPECT_TRUE(book.error().starts_with("не дата 2024-02-30: ")) << book.error();
    }
}

// The book of the ledger's file, read as a reading command reads it.
Result<ledger::Book> load_book(TestLedger& ledger) {
    // Each step hands its own error text on unchanged. The connection and the registry end with
    // this function, so the returned book must stand without them.
    auto reader = store::schema::open(ledger.db_path());
    if (!reader) return fail(reader.error());
    auto reg = store::registry::load(*reader);
    if (!reg) return fail(reg.error());
    return ledger::book::load(*reader, *reg);
}

TEST_F(BookLoad, BookDatesOrderAsTheirStoredText) {
    ledger.op(kCard, january(2), -100, "октябрь");
    ledger.op(kCard, january(3), -100, "февраль");
    ledger.op(kCard, january(4), -100, "январь");
    ledger.flush();
    // "2024-2-01" is read as 1 February but sorts as text after "2024-10-01", because "2" follows
    // "1". The book keeps the order of the stored text, so February comes last although its day is
    // earlier.
    ledger.sql("UPDATE operation SET book_date = '2024-10-01' WHERE description = 'октябрь';"
               "UPDATE operation SET book_date = '2024-2-01' WHERE description = 'февраль';"
               "UPDATE operation SET book_date = '2024-01-15' WHERE description = 'январь'");
    auto book = load_book(ledger);
    ASSERT_TRUE(book) << book.error();

    std::vector<std::string> order;
    for (const auto& op : book->ops) order.push_back(op.description.str() + " " + notation::day_text(op.book_date));
    EXPECT_EQ(order, (std::vector<std::string>{"январь 2024-01-15", "октябрь 2024-10-01", "февраль 2024-02-01"}));
}

// A table of many rows is stepped on one thread and made operations on another, in
// batches: every row comes once, in book order, each field as stored, whether the last
// batch is whole or cut short, or cut by the size of long texts; a broken row late in
// the table fails the load with its own text, as in a small one.
TEST(BookLoadBatches, ManyRowsReadAsTheTableHoldsThem) {
    struct Case {
        int rows;
        int broken = -1;             // the row stored with an impossible date
        std::size_t long_text = 0;  // the bytes added to every description
    };
    // The sizes end the table at different places in a batch. One case breaks row 1900 of 2000,
    // after much of the table has been read, and one adds 9000 bytes to each of 700 descriptions,
    // over 6 MB in all.
    for (const Case c : {Case{257}, Case{512}, Case{1000}, Case{2000, 1900}, Case{700, -1, 9000}}) {
        SCOPED_TRACE(c.rows);
        TestLedger fresh;
        fresh.account("t-bank/karta", "Карта", kCard);
        fresh.account("alfa/nakop", "Копилка", kSaving);
        // Seven neighbouring rows share a day, and the days fall as the ids grow: of 257 rows the
        // first lands on 6 February (257 / 7 = 36 days on) and the last on 1 January. Every third
        // row goes to the savings account.
        for (int i = 0; i < c.rows; ++i) {
            // Days against the order of the ids, so the rows are put in book order.
            statement::ParsedOperation& op = fresh.op(i % 3 ? kCard : kSaving, day::add_days(january(1), (c.rows - i) / 7),
                                                      -100 - i,
                                                      "покупка " + std::to_string(i % 40) + std::string(c.long_text, 'x'));
            if (i % 5 == 0) op.doc_id = "документ " + std::to_string(i);
        }
        fresh.flush();
        // The offset counts from zero, so 1900 picks the row with the 1901st smallest id.
        if (c.broken >= 0)
            fresh.sql("UPDATE operation SET date = '2024-02-30' WHERE id = (SELECT id FROM operation ORDER BY id LIMIT 1 "
                      "OFFSET " + std::to_string(c.broken) + ")");
        auto book = load_book(fresh);
        if (c.broken >= 0) {
            ASSERT_FALSE(book);
            EXPECT_TRUE(book.error().starts_with("не дата 2024-02-30: ")) << book.error();
            continue;
        }
        ASSERT_TRUE(book) << book.error();
        // Each operation becomes one line of all its compared fields, so a field taken from a
        // neighbouring row shows up as well as a missing or repeated row.
        std::vector<std::string> got;
        for (const ledger::LedgerOp& op : book->ops)
            got.push_back(std::to_string(op.id) + " " + op.account.str() + " " + op.contract.str() + " " +
                          notation::day_text(op.book_date) + " " + notation::day_text(op.date) + " " +
                          op.amount.to_string() + " " + op.description.str() + " " + op.fp.str() + " " +
                          (op.doc_id ? op.doc_id->str() : "-"));
        // The same lines read by a plain query in book order, on one connection and without
        // batches. An absent document number is "-" on both sides, so it can be told from an empty
        // one.
        std::vector<std::string> stored;
        for (const auto& [id, account, contract, book_date, date, amount, description, fp, doc_id] :
             must(store::query_rows<std::int64_t, std::string, std::string, std::string, std::string, std::int64_t,
                                    std::string, std::string, std::string>(
                 fresh.db(), "SELECT id, account, contract, book_date, date, amount, description, fp, "
                             "COALESCE(doc_id, '-') FROM operation ORDER BY book_date, id")))
            stored.push_back(std::to_string(id) + " " + account + " " + contract + " " + book_date + " " + date + " " +
                             Decimal::from_kopecks(amount).to_string() + " " + description + " " + fp + " " + doc_id);
        EXPECT_EQ(got, stored);
        EXPECT_EQ(got.size(), static_cast<std::size_t>(c.rows));
    }
}

TEST_F(BookLoad, FirstBrokenRowInBookOrderNamesTheFailure) {
    struct Case {
        std::string later_row;    // the row with the smaller id, later in book order
        std::string earlier_row;  // the row with the larger id, earlier in book order
        std::string error_start;
    };
    // Both edits break a row, except in the third case, where "2023-1-03" is accepted as a day and
    // the failure passes to the other row. The fourth and fifth show that a bad amount and a bad
    // day are ranked by their place in the book, not by what is wrong.
    const std::vector<Case> cases{
        {"date = '2024-02-30'", "date = '2024-02-31'", "не дата 2024-02-31: "},
        {"date = '2024-02-30'", "book_date = '2023-13-01'", "не дата 2023-13-01: "},
        {"date = '2024-02-30'", "book_date = '2023-1-03'", "не дата 2024-02-30: "},  // a day all the same
        {"date = '2024-02-30'", "amount = 'много'", "база: "},
        {"amount = 'много'", "date = '2024-02-31'", "не дата 2024-02-31: "},
    };
    for (const Case& c : cases) {
        TestLedger fresh;
        fresh.account("t-bank/karta", "Карта", kCard);
        fresh.op(kCard, january(5), -100, "раз");
        // Stored separately, so "раз" has the smaller id but the later day. Reading by id would
        // meet it first, while the book has to report "два".
        fresh.flush();
        fresh.op(kCard, january(3), -100, "два");
        fresh.flush();
        // The test proves nothing unless the ids run against the days, so this is checked before
        // any row is broken.
        ASSERT_LT(fresh.op_id("раз"), fresh.op_id("два"));
        fresh.sql("UPDATE operation SET " + c.later_row + " WHERE description = 'раз';" +
                  "UPDATE operation SET " + c.earlier_row + " WHERE description = 'два'");
        auto book = load_book(fresh);
        ASSERT_FALSE(book) << c.earlier_row;
        EXPECT_TRUE(book.error().starts_with(c.error_start)) << c.earlier_row << ": " << book.error();
    }
}

TEST_F(BookLoad, PartyOfOneDescriptionIsChosenPerAccountName) {
    ledger.contract_alias(kSaving, "КОПИЛКА АЛЬФА");
    ledger.op(kCard, january(2), -100, "Пополнение КОПИЛКА АЛЬФА");
    ledger.flush();
    // Just one row is stored at this point, so the UPDATE without a condition moves that one and
    // leaves the rows added below alone.
    ledger.sql("UPDATE operation SET account = 'gone/old'");  // an account the directory no longer has
    ledger.op(kSaving, january(3), 100, "Пополнение КОПИЛКА АЛЬФА");
    ledger.op(kCard, january(4), -100, "Пополнение КОПИЛКА АЛЬФА");
    ledger.op(kSaving, january(5), 100, "Пополнение КОПИЛКА АЛЬФА");
    const ledger::Book book = ledger.book();

    std::vector<std::string> parties;
    for (const auto& op : book.ops) parties.push_back(op.account.str() + ": " + op.party.str());
    // The same description gives a party or none depending on the account, and the accounts
    // alternate, so an answer remembered for the text alone would be carried to the wrong row. The
    // account missing from the directory has no name to exclude and gets the party.
    EXPECT_EQ(parties, (std::vector<std::string>{"gone/old: Копилка", "alfa/nakop: ", "t-bank/karta: Копилка",
                                                 "alfa/nakop: "}));
}

// Descriptions resolved for one book serve the next only under the same directory: an
// owner renamed, a card holder changed or an alias added shows in the next book, and
// going back to an earlier directory gives its answers again.
TEST_F(BookLoad, EachBookFollowsTheDirectoryItIsBuiltWith) {
    const std::string description = "ИВАН ПЕТРОВ в ЛАВКА 220070******1234";
    ledger.owner_alias("ИВАН ПЕТРОВ");
    ledger.party("Магазин");
    ledger.alias("Магазин", "ЛАВКА");
    ledger.card("1234", "Анна");
    ledger.op(kCard, january(2), -100, description);
    // Loads a new book on each call and returns copied text, since the operation is gone with its
    // book when the lambda ends.
    auto seen = [&] {
        const ledger::Book book = ledger.book();
        const ledger::LedgerOp& op = only(book, description);
        return op.text.str() + " | " + op.party.str();
    };

    EXPECT_EQ(seen(), "Личный в Магазин карта Анна …1234 | Магазин");
    // Asked again with nothing changed: an answer that is reused must be the same as the first.
    EXPECT_EQ(seen(), "Личный в Магазин карта Анна …1234 | Магазин");
    ledger.owner("Иван");
    EXPECT_EQ(seen(), "Иван в Магазин карта Анна …1234 | Магазин");
    ledger.card("1234", "Борис");
    EXPECT_EQ(seen(), "Иван в Магазин карта Борис …1234 | Магазин");
    ledger.party("Рынок");
    // Longer than "ЛАВКА", so it wins and takes the "в" with it: "в ЛАВКА" becomes "Рынок", and
    // the party changes with the text.
    ledger.alias("Рынок", "в ЛАВКА");
    EXPECT_EQ(seen(), "Иван Рынок карта Борис …1234 | Рынок");
    // The alias, the owner and the card holder go back to what they were, while the party "Рынок"
    // stays stored. Without an alias that matches it has no effect, so the first answer must
    // return.
    ledger.sql("DELETE FROM alias WHERE pattern = 'в ЛАВКА'");
    ledger.owner("Личный");
    ledger.card("1234", "Анна");
    EXPECT_EQ(seen(), "Личный в Магазин карта Анна …1234 | Магазин");
}

TEST_F(BookLoad, BrokenRateFailsWithItsOwnText) {
    // Written with SQL because the text "abc" is not a rate. There are no operations here, so the
    // failure comes from the rates alone, and its text names the currency and the day.
    ledger.sql("INSERT INTO cbr_rate(currency, day, rate) VALUES ('USD', '2024-01-05', 'abc')");
    auto reader = store::schema::open(ledger.db_path());
    ASSERT_TRUE(reader);
    auto book = ledger::book::load(*reader, ledger.registry());
    ASSERT_FALSE(book);
    EXPECT_TRUE(book.error().starts_with("курс ЦБ USD 2024-01-05: ")) << book.error();
}

}  // namespace
}  // namespace korvelin
