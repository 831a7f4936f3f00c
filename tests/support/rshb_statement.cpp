/*
 * Lays out a three-page card statement as pieces of text with a page, an x and a y, and gives
 * beside it the operations expected from reading it. The layout is built page by page as heading,
 * rows and foot, with y falling down the page. The two functions share no data, so a changed row
 * needs the same change in the expected list, and in the head's closing balance when a sum moves:
 * 10,000.00 + 46,345.60 in - 11,960.40 out - 80.00 of commission = 44,305.20.
 */
#include "support/rshb_statement.hpp"

#include "statement/op_kind.hpp"
#include "statement/statement.hpp"
#include "support/days.hpp"

#include <string>
#include <string>
#include <string_view>
#include <vector>

namespace korvelin::testing {
namespace {

constexpr double kDate = 27;
constexpr double kDescription = 362;
// The step between text lines inside a row; the time and the first run-on line both sit one step
// below the row's top.
constexpr double kLine = 9;

// One table row as printed. Amounts have a comma between thousands and a dot before the kopecks,
// unlike the head's "10 000,00", and the commission has no sign.
struct Row {
    const char* date;
    const char* time;
    const char* book_date;
    const char* op_amount;
    const char* op_currency;
    const char* amount;
    const char* commission;
    const char* description;
    std::vector<const char*> more;  // description lines below the row
};

void add_row(Layout& l, unsigned page, double top, const Row& r) {
    l.push_back({page, kDate, top, r.date});
    l.push_back({page, 100, top, r.book_date});
    l.push_back({page, 150, top, r.op_amount});
    l.push_back({page, 210, top, r.op_currency});
    // The rouble sign is added here, so a row holds bare numbers. The operation's own amount gets
    // none, as its currency has a cell to itself.
    l.push_back({page, 245, top, std::string(r.amount) + " ₽"});
    l.push_back({page, 300, top, std::string(r.commission) + " ₽"});
    l.push_back({page, kDescription, top, r.description});
    l.push_back({page, kDate, top - kLine, r.time});
    for (std::size_t i = 0; i < r.more.size(); ++i) {
        // Line i goes i + 1 steps down: for a row at 650 the first run-on line is at 641, level
        // with the time.
        l.push_back({page, kDescription, top - kLine * static_cast<double>(i + 1), r.more[i]});
    }
}

// Two columns begin with «Сумма» and differ only in the second line, 10 lower, so both lines are
// needed to tell them apart. Currency, commission and description have one line.
void add_table_heading(Layout& l, unsigned page, double top) {
    l.push_back({page, kDate, top, "Дата и время"});
    l.push_back({page, 100, top, "Дата"});
    l.push_back({page, 150, top, "Сумма"});
    l.push_back({page, 210, top, "Валюта"});
    l.push_back({page, 245, top, "Сумма"});
    l.push_back({page, 300, top, "Комиссия"});
    l.push_back({page, kDescription, top, "Описание операции"});
    l.push_back({page, kDate, top - 10, "операции"});
    l.push_back({page, 100, top - 10, "списания"});
    l.push_back({page, 150, top - 10, "в валюте"});
    l.push_back({page, 245, top - 10, "в рублях"});
}

void add_page_foot(Layout& l, unsigned page, const char* text) { l.push_back({page, 480, 30, text}); }

}  // namespace

Layout rshb_statement() {
    Layout l;
    l.push_back({0, kDate, 810, "АО «Россельхозбанк»"});
    l.push_back({0, kDate, 796, "Выписка по карточному счёту"});
    l.push_back({0, kDate, 770, "Выписка по счёту:"});
    // The labels stand side by side and each value is 12 lower at the same x, so a value belongs
    // to the label above it, not to a neighbour on its left.
    l.push_back({0, 200, 770, "Дата выписки:"});
    l.push_back({0, 350, 770, "Клиент:"});
    l.push_back({0, kDate, 758, "40817810300000004321"});
    l.push_back({0, 200, 758, "01.04.2024"});
    l.push_back({0, 350, 758, "Соколова Мария Ивановна"});
    l.push_back({0, kDate, 735, "Сумма входящего остатка:"});
    l.push_back({0, 200, 735, "Сумма исходящего остатка:"});
    l.push_back({0, kDate, 723, "10 000,00 ₽"});
    l.push_back({0, 200, 723, "44 305,20 ₽"});
    l.push_back({0, kDate, 700, "Операции за период с 01.03.2024 по 31.03.2024"});
    add_table_heading(l, 0, 680);
    add_row(l, 0, 650,
            {"01.03.2024", "10:12", "01.03.2024", "45,000.00", "₽", "45,000.00", "0.00",
             "Зачисление заработной платы", {"ООО «Агроснаб»"}});
    add_row(l, 0, 620,
            {"02.03.2024", "18:40", "03.03.2024", "-1,250.40", "₽", "-1,250.40", "0.00",
             "ПЯТЁРОЧКА 1234 МОСКВА **5678", {}});
    // A foreign row: -600.00 in the operation's currency and -1,530.00 in roubles, booked two days
    // later. The rouble figure is the one that counts towards the balance.
    add_row(l, 0, 595,
            {"04.03.2024", "21:05", "06.03.2024", "-600.00", "THB", "-1,530.00", "0.00",
             "THA, BANGKOK, 7-ELEVEN **5678", {}});
    add_row(l, 0, 570,
            {"05.03.2024", "09:30", "05.03.2024", "-5,000.00", "₽", "-5,000.00", "50.00",
             "Перевод на карту другого банка", {"получатель Волков П. С."}});
    add_page_foot(l, 0, "Страница 1 из 3");

    add_table_heading(l, 1, 810);
    add_row(l, 1, 780,
            {"10.03.2024", "12:00", "12.03.2024", "120.00", "TRY", "345.60", "0.00", "TUR, ISTANBUL, MIGROS", {}});
    add_row(l, 1, 755,
            {"12.03.2024", "16:20", "14.03.2024", "-15.00", "USD", "-1,380.00", "0.00",
             "USA, NEW YORK, BOOKSTORE **5678", {}});
    add_row(l, 1, 730,
            {"15.03.2024", "11:45", "15.03.2024", "-2,000.00", "₽", "-2,000.00", "30.00", "Снятие наличных",
             {"в банкомате стороннего банка"}});
    add_page_foot(l, 1, "Страница 2 из 3");

    add_table_heading(l, 2, 810);
    add_row(l, 2, 780,
            {"20.03.2024", "08:05", "20.03.2024", "-800.00", "₽", "-800.00", "0.00", "Оплата услуг связи", {}});
    add_row(l, 2, 755,
            {"25.03.2024", "19:55", "25.03.2024", "1,000.00", "₽", "1,000.00", "0.00", "Перевод от Иванова И. И.",
             {}});
    // Printed at the date column's x below the last row, whose expected description does not take
    // it in.
    l.push_back({2, kDate, 700, "Выписка сформирована автоматически и не требует подписи"});
    add_page_foot(l, 2, "Страница 3 из 3");
    return l;
}

// Run-on lines join the row's text with a blank, and a trailing **5678 leaves the text to become
// the card. Foreign rows carry the foreign amount without its sign and a kind that follows the
// sign: -600.00 THB is a purchase, 120.00 TRY a refund. A commission becomes an operation of its
// own on the row's day, so a printed 50.00 is expected as -50.00.
std::vector<ExpectedOperation> rshb_operations() {
    const statement::OpKind purchase(statement::OpKind::card_purchase), refund(statement::OpKind::refund),
        fee(statement::OpKind::fee);
    return {
        {.date = march(1), .book_date = march(1), .amount = "45000.00", .description = "Зачисление заработной платы ООО «Агроснаб»"},
        {.date = march(2), .book_date = march(3), .amount = "-1250.40", .description = "ПЯТЁРОЧКА 1234 МОСКВА", .card = "5678"},
        {.date = march(4), .book_date = march(6), .amount = "-1530.00", .description = "THA, BANGKOK, 7-ELEVEN", .card = "5678",
         .kind = purchase, .op_amount = "600.00", .op_currency = "THB"},
        {.date = march(5), .book_date = march(5), .amount = "-5000.00",
         .description = "Перевод на карту другого банка получатель Волков П. С."},
        {.date = march(10), .book_date = march(12), .amount = "345.60", .description = "TUR, ISTANBUL, MIGROS", .kind = refund,
         .op_amount = "120.00", .op_currency = "TRY"},
        // A country the statement has no currency for keeps the amount and the kind.
        {.date = march(12), .book_date = march(14), .amount = "-1380.00", .description = "USA, NEW YORK, BOOKSTORE",
         .card = "5678", .kind = purchase, .op_amount = "15.00"},
        {.date = march(15), .book_date = march(15), .amount = "-2000.00",
         .description = "Снятие наличных в банкомате стороннего банка"},
        {.date = march(20), .book_date = march(20), .amount = "-800.00", .description = "Оплата услуг связи"},
        {.date = march(25), .book_date = march(25), .amount = "1000.00", .description = "Перевод от Иванова И. И."},
        {.date = march(5), .book_date = march(5), .amount = "-50.00",
         .description = "Комиссия: Перевод на карту другого банка получатель Волков П. С.", .kind = fee},
        {.date = march(15), .book_date = march(15), .amount = "-30.00",
         .description = "Комиссия: Снятие наличных в банкомате стороннего банка", .kind = fee},
    };
}

}  // namespace korvelin::testing
