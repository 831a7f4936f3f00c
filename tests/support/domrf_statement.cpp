/*
 * Lays out a three-page account statement as cells with a page, x and top: summary values first,
 * then a table whose heading is repeated on each page, then a signature block. Operations are
 * stacked from the top down, each row returning where the next one starts, so a longer description
 * pushes the later rows of its page lower. The summary figures are written by hand and have to
 * match the operations.
 */
#include "support/domrf_statement.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace korvelin::testing {
namespace {

void add_value(Layout& l, double top, const char* label, const char* value) {
    l.push_back({0, 28, top, label});
    l.push_back({0, 200, top, value});
}

// The heading takes two lines ten points apart, and the amount column has text on the first only.
// Callers leave 30 points between it and the first row.
void add_table_heading(Layout& l, unsigned page, double top) {
    l.push_back({page, 28, top, "Дата и время"});
    l.push_back({page, 108, top, "Номер"});
    l.push_back({page, 168, top, "Об операции"});
    l.push_back({page, 340, top, "Сумма операции"});
    l.push_back({page, 28, top - 10, "операции"});
    l.push_back({page, 108, top - 10, "счёт"});
    l.push_back({page, 168, top - 10, "Корреспондирующий"});
}

struct Row {
    const char* date;
    const char* time;  // nullptr: no time line
    // The number and, where there is one, the operation's title share this cell.
    const char* document;
    std::vector<const char*> description;  // first on the row, the rest below it
    const char* amount;
};

// The row and what runs below it; returns the top of the next row.
double add_row(Layout& l, unsigned page, double top, const Row& r) {
    l.push_back({page, 28, top, r.date});
    l.push_back({page, 108, top, r.document});
    l.push_back({page, 340, top, r.amount});
    if (r.time) l.push_back({page, 28, top - 10, r.time});
    double below = top;
    for (const char* piece : r.description) {
        l.push_back({page, 168, below, piece});
        below -= 10;
    }
    // The closing line goes below the description but never on the row's own line: with no
    // description it lands at top - 10, level with the time.
    below = std::min(below, top - 10);
    l.push_back({page, 168, below, "Документ получен через систему «ДОМ.РФ Онлайн»"});
    // From a top of 584, three description lines fall at 584, 574 and 564, the closing line at
    // 554, and the next row starts at 538.
    return below - 16;
}

}  // namespace

Layout domrf_statement() {
    Layout l;
    l.push_back({0, 28, 810, "АО \"Банк ДОМ.РФ\""});
    l.push_back({0, 28, 798, "Выписка по счёту"});
    l.push_back({0, 28, 786, "за период от 01.03.2024 по 31.03.2024"});
    add_value(l, 770, "Дата и время формирования", "01.04.2024 09:30:15");
    add_value(l, 758, "Номер счёта", "40817810900000054321");
    add_value(l, 746, "Тип счёта", "Текущий счёт");
    add_value(l, 734, "Владелец", "Тестов Тест Тестович");
    // The figures follow from the six operations: 45 000,00 + 150,75 + 15 000,00 comes in, 15
    // 300,50 + 2 000,00 + 50,00 goes out, and 25 000,00 + 60 150,75 - 17 350,50 leaves 67 800,25.
    // Changing an amount means changing these too.
    add_value(l, 718, "Баланс на 01.03.2024", "25 000,00 RUB");
    add_value(l, 706, "Поступления", "60 150,75 RUB");
    add_value(l, 694, "Списания", "17 350,50 RUB");
    add_value(l, 682, "Баланс на 31.03.2024", "67 800,25 RUB");
    l.push_back({0, 28, 660, "Операции по счёту"});

    add_table_heading(l, 0, 640);
    double top = 610;
    top = add_row(l, 0, top, {"02.03.2024", "в 10:15", "0001 Зачисление", {"Заработная плата за февраль 2024"},
                              "+45 000,00 RUB"});
    // The only operation whose document cell holds a number without a title; its description takes
    // three lines.
    top = add_row(l, 0, top, {"05.03.2024", "в 12:40", "0002",
                              {"Оплата по договору", "Ежемесячный платёж в счёт погашения", "по КД №12-345"},
                              "-15 300,50 RUB"});
    add_row(l, 0, top, {"10.03.2024", "в 00:05", "0003 Капитализация", {"Начисление процентов на остаток"},
                        "+150,75 RUB"});
    l.push_back({0, 500, 30, "Страница 1 из 3"});

    add_table_heading(l, 1, 800);
    top = add_row(l, 1, 770, {"15.03.2024", "в 18:20", "0004 Перевод", {"Перевод по номеру телефона", "Иванову И. И."},
                              "-2 000,00 RUB"});
    // The only row without a time, so nothing stands under its date.
    add_row(l, 1, top, {"20.03.2024", nullptr, "0005 Перевод", {"Входящий перевод СБП"}, "+15 000,00 RUB"});
    l.push_back({1, 500, 30, "Страница 2 из 3"});

    add_table_heading(l, 2, 800);
    // A title alone: its own point and the joining one are dropped.
    top = add_row(l, 2, 770, {"28.03.2024", "в 09:00", "0006 Комиссия.", {}, "-50,00 RUB"});
    l.push_back({2, 28, top - 10, "Полная должность уполномоченного лица"});
    // It shares x 28 and the date format with the operations and falls within the period, so only
    // its place after the signature line sets it apart from a row.
    l.push_back({2, 28, top - 22, "05.03.2024"});  // never read: after the signature block
    l.push_back({2, 500, 30, "Страница 3 из 3"});
    return l;
}

}  // namespace korvelin::testing
