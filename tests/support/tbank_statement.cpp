/*
 * Draws account statements as lists of texts placed by page, x and y, with y falling down the
 * page. Small helpers add the header, the table heading and single rows, and the builders stack
 * them from the top down. One statement is written out by hand; the others are computed, and their
 * totals are summed from the same kopecks that the rows print. The column positions are shared
 * between the heading and the row helper, so a change to one needs the same change in the other.
 */
#include "support/tbank_statement.hpp"

#include <fmt/format.h>

#include <stdexcept>

namespace korvelin::testing {
namespace {

// The defaults describe the hand-written statement. With no agreement its line is left out and the
// others keep their places; an empty agreement still prints the label.
void add_header(Layout& l, const std::string& created = "06.03.2024", const std::string& from = "01.03.2024",
                const std::string& to = "05.03.2024", const std::string& account = "40817810000000012345",
                const std::optional<std::string>& agreement = kTBankAgreement) {
    l.push_back({0, 56, 800, "АО «ТБАНК»"});
    l.push_back({0, 480, 800, created});
    l.push_back({0, 56, 788, "Москва, ул. Тестовая, д. 1"});
    l.push_back({0, 56, 766, "Справка о движении средств"});
    if (agreement) l.push_back({0, 56, 746, "Номер договора: " + *agreement});
    l.push_back({0, 56, 734, "Номер лицевого счета: " + account});
    l.push_back({0, 56, 722, "Дата заключения договора: 01.02.2020"});
    l.push_back({0, 56, 706, "Сумма доступного остатка на " + created + ": 12 345,67 ₽"});
    l.push_back({0, 56, 686, "Движение средств за период с " + from + " по " + to});
}

// "12 345" for 12345: thousands apart by a space.
std::string grouped(std::int64_t whole) {
    const std::string digits = std::to_string(whole);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A space goes before a digit when the digits left, itself included, are a multiple of
        // three: 12345 gets one at i = 2, while i > 0 keeps 123 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return out;
}

// "+1 140.50 ₽" in the table, "1 140,50 ₽" in the totals.
std::string money(std::int64_t kopecks, bool signed_form, char point) {
    // The sign is taken off first, so that quotient and remainder are both non-negative: -114050
    // splits into 1140 and 50 and prints as "-1 140.50 ₽". Zero counts as money in and gets a plus
    // in the signed form.
    const std::int64_t magnitude = kopecks < 0 ? -kopecks : kopecks;
    const char* sign = !signed_form ? "" : kopecks < 0 ? "-" : "+";
    return ::fmt::format("{}{}{}{:02} ₽", sign, grouped(magnitude / 100), point, magnitude % 100);
}

void add_table_header(Layout& l, unsigned page, double top) {
    l.push_back({page, 56, top, "Дата и время"});
    l.push_back({page, 126, top, "Списание"});
    l.push_back({page, 196, top, "Сумма в валюте"});
    l.push_back({page, 280, top, "Сумма в валюте"});
    l.push_back({page, 385, top, "Описание"});
    l.push_back({page, 499, top, "Карта"});
    l.push_back({page, 56, top - 10, "операции"});
    l.push_back({page, 196, top - 10, "операции"});
    l.push_back({page, 280, top - 10, "карты"});
}

// Borrowed texts: the strings behind the pointers must live until add_row() returns.
struct Row {
    const char* date;
    const char* time;
    const char* book_date;
    const char* op_amount;
    const char* amount;
    const char* description;
    const char* card;  // nullptr: no card cell
};

// A row takes two lines, with the time 10 below the date in the same column, so rows must stand
// further apart than that.
void add_row(Layout& l, unsigned page, double top, const Row& r) {
    l.push_back({page, 56, top, r.date});
    l.push_back({page, 126, top, r.book_date});
    l.push_back({page, 196, top, r.op_amount});
    l.push_back({page, 280, top, r.amount});
    l.push_back({page, 385, top, r.description});
    if (r.card) l.push_back({page, 499, top, r.card});
    l.push_back({page, 56, top - 10, r.time});
}

}  // namespace

Layout tbank_statement() {
    Layout l;
    add_header(l);
    add_table_header(l, 0, 660);
    add_row(l, 0, 630, {"01.03.2024", "10:15", "01.03.2024", "+30 000.00 ₽", "+30 000.00 ₽", "Зарплата", "—"});
    // Paid in dollars and booked a day later; the rouble amount is the one that enters the totals.
    add_row(l, 0, 600, {"03.03.2024", "14:05", "04.03.2024", "-12.00 $", "-1 140.50 ₽", "Кафе Paris", "1234"});
    // The wrapped rest of the description, level with the time line of the row above (600 - 10).
    l.push_back({0, 385, 590, "Франция, Париж"});
    add_row(l, 0, 570, {"04.03.2024", "09:00", "04.03.2024", "-300.00 ₽", "-300.00 ₽", "Такси", "1234"});
    l.push_back({0, 500, 40, "1 из 2"});

    add_table_header(l, 1, 800);
    add_row(l, 1, 770, {"05.03.2024", "18:30", "05.03.2024", "-200.00 ₽", "-200.00 ₽", "Перевод Ивану", nullptr});
    add_row(l, 1, 740, {"05.03.2024", "20:45", "05.03.2024", "+500.00 ₽", "+500.00 ₽", "Возврат", "5678"});
    // Totals written by hand, so a changed row must be carried over here: 30 000 + 500 comes in,
    // and 1 140.50 + 300 + 200 = 1 640.50 goes out.
    l.push_back({1, 56, 700, "Пополнения:"});
    l.push_back({1, 196, 700, "30 500,00 ₽"});
    l.push_back({1, 56, 686, "Расходы:"});
    l.push_back({1, 196, 686, "1 640,50 ₽"});
    l.push_back({1, 56, 660, "Исполнитель: Тестов И. И."});
    l.push_back({1, 385, 640, "Подпись"});
    l.push_back({1, 500, 40, "2 из 2"});
    return l;
}

Layout tbank_statement_of(Day from, Day to, Day created, const std::vector<TBankRow>& rows,
                          const std::string& account, const std::optional<std::string>& agreement) {
    // Row 18 stands at 630 - 17 * 30 = 120 with its time at 110, and the totals follow at 80 and
    // 66.
    if (rows.size() > 18) throw std::invalid_argument("one page holds 18 rows");
    Layout l;
    add_header(l, day::dotted(created), day::dotted(from), day::dotted(to), account, agreement);
    add_table_header(l, 0, 660);
    double top = 630;
    std::int64_t income = 0;
    std::int64_t expense = 0;
    for (const TBankRow& row : rows) {
        const std::string date = day::dotted(row.day);
        const std::string booked = day::dotted(row.booked.value_or(row.day));
        // Serves both amount columns, as these rows are in roubles only. The named strings keep
        // the c_str() pointers valid through add_row().
        const std::string amount = money(row.kopecks, true, '.');
        add_row(l, 0, top, {date.c_str(), "12:00", booked.c_str(), amount.c_str(), amount.c_str(),
                            row.description.c_str(), nullptr});
        (row.kopecks < 0 ? expense : income) += row.kopecks < 0 ? -row.kopecks : row.kopecks;
        top -= 30;
    }
    l.push_back({0, 56, top - 10, "Пополнения:"});
    l.push_back({0, 196, top - 10, money(income, false, ',')});
    l.push_back({0, 56, top - 24, "Расходы:"});
    l.push_back({0, 196, top - 24, money(expense, false, ',')});
    return l;
}

std::vector<TBankRow> one_row_a_day(Day from, Day to, const std::string& description, std::int64_t kopecks) {
    std::vector<TBankRow> rows;
    // The test is "not past `to`", so the last day is included, and a `to` before `from` gives no
    // rows.
    for (Day d = from; !(to < d); d = day::add_days(d, 1)) rows.push_back({d, kopecks, description});
    return rows;
}

namespace {

// Fills `pages` pages with twenty computed rows each. `dense` shortens the description and drops
// the card cell, and nothing else differs.
Layout many_rows(int pages, bool dense) {
    Layout l;
    add_header(l, "01.04.2024", "01.03.2024", "31.03.2024");
    std::int64_t expense = 0;
    for (int p = 0; p < pages; ++p) {
        const auto page = static_cast<unsigned>(p);
        add_table_header(l, page, p == 0 ? 660 : 800);
        // The first page starts lower to clear the header. Its last row stands at 630 - 19 * 28 =
        // 98 with the time at 88, above the totals at 60 and 50 and the page number at 40.
        double top = p == 0 ? 630 : 770;
        for (int row = 0; row < 20; ++row, top -= 28) {
            const int n = p * 20 + row;
            // Runs from 100.00 to 189.99 roubles and then repeats, so each amount prints with the
            // same number of characters however many pages there are.
            const std::int64_t kopecks = 10'000 + n % 9'000;
            expense += kopecks;
            // Days cycle through 1 to 28, so they stay inside the period but don't rise steadily:
            // row 28 is on the 1st again.
            const std::string date = ::fmt::format("{:02}.03.2024", n % 28 + 1);
            const std::string amount = money(-kopecks, true, '.');
            const std::string description = dense ? "Кафе" : ::fmt::format("Оплата в Магазин {}", n % 97);
            add_row(l, page, top,
                    {date.c_str(), "12:00", date.c_str(), amount.c_str(), amount.c_str(), description.c_str(),
                     dense ? nullptr : "5521"});
        }
        // Only the last page carries the totals, once `expense` has gathered the rows of the pages
        // before it.
        if (p + 1 == pages) {
            l.push_back({page, 56, 60, "Пополнения:"});
            l.push_back({page, 196, 60, money(0, false, ',')});
            l.push_back({page, 56, 50, "Расходы:"});
            l.push_back({page, 196, 50, money(expense, false, ',')});
        }
        l.push_back({page, 500, 40, ::fmt::format("{} из {}", p + 1, pages)});
    }
    return l;
}

}  // namespace

Layout long_tbank_statement(int pages) { return many_rows(pages, false); }

Layout dense_tbank_statement(int pages) { return many_rows(pages, true); }

Layout tbank_statement_without_operations() {
    Layout l;
    add_header(l);
    l.push_back({0, 56, 660, "Не нашли операций за этот период"});
    return l;
}

}  // namespace korvelin::testing
