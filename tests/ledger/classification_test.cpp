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

struct Row {
    std::string description;
    std::int64_t kopecks = 0;
    std::string kind = "";
    std::string manual = "";                 // a hand-picked category
    std::vector<std::string> without = {};   // codes and names taken out of the directory
    std::string group;
    std::string category;
    std::optional<std::string> code = std::nullopt;
    bool party = false;
    bool hand = false;
};

// The fields classification writes, for comparing whole operations.
auto classified(const LedgerOp& op) {
    return std::make_tuple(op.id, ledger::group_text(op.group), op.category.str(), op.category_code,
                           op.category_party, op.category_manual, op.pair);
}

// The directory without the named codes and names, as a database that never had them.
category::Categories without(category::Categories categories, const std::vector<std::string>& gone) {
    for (category::Category& c : categories.categories) {
        for (const std::string& g : gone) {
            if (c.code == g) c.code.reset();
            if (c.name == g) c.name += " (другая)";
        }
    }
    return categories;
}

const LedgerOp& only(const ledger::Book& book, std::string_view description) {
    for (const LedgerOp& op : book.ops)
        if (op.description == description) return op;
    throw std::runtime_error("нет операции " + std::string(description));
}

// A registry with an own account alias, an untracked own party, a shop, an employer
// bound to "Зарплата", a refund party and the owner's full name.
void registry(TestLedger& ledger) {
    ledger.account("t-bank/karta", "Карта", kCard);
    ledger.account("alfa/nakop", "Копилка", kSaving);
    ledger.account("t-bank/usd", "Долларовый", kDollars, "USD");
    ledger.owner("Личный").owner_alias("ИВАНОВ ИВАН ИВАНОВИЧ");
    ledger.contract_alias(kSaving, "НА КОПИЛКУ");
    ledger.party("Вклад в другом банке", {.untracked = true, .bank = "sber"}).alias("Вклад в другом банке", "ДРУГОЙ БАНК");
    ledger.party("Магазин Ромашка").alias("Магазин Ромашка", "РОМАШКА");
    ledger.party("Работодатель", {.category = "Зарплата"}).alias("Работодатель", "ООО РАБОТА");
    ledger.party("Продавец", {.incoming = "refund"}).alias("Продавец", "ПРОДАВЕЦ");
}

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        // Investment kinds.
        {"Купон ОФЗ 26238", 100000, "coupon", "", {}, "поступление", "Купоны", "coupons"},
        {"Купон с ручной категорией", 100000, "coupon", "Инвестиции", {}, "вне итогов", "Инвестиции", std::nullopt, false, true},
        {"Покупка бумаг", -500000, "invest_trade", "", {}, "вне итогов", "Покупка и продажа бумаг", "securities"},
        {"Покупка бумаг без категории", -500000, "invest_trade", "", {"securities"}, "вне итогов", ""},
        {"Дивиденды без категории", 30000, "dividend", "", {"dividends"}, "поступление", ""},
        {"Удержание по дивидендам", -30000, "dividend", "", {"dividends"}, "трата", ""},
        {"Налог брокера", -10000, "invest_tax", "", {}, "трата", "Налоги и штрафы"},
        {"Налог брокера без налогов", -10000, "invest_tax", "", {"Налоги и штрафы"}, "трата", "Прочее", "other"},
        // Money within reach: a hand-picked category does not reach it.
        {"Обмен валюты", -100000, "conversion", "Прочее", {}, "конвертация", ""},
        {"Свой обмен", -100000, "own_transfer", "", {}, "конвертация", ""},
        {"Перевод на вклад", -100000, "sweep_to_deposit", "Прочее", {}, "внутри", ""},
        // Own transfers without their second side.
        {"Перевод НА КОПИЛКУ", -200000, "", "", {}, "без пары", ""},
        {"Перевод НА КОПИЛКУ своим", -200000, "", "Свой перевод", {}, "без пары", "Свой перевод", "own", false, true},
        {"Перевод НА КОПИЛКУ на продукты", -200000, "", "Супермаркеты", {}, "трата", "Супермаркеты", std::nullopt, false, true},
        {"Перевод в ДРУГОЙ БАНК", -300000, "", "", {}, "без пары", ""},
        {"Пополнение. Отправитель: ИВАНОВ ИВАН ИВАНОВИЧ.", 250000, "", "", {}, "без пары", ""},
        {"Перевод себе по номеру телефона", 250000, "", "", {}, "без пары", ""},
        // People transfers, and the sender nobody named as own.
        {"Перевод другу", -150000, "transfer_out", "", {}, "трата", "Переводы людям", "people"},
        {"Перевод другу без категории", -150000, "transfer_out", "", {"people"}, "трата", "Переводы людям"},
        {"Перевод от друга", 150000, "sbp_in", "", {}, "поступление", "Прочие поступления", "other_income"},
        {"Пополнение. Отправитель: ПЕТРОВ ПЕТР ПЕТРОВИЧ.", 150000, "", "", {}, "поступление", "Прочие поступления", "other_income"},
        // Parties.
        {"Оплата РОМАШКА", -70000, "", "", {}, "трата", "Магазин Ромашка", std::nullopt, true},
        {"Оплата по счёту 40702810900000001234", -80000, "", "", {}, "трата", "Прочее", "other"},
        {"Зарплата ООО РАБОТА", 10000000, "", "", {}, "поступление", "Зарплата", "salary"},
        {"Ошибочное списание ООО РАБОТА", -10000, "", "", {}, "трата", "Работодатель", std::nullopt, true},
        {"Оплата от ПРОДАВЕЦ", 40000, "", "", {}, "трата", "Продавец", std::nullopt, true},
        // Rules and hand-picked categories.
        {"PYATEROCHKA 1234 MOSCOW", -50000, "", "", {}, "трата", "Супермаркеты", std::nullopt},
        {"PYATEROCHKA на кофе", -50000, "", "Кафе и рестораны", {}, "трата", "Кафе и рестораны", std::nullopt, false, true},
        // System codes.
        {"Отмена покупки", 40000, "refund", "", {}, "трата", "Возврат", "refund"},
        {"ВОЗВРАТ за товар", 40000, "", "", {}, "трата", "Возврат", "refund"},
        {"Возврат без категории", 40000, "", "", {"refund"}, "трата", "refund"},
        {"Начисление на остаток", 5000, "interest", "", {}, "поступление", "Проценты", "interest"},
        {"Выплата ПРОЦЕНТОВ на остаток", 5000, "", "", {}, "поступление", "Проценты", "interest"},
        {"Кэшбек за покупки", 3000, "", "", {}, "поступление", "Кэшбэк", "cashback"},
        {"Нулевая операция", 0, "", "", {}, "трата", "Прочее", "other"},
        {"Комиссия за перевод", -10000, "transfer_out", "", {}, "трата", "Комиссия", "fee"},
        {"Плата за обслуживание", -10000, "fee", "", {}, "трата", "Комиссия", "fee"},
        {"Комиссия без категории", -10000, "", "", {"fee"}, "трата", "fee"},
        {"Поступление без категории", 10000, "", "", {"other_income"}, "поступление", "other_income"},
        {"Списание без категории", -10000, "", "", {"other"}, "трата", "other"},
    };
    return table;
}

class Classification : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ledger_ = new TestLedger();
        registry(*ledger_);
        for (const Row& row : rows()) {
            auto& op = ledger_->op(kCard, january(10), row.kopecks, row.description);
            if (!row.kind.empty()) op.kind = row.kind;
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

TEST_F(Classification, EveryEdgeCaseAlone) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.description);
        const auto categories = without(book_->categories, row.without);
        std::vector<LedgerOp> ops = {only(*book_, row.description)};
        ledger::prepare(*book_, ops, categories);
        const LedgerOp& op = ops[0];
        EXPECT_EQ(ledger::group_text(op.group), row.group);
        EXPECT_EQ(op.category.str(), row.category);
        EXPECT_EQ(op.category_code, row.code);
        EXPECT_EQ(op.category_party, row.party);
        EXPECT_EQ(op.category_manual, row.hand);
        EXPECT_FALSE(op.pair);

        // A second pass over the classified copy changes nothing.
        const auto first = classified(op);
        ledger::prepare(*book_, ops, categories);
        EXPECT_EQ(classified(ops[0]), first);
    }
}

TEST_F(Classification, BookStaysUnclassified) {
    std::vector<LedgerOp> ops = book_->ops;
    ledger::prepare(*book_, ops, book_->categories);
    for (const LedgerOp& op : book_->ops) {
        EXPECT_EQ(op.group, ledger::OpGroup::none);
        EXPECT_TRUE(op.category.empty());
    }
}

TEST_F(Classification, WholeListTwiceGivesTheSameResult) {
    std::vector<LedgerOp> ops = book_->ops;
    ledger::prepare(*book_, ops, book_->categories);
    std::vector<decltype(classified(ops[0]))> first;
    for (const LedgerOp& op : ops) first.push_back(classified(op));
    ledger::prepare(*book_, ops, book_->categories);
    for (std::size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(classified(ops[i]), first[i]) << ops[i].description.str();
}

// Lists whose operations meet: transfers, conversions and their hand-picked categories.
struct ClassificationLists : ::testing::Test {
    ClassificationLists() { registry(ledger); }
    TestLedger ledger;

    std::vector<LedgerOp> prepared(const ledger::Book& book) {
        std::vector<LedgerOp> ops = book.ops;
        ledger::prepare(book, ops, book.categories);
        return ops;
    }
    static const LedgerOp& find(const std::vector<LedgerOp>& ops, std::string_view description) {
        for (const LedgerOp& op : ops)
            if (op.description == description) return op;
        throw std::runtime_error("нет операции " + std::string(description));
    }
};

TEST_F(ClassificationLists, PairedTransferKeepsItsGroupAgainstAManualChoice) {
    ledger.op(kCard, january(3), -500000, "Перевод НА КОПИЛКУ").kind = "transfer_out";
    ledger.op(kSaving, january(4), 500000, "Пополнение с карты").kind = "transfer_in";
    ledger.flush();
    ledger.manual("Перевод НА КОПИЛКУ", "Прочее");
    const ledger::Book book = ledger.book();
    const auto ops = prepared(book);
    const LedgerOp& out = find(ops, "Перевод НА КОПИЛКУ");
    const LedgerOp& in = find(ops, "Пополнение с карты");
    EXPECT_EQ(out.group, ledger::OpGroup::transfer);
    EXPECT_EQ(in.group, ledger::OpGroup::transfer);
    EXPECT_EQ(out.pair, in.id);
    EXPECT_EQ(in.pair, out.id);
    EXPECT_TRUE(out.category.empty());
    EXPECT_FALSE(out.category_manual);
}

TEST_F(ClassificationLists, ConversionLegsLinkedAfterClassification) {
    ledger.op(kCard, january(5), -925000, "Покупка валюты").kind = "conversion";
    ledger.op(kDollars, january(5), 10000, "Зачисление купленной валюты USD по курсу 92.5").kind = "conversion";
    // By rouble value at the central bank's rate: 200.00 USD at 90 is 18 000.00.
    ledger.op(kCard, january(6), -1810000, "Покупка валюты второй раз").kind = "conversion";
    ledger.op(kDollars, january(6), 20000, "Зачисление второй покупки").kind = "conversion";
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
    ledger.op(kCard, january(3), -120000, "Перевод по номеру").kind = "transfer_out";
    ledger.op(kCard, january(3), 120000, "Перевод обратно").kind = "transfer_in";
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
    ledger.rule("Зарплата", "ОБЩИЙ ТЕКСТ");
    ledger.op(kCard, january(3), -50000, "ОБЩИЙ ТЕКСТ");
    ledger.op(kCard, january(4), 70000, "ОБЩИЙ ТЕКСТ");
    ledger.op(kCard, january(5), -60000, "ОБЩИЙ ТЕКСТ");
    ledger.op(kCard, january(6), 80000, "ОБЩИЙ ТЕКСТ");
    const ledger::Book book = ledger.book();
    const auto ops = prepared(book);
    ASSERT_EQ(ops.size(), 4u);
    for (const LedgerOp& op : ops) {
        SCOPED_TRACE(op.amount.to_string());
        const bool spending = op.amount.sign() < 0;
        EXPECT_EQ(op.category.str(), spending ? "Кафе и рестораны" : "Зарплата");
        EXPECT_EQ(op.group, spending ? ledger::OpGroup::spending : ledger::OpGroup::income);
    }
}

}  // namespace
}  // namespace korvelin
