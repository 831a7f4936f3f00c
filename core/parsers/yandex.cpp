/*
 * Turns the text lines of a Yandex Bank statement into a Statement. parse reads the header by
 * patterns and the summary amounts by their labels, then scan_table walks the table, where a
 * processing date marks an operation's main row. Rows finds the other cells at that height,
 * read_main_row puts them into a Pending, and later lines add the time and more description.
 * build_operation then converts each Pending. An error at any step fails the whole statement.
 */
#include "parsers/yandex.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "base/static_pattern.hpp"
#include "parsers/common.hpp"
#include "statement/op_kind.hpp"

namespace korvelin::parsers::yandex {
namespace {

using pdf::TextLine;

// Equals the left edge of the processing-date band, 281.2 - 5, so the cell that marks a main row
// is part of its right text.
constexpr double kRightPartX = 276.2;

bool in_description_column(double x) { return std::abs(x - 20) < 5; }
bool in_operation_date_column(double x) { return std::abs(x - 211.2) < 5; }
bool in_time_column(double x) { return std::abs(x - 234.5) < 5; }
bool in_processing_date_column(double x) { return std::abs(x - 281.2) < 5; }

const regex::StaticPattern period_line_pattern{R"((Выписка по Договору за период.*))"};

// The account number, 20 digits beginning with 408, must fill the line by itself.
const regex::StaticPattern account_pattern{R"(^(408\d{17})$)"};

const regex::StaticPattern statement_date_pattern{R"(^Дата (\d\d\.\d\d\.\d{4})$)"};

const regex::StaticPattern agreement_pattern{R"(№ (\S+) от)"};

// Looser than operation_pattern, because the date may be a cell of its own with the card and
// amounts in cells beside it. The full pattern is applied once the row is joined.
const regex::StaticPattern main_line_pattern{R"(^\d\d\.\d\d\.\d{4}(\s|$))"};

// After the date, "*1234 –10,00 $ –900,00 ₽" gives card "*1234", "–10,00", "$" and "–900,00". The
// card may be absent; a sign is required and may be a plus, a hyphen or an en dash; the account
// amount must be in rubles.
const regex::StaticPattern operation_pattern{R"(^(\d\d\.\d\d\.\d{4})\s+(?:(\*\d{4})\s+)?([+–-][\d\s]+,\d\d)\s+(\S+)\s+([+–-][\d\s]+,\d\d)\s+₽$)"};

const regex::StaticPattern trailing_date_pattern{R"(\s*(\d\d\.\d\d\.\d{4})$)"};

const regex::StaticPattern time_pattern{R"(^в \d\d:\d\d$)"};

// Page furniture, the signature block and pieces of the repeated table header.
bool is_furniture(std::string_view text) {
    static constexpr std::array<std::string_view, 8> prefixes = {
        "Продолжение на следующей", "Страница ", "Описание операции", "С уважением", "Начальник отдела",
        "платёжным картам",         "АО «Яндекс Банк»", kSignerInitials,
    };
    // Compared as whole texts, unlike the prefixes above, so a description that only begins with a
    // word such as "Дата" is kept.
    static constexpr std::array<std::string_view, 7> pieces = {
        "МСК", "Дата", "операции", "Договора", "обработки", "Сумма в валюте", "Карта Сумма в валюте",
    };
    return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return text.starts_with(p); }) ||
           std::find(pieces.begin(), pieces.end(), text) != pieces.end();
}

// An operation between the two passes: read_main_row fills in what stands on the main row, and
// scan_table adds the time and further description lines until the next main row.
struct Pending {
    std::string right;
    std::vector<std::string> description;
    std::optional<std::string> operation_date;
    std::optional<std::string> time;
    unsigned page = 0;
    double y = 0;
};

// The lines by page and height, so that finding a row looks at the lines near it and
// not at the whole file: a long statement has many thousand lines.
class Rows {
public:
    explicit Rows(Lines lines) : lines_(lines) {
        by_height_.reserve(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) by_height_.push_back({lines[i].page, lines[i].y, i});
        // each_near relies on this order for its binary search. The sort may reorder lines of
        // equal height, so each entry carries its index to restore line order.
        std::sort(by_height_.begin(), by_height_.end(), [](const Entry& a, const Entry& b) {
            return a.page != b.page ? a.page < b.page : a.y < b.y;
        });
    }

    // What common::same_row gives: the lines on the anchor's page less than 3 from its
    // height, in line order.
    std::vector<TextLine> row_of(const TextLine& anchor) const {
        std::vector<std::size_t> indexes;
        each_near(anchor, [&](std::size_t i) { indexes.push_back(i); });
        // Neighbours are visited by height, while description_cells and the ties in right_text
        // depend on line order.
        std::sort(indexes.begin(), indexes.end());
        std::vector<TextLine> row;
        row.reserve(indexes.size());
        for (std::size_t i : indexes) row.push_back(lines_[i]);
        return row;
    }

    // Looks only at whether a cell at this height stands in the processing-date column. scan_table
    // uses it for a description that comes before its main line: it must not join the previous
    // operation, and read_main_row will collect it with its own row.
    bool beside_a_main_row(const TextLine& line) const {
        bool beside = false;
        each_near(line, [&](std::size_t i) { beside = beside || in_processing_date_column(lines_[i].x); });
        return beside;
    }

private:
    struct Entry {
        unsigned page;
        double y;
        std::size_t index;
    };

    template <class Visit>
    void each_near(const TextLine& anchor, Visit&& visit) const {
        // A wider window than the test itself, which then decides exactly as a walk would.
        const auto first = std::lower_bound(by_height_.begin(), by_height_.end(), anchor, [](const Entry& e, const TextLine& a) {
            // For an anchor at height 100 the search starts at 96 and the loop stops after 104,
            // yet only heights strictly between 97 and 103 are visited.
            return e.page != a.page ? e.page < a.page : e.y < a.y - 4;
        });
        for (auto it = first; it != by_height_.end() && it->page == anchor.page && it->y <= anchor.y + 4; ++it) {
            if (std::abs(it->y - anchor.y) < 3) visit(it->index);
        }
    }

    Lines lines_;
    std::vector<Entry> by_height_;
};

// Checks the joined right part first, so a main row that can't be read stops the parse with its
// page number, printed counting from one.
Result<Pending> read_main_row(const Rows& rows, const TextLine& main) {
    const std::vector<TextLine> row = rows.row_of(main);
    Pending op;
    op.right = right_text(row);
    if (!regex::is_match(operation_pattern(), op.right)) {
        return fail(::fmt::format("не разобрана строка операции на стр. {}", main.page + 1));
    }
    op.description = description_cells(row);
    op.operation_date = operation_date_cell(row);
    if (!op.operation_date && !op.description.empty()) {
        // Without its own cell the operation date closes the first description line.
        std::string& first = op.description.front();
        if (auto m = regex::find(trailing_date_pattern(), first)) {
            // The date is copied out before the erase, since the capture refers to the text being
            // cut. The blanks before the date are part of the match and go with it.
            op.operation_date = std::string(m->group(first, 1).value_or(""));
            first.erase(m->start());
        }
    }
    op.page = main.page;
    op.y = main.y;
    return op;
}

// Operations start after the opening-balance line and end at the closing-balance line. Each line
// either opens an operation, belongs to the latest one, or is dropped.
Result<std::vector<Pending>> scan_table(Lines lines) {
    const Rows rows(lines);
    std::vector<Pending> pending;
    bool in_table = false;
    for (const TextLine& line : lines) {
        if (line.text.starts_with("Входящий остаток")) {
            in_table = true;
            continue;
        }
        if (line.text.starts_with("Исходящий остаток")) break;
        if (!in_table || is_furniture(line.text)) continue;

        if (in_processing_date_column(line.x) && regex::is_match(main_line_pattern(), line.text)) {
            KRV_TRY(Pending op, read_main_row(rows, line));
            pending.push_back(std::move(op));
            continue;
        }
        // Lines between the opening balance and the first main row have no operation to join.
        if (pending.empty()) continue;
        Pending& last = pending.back();
        if (line.page == last.page && std::abs(line.y - last.y) < 3) continue;  // read with its row
        if (in_time_column(line.x) && regex::is_match(time_pattern(), line.text)) {
            // The prefix is measured in bytes, not letters, because "в" takes two bytes in UTF-8:
            // "в 14:05" gives "14:05".
            last.time = line.text.substr(std::string_view("в ").size());
            continue;
        }
        // Lines further down have no page check, so a description that runs onto the next page
        // still joins its operation once the furniture is skipped.
        if (in_description_column(line.x) && !rows.beside_a_main_row(line)) last.description.push_back(line.text);
    }
    return pending;
}

Result<statement::ParsedOperation> build_operation(const Pending& p) {
    const std::string_view right = p.right;
    auto m = regex::find(operation_pattern(), right);
    if (!m) return fail("не разобрана строка операции");  // matched while scanning
    const std::string_view processing = m->group(right, 1).value_or("");
    const std::optional<std::string_view> masked_card = m->group(right, 2);
    const std::string_view op_amount = m->group(right, 3).value_or("");
    const std::string_view op_currency = m->group(right, 4).value_or("");
    const std::string_view amount_text = m->group(right, 5).value_or("");

    // The processing date stands in when the main row gave no operation date; book_date is the
    // processing date in either case.
    KRV_TRY(Day date, common::parse_date(p.operation_date ? std::string_view(*p.operation_date) : processing));
    KRV_TRY(Decimal amount, common::parse_amount(amount_text));
    statement::ParsedOperation op = statement::new_operation(date, amount, common::join_pieces(p.description));
    op.time = p.time;
    KRV_TRY(op.book_date, common::parse_date(processing));
    // A card number tells the kind from the sign alone: negative is a purchase, otherwise a
    // refund. Without a card the kind stays as new_operation left it.
    if (masked_card) {
        op.card = card_digits(*masked_card);
        op.kind = amount.is_negative() ? statement::OpKind::card_purchase : statement::OpKind::refund;
    }
    // For "–10,00 $ –900,00 ₽" op_amount becomes 10,00 and op_currency "$"; the direction is kept
    // only in the ruble amount.
    if (op_currency != "₽") {
        KRV_TRY(Decimal foreign, common::parse_amount(op_amount));
        op.op_amount = foreign.abs();
        op.op_currency = std::string(op_currency);
    }
    return op;
}

}  // namespace

bool detect(Lines lines) {
    return any_contains(head(lines, 8), "Яндекс Банк") && any_starts_with(head(lines, 3), "Выписка по договору");
}

Result<std::string> value_below(Lines lines, std::string_view label) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].text.starts_with(label)) continue;
        for (std::size_t j = i + 1; j <= i + 3 && j < lines.size(); ++j) {
            if (lines[j].x > 400) return lines[j].text;
        }
        break;
    }
    return fail("в выписке нет: " + std::string(label));
}

std::optional<std::string> operation_date_cell(Lines row) {
    for (const TextLine& line : row) {
        if (in_operation_date_column(line.x) && common::is_date(line.text)) return line.text;
    }
    return std::nullopt;
}

std::vector<std::string> description_cells(Lines row) {
    std::vector<std::string> cells;
    for (const TextLine& line : row) {
        if (in_description_column(line.x)) cells.push_back(line.text);
    }
    return cells;
}

std::string right_text(Lines row) {
    std::vector<const TextLine*> right;
    for (const TextLine& line : row) {
        if (line.x > kRightPartX) right.push_back(&line);
    }
    // operation_pattern expects the cells from left to right, whatever their line order; cells
    // with equal x keep the order they came in.
    std::stable_sort(right.begin(), right.end(), [](const TextLine* a, const TextLine* b) { return a->x < b->x; });
    std::string out;
    for (const TextLine* line : right) {
        if (!out.empty()) out += ' ';
        out += line->text;
    }
    return out;
}

std::string card_digits(std::string_view masked) {
    // The check for empty text is needed because substr(1) throws on an empty view. The first byte
    // is dropped without being looked at, which suits operation_pattern, where a card begins with
    // "*".
    return masked.empty() ? std::string() : std::string(masked.substr(1));
}

Result<statement::Statement> parse(Lines lines) {
    std::vector<std::string> header;
    // first_capture is given plain texts, so the patterns below see only the first 40 lines; the
    // summary amounts are searched for in all lines.
    for (const TextLine& line : head(lines, 40)) header.push_back(line.text);

    KRV_TRY(std::string period_line, common::require(common::first_capture(period_line_pattern(), header), "период"));
    KRV_TRY(auto period, common::parse_period(common::period_pattern(), period_line));

    statement::Statement st;
    st.bank = kBankId;
    st.period_from = period.first;
    st.period_to = period.second;
    KRV_TRY(st.contract, common::require(common::first_capture(account_pattern(), header), "номер счёта"));
    st.currency = "RUB";
    KRV_TRY(std::string created,
            common::require(common::first_capture(statement_date_pattern(), header), "дата выписки"));
    KRV_TRY(st.created, common::parse_date(created));
    // The agreement number is optional: unlike the period, account and date, it is not passed
    // through require, so its absence is no error.
    st.account_title = common::first_capture(agreement_pattern(), header);

    KRV_TRY(std::string opening, value_below(lines, "Входящий остаток"));
    KRV_TRY(st.opening, common::parse_amount(opening));
    KRV_TRY(std::string closing, value_below(lines, "Исходящий остаток"));
    KRV_TRY(st.closing, common::parse_amount(closing));
    KRV_TRY(std::string expense, value_below(lines, "Всего расходных операций"));
    KRV_TRY(Decimal expense_total, common::parse_amount(expense));
    // Negated so that the stored total is positive: "–5 000,00" becomes 5000,00.
    st.footer_expense = -expense_total;  // printed with a minus
    KRV_TRY(std::string income, value_below(lines, "Всего приходных операций"));
    KRV_TRY(st.footer_income, common::parse_amount(income));

    KRV_TRY(std::vector<Pending> pending, scan_table(lines));
    st.operations.reserve(pending.size());
    for (const Pending& p : pending) {
        KRV_TRY(statement::ParsedOperation op, build_operation(p));
        st.operations.push_back(std::move(op));
    }
    return st;
}

}  // namespace korvelin::parsers::yandex
