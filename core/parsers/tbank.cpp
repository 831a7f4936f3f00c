/*
 * Turns the text lines of a T-Bank statement into a Statement. parse takes contract, title and
 * balance from the first lines, then scan_table gathers each operation's cells by their x position
 * into a Row and stores the two printed totals, and row_operation turns each Row into an
 * operation. The currency has to be settled before the rows are converted, because each row is
 * checked against it. An error at any step ends the whole parse, so no partly read statement comes
 * back.
 */
#include "parsers/tbank.hpp"

#include <fmt/format.h>

#include <cmath>
#include <vector>

#include "accounts/classify.hpp"
#include "base/static_pattern.hpp"
#include "base/unicode.hpp"
#include "parsers/common.hpp"

namespace korvelin::parsers::tbank {
namespace {

using pdf::TextLine;

// Lines are compared with these by equality, so a description that merely contains such words
// neither ends the table nor opens a header.
constexpr std::string_view kTableHeader = "Дата и время";
constexpr std::string_view kIncomeTotal = "Пополнения:";
constexpr std::string_view kExpenseTotal = "Расходы:";

// Column bands of the operations table.
bool in_date_column(double x) { return std::abs(x - 56) < 6; }
bool in_book_date_column(double x) { return std::abs(x - 126) < 6; }
// Ends are excluded here and in the card column, which spans 493 to 505, so a cell belongs to one
// of them at most. The continuation band is the right part of this one.
bool in_row_band(double x) { return x > 193 && x < 493; }
bool in_continuation_band(double x) { return x > 383 && x < 493; }
bool in_card_column(double x) { return std::abs(x - 499) < 6; }

const regex::StaticPattern time_pattern{R"(^\d\d:\d\d$)"};

// "-10.00 $ -900.00 ₽ Кафе" gives "-10.00", "$", "-900.00", "₽" and "Кафе": the operation's amount
// and currency, the account's amount and currency, then the description, which may be empty. Both
// amounts need a sign and a decimal point.
const regex::StaticPattern row_amounts_pattern{R"(^([+-][\d\s]+\.\d\d)\s+(\S+)\s+([+-][\d\s]+\.\d\d)\s+(₽|\$|€|¥|£|₸|[A-Z]{3})\s*(.*)$)"};

// Needed only when no cell stood in the card column; the match includes the blank before the card,
// so cutting at its start leaves no trailing blank.
const regex::StaticPattern card_at_end_pattern{R"(\s(\d{4}|—)$)"};

// Totals are printed unsigned and with a decimal comma, as in "12 345,67 ₽", unlike the amounts in
// the rows.
const regex::StaticPattern total_amount_pattern{R"(^[\d\s]+,\d\d\s*(₽|\$|€|¥|£|₸|[A-Z]{3})$)"};

const regex::StaticPattern available_balance_pattern{R"(^Сумма доступного остатка на (\d\d\.\d\d\.\d{4}):\s*(.*\d.*)$)"};

// One operation being collected from the table.
struct Row {
    std::string date_text;
    std::vector<std::string> pieces;        // cells on the row's own line
    std::vector<std::string> continuation;  // description lines below it
    std::optional<std::string> book_date;
    std::optional<std::string> card;
    std::optional<std::string> time;
    // Position of the date cell that opened the row; scan_table compares later lines with it to
    // tell the row's own cells from the lines below.
    unsigned page = 0;
    double y = 0;
};

// Splits at the first colon, so "a: b: c" is stored as "a" with the value "b: c". When a label
// repeats, the later line replaces the earlier one.
HeaderMap read_header(Lines lines) {
    HeaderMap header;
    for (const TextLine& line : head(lines, 30)) {
        const auto colon = line.text.find(':');
        if (colon == std::string::npos) continue;
        header[line.text.substr(0, colon)] = std::string(unicode::trim(std::string_view(line.text).substr(colon + 1)));
    }
    return header;
}

// Gives the first match in line order. On nullptr parse reports an error for the period, while
// parse_closing treats the balance as not printed.
const TextLine* first_starting_with(Lines lines, std::string_view prefix) {
    for (const TextLine& line : lines) {
        if (line.text.starts_with(prefix)) return &line;
    }
    return nullptr;
}

// The amount printed beside a total, on the same row in one of the next two lines.
Result<Decimal> total_beside(Lines lines, std::size_t at) {
    const TextLine& label = lines[at];
    std::optional<std::string> amount_text;
    for (std::size_t j = at + 1; j <= at + 2 && j < lines.size(); ++j) {
        // Height alone could admit some other text on the row, so the line must also look like an
        // amount with a currency.
        if (std::abs(lines[j].y - label.y) < 3 && regex::is_match(total_amount_pattern(), lines[j].text)) {
            amount_text = lines[j].text;
            break;
        }
    }
    // With no amount found, the label's own text is handed over to name what is missing.
    KRV_TRY(std::string text, common::require(std::move(amount_text), label.text));
    return common::parse_amount(text);
}

// Reads the table into rows and the totals into the statement; stops at "Расходы:".
Result<std::vector<Row>> scan_table(Lines lines, statement::Statement& st) {
    std::vector<Row> rows;
    bool row_open = false;
    bool in_header = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        // The income total closes the open row, so that nothing after it joins the last
        // description, but scanning goes on because the expense total is still to come. The
        // expense total ends the scan.
        if (line.text == kIncomeTotal || line.text == kExpenseTotal) {
            KRV_TRY(Decimal total, total_beside(lines, i));
            if (line.text == kExpenseTotal) {
                st.footer_expense = total;
                break;
            }
            st.footer_income = total;
            row_open = false;
            continue;
        }
        const bool date_column = in_date_column(line.x);
        // Until the next date cell, lines are skipped: the other cells of a header repeated on a
        // later page would otherwise be added to the operation before it.
        if (date_column && line.text == kTableHeader) {
            in_header = true;
            continue;
        }
        if (date_column && common::is_date(line.text)) {
            Row& row = rows.emplace_back();
            row.date_text = line.text;
            row.page = line.page;
            row.y = line.y;
            row_open = true;
            in_header = false;
            continue;
        }
        if (!row_open || in_header) continue;
        Row& row = rows.back();
        // The page is compared as well as the height, since the same heights occur again on every
        // page. Cells on the row's line that fit no band go on to the tests below.
        if (line.page == row.page && std::abs(line.y - row.y) < 3) {
            if (in_book_date_column(line.x)) {
                row.book_date = line.text;
                continue;
            }
            if (in_row_band(line.x)) {
                row.pieces.push_back(line.text);
                continue;
            }
            if (in_card_column(line.x)) {
                row.card = line.text;
                continue;
            }
        }
        // Only the first time is taken. A second one is dropped, as the date column lies outside
        // the continuation band.
        if (date_column && !row.time && regex::is_match(time_pattern(), line.text)) {
            row.time = line.text;
            continue;
        }
        // The page is not checked here, so a description carried over a page break still joins its
        // row, provided no table header came in between.
        if (in_continuation_band(line.x)) row.continuation.push_back(line.text);
    }
    return rows;
}

// Empty text counts as no digits, and so does the "—" that card_at_end_pattern accepts.
bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Joins the row's pieces into one text, takes a card off its end if needed, and splits the rest
// with row_amounts_pattern. The captured views point into `joined`, which therefore must stay
// unchanged until the function returns.
Result<statement::ParsedOperation> row_operation(const Row& row, const std::string& currency) {
    const std::string joined = common::join_pieces(row.pieces);
    std::string_view text = joined;
    std::optional<std::string> card_source = row.card;
    if (!card_source) {
        // The card has to go before the amounts are matched, or the last group would take it into
        // the description: "… Кафе 1234" becomes "… Кафе" with card "1234".
        if (auto m = regex::find(card_at_end_pattern(), text)) {
            card_source = std::string(m->group(text, 1).value_or(""));
            text = text.substr(0, m->start());
        }
    }
    auto m = regex::find(row_amounts_pattern(), text);
    if (!m) return fail(::fmt::format("не разобрана строка {}: {}", row.date_text, common::quoted(joined)));
    const std::string_view op_amount_text = m->group(text, 1).value_or("");
    const std::string_view op_currency = m->group(text, 2).value_or("");
    const std::string_view amount_text = m->group(text, 3).value_or("");
    const std::string_view account_currency = m->group(text, 4).value_or("");
    // Account amounts in another currency would spoil the statement's sums, so such a row is an
    // error. "₽" is turned into "RUB" before the comparison.
    if (currency_code(account_currency) != currency) {
        return fail(::fmt::format("строка {}: сумма в {}, а счёт в {}", row.date_text, account_currency, currency));
    }
    std::vector<std::string> description{std::string(m->group(text, 5).value_or(""))};
    description.insert(description.end(), row.continuation.begin(), row.continuation.end());

    KRV_TRY(Day date, common::parse_date(row.date_text));
    KRV_TRY(Decimal amount, common::parse_amount(amount_text));
    statement::ParsedOperation op = statement::new_operation(date, amount, std::string(unicode::trim(common::join_pieces(description))));
    if (row.book_date) {
        KRV_TRY(op.book_date, common::parse_date(*row.book_date));
    }
    if (card_source && all_digits(*card_source)) op.card = *card_source;
    // Only a foreign operation keeps its own amount. For "-10.00 $ -900.00 ₽" the amount is
    // -900.00, op_amount is 10.00 without the sign, and op_currency stays "$" as printed.
    if (currency_code(op_currency) != currency) {
        KRV_TRY(Decimal op_amount, common::parse_amount(op_amount_text));
        op.op_amount = op_amount.abs();
        op.op_currency = std::string(op_currency);
    }
    op.time = row.time;
    return op;
}

}  // namespace

bool detect(Lines lines) {
    return any_contains(head(lines, 3), "«ТБАНК»") && any_is(head(lines, 8), "Справка о движении средств");
}

// Letter codes pass through, so a printed "USD" and a printed "$" compare equal to the same
// account currency.
std::string currency_code(std::string_view printed) {
    if (printed == "$") return "USD";
    if (printed == "¥") return "CNY";
    if (printed == "£") return "GBP";
    if (printed == "₽") return "RUB";
    if (printed == "€") return "EUR";
    if (printed == "₸") return "KZT";
    return std::string(printed);
}

Result<std::string> header_field(const HeaderMap& header, std::string_view label) {
    auto it = header.find(label);
    return common::require(it == header.end() ? std::nullopt : std::optional<std::string>(it->second), label);
}

// Three outcomes: no such line gives success with an empty value, a line that doesn't fit the
// pattern gives an error, and a good line gives the day and the amount.
Result<std::optional<std::pair<Day, Decimal>>> parse_closing(Lines lines) {
    const TextLine* line = first_starting_with(lines, "Сумма доступного остатка");
    if (!line) return std::optional<std::pair<Day, Decimal>>();
    const std::string_view text = line->text;
    auto m = regex::find(available_balance_pattern(), text);
    if (!m) return fail("не разобран остаток: " + common::quoted(text));
    KRV_TRY(Day day, common::parse_date(m->group(text, 1).value_or("")));
    KRV_TRY(Decimal amount, common::parse_amount(m->group(text, 2).value_or("")));
    return std::optional<std::pair<Day, Decimal>>(std::pair{day, amount});
}

Result<statement::Statement> parse(Lines lines) {
    const HeaderMap header = read_header(lines);
    const TextLine* period_line = first_starting_with(lines, "Движение средств");
    if (!period_line) return fail("в выписке нет: период");
    KRV_TRY(auto period, common::parse_period(common::period_pattern(), period_line->text));

    const TextLine* created_line = nullptr;
    // The date of issue has no label to search for, so it is the first line near the top that is a
    // date and stands right of 400.
    for (const TextLine& line : head(lines, 10)) {
        if (line.x > 400 && common::is_date(line.text)) {
            created_line = &line;
            break;
        }
    }
    if (!created_line) return fail("в выписке нет: дата формирования");

    statement::Statement st;
    st.bank = kBankId;
    KRV_TRY(st.contract, header_field(header, "Номер лицевого счета"));
    const auto account_class = accounts::classify(st.contract);
    // The contract must already be read, as its class supplies the currency; rubles are assumed
    // when the class is unknown or names none.
    st.currency = account_class && account_class->currency ? *account_class->currency : "RUB";
    KRV_TRY(st.account_title, header_field(header, "Номер договора"));
    st.period_from = period.first;
    st.period_to = period.second;
    KRV_TRY(st.created, common::parse_date(created_line->text));
    KRV_TRY(st.balance, parse_closing(head(lines, 30)));

    KRV_TRY(std::vector<Row> rows, scan_table(lines, st));
    for (const Row& row : rows) {
        KRV_TRY(statement::ParsedOperation op, row_operation(row, st.currency));
        st.operations.push_back(std::move(op));
    }
    // A printed income total keeps this branch out, so zeros never replace it.
    if (st.operations.empty() && !st.footer_income && !lines.empty() &&
        first_starting_with(lines, "Не нашли операций")) {
        // An empty period: the statement prints no totals, and there is nothing to sum.
        st.footer_income = Decimal::from_kopecks(0);
        st.footer_expense = Decimal::from_kopecks(0);
    }
    return st;
}

}  // namespace korvelin::parsers::tbank
