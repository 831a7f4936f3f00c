/*
 * Turns the positioned text lines of an account statement into a statement::Statement. parse reads
 * the period, account and summary amounts from the first 60 lines, then scan_table walks the whole
 * list once and gathers raw operations by x and y position. build_operation converts each of them,
 * and read_card_phrase refines the result from the joined description. The scan depends on list
 * order, since a line is credited to the latest posting date seen before it. A failure in one
 * operation fails the whole parse, so no partial statement is returned.
 */
#include "parsers/alfa.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/static_pattern.hpp"
#include "base/unicode.hpp"
#include "parsers/common.hpp"
#include "statement/op_kind.hpp"

namespace korvelin::parsers::alfa {
namespace {

using pdf::TextLine;

// Bounds the search for the period, labels and summary amounts, so equal wording further down the
// table cannot be taken for them.
constexpr std::size_t kHeaderLines = 60;

// Each column is known by where its text starts, with less than 5 units of drift either way: here
// x between 22.2 and 32.2.
bool in_posting_date_column(double x) { return std::abs(x - 27.2) < 5; }
bool in_code_column(double x) { return std::abs(x - 96.4) < 5; }
bool in_description_column(double x) { return std::abs(x - 188.3) < 5; }
// Has a left edge but no right one, so an amount counts wherever past 480 it starts.
bool in_amount_column(double x) { return x > 480; }

// Takes the line from these words to its end; the two dates are cut out of it later by
// common::period_pattern.
const regex::StaticPattern period_line_pattern{R"((За период .*))"};

const regex::StaticPattern digits_pattern{R"(^(\d+)$)"};

// Group 1 leaves the currency out. The anchors make the whole value an amount, so a longer phrase
// containing one does not match.
const regex::StaticPattern summary_amount_pattern{R"(^(-?[\d\s]+,\d\d) RUR$)"};

const regex::StaticPattern operation_amount_pattern{R"(^-?[\d\s]+,\d\d RUR$)"};

// Groups are the card, the purchase amount with a decimal point, its currency and its day as
// dd.mm.yy. The \s* lets the last words match with or without the blank that joining wrapped
// pieces puts between them.
const regex::StaticPattern card_pattern{R"(Операция по карте: (\S+), на сумму: ([\d.]+) (\w+), дата совершения\s*операции: (\d\d\.\d\d\.\d\d))"};

// The signature block, page numbers and pieces of the repeated column header.
bool is_furniture(std::string_view text) {
    static constexpr std::array<std::string_view, 5> prefixes = {
        "Уполномоченное лицо", "(подпись", "(Ф.И.О.", "Страница ", kSignerInitials,
    };
    return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return text.starts_with(p); }) ||
           text == "в валюте счета" || text == "Сумма";
}

// The page is compared as well as y, because the same height recurs on other pages.
bool on_row_of(const TextLine& line, const TextLine& anchor) {
    return line.page == anchor.page && std::abs(line.y - anchor.y) < 3;
}

// An operation as the scan collects it. It exists from the moment its posting date is met; the
// code and amount stay empty until found on that row, and a missing amount is reported by
// build_operation, not by the scan.
struct Pending {
    std::vector<std::string> description;
    std::optional<std::string> code;
    TextLine posting;
    std::optional<Decimal> amount;
};

// Works as a small state machine: nothing counts before a column header, a date in the first
// column opens an operation, and later lines fill the last one opened.
Result<std::vector<Pending>> scan_table(Lines lines) {
    std::vector<Pending> pending;
    const TextLine* column_header = nullptr;
    for (const TextLine& line : lines) {
        if (line.text.starts_with("Дата проводки")) {
            // A header repeated further on replaces the earlier one, so the other headings on its
            // own row are skipped there too.
            column_header = &line;
            continue;
        }
        // Must precede the date test and the description test: otherwise signature lines or page
        // numbers could end up in the last operation's description.
        if (!column_header || on_row_of(line, *column_header) || is_furniture(line.text)) continue;
        // Position and shape are both required, so other text in this column does not open an
        // operation.
        if (in_posting_date_column(line.x) && common::is_date(line.text)) {
            pending.push_back(Pending{{}, std::nullopt, line, std::nullopt});
            continue;
        }
        if (pending.empty()) continue;
        Pending& op = pending.back();
        const bool on_row = on_row_of(line, op.posting);
        // The amount must stand on the posting date's row and carry its currency; parse_amount
        // then drops the letters and blanks, so "-1 234,56 RUR" gives -1234.56.
        if (on_row && in_amount_column(line.x) && regex::is_match(operation_amount_pattern(), line.text)) {
            KRV_TRY(op.amount, common::parse_amount(line.text));
            continue;
        }
        if (on_row && in_code_column(line.x)) {
            op.code = line.text;
            continue;
        }
        // Deliberately not tied to the row: a description wraps below it and may run onto the next
        // page, and its pieces belong to this operation until the next posting date.
        if (in_description_column(line.x)) op.description.push_back(line.text);
    }
    return pending;
}

// The card phrase gives the card, the purchase in its own currency and its day.
Status read_card_phrase(statement::ParsedOperation& op) {
    const std::string& text = op.description;
    auto m = regex::find(card_pattern(), text);
    if (!m) {
        // Without a card phrase only interest is recognised; otherwise the kind stays as
        // new_operation set it.
        if (text.find("Выплата процентов") != std::string::npos) {
            op.kind = statement::OpKind::interest;
        }
        return {};
    }
    const std::string_view day = m->group(text, 4).value_or("");  // dd.mm.yy
    KRV_TRY(Decimal purchase, common::parse_amount(m->group(text, 2).value_or("")));
    // The year is printed with two digits, so "05.03.25" is rebuilt as "05.03.2025" before
    // parsing. The purchase day replaces op.date, while book_date keeps the posting day.
    KRV_TRY(op.date, common::parse_date(
                         ::fmt::format("{}.{}.20{}", day.substr(0, 2), day.substr(3, 2), day.substr(6, 2))));
    op.card = last_chars(m->group(text, 1).value_or(""), 4);
    op.op_amount = purchase;
    op.op_currency = normalise_currency(m->group(text, 3).value_or(""));
    op.kind = statement::OpKind::card_purchase;
    return {};
}

Result<statement::ParsedOperation> build_operation(const Pending& p) {
    KRV_TRY(Day posted, common::parse_date(p.posting.text));
    KRV_TRY(Decimal amount, common::require(p.amount, "сумма операции " + p.posting.text));
    statement::ParsedOperation op = statement::new_operation(posted, amount, common::join_pieces(p.description));
    op.book_date = posted;
    op.doc_id = p.code;
    // Has to come after the description is joined, since the card phrase may be spread over
    // several pieces.
    KRV_CHECK(read_card_phrase(op));
    return op;
}

}  // namespace

// The title alone would not do, because the catalogue has other banks with a statement of that
// name; the bank's own name must appear as well.
bool detect(Lines lines) {
    return any_is(head(lines, 5), "Выписка по счету") && any_contains(lines, "АЛЬФА-БАНК");
}

// A label that is absent and a value of the wrong shape give the same error. The text is a view
// into value, which therefore has to outlive the match.
Result<Decimal> labelled_amount(Lines lines, std::string_view label) {
    const std::optional<std::string> value = common::label_value(head(lines, kHeaderLines), label);
    const std::string_view text = value ? std::string_view(*value) : std::string_view();
    auto m = value ? regex::find(summary_amount_pattern(), text) : std::nullopt;
    if (!m) return fail("в выписке нет: " + std::string(label));
    return common::parse_amount(m->group(text, 1).value_or(""));
}

// Counts code points, not bytes, so a Cyrillic letter is not cut in half; "220012******3456" with
// n = 4 gives "3456".
std::string last_chars(std::string_view text, std::size_t n) {
    const std::u32string chars = unicode::decode(text);
    if (chars.size() <= n) return std::string(text);
    return unicode::encode(std::u32string_view(chars).substr(chars.size() - n));
}

std::string normalise_currency(std::string_view text) {
    std::string out(text);
    for (std::size_t at = out.find("RUR"); at != std::string::npos; at = out.find("RUR", at + 3)) {
        out.replace(at, 3, "RUB");
    }
    return out;
}

Result<statement::Statement> parse(Lines lines) {
    const Lines header = head(lines, kHeaderLines);
    std::vector<std::string> header_texts;
    // first_capture takes a span of strings, so the texts are copied out of their lines.
    for (const TextLine& line : header) header_texts.push_back(line.text);

    KRV_TRY(std::string period_line,
            common::require(common::first_capture(period_line_pattern(), header_texts), "период"));
    KRV_TRY(auto period, common::parse_period(common::period_pattern(), period_line));

    statement::Statement st;
    st.bank = kBankId;
    st.period_from = period.first;
    st.period_to = period.second;
    KRV_TRY(std::string account, common::require(common::label_value(header, "Номер счета"), "Номер счета"));
    // Requires the value beside the label to be digits from end to end; anything else fails here
    // instead of becoming a wrong contract number.
    KRV_TRY(st.contract, common::require(common::first_capture(digits_pattern(), account), "номер счёта"));
    st.currency = "RUB";
    KRV_TRY(std::string created,
            common::require(common::label_value(header, "Дата формирования"), "Дата формирования"));
    KRV_TRY(st.created, common::parse_date(created));
    KRV_TRY(st.opening, labelled_amount(lines, "Входящий остаток"));
    KRV_TRY(st.closing, labelled_amount(lines, "Исходящий остаток"));
    KRV_TRY(st.footer_income, labelled_amount(lines, "Поступления"));
    KRV_TRY(st.footer_expense, labelled_amount(lines, "Расходы"));

    KRV_TRY(std::vector<Pending> pending, scan_table(lines));
    for (const Pending& p : pending) {
        KRV_TRY(statement::ParsedOperation op, build_operation(p));
        st.operations.push_back(std::move(op));
    }
    return st;
}

}  // namespace korvelin::parsers::alfa
