/*
 * Lays out bank statements as positioned pieces of text, and lists the operations a parser should
 * find in the short one. yandex_statement() is a fixed three-page sample covering the odd cases,
 * and yandex_operations() gives its expected result in the same order, so the two are changed
 * together. long_yandex_statement() repeats a plain payment over as many pages as asked and works
 * out its totals at the end. Pages count from 0 and vertical positions fall towards the bottom of
 * the page.
 */
#include "support/yandex_statement.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "parsers/yandex.hpp"
#include "statement/op_kind.hpp"
#include "support/days.hpp"

namespace korvelin::testing {
namespace {

using kind = statement::OpKind;

// Column positions: description, operation date, time, processing date, card, the
// amount in the operation's currency and its sign, the amount in roubles and "₽".
constexpr double kText = 20;
constexpr double kOperationDate = 211.2;
constexpr double kTime = 234.5;
constexpr double kProcessed = 281.2;
constexpr double kCard = 345;
constexpr double kOpAmount = 390;
constexpr double kOpCurrency = 455;
constexpr double kAmount = 475;
constexpr double kRouble = 540;
// The values of the balance and total lines stand here, close to the amount column but not on it.
constexpr double kValue = 480;

void add_header(Layout& l) {
    l.push_back({0, kText, 800, "АО «Яндекс Банк»"});
    l.push_back({0, kText, 786, "Выписка по договору № ДКБ-0042817 от 12.05.2023"});
    l.push_back({0, kText, 772, "Выписка по Договору за период с 01.03.2024 по 31.03.2024"});
    l.push_back({0, kText, 750, "Клиент: Орлова Ксения Павловна"});
    l.push_back({0, kText, 736, "Номер счёта"});
    l.push_back({0, 200, 736, "40817810700001234567"});
    l.push_back({0, kText, 722, "Дата 01.04.2024"});
    l.push_back({0, kText, 690, "Входящий остаток"});
    // long_yandex_statement() finds this cell by its exact text to put its own balance in, so a
    // change here must be made there too.
    l.push_back({0, kValue, 690, "5 000,00 ₽"});
}

// The titles take three lines, 9 apart, and some columns use only the first or the first two.
// Callers put the first operation 40 below top, clear of the last line.
void add_table_header(Layout& l, unsigned page, double top) {
    l.push_back({page, kText, top, "Описание операции"});
    l.push_back({page, kOperationDate, top, "Дата"});
    l.push_back({page, kProcessed, top, "Дата"});
    l.push_back({page, kCard, top, "Карта Сумма в валюте"});
    l.push_back({page, kAmount, top, "Сумма в рублях"});
    l.push_back({page, kOperationDate, top - 9, "операции"});
    l.push_back({page, kProcessed, top - 9, "обработки"});
    l.push_back({page, kOpAmount, top - 9, "Договора"});
    l.push_back({page, kOperationDate, top - 18, "МСК"});
}

// Texts are kept as the statement prints them: a long dash for minus, a decimal comma, spaces
// between thousands. Values are given by position, and the time comes after both amounts although
// it is printed under the operation date.
struct Operation {
    const char* description;
    const char* date;  // nullptr: printed at the end of the description instead
    const char* processed;
    const char* card;  // nullptr: no card
    const char* op_amount;
    const char* op_currency;
    const char* amount;
    const char* time;              // nullptr: no time line
    const char* more = nullptr;    // a second description line
};

void add_operation(Layout& l, unsigned page, double top, const Operation& op) {
    l.push_back({page, kText, top, op.description});
    // A missing value adds no cell at all, as opposed to a cell with empty text.
    if (op.date) l.push_back({page, kOperationDate, top, op.date});
    l.push_back({page, kProcessed, top, op.processed});
    if (op.card) l.push_back({page, kCard, top, op.card});
    l.push_back({page, kOpAmount, top, op.op_amount});
    l.push_back({page, kOpCurrency, top, op.op_currency});
    l.push_back({page, kAmount, top, op.amount});
    l.push_back({page, kRouble, top, "₽"});
    if (op.more) l.push_back({page, kText, top - 9, op.more});
    if (op.time) l.push_back({page, kTime, top - 9, op.time});
}

// The page count is fixed at three, so this serves the short statement only; the long one writes
// its own page ends.
void add_page_end(Layout& l, unsigned page) {
    if (page < 2) l.push_back({page, kText, 60, "Продолжение на следующей странице"});
    l.push_back({page, kText, 40, "Страница " + std::to_string(page + 1) + " из 3"});
}

}  // namespace

// The sums agree to the kopeck: 5 000,00 + 20 475,40 - 13 815,06 = 11 660,34. An operation in
// another currency counts by its amount in roubles, so an added or changed operation also changes
// the totals and the closing balance on the last page.
Layout yandex_statement() {
    Layout l;
    add_header(l);
    // The first table starts lower because the statement's own header fills the top of page 0;
    // later pages start at 800.
    add_table_header(l, 0, 670);
    add_operation(l, 0, 630, {"Пополнение с карты другого банка", "01.03.2024", "01.03.2024", nullptr, "+20 000,00",
                              "₽", "+20 000,00", "в 10:02"});
    add_operation(l, 0, 600, {"Оплата в Кофейня «Зерно»", "02.03.2024", "03.03.2024", "*5521", "–350,00", "₽",
                              "–350,00", "в 08:41"});
    // Paid in dollars and charged in roubles, with a second description line: both amounts differ
    // and both have to be read.
    add_operation(l, 0, 570, {"Оплата в APPLE.COM/BILL", "04.03.2024", "05.03.2024", "*5521", "–12,00", "$",
                              "–1 140,50", "в 23:15", "Подписка"});
    add_operation(l, 0, 540, {"Возврат Кофейня «Зерно»", "06.03.2024", "06.03.2024", "*5521", "+350,00", "₽",
                              "+350,00", "в 12:30"});
    // The operation date closes the description and the date cell is missing, so only the
    // processing date stands in a column of its own.
    add_operation(l, 0, 510, {"Перевод по номеру телефона 07.03.2024", nullptr, "08.03.2024", nullptr, "–2 500,00",
                              "₽", "–2 500,00", nullptr, "Получатель: Анна Б."});
    add_page_end(l, 0);

    add_table_header(l, 1, 800);
    add_operation(l, 1, 760, {"Оплата в Такси-Тест", "10.03.2024", "10.03.2024", "*5521", "–480,00", "₽",
                              "–480,00", "в 22:47"});
    add_operation(l, 1, 730, {"Проценты на остаток", "15.03.2024", "15.03.2024", nullptr, "+125,40", "₽", "+125,40",
                              nullptr});
    add_operation(l, 1, 700, {"Оплата в Аптека №1", "18.03.2024", "19.03.2024", "*5521", "–1 234,56", "₽",
                              "–1 234,56", "в 19:20", "Москва"});
    add_operation(l, 1, 670, {"Оплата в Steam", "20.03.2024", "21.03.2024", "*5521", "–9,99", "€", "–1 010,00",
                              "в 01:05"});
    add_page_end(l, 1);

    add_table_header(l, 2, 800);
    add_operation(l, 2, 760, {"Перевод на карту Альфа-Банка", "25.03.2024", "25.03.2024", nullptr, "–5 000,00", "₽",
                              "–5 000,00", "в 09:00"});
    add_operation(l, 2, 730, {"Оплата в Пятёрочка-Тест", "30.03.2024", "31.03.2024", "*5521", "–2 100,00", "₽",
                              "–2 100,00", "в 20:12"});
    // This block lies in the description column right under the last operation, with neither dates
    // nor amounts, where it could be taken for more description lines.
    l.push_back({2, kText, 690, "С уважением,"});
    l.push_back({2, kText, 678, "Начальник отдела сопровождения операций по"});
    l.push_back({2, kText, 666, "платёжным картам"});
    l.push_back({2, kText, 654, "АО «Яндекс Банк»"});
    // The initials come from the parser's own constant, so the sample follows when that changes.
    l.push_back({2, kText, 642, std::string(parsers::yandex::kSignerInitials) + " Тестова"});
    l.push_back({2, kText, 620, "Исходящий остаток"});
    l.push_back({2, kValue, 620, "11 660,34 ₽"});
    l.push_back({2, kText, 606, "Всего расходных операций"});
    l.push_back({2, kValue, 606, "–13 815,06 ₽"});
    l.push_back({2, kText, 592, "Всего приходных операций"});
    l.push_back({2, kValue, 592, "+20 475,40 ₽"});
    add_page_end(l, 2);
    return l;
}

// Needs at least one page, since the closing lines go on page pages - 1. Each page has 20
// payments, and the opening balance is filled in last because it depends on their sum.
Layout long_yandex_statement(int pages) {
    Layout l;
    add_header(l);
    long long expense = 0;  // kopecks
    for (int p = 0; p < pages; ++p) {
        const auto page = static_cast<unsigned>(p);
        add_table_header(l, page, p == 0 ? 670 : 800);
        double top = p == 0 ? 630 : 760;
        // Twenty rows 28 apart fit above the page end: on page 0 the last one stands at 630 - 19 *
        // 28 = 98 and its second line at 89, above the continuation line at 60.
        for (int row = 0; row < 20; ++row, top -= 28) {
            const int n = p * 20 + row;
            // Amounts run from 100,00 to 189,99 and start over after 9000 rows, so neighbouring
            // payments differ by a kopeck.
            const long long kopecks = 10'000 + n % 9'000;
            expense += kopecks;
            // Kopecks below ten need a leading zero: row 5 has 10005 kopecks and prints –100,05,
            // not –100,5.
            const std::string amount = "–" + std::to_string(kopecks / 100) + "," +
                                       (kopecks % 100 < 10 ? "0" : "") + std::to_string(kopecks % 100);
            // The remainder by 28 keeps the day between 01 and 28, inside the March period the
            // header states.
            const std::string day = ::fmt::format("{:02}.03.2024", n % 28 + 1);
            l.push_back({page, kText, top, "Оплата в Магазин " + std::to_string(n % 97)});
            l.push_back({page, kOperationDate, top, day});
            l.push_back({page, kProcessed, top, day});
            l.push_back({page, kCard, top, "*5521"});
            l.push_back({page, kOpAmount, top, amount});
            l.push_back({page, kOpCurrency, top, "₽"});
            l.push_back({page, kAmount, top, amount});
            l.push_back({page, kRouble, top, "₽"});
            l.push_back({page, kText, top - 9, "Москва"});
            l.push_back({page, kTime, top - 9, "в 12:00"});
        }
        if (p + 1 < pages) l.push_back({page, kText, 60, "Продолжение на следующей странице"});
        l.push_back({page, kText, 40, "Страница " + std::to_string(p + 1) + " из " + std::to_string(pages)});
    }
    const auto last = static_cast<unsigned>(pages - 1);
    // The opening balance covers every payment: a long statement's closing one never goes
    // below zero.
    const long long opening = std::max<long long>(500'000'000, expense);
    // One page spends 200190 kopecks, so 500000000 leaves 499799810, printed as 4997998,10 ₽. Once
    // the payments exceed the fixed opening sum, the opening balance equals them and this is 0.
    const long long closing = opening - expense;
    // Meant for sums of zero or more: a negative one would put a minus on the kopecks too. The
    // expense total therefore gets its dash outside.
    auto money = [](long long k) {
        return std::to_string(k / 100) + "," + (k % 100 < 10 ? "0" : "") + std::to_string(k % 100) + " ₽";
    };
    // Done before the closing lines are added, while the header's balance is still the only cell
    // with this text.
    cell(l, "5 000,00 ₽").text = money(opening);
    // The closing lines stand below the page number at 40, where even a full first page leaves
    // room.
    l.push_back({last, kText, 30, "Исходящий остаток"});
    l.push_back({last, kValue, 30, money(closing)});
    l.push_back({last, kText, 20, "Всего расходных операций"});
    l.push_back({last, kValue, 20, "–" + money(expense)});
    l.push_back({last, kText, 10, "Всего приходных операций"});
    l.push_back({last, kValue, 10, "0,00 ₽"});
    return l;
}

// Values are in the parser's form, not the printed one: a decimal point, a plain minus, no spaces
// between thousands, the card without its asterisk. For purchases abroad amount is the rouble sum,
// and op_amount carries the foreign one without a sign: –12,00 $ becomes 12.00.
std::vector<ExpectedOperation> yandex_operations() {
    // Only card purchases and the refund expect a kind; the top-up, the transfers and the interest
    // leave it at its default.
    const statement::OpKind purchase(kind::card_purchase), refund(kind::refund);
    return {
        {.date = ymd(2024, 3, 1), .book_date = ymd(2024, 3, 1), .time = "10:02", .amount = "20000.00",
         .description = "Пополнение с карты другого банка"},
        {.date = ymd(2024, 3, 2), .book_date = ymd(2024, 3, 3), .time = "08:41", .amount = "-350.00",
         .description = "Оплата в Кофейня «Зерно»", .card = "5521", .kind = purchase},
        {.date = ymd(2024, 3, 4), .book_date = ymd(2024, 3, 5), .time = "23:15", .amount = "-1140.50",
         .description = "Оплата в APPLE.COM/BILL Подписка", .card = "5521", .kind = purchase, .op_amount = "12.00",
         .op_currency = "$"},
        {.date = ymd(2024, 3, 6), .book_date = ymd(2024, 3, 6), .time = "12:30", .amount = "350.00",
         .description = "Возврат Кофейня «Зерно»", .card = "5521", .kind = refund},
        // No operation-date cell: the date closing the description is taken from it.
        {.date = ymd(2024, 3, 7), .book_date = ymd(2024, 3, 8), .amount = "-2500.00",
         .description = "Перевод по номеру телефона Получатель: Анна Б."},
        // The page footer and the repeated header join nothing.
        {.date = ymd(2024, 3, 10), .book_date = ymd(2024, 3, 10), .time = "22:47", .amount = "-480.00",
         .description = "Оплата в Такси-Тест", .card = "5521", .kind = purchase},
        {.date = ymd(2024, 3, 15), .book_date = ymd(2024, 3, 15), .amount = "125.40",
         .description = "Проценты на остаток"},
        {.date = ymd(2024, 3, 18), .book_date = ymd(2024, 3, 19), .time = "19:20", .amount = "-1234.56",
         .description = "Оплата в Аптека №1 Москва", .card = "5521", .kind = purchase},
        {.date = ymd(2024, 3, 20), .book_date = ymd(2024, 3, 21), .time = "01:05", .amount = "-1010.00",
         .description = "Оплата в Steam", .card = "5521", .kind = purchase, .op_amount = "9.99", .op_currency = "€"},
        {.date = ymd(2024, 3, 25), .book_date = ymd(2024, 3, 25), .time = "09:00", .amount = "-5000.00",
         .description = "Перевод на карту Альфа-Банка"},
        // The signature block below it joins nothing.
        {.date = ymd(2024, 3, 30), .book_date = ymd(2024, 3, 31), .time = "20:12", .amount = "-2100.00",
         .description = "Оплата в Пятёрочка-Тест", .card = "5521", .kind = purchase},
    };
}

}  // namespace korvelin::testing
