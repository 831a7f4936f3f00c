/*
 * Reads a statement from positioned lines in two ways. Header fields are looked up by label
 * through an index of the first lines, and the table is scanned by x bands into PendingRow
 * entries, which row_operation then converts. The scan also writes the totals straight into the
 * Statement, so that object must exist before the table is read. Purpose text may continue below
 * its row and over a page break, which makes the order of the lines matter. The first error ends
 * the parse.
 */
#include "parsers/freedom.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/static_pattern.hpp"
#include "base/unicode.hpp"
#include "parsers/common.hpp"
#include "statement/op_kind.hpp"

namespace korvelin::parsers::freedom {
namespace {


using pdf::TextLine;

// Column bands of the operations table.
bool in_date_column(double x) { return x < 60; }
// Both bounds are strict: an x of exactly 100 or 200 belongs to no column.
bool in_doc_column(double x) { return x > 100 && x < 200; }
bool in_amount_column(double x) { return x > 200 && x < 290; }
bool in_purpose_column(double x) { return x >= 290; }

const regex::StaticPattern period_pattern{R"((\d\d\.\d\d\.\d{4}) по (\d\d\.\d\d\.\d{4}))"};

// The whole line must be a label and a number, as in "Дебет: 1 200.50". The label chooses the
// field in read_footer.
const regex::StaticPattern footer_pattern{R"(^(Операции|Дебет|Кредит):\s*([\d ]+(?:\.\d\d)?)$)"};

// Groups are the day, the card, the amount and the currency. All must be present in this order or
// none is used. The lazy gaps stop at the nearest next label, and the blank in "Номер карты" may
// be missing.
const regex::StaticPattern card_pattern{R"(Дата транзакции:\s*(\d\d\.\d\d\.\d{4}).*?Номер\s*карты:\s*(\S+).*?Сумма транзакции:\s*([\d.]+)\s*([A-Z]{3}))"};

constexpr std::array<std::string_view, 6> kHeadings = {
    "ДАТА", "НОМЕР", "СУММА", "ОПЕРАЦИИ", "ДОКУМЕНТА", "НАЗНАЧЕНИЕ ПЛАТЕЖА",
};
// The totals labels are here too, so such a line is skipped even when its value does not fit the
// footer pattern.
constexpr std::array<std::string_view, 5> kSkippedPrefixes = {
    "Операции:", "Дебет:", "Кредит:", "Управляющий директор", "АО «Фридом Банк Казахстан»",
};

// Headings must equal the whole text, while the other entries need only begin it.
bool is_heading_or_signature(std::string_view text) {
    for (std::string_view heading : kHeadings) {
        if (text == heading) return true;
    }
    for (std::string_view prefix : kSkippedPrefixes) {
        if (text.starts_with(prefix)) return true;
    }
    return false;
}

// One table row being collected.
struct PendingRow {
    // Kept as printed, for parsing in row_operation and for its error message.
    std::string date_text;
    std::vector<std::string> parts;
    std::optional<std::string> doc;
    unsigned page = 0;
    double y = 0;
    std::optional<Decimal> amount;
};

// Decimal digits with an optional leading "+", as an unsigned 64-bit count.
Result<std::uint64_t> read_count(std::string_view text) {
    // Only one sign is dropped: "+12" reads as 12, while "++12" and "-12" are refused.
    if (text.starts_with('+')) text.remove_prefix(1);
    // Without this check an empty text, or a lone "+", would read as 0.
    if (text.empty()) return fail("cannot parse integer from empty string");
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return fail("invalid digit found in string");
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since unsigned overflow would wrap silently. After
        // 1844674407370955161 a digit 5 still fits and gives the maximum; a digit 6 is refused.
        if (value > (UINT64_MAX - digit) / 10) return fail("number too large to fit in target type");
        value = value * 10 + digit;
    }
    return value;
}

// A totals line into the statement.
Status read_footer(std::string_view line, std::string_view label, std::string_view value, statement::Statement& st) {
    if (label == "Дебет") {
        KRV_TRY(st.footer_expense, common::parse_amount(value));
    } else if (label == "Кредит") {
        KRV_TRY(st.footer_income, common::parse_amount(value));
    } else {
        // Only "Операции" reaches this branch, as the pattern admits three labels. The trim is
        // needed because the pattern lets blanks into the end of the value.
        auto count = read_count(unicode::trim(value));
        if (!count) return fail(::fmt::format("{}: {}", common::quoted(line), count.error()));
        st.footer_count = *count;
    }
    return {};
}

// No opening title is needed: the first date in the date column starts the first row, and text
// above it is dropped.
Result<std::vector<PendingRow>> scan_table(Lines lines, statement::Statement& st) {
    std::vector<PendingRow> rows;
    bool totals_seen = false;
    for (const TextLine& line : lines) {
        const std::string_view text = line.text;
        // Tested before the skip below, so that the totals after the first one are still read.
        if (auto m = regex::find(footer_pattern(), text)) {
            KRV_CHECK(read_footer(text, m->group(text, 1).value_or(""), m->group(text, 2).value_or(""), st));
            totals_seen = true;
            continue;
        }
        // The table ends at its first totals line.
        if (totals_seen || is_heading_or_signature(text)) continue;
        if (in_date_column(line.x) && common::is_date(text)) {
            // The values follow the field order of PendingRow and must change together with it.
            rows.push_back(PendingRow{line.text, {}, std::nullopt, line.page, line.y, std::nullopt});
            continue;
        }
        if (rows.empty()) continue;
        PendingRow& row = rows.back();
        // The document and the amount count only at the height of the date, within 3 on the same
        // page; the purpose is taken at any height.
        const bool on_row = line.page == row.page && std::abs(line.y - row.y) < 3.0;
        if (on_row && in_doc_column(line.x)) {
            row.doc = line.text;
        } else if (on_row && in_amount_column(line.x)) {
            KRV_TRY(row.amount, common::parse_amount(text));
        } else if (in_purpose_column(line.x)) {
            // The purpose runs on below its row, across pages.
            row.parts.push_back(line.text);
        }
    }
    return rows;
}

// Counts characters, not bytes, so a multi-byte character is never cut. "****1234" with n = 4
// gives "1234"; a text of n characters or fewer comes back whole.
std::string last_chars(std::string_view text, std::size_t n) {
    const std::u32string chars = unicode::decode(text);
    if (chars.size() <= n) return std::string(text);
    return unicode::encode(std::u32string_view(chars).substr(chars.size() - n));
}

Result<statement::ParsedOperation> row_operation(const PendingRow& row) {
    KRV_TRY(Day date, common::parse_date(row.date_text));
    // A row without an amount is an error, not an operation of zero.
    if (!row.amount) return fail("в выписке нет: сумма операции " + row.date_text);
    std::string description = common::join_pieces(row.parts);
    const statement::OpKind kind = operation_kind(description);
    statement::ParsedOperation op = statement::new_operation(date, *row.amount, description);
    op.book_date = date;
    op.doc_id = row.doc;
    op.kind = kind;

    // Card payments carry the transaction's own day, card and amount in the purpose.
    const std::string_view text = op.description;
    // The views point into op.description, which must not change while they are in use.
    if (auto m = regex::find(card_pattern(), text)) {
        // Replaces the row's date, while book_date keeps it: a row of 05.03.2024 for a transaction
        // of 03.03.2024 gets the 3rd as date and the 5th as book_date.
        KRV_TRY(op.date, common::parse_date(unicode::trim(m->group(text, 1).value_or(""))));
        op.card = last_chars(m->group(text, 2).value_or(""), 4);
        // The pattern takes no sign, so this amount does not show the direction; the row's own
        // amount is left as it was.
        KRV_TRY(op.op_amount, common::parse_amount(m->group(text, 3).value_or("")));
        op.op_currency = std::string(m->group(text, 4).value_or(""));
    }
    return op;
}

}  // namespace

bool detect(Lines lines) {
    return any_contains(head(lines, 5), "Фридом Банк Казахстан") &&
           any_starts_with(head(lines, 10), "Выписка по текущему счету");
}

// When a text repeats within the first 40 lines, the last position wins. The positions also hold
// for the full list, as field_value uses them there.
HeadIndex head_index(Lines lines) {
    HeadIndex index;
    const Lines first = head(lines, 40);
    for (std::size_t i = 0; i < first.size(); ++i) index[first[i].text] = i;
    return index;
}

Result<std::string> field_value(const HeadIndex& head, Lines lines, std::string_view label) {
    std::optional<std::string> value;
    if (auto it = head.find(label); it != head.end()) {
        const TextLine& label_line = lines[it->second];
        // Looks only at the two lines after the label and takes the first at its height. A value
        // placed before its label is not found.
        for (std::size_t i = it->second + 1; i <= it->second + 2 && i < lines.size(); ++i) {
            if (std::abs(lines[i].y - label_line.y) < 3.0) {
                value = lines[i].text;
                break;
            }
        }
    }
    return common::require(std::move(value), label);
}

// Prefixes are tried before the word searches, so a text starting with "Конвертация" is a
// conversion even if "Возврат" follows. A text holding both "Возврат" and "Покупка" is a refund.
// Unmatched text gives other, so a kind is always set.
statement::OpKind operation_kind(std::string_view description) {
    struct Prefix {
        std::string_view text;
        statement::OpKind kind;
    };
    // Compared byte for byte with the start of the purpose, so case and spelling must stay exactly
    // as printed.
    static constexpr std::array<Prefix, 7> kPrefixes = {{
        {"Прием вклада", statement::OpKind::sweep_to_deposit},
        {"Выплата вклада", statement::OpKind::sweep_from_deposit},
        {"Конвертация", statement::OpKind::conversion},
        {"Зачисление проданой", statement::OpKind::conversion},
        {"Зачисление купленной", statement::OpKind::conversion},
        {"Transfer of own funds", statement::OpKind::own_transfer},
        {"Перевод собственных средств", statement::OpKind::transfer_from_other_bank},
    }};
    for (const Prefix& prefix : kPrefixes) {
        if (description.starts_with(prefix.text)) return prefix.kind;
    }
    if (description.find("Возврат") != std::string_view::npos) return statement::OpKind::refund;
    if (description.find("Покупка") != std::string_view::npos) return statement::OpKind::card_purchase;
    return statement::OpKind::other;
}

Result<statement::Statement> parse(Lines lines) {
    const HeadIndex index = head_index(lines);

    std::vector<std::string> first_texts;
    for (const TextLine& line : head(lines, 10)) first_texts.push_back(line.text);
    // The first ten lines are joined so that a period split over several lines still matches.
    KRV_TRY(const auto period, common::parse_period(period_pattern(), common::join_pieces(first_texts)));

    KRV_TRY(const std::string created_text, field_value(index, lines, "Создано в"));
    // Only the day is parsed: "2024-03-05 14:05" is cut to "2024-03-05". The error shows the uncut
    // text.
    auto created = day::parse_in_years(common::first_chars(created_text, 10), DayForm::Iso);
    if (!created) return fail(::fmt::format("не дата {}: {}", common::quoted(created_text), created.error()));

    statement::Statement st;
    st.bank = kBankId;
    KRV_TRY(st.contract, field_value(index, lines, "Счет"));
    KRV_TRY(st.currency, field_value(index, lines, "Валюта"));
    st.period_from = period.first;
    st.period_to = period.second;
    st.created = *created;

    // Also fills the totals in st, besides returning the rows.
    KRV_TRY(const std::vector<PendingRow> rows, scan_table(lines, st));
    for (const PendingRow& row : rows) {
        KRV_TRY(statement::ParsedOperation op, row_operation(row));
        st.operations.push_back(std::move(op));
    }
    return st;
}

}  // namespace korvelin::parsers::freedom
