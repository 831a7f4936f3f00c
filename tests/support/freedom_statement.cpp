/*
 * Builds the statement as a list of text pieces, each with a page, an x and a y, where a smaller y
 * is lower on the page. Small helpers place the header pairs, the table heading and the rows;
 * add_row returns where the next row starts, so a page is filled by passing `top` along. The
 * heading is repeated on each page, and the totals at the end are literals that must agree with
 * the rows.
 */
#include "support/freedom_statement.hpp"

#include <vector>

namespace korvelin::testing {
namespace {

void add_value(Layout& l, double top, const char* label, const char* value) {
    l.push_back({0, 30, top, label});
    l.push_back({0, 150, top, value});
}

// The heading takes two lines, 10 apart, so the first row has to start below top - 10.
void add_heading(Layout& l, unsigned page, double top) {
    l.push_back({page, 30, top, "ДАТА"});
    l.push_back({page, 150, top, "НОМЕР"});
    l.push_back({page, 250, top, "СУММА"});
    l.push_back({page, 320, top, "НАЗНАЧЕНИЕ ПЛАТЕЖА"});
    l.push_back({page, 150, top - 10, "ДОКУМЕНТА"});
    l.push_back({page, 250, top - 10, "ОПЕРАЦИИ"});
}

struct Row {
    const char* date;
    const char* document;
    const char* amount;
    std::vector<const char*> purpose;  // the first on the row, the rest below it
};

// Returns the y for the next row: each purpose piece takes 10, with a gap of 6 after the last. The
// first row at 670 has three pieces at 670, 660 and 650, so the next one starts at 634.
double add_row(Layout& l, unsigned page, double top, const Row& r) {
    l.push_back({page, 30, top, r.date});
    l.push_back({page, 150, top, r.document});
    l.push_back({page, 250, top, r.amount});
    double below = top;
    for (const char* piece : r.purpose) {
        l.push_back({page, 320, below, piece});
        below -= 10;
    }
    return below - 6;
}

}  // namespace

Layout freedom_statement() {
    Layout l;
    l.push_back({0, 30, 810, "АО «Фридом Банк Казахстан»"});
    l.push_back({0, 30, 798, "БИН 000000000000, г. Алматы"});
    l.push_back({0, 30, 780, "Выписка по текущему счету за период с 01.03.2024 по 31.03.2024"});
    add_value(l, 764, "Создано в", "2024-04-01 10:22:33");
    add_value(l, 752, "Клиент", "Тестов Тест Тестович");
    add_value(l, 740, "Счет", "KZ12551B000012345678");
    add_value(l, 728, "Валюта", "KZT");

    add_heading(l, 0, 700);
    double top = 670;
    top = add_row(l, 0, top, {"01.03.2024", "100001", "-5 625.00",
                              {"Покупка в магазине TESTSHOP", "Дата транзакции: 28.02.2024 Номер карты:",
                               "400000******1234 Сумма транзакции: 12.50 USD"}});
    top = add_row(l, 0, top, {"03.03.2024", "100002", "+350 000.00", {"Зачисление заработной платы за февраль 2024"}});
    add_row(l, 0, top, {"05.03.2024", "100003", "-100 000.00", {"Прием вклада по договору №15"}});

    add_heading(l, 1, 800);
    top = add_row(l, 1, 770, {"10.03.2024", "100004", "-45 000.00", {"Конвертация KZT в USD по курсу 450.00"}});
    top = add_row(l, 1, top, {"12.03.2024", "100005", "+5 625.00", {"Возврат покупки TESTSHOP"}});
    add_row(l, 1, top, {"15.03.2024", "100006", "+20 000.00", {"Перевод собственных средств", "со счета в другом банке"}});

    add_heading(l, 2, 800);
    // Sits between the heading's second line at 790 and the first row at 760, with no date or
    // amount beside it.
    l.push_back({2, 320, 780, "(KZ98765B000000000001)"});  // the 15.03 purpose runs on
    top = add_row(l, 2, 760, {"20.03.2024", "100007", "+100 512.33", {"Выплата вклада по договору №15"}});
    top = add_row(l, 2, top, {"25.03.2024", "100008", "-1 200.00", {"Transfer of own funds to card"}});
    l.push_back({2, 30, top - 10, "Операции: 8"});
    // Debits are 5 625 + 100 000 + 45 000 + 1 200; credits are 350 000 + 5 625 + 20 000 + 100
    // 512.33. A changed row needs these lines changed too.
    l.push_back({2, 30, top - 22, "Дебет: 151 825.00"});
    l.push_back({2, 30, top - 34, "Кредит: 476 137.33"});
    l.push_back({2, 30, top - 60, "Управляющий директор"});
    l.push_back({2, 320, top - 60, "Тестов Т. Т."});
    l.push_back({2, 30, top - 80, "АО «Фридом Банк Казахстан»"});
    return l;
}

}  // namespace korvelin::testing
