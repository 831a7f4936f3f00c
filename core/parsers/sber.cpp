/*
 * Turns the lines of a debit card statement into operations, each printed as two table rows or
 * more. group_rows first cuts the lines into rows by height; scan_table then reads a row with date
 * and time as a new operation and a row with a date but no time as its processing row, after which
 * lone description lines may follow. build_operation merges these texts and chooses the kind.
 * parse reads the header before the table, finding values to the right of their labels, and stops
 * at the first failure.
 */
#include "parsers/sber.hpp"

#include <fmt/format.h>

#include <cmath>

#include "base/static_pattern.hpp"
#include "base/unicode.hpp"
#include "parsers/common.hpp"
#include "statement/op_kind.hpp"

namespace korvelin::parsers::sber {
namespace {

using pdf::TextLine;

// Lines of one row differ in y by less than this.
constexpr double kRowTolerance = 1.5;
// Summary amounts stand right of the table.
constexpr double kSummaryX = 480;

bool in_date_column(double x) { return std::abs(x - 45) < 4; }
bool in_time_column(double x) { return std::abs(x - 102) < 4; }
bool in_text_column(double x) { return std::abs(x - 152) < 4; }
// Bounded on the right by kSummaryX, so a summary amount is not taken for an operation's.
bool in_amount_column(double x) { return x > 360 && x < kSummaryX; }

bool on_row_of(const TextLine& line, const TextLine& anchor) {
    return line.page == anchor.page && std::abs(line.y - anchor.y) < kRowTolerance;
}

const regex::StaticPattern period_pattern{R"((\d\d\.\d\d\.\d{4})\s*[—–-]\s*(\d\d\.\d\d\.\d{4}))"};

const regex::StaticPattern time_pattern{R"(^\d\d:\d\d$)"};

const regex::StaticPattern card_pattern{R"(\*{4}(\d{4}))"};

// Cut from the end of the description once the card number has been read, together with the period
// before it.
const regex::StaticPattern card_phrase_pattern{R"(\.?\s*Операция по карте\s*\*{4}\d{4}\.?$)"};

// One operation as the table gives it, before its texts are read.
struct Pending {
    std::string date;
    std::string time;
    std::string category;
    Decimal amount;
    // Set by the second row of an operation. Until then scan_table accepts no continuation lines,
    // and build_operation fails without it.
    std::optional<std::string> processing_date;
    std::optional<std::string> code;
    std::vector<std::string> description;
};

// Consecutive lines within the tolerance of the row's first line.
std::vector<Lines> group_rows(Lines lines) {
    // Views into the caller's lines, not copies, so those lines must outlive the rows.
    std::vector<Lines> rows;
    std::size_t start = 0;
    // Runs one step past the end to close the last row; with no lines the loop is not entered.
    for (std::size_t i = 1; i <= lines.size(); ++i) {
        // Compared with the row's first line, not the previous one, so a row cannot drift: of
        // lines at 700, 699 and 698, the third is 2 away from the first and opens a new row.
        if (i == lines.size() || !on_row_of(lines[i], lines[start])) {
            if (i > start) rows.push_back(lines.subspan(start, i - start));
            start = i;
        }
    }
    return rows;
}

// The first line in the row's own order whose x passes the test, or null. The pointer leads into
// the caller's lines and stays valid as long as they do.
template <class Test>
const TextLine* first_in(Lines row, Test test) {
    for (const TextLine& line : row) {
        if (test(line.x)) return &line;
    }
    return nullptr;
}

// Expenses are printed unsigned, income with a leading "+".
Result<Decimal> signed_amount(std::string_view cell) {
    std::string_view digits = cell;
    while (digits.starts_with('+')) digits.remove_prefix(1);
    KRV_TRY(Decimal amount, common::parse_amount(digits));
    // Looks at the original cell, since the plus is already gone from digits: "300" becomes -300
    // and "+300" stays 300.
    if (!cell.starts_with('+')) amount = -amount;
    return common::round_money(amount);
}

Result<std::vector<Pending>> scan_table(Lines lines) {
    std::vector<Pending> pending;
    for (Lines row : group_rows(lines)) {
        const TextLine* date = first_in(row, in_date_column);
        // Other text can stand at the same x; it must not pass for an operation or a processing
        // row.
        if (date && !common::is_date(date->text)) date = nullptr;
        const TextLine* time = first_in(row, in_time_column);
        const TextLine* text = first_in(row, in_text_column);

        // A valid hh:mm is what tells an operation's first row from its processing row, which also
        // starts with a date.
        if (date && time && regex::is_match(time_pattern(), time->text)) {
            Pending& op = pending.emplace_back();
            op.date = date->text;
            op.time = time->text;
            if (text) op.category = text->text;
            const TextLine* amount = first_in(row, in_amount_column);
            // An operation without an amount stops the parse instead of being skipped, so a gap
            // cannot go unnoticed.
            if (!amount) return fail(::fmt::format("в выписке нет: сумма операции {} {}", op.date, op.time));
            KRV_TRY(op.amount, signed_amount(amount->text));
            continue;
        }
        if (date) {
            // pending.back() below needs an operation to attach to.
            if (pending.empty()) return fail("дата обработки без операции");
            Pending& op = pending.back();
            op.processing_date = date->text;
            // On this row the time column carries the operation's code, and it may be absent.
            op.code = time ? std::optional<std::string>(time->text) : std::nullopt;
            if (text) op.description.push_back(text->text);
            continue;
        }
        // A description line running on below the processing row.
        if (!pending.empty() && row.size() == 1 && in_text_column(row[0].x) && pending.back().processing_date) {
            pending.back().description.push_back(row[0].text);
        }
    }
    return pending;
}

Result<statement::ParsedOperation> build_operation(const Pending& p) {
    const std::string joined = common::join_pieces(p.description);
    std::optional<std::string> card;
    // Read from the text before the card phrase is cut away, because the phrase holds the digits.
    if (auto m = regex::find(card_pattern(), joined)) card = std::string(m->group(joined, 1).value_or(""));
    // "SHOP. Операция по карте ****1234" leaves "SHOP", and the card above is "1234".
    const std::string cleaned(unicode::trim(regex::replace_all(card_phrase_pattern(), joined, "")));

    std::string description = p.category;
    if (!cleaned.empty()) {
        // Trailing periods go before one is put back, so "Прочие расходы." and "SHOP" give "Прочие
        // расходы. SHOP". With nothing to add, the category stays as printed.
        std::string_view category = p.category;
        while (category.ends_with('.')) category.remove_suffix(1);
        description = ::fmt::format("{}. {}", category, cleaned);
    }

    KRV_TRY(Day date, common::parse_date(p.date));
    statement::ParsedOperation op = statement::new_operation(date, p.amount, std::move(description));
    op.time = p.time;
    // An operation whose processing row never came ends the parse here, with its date in the
    // message.
    KRV_TRY(std::string processing, common::require(p.processing_date, "дата обработки " + p.date));
    KRV_TRY(op.book_date, common::parse_date(processing));
    op.doc_id = p.code;
    op.card = card;
    // Gets the joined text, not the cleaned one, so the search for "_QR" sees the whole
    // description.
    op.kind = operation_kind(p.category, joined, p.amount.sign() > 0);
    return op;
}

}  // namespace

bool detect(Lines lines) {
    // The title must be a whole line near the top, while the bank's name may be part of a line on
    // any page.
    return any_is(head(lines, 12), "Выписка по счёту дебетовой карты") && any_contains(lines, "СберБанк");
}

std::optional<statement::OpKind> operation_kind(std::string_view category, std::string_view description, bool income) {
    // This category covers both directions, so the sign of the amount decides.
    if (category == "Перевод СБП") return income ? statement::OpKind::sbp_in : statement::OpKind::transfer_out;
    if (category == "Перевод с карты") return statement::OpKind::transfer_out;
    if (category == "Перевод на карту") {
        // The same category on an expense gets no kind.
        return income ? std::optional<statement::OpKind>(statement::OpKind::transfer_in) : std::nullopt;
    }
    if (category == "Прочие расходы") {
        // An expense is a purchase whatever its text; income counts as one if the description
        // mentions "_QR", and otherwise falls through to no kind.
        if (!income || description.find("_QR") != std::string_view::npos) return statement::OpKind::card_purchase;
    }
    return std::nullopt;
}

Result<std::string> currency_code(std::string_view name) {
    if (name == "Российский рубль") return std::string("RUB");
    if (name == "Доллар США") return std::string("USD");
    if (name == "Евро") return std::string("EUR");
    if (name == "Китайский юань") return std::string("CNY");
    return fail("валюта выписки не поддержана: " + std::string(name));
}

std::optional<std::string> value_right_of(Lines lines, std::string_view label) {
    for (const TextLine& line : lines) {
        if (line.text != label) continue;
        for (const TextLine& other : lines) {
            // Takes the first fitting line in document order, not the nearest. The 20 units keep
            // out the label itself and text that starts close to it.
            if (on_row_of(other, line) && other.x > line.x + 20) return other.text;
        }
        return std::nullopt;  // only the first label line counts
    }
    return std::nullopt;
}

Result<Decimal> amount_right_of(Lines lines, const TextLine& line) {
    for (const TextLine& other : lines) {
        // Anything on the row at 480 or less is passed over, so text between the label and the
        // amount does no harm.
        if (on_row_of(other, line) && other.x > kSummaryX) return common::parse_amount(other.text);
    }
    return fail("в выписке нет: " + line.text);
}

Result<Decimal> first_page_total(Lines lines, std::string_view label) {
    for (const TextLine& line : lines) {
        // Pages count from 0. Limiting the search to the first page keeps the same word in later
        // pages of the table from being read as a total.
        if (line.page == 0 && line.text == label) return amount_right_of(lines, line);
    }
    return fail("в выписке нет: " + std::string(label));
}

std::vector<TextLine> balance_lines(Lines lines) {
    std::vector<TextLine> found;
    for (const TextLine& line : lines) {
        // 20 is a length in bytes: the 11 characters of the phrase, blanks included, take exactly
        // that in UTF-8.
        if (line.page == 0 && line.text.size() >= 20 && line.text.starts_with("Остаток на ")) found.push_back(line);
    }
    return found;
}

Result<statement::Statement> parse(Lines lines) {
    KRV_TRY(std::string account, common::require(value_right_of(lines, "Номер счёта"), "номер счёта"));
    std::string contract;
    for (char c : account) {
        // Keeps digits alone, so a number printed in groups with blanks between them still comes
        // to 20.
        if (c >= '0' && c <= '9') contract += c;
    }
    if (contract.size() != 20) return fail("номер счёта — не 20 цифр");

    std::optional<std::string> period_text;
    for (const TextLine& line : lines) {
        if (line.text.starts_with("За период ")) {
            period_text = line.text.substr(std::string_view("За период ").size());
            break;
        }
    }
    KRV_TRY(std::string period, common::require(std::move(period_text), "период выписки"));
    auto period_match = regex::find(period_pattern(), period);
    if (!period_match) return fail("период выписки не распознан");

    const std::vector<TextLine> balances = balance_lines(lines);
    // With exactly two, the first in line order is taken as the opening balance and the second as
    // the closing one.
    if (balances.size() != 2) return fail("в шапке не два остатка");

    statement::Statement st;
    st.bank = kBankId;
    st.contract = std::move(contract);
    st.account_title = "Счёт карты";
    KRV_TRY(std::string currency_name, common::require(value_right_of(lines, "Валюта"), "валюта"));
    KRV_TRY(st.currency, currency_code(currency_name));
    KRV_TRY(st.period_from, common::parse_date(period_match->group(period, 1).value_or("")));
    KRV_TRY(st.period_to, common::parse_date(period_match->group(period, 2).value_or("")));
    // The one header value that may be missing; if it is printed, it must still be a valid date.
    if (auto created = value_right_of(lines, "Дата формирования документа")) {
        KRV_TRY(st.created, common::parse_date(*created));
    }
    KRV_TRY(st.opening, amount_right_of(lines, balances[0]));
    KRV_TRY(st.closing, amount_right_of(lines, balances[1]));
    KRV_TRY(st.footer_income, first_page_total(lines, "Пополнение"));
    KRV_TRY(st.footer_expense, first_page_total(lines, "Списание"));

    KRV_TRY(std::vector<Pending> pending, scan_table(lines));
    for (const Pending& p : pending) {
        KRV_TRY(statement::ParsedOperation op, build_operation(p));
        st.operations.push_back(std::move(op));
    }
    // The statement prints no count; the balances and totals are what is compared.
    st.footer_count = st.operations.size();
    return st;
}

}  // namespace korvelin::parsers::sber
