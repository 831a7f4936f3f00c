/*
 * Draws an invented bank statement as placed PDF text and returns it with a matching reading
 * profile and the operations it holds. A seeded generator makes rows in day order with a running
 * balance, and the chosen layout supplies callbacks that draw rows, page heads, page feet and
 * closing totals. One shared loop places the rows and breaks pages; totals and expected operations
 * then come from the rows that were printed. Drawing positions and printed labels must stay in
 * step with the profile's bands and labels.
 */
#include "support/profiled_statement.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>

#include "support/statement_pdf_font.hpp"

namespace korvelin::testing {
namespace {

// Both the default drawing size and text_width use this value, so wrapping and right alignment
// measure the text at the size it is drawn.
constexpr double kSize = 8;
constexpr double kLine = 10;       // from one wrapped line to the next
constexpr double kRowGap = 4;      // more between rows
constexpr double kBodyBottom = 790;  // no row line starts below this
// A row that fits starts its last line at 790 or higher on the page, which leaves 25 points down
// to the foot.
constexpr double kFootTop = 815;

// A generator of our own: the standard's engines are fixed, its distributions are not.
struct Rng {
    // Must not be zero: the shifts and xors turn zero into zero, and the generator would then
    // return nothing else.
    std::uint64_t state;
    std::uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1DULL;
    }
    // Both ends are included: between(0, 59) takes the remainder by 60 and gives 0 to 59. hi must
    // not be below lo, as hi = lo - 1 would divide by zero.
    std::int64_t between(std::int64_t lo, std::int64_t hi) {
        return lo + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(hi - lo + 1));
    }
};

// Glyph widths are in thousandths of the font size, so a glyph of 500 takes 4 points at size 8.
// Text that does not decode as UTF-8 measures 0.
double text_width(std::string_view text) {
    double width = 0;
    if (const auto chars = pdf_font::decode_utf8(text))
        for (const char32_t c : *chars) width += pdf_font::glyph_width(c) * kSize / 1000;
    return width;
}

// How a layout prints its money.
struct MoneyForm {
    // The members are views, so a form has to be built from text that outlives it, such as string
    // literals.
    std::string_view minus = "-";
    std::string_view plus;
    std::string_view group = " ";
    std::string_view after;  // " ₽"
};

// With the default form -123456 becomes "-1 234,56". The sign is chosen apart from the digits, and
// zero takes neither minus nor plus.
std::string money(std::int64_t kopecks, const MoneyForm& form) {
    const std::uint64_t whole = static_cast<std::uint64_t>(kopecks < 0 ? -kopecks : kopecks);
    const std::string digits = std::to_string(whole / 100);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where the digits still to come are a multiple of three: for "1234"
        // that is before the 2, with three left. The check on i keeps "123" from starting with
        // one.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += form.group;
        grouped.push_back(digits[i]);
    }
    std::string out(kopecks < 0 ? form.minus : (kopecks > 0 ? form.plus : std::string_view()));
    out += ::fmt::format("{},{:02}", grouped, whole % 100);
    out += form.after;
    return out;
}

// Two places with a point, as the statement holds it.
std::string plain(std::int64_t kopecks) {
    // The sign is written separately because whole roubles may be zero: -5 gives "-0.05", where
    // dividing the signed value would lose the minus.
    const std::uint64_t whole = static_cast<std::uint64_t>(kopecks < 0 ? -kopecks : kopecks);
    return ::fmt::format("{}{}.{:02}", kopecks < 0 ? "-" : "", whole / 100, whole % 100);
}

// Words laid into lines no wider than `width`.
std::vector<std::string> wrapped(const std::vector<std::string>& words, double width) {
    // Greedy filling: a word joins the last line while the line still fits, otherwise it starts a
    // new one. A single word wider than the limit is not split and gets a line to itself.
    std::vector<std::string> lines;
    for (const std::string& word : words) {
        if (!lines.empty() && text_width(lines.back() + " " + word) <= width) {
            lines.back() += " " + word;
        } else {
            lines.push_back(word);
        }
    }
    return lines;
}

// Undoes wrapped: the lines come back as one text with single spaces, whatever the line breaks
// were.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += (out.empty() ? "" : " ") + line;
    return out;
}

// Adding, removing or moving a word changes the text a given seed yields. The array size is
// written out, so raising it without adding a word would leave an empty word at the end.
constexpr std::array<std::string_view, 24> kShops = {
    "Оплата", "покупки", "ПЯТЁРОЧКА", "Москва", "RU", "аптека", "ВИТА", "кафе", "Шоколадница", "такси", "Ситимобил",
    "заправка", "ЛУКОЙЛ", "№", "1047", "магазин", "Лента", "СПб", "книги", "Читай-город", "подписка", "онлайн", "кино",
    "Формула"};
constexpr std::array<std::string_view, 16> kParties = {"ООО", "«Ромашка»", "ИП", "Сидоров", "А.", "В.", "АО",
                                                      "«Энергосбыт", "Плюс»", "ПАО", "«Ростелеком»", "ГБУ",
                                                      "«Жилищник", "района", "Арбат»", "Кузнецова"};
// The purposes include a date and bare numbers, so description cells can hold text that looks like
// the date or document number column.
constexpr std::array<std::string_view, 18> kPurposes = {"Оплата", "по", "счёту", "№", "218", "от", "05.03.2025",
                                                       "за", "услуги", "связи", "НДС", "не", "облагается",
                                                       "Возврат", "аванса", "договор", "поставки", "товара"};

template <std::size_t N>
std::vector<std::string> words_from(Rng& rng, const std::array<std::string_view, N>& pool, int least, int most) {
    // The number of words is drawn first, then each word on its own, so the same word may occur
    // twice in a row's text.
    std::vector<std::string> words;
    const auto count = rng.between(least, most);
    for (std::int64_t i = 0; i < count; ++i) words.emplace_back(pool[static_cast<std::size_t>(rng.between(0, N - 1))]);
    return words;
}

// One row as drawn: its lines of each cell, and the amount it prints.
struct DrawnRow {
    // Balances, statement totals and expected operations use this value; the amount cell and the
    // page turnover use the printed one.
    std::int64_t kopecks = 0;          // the true amount
    std::int64_t printed_kopecks = 0;  // as printed (one off where tampered)
    Day day;
    std::string time;
    std::string doc_id;
    std::vector<std::string> description;   // lines
    std::vector<std::string> counterparty;  // lines (debit and credit layout)
    std::int64_t balance = 0;               // after it
};

// The taller of the two wrapped cells sets the row's height. The floor of 1 also matters to
// Pages::fits, whose unsigned lines - 1 would wrap around at 0.
std::size_t line_count(const DrawnRow& row) {
    return std::max<std::size_t>({1, row.description.size(), row.counterparty.size()});
}

// Text placed by its top edge's distance from the page's top.
PlacedText at(double x, double top, std::string text, double size = kSize) {
    return text_at(x, kPdfPageHeight - top, std::move(text), size);
}

PlacedText right_at(double right, double top, std::string text) {
    // The width has to be measured before the text is moved away. Text 40 points wide with its
    // right edge at 560 starts at 520.
    const double x = right - text_width(text);
    return at(x, top, std::move(text));
}

// The pages being filled: each new page gets its head and the table's header from the
// layout; rows go below, a page ended where the next row would pass the body's bottom.
struct Pages {
    StatementPdf& pdf;
    std::function<double(std::size_t page)> start_page;  // draws the head; the body's first top
    std::function<void(std::size_t page, double top)> end_page;
    double cursor = 0;

    PdfPage& current() { return pdf.pages.back(); }
    // The previous page is ended first, while the cursor still marks the end of its rows. The new
    // page is added before start_page runs, because the heads draw on pdf.pages.back().
    void open() {
        if (!pdf.pages.empty()) end_page(pdf.pages.size() - 1, cursor);
        pdf.pages.emplace_back();
        cursor = start_page(pdf.pages.size() - 1);
    }
    // Room for `lines` lines from the cursor on this page.
    bool fits(std::size_t lines) const {
        // Tests the top of the row's last line, not its bottom: a three-line row fits at cursor
        // 770, as 770 + 20 is 790, but not at 771.
        return cursor + static_cast<double>(lines - 1) * kLine <= kBodyBottom;
    }
};

// The two-digit year matches the debit and credit profile's date format: 5 March 2025 gives
// "05.03.25".
std::string dotted_short(Day d) {
    return ::fmt::format("{:02}.{:02}.{:02}", static_cast<unsigned>(d.day()), static_cast<unsigned>(d.month()),
                         static_cast<int>(d.year()) % 100);
}

records::FileProfile base_profile(std::string name, std::string bank) {
    records::FileProfile p;
    p.name = std::move(name);
    p.bank = std::move(bank);
    p.format = "pdf";
    p.date_format = "ДД.ММ.ГГГГ";
    p.decimal_mark = ",";
    p.amount_sign = "as_is";
    // Labels, end and skip_lines are made present but empty, so that a layout can fill single
    // labels through the arrow without creating them first.
    p.labels.emplace();
    p.end.emplace();
    p.skip_lines.emplace();
    p.header_lines = 1;
    return p;
}

struct Plan {
    std::vector<DrawnRow> rows;
    std::int64_t opening = 0;
};

// The rows in the order of days, with their balances; the layout prints them.
DrawnRow next_row(Rng& rng, const ProfiledOptions& o, std::size_t index, long long span, std::int64_t& balance) {
    // Rows must be made in rising index order, since each call moves the shared balance on from
    // the row before.
    DrawnRow row;
    const bool income = rng.between(0, 99) < 15;
    // About 15 rows in 100 are income, from 10 000.00 to 100 000.00 roubles; the rest spend 1.00
    // to 5 000.00. No amount is zero, so the sign always tells the direction.
    row.kopecks = income ? rng.between(1'000'000, 10'000'000) : -rng.between(100, 500'000);
    row.printed_kopecks = row.kopecks;
    // The printed size grows by one kopeck in either direction: -1140.50 prints as -1140.51. The
    // index counts in day order, even where the layout prints newest first.
    if (o.tampered_row && *o.tampered_row == index) row.printed_kopecks += row.kopecks < 0 ? -1 : 1;
    const long long planned = static_cast<long long>(std::max<std::size_t>(o.rows, 1));
    // Spreads the rows evenly and keeps them inside the period: with 100 rows over 33 days, row 99
    // lands on day 99 * 33 / 100 = 32, the last one.
    row.day = day::add_days(o.first_day, static_cast<long long>(index) * span / planned);
    row.time = ::fmt::format("{:02}:{:02}", rng.between(0, 23), rng.between(0, 59));
    row.doc_id = std::to_string(rng.between(100, 99999));
    balance += row.kopecks;
    row.balance = balance;
    return row;
}

}  // namespace

ProfiledStatement profiled_statement(const ProfiledOptions& o) {
    ProfiledStatement out;
    // Multiplying by an odd constant and xoring with another keeps different seeds in different
    // starting states.
    Rng rng{0x9E3779B97F4A7C15ULL ^ (static_cast<std::uint64_t>(o.seed) * 0xD1B54A32D192ED03ULL)};
    // Three rows a day on average, but at least 30 days: 300 rows cover 100 days, 60 rows cover
    // 30. The period's end is inclusive, hence span - 1 below.
    const long long span = std::max<long long>(30, static_cast<long long>(o.rows) / 3);
    out.from = o.first_day;
    out.to = day::add_days(o.first_day, span - 1);
    const std::int64_t opening = 5'000'000;
    // The row makers capture this by reference, so it holds the balance after the latest row made.
    std::int64_t balance = opening;
    StatementPdf& pdf = out.pdf;
    records::FileProfile& p = out.profile;

    // Each layout: its columns, how a row is drawn, its head and foot, and its profile.
    std::function<DrawnRow(std::size_t)> make_row;
    // The callbacks run after the switch is over. They may refer to this function's locals, but
    // whatever a case block declares has to be captured by value.
    std::function<void(const DrawnRow&, double)> draw_row;
    std::function<void(std::size_t, double)> page_foot;
    std::function<double(std::size_t)> page_head;
    // Draws what follows the rows from a top on (opening, closing, income, spending, top).
    std::function<void(std::int64_t, std::int64_t, std::int64_t, std::int64_t, double)> after_rows;
    std::vector<DrawnRow> rows;     // in the order of days
    std::vector<DrawnRow> printed;  // in the file's order
    // Filled as pages open; the balance layout's foot uses it to find which printed rows belong to
    // its page.
    std::vector<std::size_t> page_rows_begin;  // the first printed row of each page
    bool newest_first = false;

    switch (o.layout) {
        case ProfiledLayout::head_totals: {
            out.account = "40817810500000012345";
            p = base_profile("Банк Северный", "Банк Северный");
            // Four edges bound three columns. Descriptions start at 100 and wrap at 320 points, so
            // they end by 420, before the edge at 430; amounts end at 560, inside 565.
            p.bands = std::vector<double>{30, 95, 430, 565};
            // The page head splits "Дата операции" and "Сумма в рублях" over two lines, which is
            // why header_lines is 2 while the names here are whole.
            p.header = {"Дата операции", "Описание", "Сумма в рублях"};
            p.header_lines = 2;
            p.columns.date = 0;
            p.columns.description = {1};
            p.columns.amount = 2;
            p.labels->account = "Номер счёта";
            p.labels->period = "Период";
            p.labels->opening = "Входящий остаток";
            p.labels->closing = "Исходящий остаток";
            p.end = std::vector<std::string>{"Итого"};
            const MoneyForm form{"-", "+", " ", ""};
            make_row = [&](std::size_t i) {
                DrawnRow row = next_row(rng, o, i, span, balance);
                row.description = wrapped(words_from(rng, kShops, 2, 14), 320);
                return row;
            };
            page_head = [&](std::size_t page) {
                PdfPage& pg = pdf.pages.back();
                double top = 40;
                if (page == 0) {
                    pg.texts.push_back(at(35, 40, "Банк «Северный»", 11));
                    pg.texts.push_back(at(35, 58, "Выписка по счёту"));
                    pg.texts.push_back(at(35, 72, "Номер счёта: 4081 7810 5000 0001 2345"));
                    pg.texts.push_back(at(35, 86,
                                               ::fmt::format("Период: с {} по {}", day::dotted(out.from),
                                                             day::dotted(out.to)),
                                               kSize));
                    top = 120;
                }
                pg.texts.push_back(at(35, top, "Дата"));
                pg.texts.push_back(at(100, top, "Описание"));
                pg.texts.push_back(at(500, top, "Сумма"));
                pg.texts.push_back(at(35, top + kLine, "операции"));
                pg.texts.push_back(at(500, top + kLine, "в рублях"));
                // The body starts 6 points below the two header lines: at 146 on the first page,
                // and at 66 on later ones, where the header moves up to 40.
                return top + 2 * kLine + 6;
            };
            // The form is copied because it belongs to this case block, which has ended by the
            // time rows are drawn.
            draw_row = [&, form](const DrawnRow& row, double top) {
                PdfPage& pg = pdf.pages.back();
                pg.texts.push_back(at(35, top, day::dotted(row.day)));
                for (std::size_t l = 0; l < row.description.size(); ++l)
                    pg.texts.push_back(at(100, top + kLine * static_cast<double>(l), row.description[l]));
                pg.texts.push_back(right_at(560, top, money(row.printed_kopecks, form)));
            };
            page_foot = [&](std::size_t page, double) {
                pdf.pages[page].texts.push_back(at(260, kFootTop, ::fmt::format("Страница {} из #", page + 1)));
            };
            // The balances belong on the first page, between the period and the table header, but
            // the closing one is known only once the rows are placed. They are therefore added to
            // that page afterwards.
            after_rows = [&, form](std::int64_t open, std::int64_t close, std::int64_t, std::int64_t, double top) {
                PdfPage& first = pdf.pages.front();
                first.texts.push_back(at(35, 100, "Входящий остаток: " + money(open, {"-", "", " ", " ₽"})));
                first.texts.push_back(at(300, 100, "Исходящий остаток: " + money(close, {"-", "", " ", " ₽"})));
                PdfPage& last = pdf.pages.back();
                last.texts.push_back(at(35, top, "Итого по выписке"));
                last.texts.push_back(right_at(560, top, money(close - open, form)));
            };
            break;
        }
        case ProfiledLayout::balance_column: {
            out.account = "40817810900000054321";
            newest_first = true;
            p = base_profile("Банк Восточный, карта", "Банк Восточный");
            p.bands = std::vector<double>{30, 120, 360, 460, 565};
            p.header = {"Дата и время", "Операция", "Сумма", "Остаток"};
            p.columns.date = 0;
            p.columns.description = {1};
            p.columns.amount = 2;
            p.columns.balance = 3;
            // The page head prints the account inside a sentence about the card, so the profile
            // states the number outright and leaves the labels empty.
            p.account_number = out.account;
            p.skip_lines = std::vector<std::string>{"Обороты по странице"};
            const std::string_view sign = o.rouble_sign ? " ₽" : "";
            // Amounts use the typographic minus and no-break spaces between groups. Balances
            // differ only in having no plus, so 5000000 kopecks print as 50 000,00 with no sign.
            const MoneyForm form{"\u2212", "+", "\u00A0", sign};
            const MoneyForm balance_form{"\u2212", "", "\u00A0", sign};
            make_row = [&](std::size_t i) {
                DrawnRow row = next_row(rng, o, i, span, balance);
                row.description = wrapped(words_from(rng, kShops, 1, 10), 225);
                return row;
            };
            page_head = [&](std::size_t page) {
                PdfPage& pg = pdf.pages.back();
                pg.texts.push_back(at(35, 40, "Банк Восточный · выписка по карте *1234", 10));
                double top = 60;
                if (page == 0) {
                    pg.texts.push_back(at(35, 56, "Владелец: Петров П. П."));
                    pg.texts.push_back(at(35, 70, "Карта MIR *1234, счёт 40817810900000054321"));
                    top = 90;
                }
                pg.texts.push_back(at(35, top, "Дата и время"));
                pg.texts.push_back(at(125, top, "Операция"));
                pg.texts.push_back(at(410, top, "Сумма"));
                pg.texts.push_back(at(490, top, "Остаток"));
                return top + kLine + 6;
            };
            draw_row = [&, form, balance_form](const DrawnRow& row, double top) {
                PdfPage& pg = pdf.pages.back();
                pg.texts.push_back(at(35, top, day::dotted(row.day) + " " + row.time));
                for (std::size_t l = 0; l < row.description.size(); ++l)
                    pg.texts.push_back(at(125, top + kLine * static_cast<double>(l), row.description[l]));
                pg.texts.push_back(right_at(455, top, money(row.printed_kopecks, form)));
                pg.texts.push_back(right_at(560, top, money(row.balance, balance_form)));
            };
            page_foot = [&, form](std::size_t page, double cursor) {
                // Adds up the page's rows as printed, so a tampered amount is part of the
                // turnover. The newest page has no successor in page_rows_begin yet, and its rows
                // run to the end of printed.
                std::int64_t sum = 0;
                const std::size_t end = page + 1 < page_rows_begin.size() ? page_rows_begin[page + 1] : printed.size();
                for (std::size_t r = page_rows_begin[page]; r < end; ++r) sum += printed[r].printed_kopecks;
                PdfPage& pg = pdf.pages[page];
                pg.texts.push_back(at(125, cursor + 4, "Обороты по странице"));
                pg.texts.push_back(right_at(455, cursor + 4, money(sum, form)));
                pg.texts.push_back(at(285, kFootTop, ::fmt::format("— {} —", page + 1)));
            };
            // Every row carries its balance here, so no closing block is drawn and the check after
            // the row loop skips that step.
            after_rows = nullptr;
            break;
        }
        case ProfiledLayout::debit_credit: {
            out.account = "40702810400000001234";
            p = base_profile("Банк Южный, расчётный", "Банк Южный");
            p.date_format = "ДД.ММ.ГГ";
            p.bands = std::vector<double>{25, 80, 130, 250, 400, 480, 570};
            p.header = {"Дата", "№ док.", "Контрагент", "Назначение платежа", "Дебет", "Кредит"};
            p.columns.date = 0;
            p.columns.id = 1;
            // Counterparty and purpose make up one description, in this order; the expected
            // operations join the two cells the same way.
            p.columns.description = {2, 3};
            p.columns.debit = 4;
            p.columns.credit = 5;
            p.labels->account = "по лицевому счёту";
            p.labels->period = "за период";
            p.labels->income = "Всего поступило";
            p.labels->spending = "Всего списано";
            p.labels->closing = "Исходящий остаток";
            p.end = std::vector<std::string>{"Обороты за период"};
            // Neither sign is printed, as the column tells the direction.
            const MoneyForm form{"", "", "\u00A0", ""};
            make_row = [&](std::size_t i) {
                DrawnRow row = next_row(rng, o, i, span, balance);
                row.counterparty = wrapped(words_from(rng, kParties, 1, 6), 110);
                row.description = wrapped(words_from(rng, kPurposes, 2, 12), 140);
                return row;
            };
            page_head = [&](std::size_t page) {
                PdfPage& pg = pdf.pages.back();
                pg.texts.push_back(at(28, 40, "АО «Банк Южный»", 10));
                double top = 76;
                if (page == 0) {
                    pg.texts.push_back(at(28, 56, "Выписка по лицевому счёту 4070 2810 4000 0000 1234"));
                    pg.texts.push_back(at(28, 70,
                                               ::fmt::format("за период с {} по {}", dotted_short(out.from),
                                                             dotted_short(out.to)),
                                               kSize));
                    top = 90;
                } else {
                    pg.texts.push_back(
                        at(28, 56, "Выписка по лицевому счёту 4070 2810 4000 0000 1234 (продолжение)"));
                }
                pg.texts.push_back(at(28, top, "Дата"));
                pg.texts.push_back(at(83, top, "№ док."));
                pg.texts.push_back(at(133, top, "Контрагент"));
                pg.texts.push_back(at(253, top, "Назначение платежа"));
                pg.texts.push_back(at(440, top, "Дебет"));
                pg.texts.push_back(at(525, top, "Кредит"));
                return top + kLine + 6;
            };
            draw_row = [&, form](const DrawnRow& row, double top) {
                PdfPage& pg = pdf.pages.back();
                pg.texts.push_back(at(28, top, dotted_short(row.day)));
                pg.texts.push_back(at(83, top, row.doc_id));
                for (std::size_t l = 0; l < row.counterparty.size(); ++l)
                    pg.texts.push_back(at(133, top + kLine * static_cast<double>(l), row.counterparty[l]));
                for (std::size_t l = 0; l < row.description.size(); ++l)
                    pg.texts.push_back(at(253, top + kLine * static_cast<double>(l), row.description[l]));
                // The true amount's sign picks the column. Spending is negated first, so -114050
                // shows as 1 140,50 under the debit heading.
                if (row.kopecks < 0)
                    pg.texts.push_back(right_at(475, top, money(-row.printed_kopecks, form)));
                else
                    pg.texts.push_back(right_at(565, top, money(row.printed_kopecks, form)));
            };
            page_foot = [&](std::size_t page, double) {
                pdf.pages[page].texts.push_back(at(260, kFootTop, ::fmt::format("Страница {}", page + 1)));
            };
            after_rows = [&, form](std::int64_t open, std::int64_t close, std::int64_t income, std::int64_t spending,
                                   double top) {
                PdfPage& last = pdf.pages.back();
                // This line carries the text the profile names as its end mark, so it has to come
                // first below the rows, ahead of the labelled totals.
                last.texts.push_back(at(28, top, "Обороты за период"));
                last.texts.push_back(right_at(475, top, money(spending, form)));
                last.texts.push_back(right_at(565, top, money(income, form)));
                last.texts.push_back(at(28, top + kLine + 4, "Всего списано: " + money(spending, form)));
                last.texts.push_back(at(28, top + 2 * kLine + 4, "Всего поступило: " + money(income, form)));
                last.texts.push_back(at(28, top + 3 * kLine + 4, "Входящий остаток: " + money(open, form)));
                last.texts.push_back(at(28, top + 4 * kLine + 4, "Исходящий остаток: " + money(close, form)));
            };
            break;
        }
    }

    // The rows in the order of days; printed newest first where the layout does.
    for (std::size_t i = 0; i < o.rows; ++i) rows.push_back(make_row(i));
    // Rows are always generated oldest first, because the balance runs that way; only the printing
    // order is turned round. Three rows printed newest first go out as 2, 1, 0.
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) order[i] = newest_first ? rows.size() - 1 - i : i;

    // Copies the callbacks, so it has to come after the switch that sets them.
    Pages pages{pdf, page_head, page_foot};
    // The next row to be drawn gets index printed.size(), as a row is added to printed only after
    // it is drawn.
    const auto new_page = [&] {
        pages.open();
        page_rows_begin.push_back(printed.size());
    };
    // The first page is opened even when there are no rows, so pages.back() and the final foot
    // have a page to work on.
    new_page();
    for (const std::size_t i : order) {
        const DrawnRow& row = rows[i];
        // A row is never split between pages. One too tall even for a fresh page is still drawn
        // there, as the check is not repeated.
        if (!pages.fits(line_count(row))) {
            // At the page limit the remaining rows are dropped; they never reach printed, so
            // totals and expected operations leave them out.
            if (o.pages && pdf.pages.size() >= *o.pages) break;
            new_page();
        }
        draw_row(row, pages.cursor);
        // A three-line row moves the cursor by 3 * 10 + 4 = 34 points.
        pages.cursor += kLine * static_cast<double>(line_count(row)) + kRowGap;
        printed.push_back(row);
    }

    // Income and spending are both kept as positive sums, while net is signed. All three add true
    // amounts, so a tampered row leaves the printed rows one kopeck away from the totals.
    std::int64_t income = 0;
    std::int64_t spending = 0;
    std::int64_t net = 0;
    for (const DrawnRow& row : printed) {
        (row.kopecks < 0 ? spending : income) += row.kopecks < 0 ? -row.kopecks : row.kopecks;
        net += row.kopecks;
    }
    if (after_rows) {
        // What follows the rows goes below them, on a page of its own where they leave no room.
        constexpr double kAfterRows = 6 * kLine;
        // The 60 points reserved cover the longest block, whose last line starts 44 below the
        // cursor. From cursor 731 the block goes to a new page, and opening that page draws the
        // old one's foot.
        if (pages.cursor + kAfterRows > kBodyBottom) new_page();
        after_rows(opening, opening + net, income, spending, pages.cursor);
    }
    // Opening a page draws the foot of the one before it, so the last page needs its foot drawn
    // here.
    page_foot(pdf.pages.size() - 1, pages.cursor);

    out.pages = pdf.pages.size();
    for (PdfPage& page : pdf.pages)
        for (PlacedText& text : page.texts)
            if (const auto at = text.text.find(" из #"); at != std::string::npos)
                text.text.replace(at, 5, ::fmt::format(" из {}", out.pages));

    out.opening = plain(opening);
    out.closing = plain(opening + net);
    // The expected values hold the true amounts, so a tampered row differs from what its page
    // shows.
    for (const DrawnRow& row : printed) {
        ProfiledOperation op;
        op.day = row.day;
        op.amount = plain(row.kopecks);
        // Layouts without a counterparty leave that list empty, and the description stands alone.
        std::vector<std::string> text = row.counterparty;
        text.insert(text.end(), row.description.begin(), row.description.end());
        op.description = joined(text);
        // Every row is given a time and a document number, but they are expected only where the
        // layout prints them.
        if (o.layout == ProfiledLayout::balance_column) op.time = row.time;
        if (o.layout == ProfiledLayout::debit_credit) op.doc_id = row.doc_id;
        out.operations.push_back(std::move(op));
    }
    // Brings the expected operations back to day order after newest-first printing, with rows of
    // the same day in the order they were made.
    if (newest_first) std::reverse(out.operations.begin(), out.operations.end());
    return out;
}

// Expects three header names and the four edges around them, for date, description and amount in
// that order. Unlike base_profile, it does not set labels, end or skip_lines, and gives the
// account number directly.
records::FileProfile three_column_profile(std::vector<double> bands, std::vector<std::string> header) {
    records::FileProfile p;
    p.name = "Проба";
    p.bank = "Банк";
    p.format = "pdf";
    p.date_format = "ДД.ММ.ГГГГ";
    p.decimal_mark = ",";
    p.amount_sign = "as_is";
    p.bands = std::move(bands);
    p.header = std::move(header);
    p.columns.date = 0;
    p.columns.description = {1};
    p.columns.amount = 2;
    p.account_number = "40817810000000000001";
    return p;
}

}  // namespace korvelin::testing
