/*
 * Lays out the statement as pieces of text, each with a page counted from 0, an x, and a y that
 * grows upwards, and lists beside it the operations a parser should get from them. Rows are placed
 * from the top down: add_document returns its lowest y, and the next row's top is reckoned from
 * that. The printed totals and the expected operations are written by hand, so a changed amount
 * has to be changed in each of them.
 */
#include "support/cifra_statement.hpp"

#include "statement/op_kind.hpp"
#include "statement/statement.hpp"
#include "support/days.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvelin::testing {
namespace {

// Left edges of the columns. Heading, rows and totals share them, so an amount stands under the
// debit or credit heading it belongs to.
constexpr double kDate = 19.6;
constexpr double kNumber = 64.6;
constexpr double kDebit = 262;
constexpr double kCredit = 340;
constexpr double kPurpose = 398.4;
constexpr double kLine = 9;  // distance between the lines of one row

// One row of the table. Exactly one of debit and credit is set in each document here, and that
// choice gives the expected amount its sign.
struct Document {
    const char* date;
    const char* number_start;  // printed above the row, or nullptr
    std::vector<const char*> requisites;  // cells left to right, from x 64.6
    const char* debit;   // nullptr: no debit cell
    const char* credit;  // nullptr: no credit cell
    std::vector<const char*> purpose;
};

// Places the document with its row at `top`; returns the y of its lowest line.
double add_document(Layout& l, unsigned page, double top, const Document& d) {
    // The start of the number stands one line above the row, in the same column as the first
    // requisite, which holds the rest of it.
    if (d.number_start) l.push_back({page, kNumber, top + kLine, d.number_start});
    l.push_back({page, kDate, top, d.date});
    // There are four places, so a document can have at most four requisites. Several may share one
    // cell, as in "18 17".
    const double requisite_x[] = {kNumber, 100, 140, 180};
    for (std::size_t i = 0; i < d.requisites.size(); ++i) l.push_back({page, requisite_x[i], top, d.requisites[i]});
    if (d.debit) l.push_back({page, kDebit, top, d.debit});
    if (d.credit) l.push_back({page, kCredit, top, d.credit});
    // Stays at the row itself when the purpose has one line or none; with two lines a row at 690
    // returns 681.
    double y = top;
    for (std::size_t i = 0; i < d.purpose.size(); ++i) {
        y = top - kLine * static_cast<double>(i);
        l.push_back({page, kPurpose, y, d.purpose[i]});
    }
    return y;
}

// Repeated on each page, at a different height every time, so a reader has to find the heading
// anew.
void add_table_heading(Layout& l, unsigned page, double top) {
    l.push_back({page, kDate, top, "Дата"});
    l.push_back({page, kNumber, top, "Реквизиты документа"});
    l.push_back({page, kDebit, top, "Дебет"});
    l.push_back({page, kCredit, top, "Кредит"});
    l.push_back({page, kPurpose, top, "Назначение платежа"});
}

void add_page_number(Layout& l, unsigned page, const char* text) { l.push_back({page, 480, 30, text}); }

// Rows follow each other with a gap that keeps their groups apart.
constexpr double kRowGap = 16;

}  // namespace

Layout cifra_statement() {
    Layout l;
    l.push_back({0, kDate, 810, "АО «Цифра банк»"});
    l.push_back({0, kDate, 798, "Выписка по лицевому счёту"});
    l.push_back({0, kDate, 786, "Лицевой счёт № 40817810500000001234"});
    l.push_back({0, kDate, 774, "Владелец: Тестова Анна Петровна"});
    l.push_back({0, kDate, 762, "Операции за период с 01.03.2024 по 31.03.2024"});
    l.push_back({0, kDate, 740, "Входящий остаток"});
    l.push_back({0, kDebit, 740, "15,000.00"});
    l.push_back({0, kCredit, 740, "RUR Кт"});
    add_table_heading(l, 0, 715);

    // The first row ends at 681. The next top is 681 − 16 − 9 = 656: the additional kLine leaves
    // room for "4500" at 665, which keeps the full gap of 16 from the row above.
    double y = 690;
    y = add_document(l, 0, y,
                     {"01.03.2024", nullptr, {"1001", "01", "044525974", "30101810145250000974"}, nullptr,
                      "50,000.00", {"Заработная плата за февраль 2024", "НДС не облагается"}});
    y = add_document(l, 0, y - kRowGap - kLine,
                     {"02.03.2024", "4500", {"1234 16 044525974 30233810000000000001"}, nullptr, "2,500.00",
                      {"Перевод СБП от Петров И. И."}});
    y = add_document(l, 0, y - kRowGap - kLine,
                     {"05.03.2024", nullptr, {"17", "01", "044525974", "30232810000000000002"}, "12,345.67", nullptr,
                      {"Перевод на счёт в другом банке"}});
    // The purpose goes on further down than a row's own lines reach.
    y -= 13;
    // `y` is moved down to this line first, so the next row keeps its gap from the continuation
    // and not from the row it belongs to: 631 − 13 = 618, then 618 − 16 = 602.
    l.push_back({0, kPurpose, y, "по договору 15/3"});
    y = add_document(l, 0, y - kRowGap,
                     {"07.03.2024", nullptr, {"18 17", "044525974", "70601810000000000003"}, "99.00", nullptr,
                      {"Комиссия за перевод"}});
    // The returned y is dropped because this is the last row of its page; the next page starts
    // from a height of its own.
    add_document(l, 0, y - kRowGap,
                 {"10.03.2024", nullptr, {"19", "01", "044525974", "40817810900000000055"}, "3,200.00", nullptr,
                  {"Перевод собственных средств"}});
    add_page_number(l, 0, "Стр. 1 из 3");

    // The last purpose of page 1 runs on at the top of page 2, above the heading.
    l.push_back({1, kPurpose, 810, "между своими счетами"});
    add_table_heading(l, 1, 790);
    y = add_document(l, 1, 765,
                     {"15.03.2024", nullptr, {"2002", "16", "044525974", "30233810000000000001"}, nullptr, "1,000.00",
                      {"Перевод СБП от Сидорова О. В."}});
    // "77" is printed at 749 above the row at 740 that begins with "31", which makes the number
    // 7731.
    add_document(l, 1, y - kRowGap - kLine,
                 {"20.03.2024", "77", {"31", "01", "044525974", "30232810000000000002"}, "450.50", nullptr,
                  {"Перевод по реквизитам", "ИП Кузнецов А. А.", "оплата по счёту 12"}});
    add_page_number(l, 1, "Стр. 2 из 3");

    add_table_heading(l, 2, 810);
    y = add_document(l, 2, 785,
                     {"25.03.2024", nullptr, {"3003", "01", "044525974", "30101810145250000974"}, nullptr, "300.00",
                      {"Возврат ошибочно списанных средств"}});
    y = add_document(l, 2, y - kRowGap - kLine,
                     {"28.03.2024", nullptr, {"3004", "01", "044525974", "30232810000000000002"}, "1,000.00", nullptr,
                      {"Перевод по номеру телефона Иванову И. И."}});
    // The totals hang from the last row, so they move with it. The debits 12,345.67 + 99.00 +
    // 3,200.00 + 450.50 + 1,000.00 make 17,095.17.
    l.push_back({2, kDate, y - 30, "ИТОГО"});
    l.push_back({2, kDebit, y - 30, "17,095.17"});
    l.push_back({2, kCredit, y - 30, "53,800.00"});
    // The label is split over two cells, unlike the opening balance's, and has to be joined again.
    // The figure is 15,000.00 + 53,800.00 − 17,095.17 = 51,704.83.
    l.push_back({2, kDate, y - 45, "Исходящий"});
    l.push_back({2, 60, y - 45, "остаток"});
    l.push_back({2, kDebit, y - 45, "51,704.83"});
    l.push_back({2, kCredit, y - 45, "RUR Кт"});
    l.push_back({2, kDate, y - 80, "Ответственный исполнитель: Орлова Е. С."});
    l.push_back({2, 300, y - 95, "Дата формирования:"});
    l.push_back({2, 450, y - 95, "01.04.2024"});
    add_page_number(l, 2, "Стр. 3 из 3");
    return l;
}

std::vector<ExpectedOperation> cifra_operations() {
    // Takes the amount as the parser should give it: no thousands commas, and a minus for a debit,
    // so "12,345.67" in the debit column is "-12345.67". The statement prints one date a row,
    // which serves as both dates.
    auto op = [](unsigned day, const char* amount, const char* doc, statement::OpKind kind, const char* description) {
        const Day date = march(day);
        return ExpectedOperation{
            .date = date, .book_date = date, .amount = amount, .description = description, .kind = kind,
            .doc_id = doc};
    };
    using kind = statement::OpKind;
    // The document number is the first word of the requisites, so "18 17" gives 18. The kind
    // depends on more than the word Перевод: the transfer between the owner's accounts on the 10th
    // is expected as other, not transfer_out.
    return {
        op(1, "50000.00", "1001", kind::other, "Заработная плата за февраль 2024 НДС не облагается"),
        // The number begun above the row goes in front of the row's first word.
        op(2, "2500.00", "45001234", kind::sbp_in, "Перевод СБП от Петров И. И."),
        // A purpose line 13 units lower forms a group of its own and is appended.
        op(5, "-12345.67", "17", kind::transfer_out, "Перевод на счёт в другом банке по договору 15/3"),
        op(7, "-99.00", "18", kind::fee, "Комиссия за перевод"),
        // The purpose runs on at the top of the next page.
        op(10, "-3200.00", "19", kind::other, "Перевод собственных средств между своими счетами"),
        op(15, "1000.00", "2002", kind::sbp_in, "Перевод СБП от Сидорова О. В."),
        op(20, "-450.50", "7731", kind::transfer_out, "Перевод по реквизитам ИП Кузнецов А. А. оплата по счёту 12"),
        op(25, "300.00", "3003", kind::other, "Возврат ошибочно списанных средств"),
        op(28, "-1000.00", "3004", kind::transfer_out, "Перевод по номеру телефона Иванову И. И."),
    };
}

}  // namespace korvelin::testing
