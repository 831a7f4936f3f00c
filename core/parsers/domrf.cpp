/*
 * Turns the positioned text lines of a statement into one Statement. parse reads the header by
 * labels and places, then scan_table gathers the table into Pending rows and build_operation makes
 * an operation of each. Cells are told apart by their x, rows by page and y, so the work depends
 * on lines arriving in reading order: a line without a date belongs to the latest dated row. The
 * first error met ends the whole parse, and no partial statement is returned.
 */
#include "parsers/domrf.hpp"

#include <array>
#include <cmath>
#include <optional>

#include "base/static_pattern.hpp"
#include "base/unicode.hpp"
#include "parsers/common.hpp"
#include "parsers/domrf_archive.hpp"
#include "statement/op_kind.hpp"

namespace korvelin::parsers::domrf {
namespace {


using pdf::TextLine;

// The bound is strict: for column 28 an x of 32.9 fits and 33 does not. The column tests therefore
// never overlap.
bool near(double value, double column) { return std::abs(value - column) < 5; }
bool in_date_column(double x) { return near(x, 28); }
bool in_document_column(double x) { return near(x, 108); }
bool in_description_column(double x) { return near(x, 168); }
bool in_amount_column(double x) { return x >= 334; }

const regex::StaticPattern period_pattern{R"(от (\d\d\.\d\d\.\d{4}) по (\d\d\.\d\d\.\d{4}))"};

// Anchored at both ends, so a longer text that merely contains a time is not taken for one.
const regex::StaticPattern time_pattern{R"(^в \d\d:\d\d$)"};

// The sign is required and is group 1; group 2 keeps its blanks: "- 1 234,50 RUB" gives "-" and "1
// 234,50".
const regex::StaticPattern amount_pattern{R"(([+-])\s*([\d\s]+,\d\d) RUB$)"};

constexpr std::array<std::string_view, 7> kHeadings = {
    "счёт", "Номер", "операции", "Об операции", "Дата и время", "Сумма операции", "Корреспондирующий",
};

// Compares whole texts, so a description that only contains a heading word is kept.
bool is_heading(std::string_view text) {
    for (std::string_view heading : kHeadings) {
        if (text == heading) return true;
    }
    return false;
}

// One table row being collected.
struct Pending {
    // Kept as printed: build_operation parses it and also shows it in its error.
    std::string date_text;
    std::vector<std::string> pieces;
    std::optional<std::string> document;
    std::optional<std::string> title;
    std::optional<std::string> time;
    unsigned page = 0;
    double y = 0;
    // Stays empty until a text in the amount column matches the pattern; build_operation refuses a
    // row left so.
    std::optional<Decimal> amount;
};

// "в 14:05" gives "14:05".
std::string time_of(std::string_view text) {
    // Cut by characters because the Cyrillic letter takes two bytes in UTF-8: the prefix is two
    // characters but three bytes.
    return std::string(text.substr(common::first_chars(text, 2).size()));
}

// Takes a cell on the same height as the row's date. The document cell should come before the
// description cell, since it resets the title.
Status read_visual_row(const TextLine& line, Pending& op) {
    const std::string_view text = line.text;
    if (in_document_column(line.x)) {
        const auto blank = text.find(' ');
        // "17 Оплата" gives document "17" and title "Оплата". "17" alone leaves the title empty,
        // and the next description text on the row fills it.
        op.document = std::string(text.substr(0, blank));
        op.title.reset();
        if (blank != std::string_view::npos && blank + 1 < text.size()) op.title = std::string(text.substr(blank + 1));
    } else if (in_amount_column(line.x)) {
        if (auto m = regex::find(amount_pattern(), text)) {
            KRV_TRY(const Decimal amount, common::parse_amount(m->group(text, 2).value_or("")));
            const Decimal rounded = common::round_money(amount);
            // The printed sign decides the direction: "+" keeps the amount positive, "-" negates
            // it.
            op.amount = m->group(text, 1) == "+" ? rounded : -rounded;
        }
    } else if (in_date_column(line.x) && regex::is_match(time_pattern(), text)) {
        op.time = time_of(text);
    } else if (in_description_column(line.x)) {
        if (!op.title) {
            op.title = line.text;
        } else {
            op.pieces.push_back(line.text);
        }
    }
    return {};
}

// Below the row only a time or more description can follow. The text goes to the pieces even when
// the title is still empty.
void read_below_row(const TextLine& line, Pending& op) {
    if (in_date_column(line.x) && regex::is_match(time_pattern(), line.text)) {
        op.time = time_of(line.text);
    } else if (in_description_column(line.x)) {
        op.pieces.push_back(line.text);
    }
}

// Two flags steer the scan: in_table opens at the table's title, row_open at a dated line. Text
// met while either is off is dropped.
Result<std::vector<Pending>> scan_table(Lines lines) {
    std::vector<Pending> pending;
    bool in_table = false;
    bool row_open = false;
    for (const TextLine& line : lines) {
        const std::string_view text = line.text;
        if (text.starts_with("Операции по счёту")) {
            in_table = true;
            continue;
        }
        if (!in_table) continue;
        if (text.starts_with("Полная должность")) break;  // the signature block
        if (text.starts_with("Документ получен через")) {
            // Closes the row so that page-end text does not run into its description; the next
            // dated line opens a new one.
            row_open = false;
            continue;
        }
        if (is_heading(text)) continue;
        if (in_date_column(line.x) && common::is_date(text)) {
            // The values follow the field order of Pending, so a field moved or added there must
            // be moved or added here.
            pending.push_back(Pending{line.text, {}, {}, {}, {}, line.page, line.y, {}});
            row_open = true;
            continue;
        }
        if (!row_open) continue;
        Pending& op = pending.back();
        // The page is compared too, because the same y can occur on every page. With the date at y
        // 400, a line at 402.5 is on the row and one at 403 is below it.
        if (line.page == op.page && std::abs(line.y - op.y) < 3) {
            KRV_CHECK(read_visual_row(line, op));
        } else {
            read_below_row(line, op);
        }
    }
    return pending;
}

// ". Оплата." becomes "Оплата"; a text of dots and blanks alone becomes empty.
std::string_view trim_dots_and_blanks(std::string_view text) {
    const auto first = text.find_first_not_of(". ");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(". ") - first + 1);
}

// Judges the joined pieces without the title. The loan test comes first and ignores the sign; the
// interest test needs a positive amount and ignores case.
std::optional<statement::OpKind> operation_kind(const std::string& description, const Decimal& amount) {
    if (description.find("погашения") != std::string::npos && description.find("КД") != std::string::npos) {
        return statement::OpKind::loan_payment;
    }
    if (amount.sign() > 0 && unicode::to_lower(description).find("процент") != std::string::npos) {
        return statement::OpKind::interest;
    }
    return std::nullopt;
}

Result<statement::ParsedOperation> build_operation(const Pending& row) {
    if (!row.amount) return fail("в выписке нет: сумма операции " + row.date_text);
    const std::string description = common::join_pieces(row.pieces);
    KRV_TRY(const Day date, common::parse_date(row.date_text));
    // A missing title or description leaves a stray ". " at one end, which the trimming removes.
    const std::string full = row.title.value_or("") + ". " + description;
    statement::ParsedOperation op = statement::new_operation(date, *row.amount, std::string(trim_dots_and_blanks(full)));
    op.time = row.time;
    op.book_date = date;
    // A document cell starting with a blank yields an empty number, which is not passed on as an
    // id.
    if (row.document && !row.document->empty()) op.doc_id = row.document;
    op.kind = operation_kind(description, *row.amount);
    return op;
}

}  // namespace

// The archive layout can carry the same bank name, so its own test has to exclude it here.
bool detect(Lines lines) {
    return any_contains(head(lines, 3), kBankName) && !domrf_archive::detect(lines);
}

Result<std::string> require_value(Lines lines, std::string_view label) {
    return common::require(common::label_value(lines, label), label);
}

// Values come in the order of their labels, which parse relies on: the first is the opening
// balance, the last the closing one.
std::vector<TextLine> balance_values(Lines lines) {
    const Lines first = head(lines, 40);
    std::vector<TextLine> values;
    for (const TextLine& label : first) {
        if (!label.text.starts_with("Баланс на")) continue;
        for (const TextLine& value : first) {
            if (value.page == label.page && std::abs(value.y - label.y) < 3 && value.x > label.x) {
                values.push_back(value);
            }
        }
    }
    return values;
}

Result<statement::Statement> parse(Lines lines) {
    const TextLine* period_line = nullptr;
    for (const TextLine& line : head(lines, 10)) {
        if (line.text.starts_with("за период")) {
            period_line = &line;
            break;
        }
    }
    if (!period_line) return fail("в выписке нет: период");
    KRV_TRY(const auto period, common::parse_period(period_pattern(), period_line->text));
    const std::vector<TextLine> balances = balance_values(lines);
    KRV_TRY(const std::string created_text, require_value(lines, "Дата и время формирования"));

    statement::Statement st;
    st.bank = kBankId;
    KRV_TRY(st.contract, require_value(lines, "Номер счёта"));
    st.currency = "RUB";
    st.period_from = period.first;
    st.period_to = period.second;
    // Only the date is kept: "05.03.2024 14:05" is cut to "05.03.2024".
    KRV_TRY(st.created, common::parse_date(common::first_chars(created_text, 10)));

    // Must stand before front() and back(), which are undefined on an empty vector.
    if (balances.empty()) return fail("в выписке нет: входящий баланс");
    KRV_TRY(st.opening, common::parse_amount(balances.front().text));
    KRV_TRY(st.closing, common::parse_amount(balances.back().text));
    KRV_TRY(const std::string income, require_value(lines, "Поступления"));
    KRV_TRY(st.footer_income, common::parse_amount(income));
    KRV_TRY(const std::string expense, require_value(lines, "Списания"));
    KRV_TRY(st.footer_expense, common::parse_amount(expense));
    // Optional, unlike the other header values: without the label the parse goes on.
    st.account_title = common::label_value(lines, "Тип счёта");

    KRV_TRY(const std::vector<Pending> rows, scan_table(lines));
    for (const Pending& row : rows) {
        KRV_TRY(statement::ParsedOperation op, build_operation(row));
        st.operations.push_back(std::move(op));
    }
    return st;
}

}  // namespace korvelin::parsers::domrf
