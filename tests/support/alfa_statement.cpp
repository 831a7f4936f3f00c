/*
 * Builds an invented three-page statement as positioned pieces of text and, beside it, the
 * operations that should be read back from them. Small helpers push entries of page, x, top and
 * text into one Layout; pages count from zero and top falls as the text goes down the page. The
 * same figures stand in the layout, in its summary rows and in the expected list, so an amount,
 * date or code has to be changed in all of them together.
 */
#include "support/alfa_statement.hpp"

#include <initializer_list>

#include "parsers/alfa.hpp"
#include "statement/op_kind.hpp"
#include "support/days.hpp"

namespace korvelin::testing {
namespace {

using kind = statement::OpKind;

// Column positions: posting date, operation code, description, amount.
constexpr double kDate = 27.2;
constexpr double kCode = 96.4;
constexpr double kText = 188.3;
constexpr double kAmount = 500;

// The label goes in the date column and the value in the description column; the shared top is
// what makes the two one line.
void add_labelled(Layout& l, double top, const char* label, const char* value) {
    l.push_back({0, kDate, top, label});
    l.push_back({0, kText, top, value});
}

void add_header(Layout& l) {
    l.push_back({0, kDate, 800, "АО «АЛЬФА-БАНК»"});
    l.push_back({0, kDate, 786, "Выписка по счету"});
    l.push_back({0, kDate, 772, "За период с 01.03.2024 по 31.03.2024"});
    add_labelled(l, 750, "Клиент", "Зайцев Глеб Олегович");
    add_labelled(l, 736, "Номер счета", "40817810104560012345");
    add_labelled(l, 722, "Валюта счета", "Российский рубль");
    add_labelled(l, 708, "Дата формирования", "01.04.2024");
    // Opening balance plus income less expense gives the closing one: 8 000,00 + 62 812,45 - 25
    // 379,15 = 45 433,30. Income and expense are the sums of the operations' positive and negative
    // amounts, so an added operation needs new totals too.
    add_labelled(l, 680, "Входящий остаток", "8 000,00 RUR");
    add_labelled(l, 666, "Поступления", "62 812,45 RUR");
    add_labelled(l, 652, "Расходы", "25 379,15 RUR");
    add_labelled(l, 638, "Исходящий остаток", "45 433,30 RUR");
}

// The amount heading takes two lines. With the heading at 600 its second line is at 590 and the
// first operation at 570, so neither runs into the other.
void add_column_header(Layout& l, unsigned page, double top) {
    l.push_back({page, kDate, top, "Дата проводки"});
    l.push_back({page, kCode, top, "Код операции"});
    l.push_back({page, kText, top, "Описание"});
    l.push_back({page, kAmount, top, "Сумма"});
    l.push_back({page, kAmount, top - 10, "в валюте счета"});
}

// An operation's row and its description lines below it, 10 apart.
void add_operation(Layout& l, unsigned page, double top, const char* date, const char* code, const char* amount,
                   std::initializer_list<const char*> description) {
    l.push_back({page, kDate, top, date});
    l.push_back({page, kCode, top, code});
    l.push_back({page, kAmount, top, amount});
    // The first description line shares the row's top and only the later ones go below it: three
    // lines from 540 stand at 540, 530 and 520. The next row has to start lower than the last of
    // them.
    double y = top;
    for (const char* text : description) {
        l.push_back({page, kText, y, text});
        y -= 10;
    }
}

// The text stands in the description column, so by its x alone it could pass for one more
// description line. The page is zero-based and printed from one; the total is fixed at the three
// pages alfa_statement() lays out.
void add_page_number(Layout& l, unsigned page) {
    l.push_back({page, kText, 40, "Страница " + std::to_string(page + 1) + " из 3"});
}

}  // namespace

Layout alfa_statement() {
    Layout l;
    add_header(l);
    add_column_header(l, 0, 600);
    add_operation(l, 0, 570, "01.03.2024", "MO1A2B3C01", "60 000,00 RUR",
                  {"Поступление заработной платы по реестру №12", "ООО «Вектор-Тест»"});
    // The card phrase is broken before its last words, so the day in it is found only once the
    // lines are joined. That day, 02.03.24, is two days before the posting day.
    add_operation(l, 0, 540, "04.03.2024", "CRD_7Q2P01", "-450,00 RUR",
                  {"220015******1234 RU MOSCOW KOFEYNYA",
                   "Операция по карте: 220015******1234, на сумму: 450.00 RUR, дата совершения",
                   "операции: 02.03.24"});
    // The row holds roubles and the phrase 12.50 USD, so a reader that mixes up the two amounts
    // shows here.
    add_operation(l, 0, 500, "05.03.2024", "CRD_7Q2P02", "-1 150,25 RUR",
                  {"Оплата BOOKSHOP LONDON GB",
                   kAlfaDollarPhrase});
    add_operation(l, 0, 470, "10.03.2024", "MO1A2B3C02", "-20 000,00 RUR", {"Перевод между своими счетами"});
    add_page_number(l, 0);

    add_column_header(l, 1, 800);
    add_operation(l, 1, 770, "12.03.2024", "CRD_7Q2P03", "-380,00 RUR",
                  {"Оплата TAXI TEST",
                   "Операция по карте: 220015******1234, на сумму: 380.00 RUR, дата совершения операции: 11.03.24"});
    add_operation(l, 1, 740, "15.03.2024", "MO1A2B3C03", "2 500,00 RUR", {"Перевод по СБП от Смирнова А."});
    add_operation(l, 1, 720, "20.03.2024", "CRD_7Q2P04", "-3 299,90 RUR",
                  {"Оплата ELEKTRONIKA-TEST",
                   "Операция по карте: 220015******1234, на сумму: 3299.90 RUR, дата совершения операции: 18.03.24"});
    add_page_number(l, 1);

    add_column_header(l, 2, 800);
    add_operation(l, 2, 770, "25.03.2024", "MO1A2B3C04", "-99,00 RUR", {"Комиссия за обслуживание"});
    add_operation(l, 2, 750, "31.03.2024", "MO1A2B3C05", "312,45 RUR", {"Выплата процентов на остаток по счету"});
    // Two pieces of the signature block stand in the description column and one at 320, between
    // that column and the amounts, with no date or code of an operation beside them.
    l.push_back({2, kDate, 700, "Уполномоченное лицо"});
    l.push_back({2, kText, 686, "(подпись)"});
    l.push_back({2, 320, 686, "(Ф.И.О.)"});
    // The initials come from the parser's own constant, so the fixture follows it when it changes.
    l.push_back({2, kText, 672, std::string(parsers::alfa::kSignerInitials) + " Тестов"});
    add_page_number(l, 2);
    return l;
}

// Descriptions are the printed lines joined by one space, amounts lose their thousands spaces, and
// RUR is expected as RUB. The amount keeps the row's sign, while op_amount is unsigned, as the
// phrase prints it.
std::vector<ExpectedOperation> alfa_operations() {
    // The four card payments and the interest name a kind; the salary, the transfers and the fee
    // leave it out.
    const statement::OpKind purchase(kind::card_purchase), interest(kind::interest);
    return {
        {.date = ymd(2024, 3, 1), .book_date = ymd(2024, 3, 1), .amount = "60000.00",
         .description = "Поступление заработной платы по реестру №12 ООО «Вектор-Тест»", .doc_id = "MO1A2B3C01"},
        // A card payment: its day from the phrase, the posting day as the book date.
        {.date = ymd(2024, 3, 2), .book_date = ymd(2024, 3, 4), .amount = "-450.00",
         .description = "220015******1234 RU MOSCOW KOFEYNYA Операция по карте: 220015******1234, на сумму: 450.00 RUR, дата "
                        "совершения операции: 02.03.24",
         .card = "1234", .kind = purchase, .doc_id = "CRD_7Q2P01", .op_amount = "450.00", .op_currency = "RUB"},
        {.date = ymd(2024, 3, 1), .book_date = ymd(2024, 3, 5), .amount = "-1150.25",
         .description = std::string("Оплата BOOKSHOP LONDON GB ") + kAlfaDollarPhrase, .card = "1234", .kind = purchase,
         .doc_id = "CRD_7Q2P02", .op_amount = "12.50", .op_currency = "USD"},
        {.date = ymd(2024, 3, 10), .book_date = ymd(2024, 3, 10), .amount = "-20000.00",
         .description = "Перевод между своими счетами", .doc_id = "MO1A2B3C02"},
        // The page number and the repeated column header join nothing.
        {.date = ymd(2024, 3, 11), .book_date = ymd(2024, 3, 12), .amount = "-380.00",
         .description = "Оплата TAXI TEST Операция по карте: 220015******1234, на сумму: 380.00 RUR, дата совершения операции: "
                        "11.03.24",
         .card = "1234", .kind = purchase, .doc_id = "CRD_7Q2P03", .op_amount = "380.00", .op_currency = "RUB"},
        {.date = ymd(2024, 3, 15), .book_date = ymd(2024, 3, 15), .amount = "2500.00",
         .description = "Перевод по СБП от Смирнова А.", .doc_id = "MO1A2B3C03"},
        {.date = ymd(2024, 3, 18), .book_date = ymd(2024, 3, 20), .amount = "-3299.90",
         .description = "Оплата ELEKTRONIKA-TEST Операция по карте: 220015******1234, на сумму: 3299.90 RUR, дата совершения "
                        "операции: 18.03.24",
         .card = "1234", .kind = purchase, .doc_id = "CRD_7Q2P04", .op_amount = "3299.90", .op_currency = "RUB"},
        {.date = ymd(2024, 3, 25), .book_date = ymd(2024, 3, 25), .amount = "-99.00",
         .description = "Комиссия за обслуживание", .doc_id = "MO1A2B3C04"},
        // The signature block below it joins nothing.
        {.date = ymd(2024, 3, 31), .book_date = ymd(2024, 3, 31), .amount = "312.45",
         .description = "Выплата процентов на остаток по счету", .kind = interest, .doc_id = "MO1A2B3C05"},
    };
}

}  // namespace korvelin::testing
