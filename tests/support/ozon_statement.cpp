/*
 * Places the certificate's texts cell by cell at fixed coordinates, and gives beside it the list
 * of operations a parser should read from them. The two are kept in step by hand: a changed row
 * needs the same change in the list and in the printed totals. Cells share column positions
 * through the constants and helpers, and a smaller top is lower on the page.
 */
#include "support/ozon_statement.hpp"

#include "statement/op_kind.hpp"
#include "statement/statement.hpp"
#include "support/days.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace korvelin::testing {
namespace {

// Left edges of the columns, and the distance between the lines of a wrapped cell. A lookup by
// exact position, as cell_at does, needs these same values.
constexpr double kStamp = 54.7;
constexpr double kDocument = 159.7;
constexpr double kPurpose = 224.7;
constexpr double kAmount = 370;
constexpr double kLine = 9;

struct Row {
    const char* stamp;
    std::vector<const char*> document;  // one line per entry
    std::vector<const char*> purpose;   // one line per entry
    const char* amount;
};

// Wrapped lines go downwards from the row's top: a second document line of the row at 640 sits at
// 631, level with the purpose's second line. An empty document list adds no cell, so the column
// stays blank.
void add_row(Layout& l, unsigned page, double top, const Row& r) {
    l.push_back({page, kStamp, top, r.stamp});
    for (std::size_t i = 0; i < r.document.size(); ++i) {
        l.push_back({page, kDocument, top - kLine * static_cast<double>(i), r.document[i]});
    }
    for (std::size_t i = 0; i < r.purpose.size(); ++i) {
        l.push_back({page, kPurpose, top - kLine * static_cast<double>(i), r.purpose[i]});
    }
    l.push_back({page, kAmount, top, r.amount});
    l.push_back({page, 460, top, "RUB"});
}

// The heading takes two lines, the second 10 below the first, so the one at 670 ends at 660 and
// leaves room for a first row at 640.
void add_table_heading(Layout& l, unsigned page, double top) {
    l.push_back({page, kStamp, top, "Дата операции"});
    l.push_back({page, kDocument, top, "Документ"});
    l.push_back({page, kPurpose, top, "Назначение платежа"});
    l.push_back({page, kAmount, top, "Сумма операции"});
    l.push_back({page, 460, top, "Валюта"});
    l.push_back({page, kAmount, top - 10, "Российские рубли"});
}

void add_page_number(Layout& l, unsigned page, const char* number) { l.push_back({page, 290, 30, number}); }

}  // namespace

// Pages are counted from 0 here but printed as 1 to 3. The printed sums agree with the rows: 5
// 000.00 + 12 511.34 − 7 099.50 = 10 411.84.
Layout ozon_statement() {
    Layout l;
    l.push_back({0, 40, 810, "ООО «ОЗОН Банк»"});
    l.push_back({0, 40, 798, "Москва, Пресненская наб., д. 0"});
    l.push_back({0, 40, 776, "Справка о движении средств"});
    l.push_back({0, 40, 756, "Номер лицевого счёта: № 40817810100000007777"});
    l.push_back({0, 40, 744, "Период выписки: 01.03.2024 – 31.03.2024"});
    l.push_back({0, 40, 732, "Дата и время формирования документа: 01.04.2024 09:15:00"});
    l.push_back({0, 40, 720, "Владелец: Морозов Дмитрий Олегович"});
    l.push_back({0, 40, 708, "Валюта: РОССИЙСКИЙ РУБЛЬ"});
    l.push_back({0, 40, 696, "Входящий остаток: 5 000.00 ₽"});
    add_table_heading(l, 0, 670);
    // Both cells wrap but are joined differently: the document lines become 1234567890 without a
    // space, the purpose lines "Иванов Иван Иванович" with one.
    add_row(l, 0, 640,
            {"01.03.2024 08:15:42", {"1234567", "890"}, {"Перевод через СБП от Иванов Иван", "Иванович"},
             "+10 000.00 ₽"});
    add_row(l, 0, 610,
            {"03.03.2024 14:07:59", {"2345678"}, {"Оплата товаров/услуг OZON.RU", "Москва RUS"}, "-2 499.00 ₽"});
    add_row(l, 0, 580, {"05.03.2024 19:20:00", {"3456789"}, {"Возврат оплаты OZON.RU"}, "+499.00 ₽"});
    // The word after the number belongs to the purpose, which is expected as "Перевод через СБП на
    // +7 900 000-00-00".
    add_row(l, 0, 560,
            {"07.03.2024 11:00:10", {"4567891 Перевод"}, {"через СБП на +7 900 000-00-00"}, "-3 000.00 ₽"});
    add_page_number(l, 0, "1");

    add_table_heading(l, 1, 810);
    // The reference breaks after 16 characters, and its last four, 0001, open the next line. They
    // must be joined without a space, although the shop's name after them keeps its own.
    add_row(l, 1, 780,
            {"12.03.2024 13:30:00", {"5678901", "234"}, {"Оплата по QR-коду A407112345678900", "0001 Магазин у дома"},
             "-1 250.50 ₽"});
    add_row(l, 1, 750, {"18.03.2024 10:10:10", {"6789012"}, {"Перевод между своими счетами"}, "+2 000.00 ₽"});
    add_page_number(l, 1, "2");

    add_table_heading(l, 2, 810);
    add_row(l, 2, 780,
            {"25.03.2024 22:45:01", {"7890123"}, {"Оплата товаров/услуг ЯНДЕКС ТАКСИ"}, "-350.00 ₽"});
    // This row has no document number, so its expected operation has no doc_id.
    add_row(l, 2, 760, {"31.03.2024 23:59:59", {}, {"Проценты на остаток"}, "+12.34 ₽"});
    // Income is 10 000.00 + 499.00 + 2 000.00 + 12.34, expense 2 499.00 + 3 000.00 + 1 250.50 +
    // 350.00, taken over all three pages.
    l.push_back({2, 40, 720, "Итого зачислений за период: 12 511.34 ₽"});
    l.push_back({2, 40, 708, "Итого списаний за период: 7 099.50 ₽"});
    l.push_back({2, 40, 696, "Исходящий остаток: 10 411.84 ₽"});
    // A table printed again for reference: after the totals nothing is read.
    add_table_heading(l, 2, 660);
    // The amount is words instead of a number, and ozon_operations has no entry for this row, so
    // reading past the totals would show.
    add_row(l, 2, 630, {"31.03.2024 23:59:59", {}, {"Справочно"}, "сумма не указана"});
    add_page_number(l, 2, "3");
    return l;
}

// Amounts are in plain form, without the plus, the grouping spaces or the currency sign: "+10
// 000.00 ₽" becomes "10000.00". Times lose their seconds without rounding, so 23:59:59 is "23:59".
std::vector<ExpectedOperation> ozon_operations() {
    const statement::OpKind sbp_in(statement::OpKind::sbp_in), purchase(statement::OpKind::card_purchase),
        refund(statement::OpKind::refund);
    // Fields left out keep the defaults of ExpectedOperation and are still compared by
    // expect_operations, so leaving out a kind or doc_id is an expectation too.
    return {
        // The document number printed over two lines is one number.
        {.date = march(1), .book_date = march(1), .time = "08:15", .amount = "10000.00",
         .description = "Перевод через СБП от Иванов Иван Иванович", .kind = sbp_in, .doc_id = "1234567890"},
        {.date = march(3), .book_date = march(3), .time = "14:07", .amount = "-2499.00",
         .description = "Оплата товаров/услуг OZON.RU Москва RUS", .kind = purchase, .doc_id = "2345678"},
        {.date = march(5), .book_date = march(5), .time = "19:20", .amount = "499.00", .description = "Возврат оплаты OZON.RU",
         .kind = refund, .doc_id = "3456789"},
        // A word in the document cell opens the purpose; an outgoing SBP transfer has no kind.
        {.date = march(7), .book_date = march(7), .time = "11:00", .amount = "-3000.00",
         .description = "Перевод через СБП на +7 900 000-00-00", .doc_id = "4567891"},
        // The payment reference broken over two lines is whole again.
        {.date = march(12), .book_date = march(12), .time = "13:30", .amount = "-1250.50",
         .description = "Оплата по QR-коду A4071123456789000001 Магазин у дома", .doc_id = "5678901234"},
        {.date = march(18), .book_date = march(18), .time = "10:10", .amount = "2000.00",
         .description = "Перевод между своими счетами", .doc_id = "6789012"},
        {.date = march(25), .book_date = march(25), .time = "22:45", .amount = "-350.00",
         .description = "Оплата товаров/услуг ЯНДЕКС ТАКСИ", .kind = purchase, .doc_id = "7890123"},
        {.date = march(31), .book_date = march(31), .time = "23:59", .amount = "12.34", .description = "Проценты на остаток"},
    };
}

}  // namespace korvelin::testing
