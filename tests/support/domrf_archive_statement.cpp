/*
 * Places the cells of a three-page account statement by page, x and top, and derives from them the
 * lines a PDF reader would extract, both whole and limited to the two amount columns. Rows are
 * stacked downwards, each returning the top for the next. The column positions are shared: the
 * rows are drawn with them and the amount mover finds its cell by them.
 */
#include "support/domrf_archive_statement.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "base/unicode.hpp"
#include "support/statement_pdf_font.hpp"

namespace korvelin::testing {
namespace {

// The debit and credit positions must start inside the bands measured at the end, 300 to 335 and
// 380 to 400.
constexpr double kDebitX = 305;
constexpr double kCreditX = 381;
constexpr double kDescriptionX = 420;

void add_heading(Layout& l, unsigned page, double top) {
    l.push_back({page, 10, top, "Документ"});
    l.push_back({page, 55, top, "Дата"});
    l.push_back({page, 95, top, "БИК"});
    l.push_back({page, 135, top, "Корр. счёт"});
    l.push_back({page, kDebitX, top, "Дебет"});
    l.push_back({page, kCreditX, top, "Кредит"});
    l.push_back({page, kDescriptionX, top, "Назначение платежа"});
}

struct Row {
    const char* document;
    const char* date;
    const char* debit;   // nullptr: a credit
    const char* credit;  // nullptr: a debit
    std::vector<const char*> description;  // the first on the row, the rest below it
};

// The row and its description; returns the top of the next row.
double add_row(Layout& l, unsigned page, double top, const Row& r) {
    l.push_back({page, 10, top, r.document});
    l.push_back({page, 35, top, "01"});
    l.push_back({page, 55, top, r.date});
    l.push_back({page, 95, top, "044525000"});
    l.push_back({page, 135, top, "30101810000000000001"});
    // Just one of the two is set in each operation; the other column gets no cell at all.
    if (r.debit) l.push_back({page, kDebitX, top, r.debit});
    if (r.credit) l.push_back({page, kCreditX, top, r.credit});
    double below = top;
    for (const char* piece : r.description) {
        l.push_back({page, kDescriptionX, below, piece});
        below -= 9;
    }
    // Even a row without a description takes one line. From a top of 700, two description lines
    // fall at 700 and 691 and the next row starts at 677; one line or none gives 686.
    return std::min(below, top - 9) - 5;
}

}  // namespace

// The amounts must keep adding up when one is changed: 12,500.00 + 30,291.10 - 10,300.00 =
// 32,491.10.
Layout domrf_archive_statement() {
    Layout l;
    l.push_back({0, 10, 810, "АО \"Банк ДОМ.РФ\""});
    l.push_back({0, 10, 798, "Выписка из лицевого счёта"});
    l.push_back({0, 10, 786, "Лицевой счёт 40817810500000012345 Тестов Тест Тестович"});
    l.push_back({0, 10, 774, "Период с 01/03/2024 по 31/03/2024"});
    l.push_back({0, 10, 762, "Валюта : RUR"});
    l.push_back({0, 10, 746, "Входящий остаток на 01/03/2024:"});
    l.push_back({0, 200, 746, "12,500.00 П"});

    add_heading(l, 0, 720);
    double top = 700;
    top = add_row(l, 0, top, {"1001", "05/03/2024", "1500.00", nullptr, {"Перевод средств по СБП", "Иванову И. И."}});
    top = add_row(l, 0, top, {"1002", "07/03/2024", nullptr, "30000.00",
                              {"Перевод заработной платы по реестру", "за февраль 2024"}});
    add_row(l, 0, top, {"1003", "10/03/2024", nullptr, "250.00", {"Перевод через СБП от Петрова П."}});

    add_heading(l, 1, 800);
    top = add_row(l, 1, 780, {"1004", "12/03/2024", "8000.00", nullptr,
                              {"Списание в счёт погашения", "КД №77 от 01.02.2023"}});
    top = add_row(l, 1, top, {"1005", "15/03/2024", nullptr, "41.10", {"Уплата процентов на остаток"}});
    add_row(l, 1, top, {"1006", "20/03/2024", "700.00", nullptr, {"Оплата услуг связи"}});

    add_heading(l, 2, 800);
    // Sits between the heading at 800 and the first row at 770, with no date or amount beside it,
    // so it can belong only to the previous page's last operation.
    l.push_back({2, kDescriptionX, 785, "по договору 55"});  // the 20/03 description runs on
    top = add_row(l, 2, 770, {"1007", "25/03/2024", "100.00", nullptr, {"Комиссия за обслуживание"}});
    l.push_back({2, 10, top - 10, "Итого по оборотам:"});
    l.push_back({2, kDebitX, top - 10, "10300.00"});
    l.push_back({2, kCreditX, top - 10, "30291.10"});
    l.push_back({2, 10, top - 26, "Исходящий остаток на 31/03/2024:"});
    l.push_back({2, 200, top - 26, "32,491.10 П"});
    return l;
}

void move_archive_amount(Layout& layout, std::string_view date, double x) {
    const Cell& date_cell = cell(layout, date);
    for (Cell& c : layout) {
        // The exact comparison works because rows copy these same constants into their cells. Page
        // and top pick the row. An amount moved to any other x is not found by a later call.
        if (c.page == date_cell.page && c.top == date_cell.top && (c.x == kDebitX || c.x == kCreditX)) {
            c.x = x;
            return;
        }
    }
    // The failure names the date in the test's report; the exception then stops the test from
    // going on with an unchanged layout.
    ADD_FAILURE() << "no amount on the row of " << date;
    throw std::runtime_error("no amount cell in the fixture");
}

ArchiveLines archive_lines(const Layout& layout) {
    ArchiveLines out{layout_lines(layout), {}, {}};
    auto band_of = [](const Layout& cells, pdf::assemble::Band band) {
        Layout kept;
        for (const Cell& c : cells) {
            std::string text;
            bool gap = false;
            double left = c.x;
            std::optional<double> first_x;
            for (char32_t ch : unicode::decode(c.text)) {
                // Glyph widths are in thousandths of the font size: a width of 500 at size 6 is 3
                // points, so a glyph starting at 305 has its middle at 306.5.
                const double width = pdf_font::glyph_width(ch) * kArchiveFontSize / 1000;
                const double middle = left + width / 2;
                if (middle < band.lo || middle > band.hi || ch == U' ') {
                    // A space or a glyph outside the band only marks a gap, and only once some
                    // text is kept. The gap becomes a single space when another glyph follows, so
                    // the result has no leading or trailing spaces.
                    gap = gap || !text.empty();
                } else {
                    if (gap) text += ' ';
                    gap = false;
                    unicode::append_utf8(text, ch);
                    // The kept cell starts where its first kept glyph does, which may be right of
                    // the original cell.
                    if (!first_x) first_x = left;
                }
                // Dropped glyphs advance the position too, or the ones after them would be
                // measured too far left.
                left += width;
            }
            if (!text.empty()) kept.push_back({c.page, *first_x, c.top, text});
        }
        return layout_lines(kept);
    };
    out.debit = band_of(layout, {300, 335});
    out.credit = band_of(layout, {380, 400});
    return out;
}

}  // namespace korvelin::testing
