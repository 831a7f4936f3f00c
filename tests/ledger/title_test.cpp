#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/unicode.hpp"
#include "ledger/book.hpp"
#include "ledger/title.hpp"

namespace korvelin {
namespace {

struct TitleCase {
    std::string_view text;
    std::string_view kind;
    std::string_view title;
};

// One row per rule, in the order the rules are tried, then the fallback and the limits.
constexpr TitleCase kCases[] = {
    // Fixed titles by kind win over any text; the kind is compared exactly.
    {"Капитализация по вкладу", "interest", "Проценты"},
    {"Перевод на вклад Копилка", "sweep_to_deposit", "Пополнение вклада"},
    {"Оплата в SHOP 42 MOSCOW RUS", "sweep_from_deposit", "Выплата из вклада"},
    {"Вознаграждение. Проценты", "Interest", "Вознаграждение"},
    // 1: a card terminal path, the MCC and the trailing number dropped.
    {R"(Операция по карте 643\RUS\MOSCOW\YANDEX*5815*EDA MCC5814)", "card_purchase", "YANDEX EDA"},
    {R"(Оплата в \RU\KAZAN\PYATEROCHKA 1234)", "card_purchase", "PYATEROCHKA"},
    // 2, 3, 12: currency bought and sold.
    {"Зачисление купленной валюты USD по курсу 92.5", "conversion", "Покупка USD"},
    {"Зачисление проданой валюты EUR", "conversion", "Продажа EUR"},
    {"Зачисление проданной валюты CNY по курсу 12.7", "conversion", "Продажа CNY"},
    {"Списание проданной валюты EUR", "conversion", "Продажа EUR"},
    // 4: the Latin C; the tax note and the final full stop are not part of the name.
    {"Перевод C1234 через Систему быстрых платежей от Иван И. Без НДС", "sbp_in", "Перевод СБП от Иван И"},
    {"Перевод C99 через Систему быстрых платежей на Мария П.", "transfer_out", "Перевод СБП на Мария П"},
    // A Cyrillic С is no rule 4: the fallback cuts at the first full stop.
    {"Перевод С1234 через Систему быстрых платежей от Иван И. Без НДС", "sbp_in",
     "Перевод С1234 через Систему быстрых платежей от Иван И"},
    // 5.
    {"Перевод через СБП от Петр П. (Сбербанк)", "sbp_in", "Перевод СБП от Петр П."},
    // 6 (place removed), 7 (the Latin "g." and what follows removed), 8 (unchanged).
    {"Возврат средств по операции оплаты OZON 12 MOSCOW RUS", "refund", "Возврат: OZON"},
    {"Возврат средств по оплате WILDBERRIES g. Moskva", "refund", "Возврат: WILDBERRIES"},
    {"Возврат средств по оплате PAY*LAMODA", "refund", "Возврат: LAMODA"},
    {"Возврат средств СБП QR (Магазин 7)", "refund", "Возврат: Магазин 7"},
    // 9.
    {"Возврат покупки через СБП. Возврат за заказ.", "refund", "Возврат покупки"},
    {"Возврат покупки через СБП. Магазин.", "refund", "Возврат: Магазин"},
    // 10, 11.
    {"Отмена оплаты услуг MTS 123", "refund", "Отмена: MTS"},
    {"Отмена операции оплаты KFC 5 KAZAN RUS", "refund", "Отмена: KFC"},
    // 13 keeps the name as written; 14 and 15 rewrite it.
    {"Оплата СБП QR (Кофейня 24)", "card_purchase", "Кофейня 24"},
    {"Оплата товаров и услуг ALIPAY*SELLER", "card_purchase", "SELLER"},
    {"Оплата товаров и услуг YANDEX*5815*GO", "card_purchase", "YANDEX GO"},
    {"Оплата товаров и услуг 12pay*MERCHANT 7", "card_purchase", "MERCHANT"},
    {"Оплата в SHOP 42 MOSCOW RUS", "card_purchase", "SHOP"},
    {"Оплата в WECHAT*STORE BEIJING CHN", "card_purchase", "STORE"},
    // 16 only for a text that begins with "Платеж".
    {"Платеж по реквизитам. Получатель ООО Ромашка 1234", "transfer_out", "ООО Ромашка"},
    {"Перевод. Получатель Иван Иванов", "transfer_out", "Перевод"},
    // 17, 18.
    {"KAZ, ALMATY SMALL 12", "card_purchase", "ALMATY SMALL"},
    {"Оплата по QR. Наименование ТСП получателя: ИП Сидоров Идентификатор 123", "card_purchase", "ИП Сидоров"},
    // 19-21 on the lower-cased text.
    {"Списание в счет погашения ссудной задолженности по договору", "loan_payment", "Погашение основного долга"},
    {"ПОГАШЕНИЯ ПРОЦЕНТОВ ПО ДОГОВОРУ", "loan_payment", "Погашение процентов по кредиту"},
    {"Уплата процентов по вкладу", "other", "Проценты"},
    {"Выплата процентов за май", "other", "Проценты"},
    {"ПРОЦЕНТЫ на остаток", "other", "Проценты"},
    // 22 needs "СБП"; 23.
    {"Банковский ордер. Перевод СБП от Ивана", "sbp_in", "Перевод СБП"},
    {"Банковский ордер. Перевод между счетами", "transfer_in", "Банковский ордер"},
    {"Платежное поручение. Назначение платежа: Осуществление операции перевода средств", "transfer_in",
     "Перевод"},
    // The fallback: cut at ". ", ", ", a final full stop or " за период ", then the tax note.
    {"Комиссия за обслуживание, за период с 01.01 по 31.01", "fee", "Комиссия за обслуживание"},
    {"Абонентская плата за период январь", "fee", "Абонентская плата"},
    {"Кэшбэк по программе.", "other", "Кэшбэк по программе"},
    {"Перевод между счетами Без НДС", "transfer_out", "Перевод между счетами"},
    {"Зарплата за май Без налога (НДС)", "transfer_in", "Зарплата за май"},
    // Squeezing lets a rule match across line breaks and runs of spaces.
    {"Оплата   товаров и\nуслуг\tSHOP*12*MARKET  ", "card_purchase", "SHOP MARKET"},
    {"  Перевод C5 через\r\nСистему быстрых платежей от  Анна  Б.", "sbp_in", "Перевод СБП от Анна Б"},
    {"", "card_purchase", ""},
    {" \n\t ", "card_purchase", ""},
};

TEST(Titles, EveryRuleInOrder) {
    for (const TitleCase& c : kCases) {
        EXPECT_EQ(title::normalize(c.text, c.kind), c.title) << "text: " << c.text << " kind: " << c.kind;
    }
}

std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(Titles, LongTextIsCutTo89CharactersAndEllipsis) {
    const std::string text = repeat("Ж", 120);
    const std::string title = title::normalize(text, "other");
    EXPECT_EQ(title, repeat("Ж", 89) + "…");
    EXPECT_EQ(unicode::char_count(title), 90u);
}

TEST(Titles, CutDropsTrailingSpaceBeforeEllipsis) {
    // The 89th character is a space (no cut point: no full stop or comma).
    const std::string text = repeat("Б", 88) + " " + repeat("В", 31);
    ASSERT_EQ(unicode::char_count(text), 120u);
    EXPECT_EQ(title::normalize(text, "other"), repeat("Б", 88) + "…");
}

TEST(Titles, NinetyCharactersStayWhole) {
    const std::string text = repeat("Д", 90);
    EXPECT_EQ(title::normalize(text, "other"), text);
}

TEST(Titles, RuleResultsAreLimitedToo) {
    const std::string merchant = repeat("M", 100);
    EXPECT_EQ(title::normalize("Оплата СБП QR (" + merchant + ")", "card_purchase"), repeat("M", 89) + "…");
}

TEST(Titles, RewriteTidiesMerchantText) {
    EXPECT_EQ(title::rewrite("  ALIPAY*SELLER  "), "SELLER");
    EXPECT_EQ(title::rewrite("wechat*SHOP"), "SHOP");
    EXPECT_EQ(title::rewrite("YANDEX*5815*GO"), "YANDEX GO");
    EXPECT_EQ(title::rewrite("SHOP 42"), "SHOP");
    EXPECT_EQ(title::rewrite("42"), "42");
    EXPECT_EQ(title::rewrite("   "), "");
}

TEST(Titles, OperationTitleUsesDescriptionAndKind) {
    ledger::LedgerOp op;
    op.description = ledger::SharedText("Оплата в SHOP 42 MOSCOW RUS");
    op.text = ledger::SharedText("что-то другое");
    EXPECT_EQ(ledger::title(op), "SHOP");
    op.kind_text = ledger::SharedText("interest");
    op.kind = statement::OpKind::interest;
    EXPECT_EQ(ledger::title(op), "Проценты");
}

}  // namespace
}  // namespace korvelin
