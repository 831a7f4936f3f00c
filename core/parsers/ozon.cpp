/*
 * Turns the positioned text lines of an account certificate into a statement. parse reads the
 * header first, taking what follows a label on the same line, then has scan_table collect the
 * table's operations and build_operation finish them one by one. scan_table tells columns apart by
 * x and adds cells to the operation opened last, so an operation's date and time must come before
 * its other cells. A missing label, an unreadable value or an operation without an amount fails
 * the whole parse; no partial statement comes back.
 */
#include "parsers/ozon.hpp"

#include <cmath>
#include <optional>
#include <vector>

#include "base/static_pattern.hpp"
#include "base/unicode.hpp"
#include "parsers/cells.hpp"
#include "parsers/common.hpp"
#include "statement/op_kind.hpp"

namespace korvelin::parsers::ozon {
namespace {

using pdf::TextLine;

// y grows upwards, so the foot of a page is where y is small.
bool at_page_foot(double y) { return y < 60; }
// A column is a fixed x with a tolerance below 5: lines at 50 and 59 belong to this one, a line at
// 60 does not.
bool in_start_column(double x) { return std::abs(x - 54.7) < 5; }
bool in_document_column(double x) { return std::abs(x - 159.7) < 5; }
bool in_description_column(double x) { return std::abs(x - 224.7) < 5; }
// Amounts may start anywhere in this band, both ends excluded; it lies clear of the purpose column
// at 224.7.
bool in_amount_band(double x) { return x > 284.7 && x < 445; }

const regex::StaticPattern account_pattern{R"(№\s*(\d{20}))"};

// Hyphen, en dash and em dash are all accepted, with or without blanks around them.
const regex::StaticPattern period_pattern{R"((\d\d\.\d\d\.\d{4})\s*[–—-]\s*(\d\d\.\d\d\.\d{4}))"};

const regex::StaticPattern page_number_pattern{R"(^\d+$)"};

// The whole line must have this shape, because build_operation later cuts the stamp at fixed
// offsets.
const regex::StaticPattern start_pattern{R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d$)"};

// The number and the start of the purpose may arrive as one line: "12345 Оплата" gives "12345" and
// "Оплата".
const regex::StaticPattern document_pattern{R"(^(\d+)(?: (.+))?$)"};

const regex::StaticPattern amount_pattern{R"(^([+-])\s*([\d\s]+\.\d\d) ₽$)"};

// A payment reference the layout broke with a blank before its last digits.
const regex::StaticPattern split_reference_pattern{R"(\b([AB]\d{6,}[0-9A-Z]*) (\d+)\b)"};

// Compared by exact text. Headings repeated on a later page stand in the same columns as the cells
// and could otherwise be added to the open operation.
bool is_heading_cell(std::string_view text) {
    return text == "Валюта" || text == "Документ" || text == "Сумма операции" || text == "Российские рубли" ||
           text == "Назначение платежа";
}

// An operation gathered over several lines: document and pieces grow as wrapped text arrives, and
// amount stays empty until its cell is met.
struct PendingOperation {
    std::string stamp;  // "dd.mm.yyyy hh:mm:ss"
    std::string document;
    std::vector<std::string> pieces;
    // Page and height of the stamp line; an amount is taken from this row and no other.
    unsigned page = 0;
    double y = 0;
    std::optional<Decimal> amount;
};

// The sign is split off before parsing and put back after: "- 1 250.00 ₽" passes "1 250.00" to
// parse_amount and yields -1250.00. A cell without a sign is an error.
Result<Decimal> amount_cell(const std::string& text) {
    auto m = regex::find(amount_pattern(), text);
    if (!m) return fail("не сумма операции: " + common::quoted(text));
    KRV_TRY(Decimal amount, common::parse_amount(m->group(text, 2).value_or("")));
    amount = common::round_money(amount);
    return m->group(text, 1) == "+" ? amount : -amount;
}

Result<std::vector<PendingOperation>> scan_table(Lines lines) {
    std::vector<PendingOperation> ops;
    bool in_table = false;
    for (const TextLine& line : lines) {
        const std::string& text = line.text;
        if (text == "Дата операции") {
            // The heading met again on a later page changes nothing, so the last operation stays
            // open across the page break.
            in_table = true;
            continue;
        }
        if (!in_table || is_heading_cell(text)) continue;
        // Must come before the column tests: a page number under the document column would be
        // appended to the document number.
        if (at_page_foot(line.y) && regex::is_match(page_number_pattern(), text)) continue;
        if (text.starts_with("Итого зачислений")) break;
        if (in_start_column(line.x) && regex::is_match(start_pattern(), text)) {
            ops.push_back(PendingOperation{text, {}, {}, line.page, line.y, std::nullopt});
            continue;
        }
        // Cells met before the first stamp have no operation to belong to.
        if (ops.empty()) continue;
        PendingOperation& op = ops.back();
        if (in_document_column(line.x)) {
            if (auto m = regex::find(document_pattern(), text)) {
                // Appended, not assigned: a number wrapped as "12345" and "678" becomes
                // "12345678".
                op.document += m->group(text, 1).value_or("");
                if (auto rest = m->group(text, 2)) op.pieces.emplace_back(*rest);
                continue;
            }
        }
        // Page and height are not compared for purposes or document numbers, so text that wraps
        // onto the next page still reaches its operation.
        if (in_description_column(line.x)) {
            op.pieces.push_back(text);
        } else if (in_amount_band(line.x) && line.page == op.page && std::abs(line.y - op.y) < 3) {
            KRV_TRY(op.amount, amount_cell(text));
        }
    }
    return ops;
}

// "A123456789 012" -> "A123456789012" wherever the layout split a reference.
std::string join_split_references(const std::string& text) {
    // copied is the end of the last match. The text between matches is carried over as it is, so a
    // text without split references comes back unchanged.
    std::string out;
    std::size_t copied = 0;
    for (const RegexMatch& m : regex::find_all(split_reference_pattern(), text)) {
        out.append(text, copied, m.start() - copied);
        out += m.group(text, 1).value_or("");
        out += m.group(text, 2).value_or("");
        copied = m.end();
    }
    out.append(text, copied);
    return out;
}

// An incoming transfer needs the wording and a positive amount; the same wording with a negative
// amount gets no kind, like any unlisted purpose.
std::optional<statement::OpKind> kind_of(std::string_view description, const Decimal& amount) {
    if (description.starts_with("Возврат оплаты")) return statement::OpKind::refund;
    if (description.starts_with("Перевод") && description.find("через СБП") != std::string_view::npos &&
        amount.sign() > 0) {
        return statement::OpKind::sbp_in;
    }
    if (description.starts_with("Оплата товаров/услуг")) return statement::OpKind::card_purchase;
    return std::nullopt;
}

Result<statement::ParsedOperation> build_operation(PendingOperation& pending) {
    KRV_TRY(Day date, common::parse_date(std::string_view(pending.stamp).substr(0, 10)));
    KRV_TRY(Decimal amount, common::require(pending.amount, "сумма операции " + pending.stamp));
    // References are mended after the pieces are joined, since the break may fall between two
    // pieces.
    const std::string description = join_split_references(common::join_pieces(pending.pieces));
    statement::ParsedOperation op = statement::new_operation(date, amount, std::string(unicode::trim(description)));
    // Offset 11 skips the ten-character date and the blank, and five characters leave out the
    // seconds: "14:07:59" becomes "14:07".
    op.time = pending.stamp.substr(11, 5);
    op.book_date = date;
    if (!pending.document.empty()) op.doc_id = std::move(pending.document);
    op.kind = kind_of(description, amount);
    return op;
}

// The first ten characters: the date of a printed date and time.
std::string first_chars(std::string_view text, std::size_t n) {
    // Cuts by characters, not bytes, so a multibyte letter is not split; a shorter text comes back
    // whole.
    const std::u32string chars = unicode::decode(text);
    return unicode::encode(std::u32string_view(chars).substr(0, n));
}

Result<Decimal> amount_after(Lines lines, std::string_view label) {
    KRV_TRY(std::string text, value_after(lines, label));
    return common::parse_amount(text);
}

}  // namespace

bool detect(Lines lines) {
    return any_contains(head(lines, 12), "«ОЗОН Банк»") && any_is(head(lines, 12), "Справка о движении средств");
}

Result<std::string> value_after(Lines lines, std::string_view label) {
    for (const TextLine& line : lines) {
        // The first line that opens with the label wins. A label with nothing after it gives an
        // empty string, not a failure.
        if (line.text.starts_with(label)) {
            return std::string(unicode::trim(std::string_view(line.text).substr(label.size())));
        }
    }
    return fail("в выписке нет: " + std::string(label));
}

Result<std::string> currency_code(std::string_view name) {
    if (name == "РОССИЙСКИЙ РУБЛЬ") return std::string("RUB");
    return fail("валюта справки не поддержана: " + std::string(name));
}

Result<statement::Statement> parse(Lines lines) {
    KRV_TRY(std::string account, value_after(lines, "Номер лицевого счёта:"));
    // Empty when the value has no "№" followed by twenty digits; require turns that into an error
    // below.
    const std::optional<std::string> contract = common::first_capture(account_pattern(), account);
    KRV_TRY(std::string period_text, value_after(lines, "Период выписки:"));
    KRV_TRY(auto period, common::parse_period(period_pattern(), period_text));
    KRV_TRY(std::string created_text, value_after(lines, "Дата и время формирования документа:"));

    statement::Statement st;
    st.bank = kBankId;
    KRV_TRY(st.contract, common::require(contract, "номер лицевого счёта"));
    KRV_TRY(std::string currency_name, value_after(lines, "Валюта:"));
    KRV_TRY(st.currency, currency_code(currency_name));
    KRV_TRY(st.created, common::parse_date(first_chars(created_text, 10)));
    st.period_from = period.first;
    st.period_to = period.second;
    KRV_TRY(st.opening, amount_after(lines, "Входящий остаток:"));
    KRV_TRY(st.closing, amount_after(lines, "Исходящий остаток:"));
    KRV_TRY(st.footer_income, amount_after(lines, "Итого зачислений за период:"));
    KRV_TRY(st.footer_expense, amount_after(lines, "Итого списаний за период:"));
    st.account_title = "Лицевой счёт";

    KRV_TRY(std::vector<PendingOperation> pending, scan_table(lines));
    for (PendingOperation& p : pending) {
        KRV_TRY(statement::ParsedOperation op, build_operation(p));
        st.operations.push_back(std::move(op));
    }
    return st;
}

}  // namespace korvelin::parsers::ozon
