/*
 * Checks how ledger::prepare sorts a book's operations into a group, a category and a pair. A test
 * ledger is filled with accounts, parties and operations, a Book is built from it, and prepare
 * then runs over a copy of the book's operations so that the result can be compared with what is
 * expected. One set of tests takes a table of single operations through a shared ledger and book,
 * and runs each row alone. The other builds a small ledger per test for operations that have to
 * meet: the two sides of a transfer, the legs of a conversion, or equal texts on opposite sides.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "ledger/prepare.hpp"
#include "support/days.hpp"
#include "support/test_ledger.hpp"

namespace korvelin {
namespace {

using ledger::LedgerOp;
using testing::TestLedger;

constexpr const char* kCard = "40817810000000012345";
constexpr const char* kSaving = "40817810000000067890";
constexpr const char* kDollars = "40817840000000011111";

using testing::january;

// One operation and the classification expected of it. The description doubles as the key by which
// the operation is found again and given its hand-picked category, so it must be unique in the
// table. Designated initialisers follow declaration order, so moving a field here breaks the rows
// that name it.
struct Row {
    std::string description;
    // Signed: negative is money out, positive is money in. The default of zero is a case of its
    // own: "Нулевая операция" leaves it unset and is expected as spending under "Прочее".
    std::int64_t kopecks = 0;
    // Left unset, the operation carries no kind, and the expected result has to follow from its
    // text, its sign and the registry.
    std::optional<statement::OpKind> kind = std::nullopt;
    std::string manual = "";                 // a hand-picked category
    std::vector<std::string> without = {};   // codes and names taken out of the directory
    std::string group;
    std::string category;
    // Unset means that no code may be written, which the test checks as strictly as a wrong code.
    // "Супермаркеты" is such a case: the category is expected, its code is not.
    std::optional<std::string> code = std::nullopt;
    // Set where the category text is a party's name and not one from the directory, as "Магазин
    // Ромашка" is for "Оплата РОМАШКА".
    bool party = false;
    // Whether the hand-picked category is expected to win. It doesn't simply follow from `manual`:
    // "Обмен валюты" has "Прочее" picked by hand, yet expects an empty category and false here.
    bool hand = false;
};

// The fields classification writes, for comparing whole operations.
auto classified(const LedgerOp& op) {
    return std::make_tuple(op.id, ledger::group_text(op.group), op.category.str(), op.category_code,
                           op.category_party, op.category_manual, op.pair);
}

// The directory without the named codes and names, as a database that never had them.
category::Categories without(category::Categories categories, const std::vector<std::string>& gone) {
    // The directory came in by value, so these edits stay in the copy and the shared book keeps
    // its own categories for the other rows.
    for (category::Category& c : categories.categories) {
        for (const std::string& g : gone) {
            // Only the code is dropped and the entry stays under its name. A name from the list is
            // changed instead, so that a lookup by the old name misses it.
            if (c.code == g) c.code.reset();
            if (c.name == g) c.name += " (другая)";
        }
    }
    return categories;
}

// Returns the first match as a reference into book.ops, good only as long as that book lives and
// its list is left alone.
const LedgerOp& only(const ledger::Book& book, std::string_view description) {
    for (const LedgerOp& op : book.ops)
        if (op.description == description) return op;
    // A mistyped description stops the test here, where returning some default operation would
    // compare the wrong thing.
    throw std::runtime_error("нет операции " + std::string(description));
}

// A registry with an own account alias, an untracked own party, a shop, an employer
// bound to "Зарплата", a refund party and the owner's full name.
void registry(TestLedger& ledger) {
    ledger.account("t-bank/karta", "Карта", kCard);
    ledger.account("alfa/nakop", "Копилка", kSaving);
    ledger.account("t-bank/usd", "Долларовый", kDollars, "USD");
    ledger.owner("Личный").owner_alias("ИВАНОВ ИВАН ИВАНОВИЧ");
    // Makes "Перевод НА КОПИЛКУ" an own transfer by its text alone, which is why it is expected as
    // "без пары" when its second side is absent.
    ledger.contract_alias(kSaving, "НА КОПИЛКУ");
    ledger.party("Вклад в другом банке", {.untracked = true, .bank = "sber"}).alias("Вклад в другом банке", "ДРУГОЙ БАНК");
    ledger.party("Магазин Ромашка").alias("Магазин Ромашка", "РОМАШКА");
    // The bound category is expected for incoming money only: 100 000.00 in becomes "Зарплата",
    // while 100.00 out to the same party is spending under the party's own name.
    ledger.party("Работодатель", {.category = "Зарплата"}).alias("Работодатель", "ООО РАБОТА");
    // Money in from this party is expected to count against spending: 400.00 received lands in
    // "трата" under "Продавец", not in income.
    ledger.party("Продавец", {.incoming = "refund"}).alias("Продавец", "ПРОДАВЕЦ");
}

const std::vector<Row>& rows() {
    // Built once, on first use, so that the suite's setup and the test walk the same rows.
    static const std::vector<Row> table = {
        // Investment kinds.
        {.description = "Купон ОФЗ 26238", .kopecks = 100000, .kind = statement::OpKind::coupon, .group = "поступление",
         .category = "Купоны", .code = "coupons"},
        {.description = "Купон с ручной категорией", .kopecks = 100000, .kind = statement::OpKind::coupon, .manual = "Инвестиции",
         .group = "вне итогов", .category = "Инвестиции", .hand = true},
        {.description = "Покупка бумаг", .kopecks = -500000, .kind = statement::OpKind::invest_trade, .group = "вне итогов",
         .category = "Покупка и продажа бумаг", .code = "securities"},
        {.description = "Покупка бумаг без категории", .kopecks = -500000, .kind = statement::OpKind::invest_trade,
         .without = {"securities"}, .group = "вне итогов", .category = ""},
        {.description = "Дивиденды без категории", .kopecks = 30000, .kind = statement::OpKind::dividend, .without = {"dividends"},
         .group = "поступление", .category = ""},
        {.description = "Удержание по дивидендам", .kopecks = -30000, .kind = statement::OpKind::dividend, .without = {"dividends"},
         .group = "трата", .category = ""},
        {.description = "Налог брокера", .kopecks = -10000, .kind = statement::OpKind::invest_tax, .group = "трата",
         .category = "Налоги и штрафы"},
        {.description = "Налог брокера без налогов", .kopecks = -10000, .kind = statement::OpKind::invest_tax,
         .without = {"Налоги и штрафы"}, .group = "трата", .category = "Прочее", .code = "other"},
        // Money within reach: a hand-picked category does not reach it.
        {.description = "Обмен валюты", .kopecks = -100000, .kind = statement::OpKind::conversion, .manual = "Прочее",
         .group = "конвертация", .category = ""},
        {.description = "Свой обмен", .kopecks = -100000, .kind = statement::OpKind::own_transfer, .group = "конвертация",
         .category = ""},
        {.description = "Перевод на вклад", .kopecks = -100000, .kind = statement::OpKind::sweep_to_deposit, .manual = "Прочее",
         .group = "внутри", .category = ""},
        // Own transfers without their second side.
        {.description = "Перевод НА КОПИЛКУ", .kopecks = -200000, .group = "без пары", .category = ""},
        {.description = "Перевод НА КОПИЛКУ своим", .kopecks = -200000, .manual = "Свой перевод", .group = "без пары",
         .category = "Свой перевод", .code = "own", .hand = true},
        {.description = "Перевод НА КОПИЛКУ на продукты", .kopecks = -200000, .manual = "Супермаркеты",
         .group = "трата", .category = "Супермаркеты", .hand = true},
        {.description = "Перевод в ДРУГОЙ БАНК", .kopecks = -300000, .group = "без пары", .category = ""},
        {.description = "Пополнение. Отправитель: ИВАНОВ ИВАН ИВАНОВИЧ.", .kopecks = 250000, .group = "без пары",
         .category = ""},
        {.description = "Перевод себе по номеру телефона", .kopecks = 250000, .group = "без пары", .category = ""},
        // People transfers, and the sender nobody named as own.
        {.description = "Перевод другу", .kopecks = -150000, .kind = statement::OpKind::transfer_out, .group = "трата",
         .category = "Переводы людям", .code = "people"},
        {.description = "Перевод другу без категории", .kopecks = -150000, .kind = statement::OpKind::transfer_out,
         .without = {"people"}, .group = "трата", .category = "Переводы людям"},
        {.description = "Перевод от друга", .kopecks = 150000, .kind = statement::OpKind::sbp_in, .group = "поступление",
         .category = "Прочие поступления", .code = "other_income"},
        {.description = "Пополнение. Отправитель: ПЕТРОВ ПЕТР ПЕТРОВИЧ.", .kopecks = 150000, .group = "поступление",
         .category = "Прочие поступления", .code = "other_income"},
        // Parties.
        {.description = "Оплата РОМАШКА", .kopecks = -70000, .group = "трата", .category = "Магазин Ромашка",
         .party = true},
        {.description = "Оплата по счёту 40702810900000001234", .kopecks = -80000, .group = "трата",
         .category = "Прочее", .code = "other"},
        {.description = "Зарплата ООО РАБОТА", .kopecks = 10000000, .group = "поступление", .category = "Зарплата",
         .code = "salary"},
        {.description = "Ошибочное списание ООО РАБОТА", .kopecks = -10000, .group = "трата",
         .category = "Работодатель", .party = true},
        {.description = "Оплата от ПРОДАВЕЦ", .kopecks = 40000, .group = "трата", .category = "Продавец", .party = true},
        // Rules and hand-picked categories.
        {.description = "PYATEROCHKA 1234 MOSCOW", .kopecks = -50000, .group = "трата", .category = "Супермаркеты"},
        {.description = "PYATEROCHKA на кофе", .kopecks = -50000, .manual = "Кафе и рестораны", .group = "трата",
         .category = "Кафе и рестораны", .hand = true},
        // System codes.
        {.description = "Отмена покупки", .kopecks = 40000, .kind = statement::OpKind::refund, .group = "трата", .category = "Возврат",
         .code = "refund"},
        {.description = "ВОЗВРАТ за товар", .kopecks = 40000, .group = "трата", .category = "Возврат", .code = "refund"},
        {.description = "Возврат без категории", .kopecks = 40000, .without = {"refund"}, .group = "трата",
         .category = "refund"},
        {.description = "Начисление на остаток", .kopecks = 5000, .kind = statement::OpKind::interest, .group = "поступление",
         .category = "Проценты", .code = "interest"},
        {.description = "Выплата ПРОЦЕНТОВ на остаток", .kopecks = 5000, .group = "поступление", .category = "Проценты",
         .code = "interest"},
        {.description = "Кэшбек за покупки", .kopecks = 3000, .group = "поступление", .category = "Кэшбэк",
         .code = "cashback"},
        {.description = "Нулевая операция", .group = "трата", .category = "Прочее", .code = "other"},
        {.description = "Комиссия за перевод", .kopecks = -10000, .kind = statement::OpKind::transfer_out, .group = "трата",
         .category = "Комиссия", .code = "fee"},
        {.description = "Плата за обслуживание", .kopecks = -10000, .kind = statement::OpKind::fee, .group = "трата",
         .category = "Комиссия", .code = "fee"},
        {.description = "Комиссия без категории", .kopecks = -10000, .without = {"fee"}, .group = "трата",
         .category = "fee"},
        {.description = "Поступление без категории", .kopecks = 10000, .without = {"other_income"},
         .group = "поступление", .category = "other_income"},
        {.description = "Списание без категории", .kopecks = -10000, .without = {"other"}, .group = "трата",
         .category = "other"},
    };
    return table;
}

// Holds one ledger and one book for the whole suite. The tests share them, so each works on its
// own copy of the operations and must leave the book as it found it.
class Classification : public ::testing::Test {
protected:
    // The order matters: the registry and the operations go in first, the flush follows, then the
    // hand-picked categories, which refer to operations by description. The book is built last so
    // that it is read from the finished ledger.
    static void SetUpTestSuite() {
        ledger_ = new TestLedger();
        registry(*ledger_);
        for (const Row& row : rows()) {
            auto& op = ledger_->op(kCard, january(10), row.kopecks, row.description);
            // Set through the reference op() returned, before the flush and before the next
            // operation is added.
            op.kind = row.kind;
        }
        ledger_->flush();
        for (const Row& row : rows())
            if (!row.manual.empty()) ledger_->manual(row.description, row.manual);
        book_ = new ledger::Book(ledger_->book());
    }
    static void TearDownTestSuite() {
        delete book_;
        delete ledger_;
    }

    static TestLedger* ledger_;
    static ledger::Book* book_;
};

TestLedger* Classification::ledger_ = nullptr;
ledger::Book* Classification::book_ = nullptr;

// Prepares each row as a list of one. All rows sit on the same card and day, so in a common list a
// neighbour could influence the outcome; alone, a row depends only on itself, the registry and the
// directory it is given.
TEST_F(Classification, EveryEdgeCaseAlone) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.description);
        // The reduced directory is handed to prepare separately, so one book serves rows with
        // different gaps. For "Перевод другу без категории" the code "people" is gone: the name
        // "Переводы людям" is still expected, but with no code.
        const auto categories = without(book_->categories, row.without);
        std::vector<LedgerOp> ops = {only(*book_, row.description)};
        ledger::prepare(*book_, ops, categories);
        const LedgerOp& op = ops[0];
        EXPECT_EQ(ledger::group_text(op.group), row.group);
        EXPECT_EQ(op.category.str(), row.category);
        EXPECT_EQ(op.category_code, row.code);
        EXPECT_EQ(op.category_party, row.party);
        EXPECT_EQ(op.category_manual, row.hand);
        // Holds for the whole table, since a list of one has no second side to link to.
        EXPECT_FALSE(op.pair);

        // A second pass over the classified copy changes nothing.
        const auto first = classified(op);
        // The input now already carries a group and a category. `op` refers to the same element
        // that is prepared again, so the earlier result had to be copied out as values for the
        // comparison to mean anything.
        ledger::prepare(*book_, ops, categories);
        EXPECT_EQ(classified(ops[0]), first);
    }
}

TEST_F(Classification, BookStaysUnclassified) {
    // A copy, because prepare writes its results into the list it is given. The loop below then
    // looks at the book's own operations, which must still have no group and no category.
    std::vector<LedgerOp> ops = book_->ops;
    ledger::prepare(*book_, ops, book_->categories);
    for (const LedgerOp& op : book_->ops) {
        EXPECT_EQ(op.group, ledger::OpGroup::none);
        EXPECT_TRUE(op.category.empty());
    }
}

// Here the rows do see each other, so the results are compared with those of the first pass and
// not with the table, whose expectations are for rows taken alone.
TEST_F(Classification, WholeListTwiceGivesTheSameResult) {
    std::vector<LedgerOp> ops = book_->ops;
    ledger::prepare(*book_, ops, book_->categories);
    // decltype does not evaluate ops[0]; it only names the tuple type, which classified() leaves
    // to deduction.
    std::vector<decltype(classified(ops[0]))> first;
    for (const LedgerOp& op : ops) first.push_back(classified(op));
    ledger::prepare(*book_, ops, book_->categories);
    for (std::size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(classified(ops[i]), first[i]) << ops[i].description.str();
}

// Lists whose operations meet: transfers, conversions and their hand-picked categories.
struct ClassificationLists : ::testing::Test {
    // Members are constructed before this body runs, so the ledger is ready for the registry.
    // GoogleTest makes a new fixture object per test, so operations and rules added by one test
    // don't reach another.
    ClassificationLists() { registry(ledger); }
    TestLedger ledger;

    // Classifies a copy and hands it back, leaving the book untouched.
    std::vector<LedgerOp> prepared(const ledger::Book& book) {
        std::vector<LedgerOp> ops = book.ops;
        ledger::prepare(book, ops, book.categories);
        return ops;
    }
    // The reference points into the list passed in, so callers keep the result of prepared() in a
    // local variable first. Searching a temporary list would leave the reference dangling.
    static const LedgerOp& find(const std::vector<LedgerOp>& ops, std::string_view description) {
        for (const LedgerOp& op : ops)
            if (op.description == description) return op;
        throw std::runtime_error("нет операции " + std::string(description));
    }
};

// 5 000.00 leaves the card on the 3rd and the same sum reaches the savings account on the 4th, so
// the two link and the hand-picked "Прочее" is ignored. Without a second side the choice does win,
// as the table row "Перевод НА КОПИЛКУ на продукты" shows.
TEST_F(ClassificationLists, PairedTransferKeepsItsGroupAgainstAManualChoice) {
    ledger.op(kCard, january(3), -500000, "Перевод НА КОПИЛКУ").kind = statement::OpKind::transfer_out;
    ledger.op(kSaving, january(4), 500000, "Пополнение с карты").kind = statement::OpKind::transfer_in;
    ledger.flush();
    ledger.manual("Перевод НА КОПИЛКУ", "Прочее");
    const ledger::Book book = ledger.book();
    const auto ops = prepared(book);
    const LedgerOp& out = find(ops, "Перевод НА КОПИЛКУ");
    const LedgerOp& in = find(ops, "Пополнение с карты");
    EXPECT_EQ(out.group, ledger::OpGroup::transfer);
    EXPECT_EQ(in.group, ledger::OpGroup::transfer);
    // `pair` holds the other side's id, and the link must be written on both operations.
    EXPECT_EQ(out.pair, in.id);
    EXPECT_EQ(in.pair, out.id);
    EXPECT_TRUE(out.category.empty());
    EXPECT_FALSE(out.category_manual);
}

TEST_F(ClassificationLists, ConversionLegsLinkedAfterClassification) {
    // Matches the rate given in the other leg's text exactly: 100.00 USD at 92.5 is 9 250.00
    // roubles.
    ledger.op(kCard, january(5), -925000, "Покупка валюты").kind = statement::OpKind::conversion;
    ledger.op(kDollars, january(5), 10000, "Зачисление купленной валюты USD по курсу 92.5").kind = statement::OpKind::conversion;
    // By rouble value at the central bank's rate: 200.00 USD at 90 is 18 000.00.
    ledger.op(kCard, january(6), -1810000, "Покупка валюты второй раз").kind = statement::OpKind::conversion;
    // This text names no rate, so only the stored one can relate the sums. The card paid 18 100.00
    // against a value of 18 000.00, about 0.6% more, so the match has to tolerate a small
    // difference.
    ledger.op(kDollars, january(6), 20000, "Зачисление второй покупки").kind = statement::OpKind::conversion;
    // Dated the 1st while the purchases are on the 5th and 6th, so a rate from an earlier day has
    // to serve.
    ledger.rate("USD", january(1), "90");
    const ledger::Book book = ledger.book();
    const auto ops = prepared(book);
    for (auto [rub, usd] : {std::pair{"Покупка валюты", "Зачисление купленной валюты USD по курсу 92.5"},
                            std::pair{"Покупка валюты второй раз", "Зачисление второй покупки"}}) {
        SCOPED_TRACE(rub);
        EXPECT_EQ(find(ops, rub).pair, find(ops, usd).id);
        EXPECT_EQ(find(ops, usd).pair, find(ops, rub).id);
        EXPECT_EQ(find(ops, rub).group, ledger::OpGroup::conversion);
        EXPECT_EQ(find(ops, usd).group, ledger::OpGroup::conversion);
    }
}

TEST_F(ClassificationLists, UnpairedTransferOutToAStrangerIsAPeopleTransfer) {
    // Same amount but on the same contract: no second side.
    ledger.op(kCard, january(3), -120000, "Перевод по номеру").kind = statement::OpKind::transfer_out;
    // Equal and opposite on the same day, but on the card itself. If prepare paired by amount and
    // date alone, these two would wrongly become an own transfer.
    ledger.op(kCard, january(3), 120000, "Перевод обратно").kind = statement::OpKind::transfer_in;
    const ledger::Book book = ledger.book();
    const auto ops = prepared(book);
    const LedgerOp& out = find(ops, "Перевод по номеру");
    EXPECT_EQ(out.category.str(), "Переводы людям");
    EXPECT_EQ(out.category_code, "people");
    EXPECT_FALSE(out.pair);
    // The incoming people transfer takes the ordinary income road.
    EXPECT_EQ(find(ops, "Перевод обратно").category_code, "other_income");
}

TEST_F(ClassificationLists, RepeatedTextsAreAnsweredBySide) {
    // The rules are asked once per distinct text and side: the same text on the two
    // sides must still reach the rule of its own side, every time it appears.
    ledger.rule("Кафе и рестораны", "ОБЩИЙ ТЕКСТ");
    // The same text as the rule above, so the text alone cannot decide; the spending or income
    // side of the category has to.
    ledger.rule("Зарплата", "ОБЩИЙ ТЕКСТ");
    ledger.op(kCard, january(3), -50000, "ОБЩИЙ ТЕКСТ");
    // The signs alternate on purpose. An answer remembered by text only would give this income the
    // "Кафе и рестораны" found for the 500.00 spent the day before, and the two later operations
    // check that both remembered answers are reused correctly.
    ledger.op(kCard, january(4), 70000, "ОБЩИЙ ТЕКСТ");
    ledger.op(kCard, january(5), -60000, "ОБЩИЙ ТЕКСТ");
    ledger.op(kCard, january(6), 80000, "ОБЩИЙ ТЕКСТ");
    const ledger::Book book = ledger.book();
    const auto ops = prepared(book);
    // Stops here on a wrong count, since the loop below would pass over an empty list without
    // checking anything.
    ASSERT_EQ(ops.size(), 4u);
    for (const LedgerOp& op : ops) {
        // The descriptions are identical, so the amount is what tells a failing operation apart.
        SCOPED_TRACE(op.amount.to_string());
        const bool spending = op.amount.sign() < 0;
        EXPECT_EQ(op.category.str(), spending ? "Кафе и рестораны" : "Зарплата");
        EXPECT_EQ(op.group, spending ? ledger::OpGroup::spending : ledger::OpGroup::income);
    }
}

}  // namespace
}  // namespace korvelin
