/*
 * Turns the lines of a card-account statement into operations in two passes over the same lines.
 * parse takes the period from the line that opens the table and the header values from beneath
 * their labels; scan_table then groups table lines into rows, and build_row joins a row's cells
 * into one string and takes it apart with a single pattern. Rows are anchored on the date at the
 * left margin, so that line must come before the other cells of its row. A row that does not fit
 * the pattern fails the whole statement.
 */
#include "parsers/rshb.hpp"

#include <fmt/format.h>

#include <cmath>
#include <vector>

#include "base/static_pattern.hpp"
#include "base/unicode.hpp"
#include "parsers/cells.hpp"
#include "parsers/common.hpp"
#include "registry/registry.hpp"
#include "statement/op_kind.hpp"

namespace korvelin::parsers::rshb {
namespace {

using pdf::TextLine;

constexpr std::string_view kTableOpening = "Операции за период";

bool in_date_column(double x) { return std::abs(x - 27) < 4; }
bool in_cell_band(double x) { return x > 95; }
bool in_description_column(double x) { return std::abs(x - 362) < 4; }
// The page is compared as well, since the same y occurs on other pages.
bool on_row_of(const TextLine& line, const TextLine& anchor) {
    return line.page == anchor.page && std::abs(anchor.y - line.y) < 3;
}

// Groups as build_row uses them: 1 booking date, 2 operation amount, 3 its currency sign, 4 amount
// in rubles, 5 commission in rubles, 6 start of the description. Commas are allowed inside
// numbers; the point is the decimal mark.
const regex::StaticPattern row_pattern{R"(^(\d\d\.\d\d\.\d{4})\s+(-?[\d,]+\.\d\d)\s+(\S+)\s+(-?[\d,]+\.\d\d)\s+₽\s+(-?[\d,]+\.\d\d)\s+₽\s*(.*)$)"};

// Anchored to the end: "CAFE **1234" matches, "CAFE **1234 CITY" does not.
const regex::StaticPattern card_pattern{R"(\s*\*\*(\d{4})$)"};

// The line that opens the operations table and carries the period.
bool is_table_opening(const TextLine& line) {
    // size() counts bytes: the 18 characters of the opening phrase take 34 in UTF-8, so the phrase
    // alone is long enough.
    return line.text.size() >= 34 && line.text.starts_with(kTableOpening);
}

// start is the date line that opened the row and the height its cells are compared with;
// continuation holds description lines printed off that height.
struct PendingRow {
    TextLine start;
    std::vector<TextLine> cells;
    std::vector<std::string> continuation;
};

std::vector<PendingRow> scan_table(Lines lines) {
    std::vector<PendingRow> rows;
    std::optional<TextLine> heading;
    bool opened = false;
    for (const TextLine& line : lines) {
        if (is_table_opening(line)) {
            opened = true;
            continue;
        }
        if (!opened) continue;
        const bool date_column = in_date_column(line.x);
        if (date_column && (line.text == "Дата и время" || line.text == "операции")) {
            // Both heading lines of the date column become the anchor in turn. Without it,
            // headings repeated on a later page could join the last row's description.
            heading = line;
            continue;
        }
        if (heading && on_row_of(line, *heading)) continue;  // the other column headings
        if (date_column && common::is_date(line.text)) {
            rows.push_back(PendingRow{line, {}, {}});
            continue;
        }
        if (rows.empty()) continue;
        PendingRow& row = rows.back();
        if (on_row_of(line, row.start)) {
            // Text on the row at x 95 or less is dropped; the joined cells must begin with the
            // booking date for row_pattern to match.
            if (in_cell_band(line.x)) row.cells.push_back(line);
            continue;
        }
        if (in_description_column(line.x)) row.continuation.push_back(line.text);
    }
    return rows;
}

void remove_all(std::string& text, std::string_view part) {
    // An empty part would be found again at the same place forever.
    if (part.empty()) return;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

// Without a comma find gives npos, and substr then returns the whole text.
std::string_view before_comma(std::string_view text) { return text.substr(0, text.find(',')); }

struct RowOperations {
    statement::ParsedOperation op;
    std::optional<statement::ParsedOperation> fee;
};

Result<RowOperations> build_row(PendingRow& row) {
    // row_pattern reads the columns from left to right, so the order of the cells matters here.
    sort_by_x(row.cells);
    const std::string joined = join_cells(row.cells);
    const std::string_view text = joined;
    auto m = regex::find(row_pattern(), text);
    if (!m) return fail(::fmt::format("не разобрана строка {}: {}", row.start.text, common::quoted(joined)));
    auto group = [&](std::size_t i) { return m->group(text, i).value_or(""); };

    // Views into joined, which must stay unchanged and alive while description, a separate string,
    // is edited.
    const std::string_view head_text = group(6);
    std::vector<std::string> parts{std::string(head_text)};
    parts.insert(parts.end(), row.continuation.begin(), row.continuation.end());
    std::string description = common::join_pieces(parts);

    std::optional<std::string> card;
    if (auto c = regex::find(card_pattern(), head_text)) {
        card = std::string(c->group(head_text, 1).value_or(""));
        // The tag ended the first piece but may now stand in the middle of the joined description,
        // so it is removed by its text: for "THA, CAFE **1234" the part is "**1234" and the card
        // "1234".
        remove_all(description, unicode::trim(head_text.substr(c->start(), c->end() - c->start())));
        description = std::string(unicode::trim(description));
    }

    KRV_TRY(Day date, common::parse_date(row.start.text));
    KRV_TRY(Decimal amount, common::parse_amount(group(4)));
    RowOperations out{statement::new_operation(date, amount, registry::squeeze_spaces(description)), std::nullopt};
    statement::ParsedOperation& op = out.op;
    KRV_TRY(op.book_date, common::parse_date(group(1)));
    op.card = std::move(card);

    if (group(3) != "₽") {
        KRV_TRY(Decimal op_amount, common::parse_amount(group(2)));
        op.op_amount = op_amount.abs();
        // The code comes from the country that opens the description, not from the printed sign:
        // "THA, CAFE" gives "THA" and then "THB". An unlisted country leaves it empty.
        op.op_currency = country_currency(unicode::trim(before_comma(description)));
        // The direction is read from the ruble amount, because op_amount has just lost its sign.
        op.kind = amount.is_negative() ? statement::OpKind::card_purchase : statement::OpKind::refund;
    }

    KRV_TRY(Decimal commission, common::parse_amount(group(5)));
    if (!commission.is_zero()) {
        // Whichever sign the commission is printed with, the fee is an expense: 30.00 and -30.00
        // both become -30.00.
        statement::ParsedOperation fee = statement::new_operation(date, -commission.abs(), "Комиссия: " + op.description);
        fee.book_date = op.book_date;
        fee.kind = statement::OpKind::fee;
        out.fee = std::move(fee);
    }
    return out;
}

}  // namespace

bool detect(Lines lines) {
    return any_is(head(lines, 5), "Выписка по карточному счёту");
}

Result<std::string> value_below(Lines lines, std::string_view label) {
    for (const TextLine& line : lines) {
        if (line.text != label) continue;
        for (const TextLine& value : lines) {
            // y grows upwards, so a value below the label gives a positive drop: label at 700 and
            // value at 688 make 12, which fits; a value at 679 makes 21, which does not.
            const double drop = line.y - value.y;
            if (value.page == line.page && std::abs(value.x - line.x) < 3 && drop > 8 && drop < 20) {
                return value.text;
            }
        }
        break;  // only the first label line counts
    }
    return fail("в выписке нет: " + std::string(label));
}

std::optional<std::string> country_currency(std::string_view country) {
    if (country == "VNM") return "VND";
    if (country == "THA") return "THB";
    if (country == "CHN") return "CNY";
    if (country == "KAZ") return "KZT";
    if (country == "TUR") return "TRY";
    if (country == "ARE") return "AED";
    return std::nullopt;
}

Result<statement::Statement> parse(Lines lines) {
    const TextLine* opening_line = nullptr;
    for (const TextLine& line : lines) {
        if (is_table_opening(line)) {
            opening_line = &line;
            break;
        }
    }
    if (!opening_line) return fail("в выписке нет: период");
    KRV_TRY(auto period, common::parse_period(common::period_pattern(), opening_line->text));

    statement::Statement st;
    st.bank = kBankId;
    st.currency = "RUB";
    st.period_from = period.first;
    st.period_to = period.second;
    KRV_TRY(st.contract, value_below(lines, "Выписка по счёту:"));
    KRV_TRY(std::string created_text, value_below(lines, "Дата выписки:"));
    KRV_TRY(st.created, common::parse_date(created_text));
    KRV_TRY(std::string opening_text, value_below(lines, "Сумма входящего остатка:"));
    KRV_TRY(st.opening, common::parse_amount(opening_text));
    KRV_TRY(std::string closing_text, value_below(lines, "Сумма исходящего остатка:"));
    KRV_TRY(st.closing, common::parse_amount(closing_text));

    // Fees follow all rows, in their rows' order.
    std::vector<statement::ParsedOperation> fees;
    // Rows are taken by non-const reference because build_row sorts their cells in place.
    for (PendingRow& row : scan_table(lines)) {
        KRV_TRY(RowOperations built, build_row(row));
        st.operations.push_back(std::move(built.op));
        if (built.fee) fees.push_back(std::move(*built.fee));
    }
    // Rows A, B, C with fees on A and C end up as A, B, C, fee of A, fee of C.
    for (statement::ParsedOperation& fee : fees) st.operations.push_back(std::move(fee));
    return st;
}

}  // namespace korvelin::parsers::rshb
