/*
 * Lays out a three-page debit card statement as pieces of text with a page, an x and a y, and
 * lists the operations expected from reading it. The header with the balances comes first, then on
 * each page a table heading, operations and a page number. An operation takes two printed lines,
 * and some run on to a third. The layout and the expected list are written separately, so a change
 * to one needs the same change in the other.
 */
#include "support/sber_statement.hpp"

#include "statement/op_kind.hpp"
#include "support/days.hpp"

namespace korvelin::testing {
namespace {

using kind = statement::OpKind;

// Column positions of the table: date, time or code, category or description, amount.
constexpr double kDate = 45;
constexpr double kTime = 102;
constexpr double kText = 152;
constexpr double kAmount = 400;
// The totals' figures stand to the right of the table's amount column.
constexpr double kSummary = 500;

void add_header(Layout& l) {
    l.push_back({0, kDate, 800, "СберБанк"});
    l.push_back({0, kDate, 780, "Выписка по счёту дебетовой карты"});
    l.push_back({0, kDate, 766, "Тестова Мария Андреевна"});
    l.push_back({0, kDate, 752, "За период 01.03.2024 — 31.03.2024"});
    l.push_back({0, kDate, 730, "Номер счёта"});
    l.push_back({0, 200, 730, "40817 810 9 3800 1234567"});
    l.push_back({0, kDate, 716, "Валюта"});
    l.push_back({0, 200, 716, "Российский рубль"});
    l.push_back({0, kDate, 702, "Дата открытия"});
    l.push_back({0, 200, 702, "15.06.2021"});
    l.push_back({0, kDate, 688, "Дата формирования документа"});
    l.push_back({0, 200, 688, "01.04.2024"});

    // The totals agree with the rows: 12,500.00 + 83,570.00 in - 20,546.00 out = 75,524.00. A row
    // added or changed below has to be carried into these figures.
    l.push_back({0, kDate, 660, "Остаток на 01.03.2024"});
    l.push_back({0, kSummary, 660, "12 500,00"});
    l.push_back({0, kDate, 646, "Пополнение"});
    l.push_back({0, kSummary, 646, "83 570,00"});
    l.push_back({0, kDate, 632, "Списание"});
    l.push_back({0, kSummary, 632, "20 546,00"});
    l.push_back({0, kDate, 618, "Остаток на 31.03.2024"});
    l.push_back({0, kSummary, 618, "75 524,00"});
}

// The two heading lines mirror the two lines of an operation: its date, category and amount above,
// the processing date and the description 10 lower.
void add_table_header(Layout& l, unsigned page, double top) {
    l.push_back({page, kDate, top, "ДАТА ОПЕРАЦИИ"});
    l.push_back({page, kText, top, "КАТЕГОРИЯ"});
    l.push_back({page, kAmount, top, "СУММА В ВАЛЮТЕ СЧЁТА"});
    l.push_back({page, kDate, top - 10, "Дата обработки"});
    l.push_back({page, kText, top - 10, "Описание операции"});
}

// Only incoming amounts carry a sign: "+3 000,00" is expected as 3000.00, while a bare "2 345,60"
// is money spent and is expected as -2345.60.
struct Operation {
    const char* date;
    const char* time;
    const char* category;
    const char* amount;
    const char* processed;
    const char* code;
    const char* description;  // the first line, on the processing row
};

// Upper line: date, time, category, amount. Lower line, 10 below: processing date, code,
// description. A third line, where there is one, is added by the caller at top - 20.
void add_operation(Layout& l, unsigned page, double top, const Operation& op) {
    l.push_back({page, kDate, top, op.date});
    l.push_back({page, kTime, top, op.time});
    l.push_back({page, kText, top, op.category});
    l.push_back({page, kAmount, top, op.amount});
    l.push_back({page, kDate, top - 10, op.processed});
    l.push_back({page, kTime, top - 10, op.code});
    l.push_back({page, kText, top - 10, op.description});
}

// Pages count from 0, so page 0 prints as 1. The total of 3 is fixed text and has to follow the
// number of pages laid out.
void add_page_number(Layout& l, unsigned page) {
    l.push_back({page, 480, 40, "Страница " + std::to_string(page + 1) + " из 3"});
}

}  // namespace

Layout sber_statement() {
    Layout l;
    add_header(l);
    add_table_header(l, 0, 590);
    add_operation(l, 0, 560, {"01.03.2024", "09:15", "Перевод на карту", "+80 000,00", "01.03.2024", "123456",
                              "Зарплата ООО «Ромашка-Тест»"});
    add_operation(l, 0, 530, {"02.03.2024", "13:40", "Супермаркеты", "2 345,60", "03.03.2024", "284913",
                              "PYATEROCHKA 1234 Moscow RUS. Операция по карте ****4417."});
    add_operation(l, 0, 500, {"05.03.2024", "18:02", "Перевод СБП", "1 500,00", "05.03.2024", "SBP0305",
                              "Перевод для И. Петрова"});
    l.push_back({0, kText, 480, "Телефон получателя +7 900 000-00-01"});
    add_operation(l, 0, 460, {"07.03.2024", "11:11", "Перевод СБП", "+3 000,00", "07.03.2024", "SBP0307",
                              "Перевод от П. Сидорова"});
    add_operation(l, 0, 430, {"10.03.2024", "20:30", "Прочие расходы", "640,00", "11.03.2024", "551203",
                              "MAGAZIN_QR Moscow RUS. Операция по карте ****4417."});
    // The account number is split by the page break: its first eight digits end here and the other
    // twelve open the next page, above that page's table heading. The expected text joins the two
    // parts with a blank.
    add_operation(l, 0, 400, {"12.03.2024", "08:45", "Перевод с карты", "10 000,00", "12.03.2024", "771002",
                              "Перевод на счёт 40817810"});
    add_page_number(l, 0);

    // The transfer's description runs on at the top of the next page.
    l.push_back({1, kText, 800, "000000000077. Операция по карте ****4417."});
    add_table_header(l, 1, 780);
    // Money coming back, but with no kind in the expected list, unlike the refund further down
    // whose merchant name ends in _QR.
    add_operation(l, 1, 750, {"15.03.2024", "16:20", "Прочие расходы", "+150,00", "16.03.2024", "551877",
                              "Отмена операции MAGAZIN Moscow RUS"});
    add_operation(l, 1, 720, {"20.03.2024", "19:05", "Рестораны и кафе", "1 870,00", "21.03.2024", "604411",
                              "KAFE VOLNA Moscow RUS. Операция по карте ****4417."});
    // The expected kind is card_purchase although the amount is positive: the direction is told by
    // the sign, not by the kind.
    add_operation(l, 1, 690, {"25.03.2024", "12:00", "Прочие расходы", "+420,00", "25.03.2024", "604990",
                              "Возврат KOFEYNYA_QR Moscow RUS"});
    add_page_number(l, 1);

    add_table_header(l, 2, 800);
    // This category already ends in a full stop, so the expected text has a single one between
    // category and description.
    add_operation(l, 2, 770, {"28.03.2024", "10:30", "Коммунальные платежи, связь, интернет.", "3 210,40",
                              "29.03.2024", "700125", "ЖКУ Тестовый район"});
    // At 750 this line is 20 below its own operation at 770 and 20 above the next at 730, yet it
    // belongs to the one above.
    l.push_back({2, kText, 750, "Лицевой счёт 1234567890"});
    add_operation(l, 2, 730, {"30.03.2024", "17:45", "Здоровье и красота.", "980,00", "30.03.2024", "700388",
                              "Операция по карте ****4417."});
    // Printed at the date column's x, not the description's, and left out of the last operation's
    // expected text.
    l.push_back({2, kDate, 690, "Выписка сформирована автоматически и действительна без подписи"});
    add_page_number(l, 2);
    return l;
}

// The description is the category, a full stop and the printed description, with run-on lines
// joined by a blank; the code becomes doc_id. For transfers the kind depends on the direction as
// well: «Перевод СБП» with a plus is sbp_in, without one transfer_out. Rows without .kind expect
// none, such as the supermarket and the café.
std::vector<ExpectedOperation> sber_operations() {
    const statement::OpKind transfer_in(kind::transfer_in), transfer_out(kind::transfer_out), sbp_in(kind::sbp_in),
        purchase(kind::card_purchase);
    return {
        {.date = ymd(2024, 3, 1), .book_date = ymd(2024, 3, 1), .time = "09:15", .amount = "80000.00",
         .description = "Перевод на карту. Зарплата ООО «Ромашка-Тест»", .kind = transfer_in, .doc_id = "123456"},
        // The card phrase is cut from the text and gives the card.
        {.date = ymd(2024, 3, 2), .book_date = ymd(2024, 3, 3), .time = "13:40", .amount = "-2345.60",
         .description = "Супермаркеты. PYATEROCHKA 1234 Moscow RUS", .card = "4417", .doc_id = "284913"},
        {.date = ymd(2024, 3, 5), .book_date = ymd(2024, 3, 5), .time = "18:02", .amount = "-1500.00",
         .description = "Перевод СБП. Перевод для И. Петрова Телефон получателя +7 900 000-00-01", .kind = transfer_out,
         .doc_id = "SBP0305"},
        {.date = ymd(2024, 3, 7), .book_date = ymd(2024, 3, 7), .time = "11:11", .amount = "3000.00",
         .description = "Перевод СБП. Перевод от П. Сидорова", .kind = sbp_in, .doc_id = "SBP0307"},
        {.date = ymd(2024, 3, 10), .book_date = ymd(2024, 3, 11), .time = "20:30", .amount = "-640.00",
         .description = "Прочие расходы. MAGAZIN_QR Moscow RUS", .card = "4417", .kind = purchase, .doc_id = "551203"},
        // Its second description line is the first line of the next page.
        {.date = ymd(2024, 3, 12), .book_date = ymd(2024, 3, 12), .time = "08:45", .amount = "-10000.00",
         .description = "Перевод с карты. Перевод на счёт 40817810 000000000077", .card = "4417", .kind = transfer_out,
         .doc_id = "771002"},
        {.date = ymd(2024, 3, 15), .book_date = ymd(2024, 3, 16), .time = "16:20", .amount = "150.00",
         .description = "Прочие расходы. Отмена операции MAGAZIN Moscow RUS", .doc_id = "551877"},
        {.date = ymd(2024, 3, 20), .book_date = ymd(2024, 3, 21), .time = "19:05", .amount = "-1870.00",
         .description = "Рестораны и кафе. KAFE VOLNA Moscow RUS", .card = "4417", .doc_id = "604411"},
        {.date = ymd(2024, 3, 25), .book_date = ymd(2024, 3, 25), .time = "12:00", .amount = "420.00",
         .description = "Прочие расходы. Возврат KOFEYNYA_QR Moscow RUS", .kind = purchase, .doc_id = "604990"},
        {.date = ymd(2024, 3, 28), .book_date = ymd(2024, 3, 29), .time = "10:30", .amount = "-3210.40",
         .description = "Коммунальные платежи, связь, интернет. ЖКУ Тестовый район Лицевой счёт 1234567890",
         .doc_id = "700125"},
        // Nothing but the card phrase: the category alone, its full stop kept.
        {.date = ymd(2024, 3, 30), .book_date = ymd(2024, 3, 30), .time = "17:45", .amount = "-980.00",
         .description = "Здоровье и красота.", .card = "4417", .doc_id = "700388"},
    };
}

}  // namespace korvelin::testing
