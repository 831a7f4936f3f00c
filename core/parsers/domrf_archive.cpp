/*
 * Reads a statement whose table prints amounts without a sign. visual_rows groups the lines into
 * rows and row_texts gives one joined text per row; the header is found by patterns over those
 * texts, while scan_table uses both lists side by side by index. An operation's date, document and
 * amount come from the full reading, but its direction comes from the separate debit and credit
 * lines, matched by page and y in build_operation. All three readings must therefore share the
 * same page numbers and coordinates. A row that cannot be placed or read fails the whole parse.
 */
#include "parsers/domrf_archive.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/static_pattern.hpp"
#include "base/unicode.hpp"
#include "parsers/common.hpp"
#include "parsers/domrf.hpp"
#include "statement/op_kind.hpp"

namespace korvelin::parsers::domrf_archive {
namespace {


using pdf::TextLine;

// Shared by the row grouping and the column lookup; the distance must be strictly less than this.
constexpr double kRowTolerance = 3;
// The reference part (document, code, date, bank, account, amount) stands left of it.
constexpr double kDescriptionX = 395;
// A row whose first line stands left of this begins an operation; other rows in the table continue
// the previous one.
constexpr double kOperationStartX = 20;

// The word boundary refuses a longer run of digits instead of taking its first twenty.
const regex::StaticPattern account_pattern{R"(^Лицевой счёт (\d{20})\b)"};

const regex::StaticPattern period_pattern{R"(^Период с (\d\d/\d\d/\d{4}) по (\d\d/\d\d/\d{4}))"};

const regex::StaticPattern currency_pattern{R"(^Валюта : (\w+))"};

// Two amounts in print order: parse takes the first as expense and the second as income.
const regex::StaticPattern totals_pattern{R"(^Итого по оборотам: (\d+\.\d\d) (\d+\.\d\d)$)"};

// Groups are the document, the date and whatever follows the account. The two-digit, nine-digit
// and twenty-digit numbers must be there but are not kept.
const regex::StaticPattern operation_pattern{R"(^(\S+) \d\d (\d\d/\d\d/\d{4}) \d{9} \d{20}(?: (.+))?$)"};

// "512.40 Оплата" gives "512.40" and "Оплата"; for "512.40" alone the second group stays unset.
const regex::StaticPattern amount_piece_pattern{R"(^(\d+\.\d\d)(?: (.+))?$)"};

// Needs the colon before the amount and the letter at the end of the row; commas inside the number
// are allowed.
const regex::StaticPattern balance_pattern{R"(:\s*([\d,]+\.\d\d)\s*([АП])\s*$)"};

// Anchored at the start, so these words further inside a description do not make it a transfer.
const regex::StaticPattern transfer_pattern{R"(^(Перевод|Осуществление операции перевода|Перечисление при закрытии вклада))"};

// One operation row being collected.
struct Pending {
    std::string document;
    Day date;
    unsigned page = 0;
    // The y of the row's first line, against which the debit and credit lines are later compared.
    double y = 0;
    std::optional<Decimal> amount;  // as printed, without sign
    std::vector<std::string> pieces;
};

// Shortest text that reads back to the same value: 512 or 512.4.
std::string plain_number(double value) { return ::fmt::format("{}", value); }

// An operation row: its reference part left of 395, the description right of it.
Result<Pending> start_operation(const VisualRow& row, const std::vector<std::string>& reference,
                                const std::vector<std::string>& description) {
    // Matching the joined text makes the result independent of how the reference part was split
    // into lines.
    const std::string text = common::join_pieces(reference);
    auto m = regex::find(operation_pattern(), text);
    if (!m) return unparsed_row(row.front());
    Pending op{};
    op.document = std::string(m->group(text, 1).value_or(""));
    KRV_TRY(op.date, slash_date(m->group(text, 2).value_or("")));
    op.page = row.front().page;
    op.y = row.front().y;
    // Text after the account must begin with the amount. With no such text the amount stays empty
    // here, and build_operation reports it.
    if (auto rest = m->group(text, 3)) {
        auto piece = amount_piece(*rest);
        if (!piece) return fail("нет суммы в строке от " + day::iso(op.date));
        op.amount = piece->first;
        if (piece->second) op.pieces.push_back(*piece->second);
    }
    // Added after any text that followed the amount, which keeps the description in print order.
    op.pieces.insert(op.pieces.end(), description.begin(), description.end());
    return op;
}

// Needs texts[i] to be the joined text of rows[i], as row_texts gives them. Rows before the column
// headings are ignored, and the totals row ends the scan.
Result<std::vector<Pending>> scan_table(const std::vector<VisualRow>& rows, const std::vector<std::string>& texts) {
    std::vector<Pending> pending;
    bool in_table = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string& text = texts[i];
        if (text.size() >= 17 && text.starts_with("Документ ")) {
            in_table = true;  // the column headings, repeated on every page
            continue;
        }
        if (!in_table) continue;
        if (text.starts_with("Итого по оборотам")) break;

        const VisualRow& row = rows[i];
        std::vector<std::string> reference;
        std::vector<std::string> description;
        // Splits the row by x: 394.9 goes to the reference part, 395 to the description.
        for (const TextLine& line : row) (line.x < kDescriptionX ? reference : description).push_back(line.text);

        // Tests the first line as read, so a row's leftmost line has to come first.
        if (row.front().x < kOperationStartX) {
            KRV_TRY(Pending op, start_operation(row, reference, description));
            pending.push_back(std::move(op));
            continue;
        }
        // A continuation row may hold description only. Anything in the reference part is an
        // error, so an operation row that was not recognised cannot melt into the one above.
        if (!reference.empty()) {
            // Pages are counted from zero and shown from one.
            return fail(::fmt::format("лишний текст в таблице (стр. {}, y {})", row.front().page + 1,
                                      plain_number(row.front().y)));
        }
        // Guards the back() below, which needs at least one operation.
        if (pending.empty()) return fail(::fmt::format("текст до первой строки таблицы (стр. {})", row.front().page + 1));
        auto& pieces = pending.back().pieces;
        pieces.insert(pieces.end(), description.begin(), description.end());
    }
    return pending;
}

Result<statement::ParsedOperation> build_operation(const Pending& row, Lines debit, Lines credit) {
    const std::string iso = day::iso(row.date);
    if (!row.amount) return fail("в выписке нет: сумма операции от " + iso);
    const bool in_credit = column_has_digit(credit, row.page, row.y);
    const bool in_debit = column_has_digit(debit, row.page, row.y);
    // Exactly one column must show a digit at this height. Both or neither leaves the direction
    // unknown, and the row is refused rather than guessed.
    if (in_credit == in_debit) {
        return fail(::fmt::format("не видно колонки суммы операции от {} (стр. {})", iso, row.page + 1));
    }
    const std::string description = common::join_pieces(row.pieces);
    // A printed 512.40 becomes 512.40 from the credit column and -512.40 from the debit column.
    const Decimal amount = common::round_money(in_credit ? *row.amount : -*row.amount);
    statement::ParsedOperation op = statement::new_operation(row.date, amount, std::string(unicode::trim(description)));
    op.book_date = row.date;
    // Never empty, since the operation pattern asks for at least one character here.
    op.doc_id = row.document;
    op.kind = operation_kind(description, in_credit);
    return op;
}

}  // namespace

bool detect(Lines lines) {
    const Lines first = head(lines, 12);
    return any_contains(first, domrf::kBankName) && any_starts_with(first, "Лицевой счёт ");
}

// Heights are compared with the row's first line, not the previous one, so small steps cannot add
// up: of y 100, 102 and 104 the last opens a new row. No row is ever empty, which is why callers
// use front() without a check.
std::vector<VisualRow> visual_rows(Lines lines) {
    std::vector<VisualRow> rows;
    for (const TextLine& line : lines) {
        if (rows.empty() || rows.back().front().page != line.page ||
            std::abs(line.y - rows.back().front().y) >= kRowTolerance) {
            rows.emplace_back();
        }
        rows.back().push_back(line);
    }
    return rows;
}

std::vector<std::string> row_texts(const std::vector<VisualRow>& rows) {
    std::vector<std::string> texts;
    texts.reserve(rows.size());
    for (const VisualRow& row : rows) {
        std::vector<std::string> parts;
        for (const TextLine& line : row) parts.push_back(line.text);
        // One text for each row, in the same order; scan_table depends on the matching indexes.
        texts.push_back(common::join_pieces(parts));
    }
    return texts;
}

Result<std::vector<std::string>> find_groups(const std::vector<std::string>& texts, const Regex& pattern,
                                             std::string_view label) {
    for (const std::string& text : texts) {
        auto m = regex::find(pattern, text);
        if (!m) continue;
        std::vector<std::string> groups;
        // Unset groups are stored as empty text to keep the numbering: index 1 is the pattern's
        // first group.
        for (std::size_t g = 0; g < m->groups.size(); ++g) groups.emplace_back(m->group(text, g).value_or(""));
        return groups;
    }
    return fail("в выписке нет: " + std::string(label));
}

Result<std::string> find_row(const std::vector<std::string>& texts, std::string_view prefix) {
    for (const std::string& text : texts) {
        if (text.starts_with(prefix)) return text;
    }
    return fail("в выписке нет: " + std::string(prefix));
}

Result<Day> slash_date(std::string_view text) {
    std::string dotted(text);
    // The shared date parser is given points: "05/03/2024" becomes "05.03.2024".
    std::replace(dotted.begin(), dotted.end(), '/', '.');
    return common::parse_date(dotted);
}

Result<Decimal> parse_balance(std::string_view row_text) {
    auto m = regex::find(balance_pattern(), row_text);
    if (!m) return fail("остаток без суммы и признака А/П");
    KRV_TRY(const Decimal value, common::parse_amount(m->group(row_text, 1).value_or("")));
    // "А" marks an active (debit) balance: money owed.
    return m->group(row_text, 2) == "А" ? -value : value;
}

// A text that does not match and an amount that does not parse both give none; start_operation
// turns that into an error naming the date.
std::optional<std::pair<Decimal, std::optional<std::string>>> amount_piece(std::string_view text) {
    auto m = regex::find(amount_piece_pattern(), text);
    if (!m) return std::nullopt;
    auto amount = common::parse_amount(m->group(text, 1).value_or(""));
    if (!amount) return std::nullopt;
    std::optional<std::string> rest;
    if (auto group = m->group(text, 2)) rest = std::string(*group);
    return std::pair{*amount, rest};
}

// A digit is required, so a dash or a word caught in the band does not count. Testing bytes is
// enough, as UTF-8 never uses ASCII digits inside a longer character.
bool column_has_digit(Lines column, unsigned page, double y) {
    return std::ranges::any_of(column, [&](const TextLine& line) {
        return line.page == page && std::abs(line.y - y) < kRowTolerance &&
               std::ranges::any_of(line.text, [](char c) { return c >= '0' && c <= '9'; });
    });
}

// The order decides: loan payment wins in either direction, then interest for credits only, then
// transfers. "СБП" is looked for only in incoming transfers; outgoing ones are all transfer_out.
std::optional<statement::OpKind> operation_kind(std::string_view description, bool credit) {
    if (description.find("погашения") != std::string_view::npos && description.find("КД") != std::string_view::npos) {
        return statement::OpKind::loan_payment;
    }
    if (credit && description.starts_with("Уплата процентов")) return statement::OpKind::interest;
    if (regex::is_match(transfer_pattern(), description)) {
        if (!credit) return statement::OpKind::transfer_out;
        return description.find("СБП") != std::string_view::npos ? statement::OpKind::sbp_in : statement::OpKind::transfer_in;
    }
    return std::nullopt;
}

Error unparsed_row(const TextLine& line) {
    return fail(::fmt::format("строка таблицы не разобрана (стр. {}, y {})", line.page + 1, plain_number(line.y)));
}

Result<statement::Statement> parse(Lines all, Lines debit, Lines credit) {
    const std::vector<VisualRow> rows = visual_rows(all);
    const std::vector<std::string> texts = row_texts(rows);

    statement::Statement st;
    st.bank = domrf::kBankId;
    KRV_TRY(const auto account, find_groups(texts, account_pattern(), "номер лицевого счёта"));
    st.contract = account[1];
    KRV_TRY(const auto period, find_groups(texts, period_pattern(), "период"));
    KRV_TRY(const auto currency, find_groups(texts, currency_pattern(), "валюта"));
    // RUR is the rouble's former code; other codes pass unchanged.
    st.currency = currency[1] == "RUR" ? "RUB" : currency[1];
    KRV_TRY(const auto totals, find_groups(texts, totals_pattern(), "итоги по оборотам"));
    KRV_TRY(st.period_from, slash_date(period[1]));
    KRV_TRY(st.period_to, slash_date(period[2]));
    KRV_TRY(const std::string opening_row, find_row(texts, "Входящий остаток"));
    KRV_TRY(st.opening, parse_balance(opening_row));
    KRV_TRY(const std::string closing_row, find_row(texts, "Исходящий остаток"));
    KRV_TRY(st.closing, parse_balance(closing_row));
    KRV_TRY(st.footer_expense, common::parse_amount(totals[1]));
    KRV_TRY(st.footer_income, common::parse_amount(totals[2]));

    KRV_TRY(const std::vector<Pending> pending, scan_table(rows, texts));
    // One refused row ends the parse, so a returned statement holds every row collected.
    for (const Pending& row : pending) {
        KRV_TRY(statement::ParsedOperation op, build_operation(row, debit, credit));
        st.operations.push_back(std::move(op));
    }
    return st;
}

}  // namespace korvelin::parsers::domrf_archive
