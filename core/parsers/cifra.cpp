/*
 * Rebuilds a statement from positioned text by geometry: x tells the column and y tells the row.
 * parse reads the period and account from the joined header, then read_totals fills in balances
 * and turnovers and returns the places of those rows. read_documents needs these places to keep
 * totals out of the documents, so the order of the two calls matters. It splits the remaining
 * cells into groups by vertical distance; a group with a date becomes a document, and one without
 * continues the purpose of the document before it.
 */
#include "parsers/cifra.hpp"

#include <fmt/format.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/static_pattern.hpp"
#include "base/unicode.hpp"
#include "parsers/cells.hpp"
#include "parsers/common.hpp"
#include "statement/op_kind.hpp"

namespace korvelin::parsers::cifra {
namespace {

using pdf::TextLine;

// Column bands of the documents table.
bool in_date_column(double x) { return std::abs(x - 19.6) < 8; }
bool in_number_start_column(double x) { return std::abs(x - 64.6) < 8; }
// The requisites, debit and credit bands are half-open and meet at 250 and 330, so a cell starting
// exactly at 330 is a credit and not also a debit.
bool in_requisites_band(double x) { return x >= 56.6 && x < 250; }
bool in_debit_band(double x) { return x >= 250 && x < 330; }
bool in_credit_band(double x) { return x >= 330 && x < 395; }
bool in_purpose_column(double x) { return std::abs(x - 398.4) < 8; }

// A wrapped purpose line lies closer than this below the line above it.
constexpr double kGroupGap = 11.5;

const regex::StaticPattern account_pattern{R"(Лицевой счёт № (\d+))"};

// A quick test of one line for the start of a totals row; the stricter patterns below are applied
// to the whole row once its cells are joined.
const regex::StaticPattern totals_start_pattern{R"(^(Входящий|Исходящий|ИТОГО)\b)"};

// Group 1 chooses the opening or closing balance, group 2 is the amount with commas between
// thousands, and group 3 decides its sign.
const regex::StaticPattern balance_pattern{R"(^(Входящий|Исходящий) остаток ([\d,]+\.\d\d) RUR (Кт|Дт))"};

// The first sum is stored as expense and the second as income.
const regex::StaticPattern total_pattern{R"(^ИТОГО ([\d,]+\.\d\d) ([\d,]+\.\d\d))"};

// Accepts digits in groups parted by single blanks, since one cell may hold several requisites.
const regex::StaticPattern digit_groups_pattern{R"(^\d+( \d+)*$)"};

// The place of a recognised totals row, kept so that its cells can be left out of the documents.
struct TotalsRow {
    unsigned page = 0;
    double y = 0;
};

// A payment document before conversion. Its purpose stays in pieces because later groups may still
// add to it; parse joins them at the end.
struct Document {
    std::string date_text;
    std::string number;
    std::string correspondent;
    std::vector<std::string> purpose;
    Decimal amount;
};

// Joined into one text so that the period or account number matches even when the phrase is broken
// over two lines.
std::string header_text(Lines lines) {
    std::vector<std::string> texts;
    for (const TextLine& line : head(lines, 8)) texts.push_back(line.text);
    return common::join_pieces(texts);
}

// Balances and turnovers into the statement; the rows they stand on.
Result<std::vector<TotalsRow>> read_totals(Lines lines, statement::Statement& st) {
    std::vector<TotalsRow> rows;
    for (const TextLine& line : lines) {
        if (!regex::is_match(totals_start_pattern(), line.text)) continue;
        // The words and sums of a totals row may be separate cells in any list order, so they are
        // collected by height and sorted before matching.
        std::vector<TextLine> cells = common::same_row(lines, line);
        sort_by_x(cells);
        const std::string text = join_cells(cells);
        if (auto m = regex::find(balance_pattern(), text)) {
            KRV_TRY(Decimal amount, common::parse_amount(m->group(text, 2).value_or("")));
            // A debit balance is kept as a negative number: "1,500.00 Дт" becomes -1500.00, and
            // the same sum with "Кт" stays positive.
            if (m->group(text, 3) == "Дт") amount = -amount;
            amount = common::round_money(amount);
            (m->group(text, 1) == "Входящий" ? st.opening : st.closing) = amount;
        } else if (auto t = regex::find(total_pattern(), text)) {
            KRV_TRY(st.footer_expense, common::parse_amount(t->group(text, 1).value_or("")));
            KRV_TRY(st.footer_income, common::parse_amount(t->group(text, 2).value_or("")));
        } else {
            // Text that merely starts like a totals row is not recorded, so its cells remain
            // available to the documents.
            continue;
        }
        rows.push_back({line.page, line.y});
    }
    return rows;
}

// Uses the same tolerance of 3 as common::same_row, so the cells joined into a totals row are the
// ones excluded here.
bool on_totals_row(const TextLine& line, const std::vector<TotalsRow>& totals) {
    for (const TotalsRow& row : totals) {
        if (row.page == line.page && std::abs(row.y - line.y) < 3) return true;
    }
    return false;
}

// Admits text only where its column expects it: digit groups among the requisites, a full date in
// the date column. Later steps rely on this and test x alone.
bool is_cell(const TextLine& line) {
    if (line.text == "Назначение платежа") return false;  // the column heading
    return in_purpose_column(line.x) ||
           (in_requisites_band(line.x) && regex::is_match(digit_groups_pattern(), line.text)) ||
           (in_date_column(line.x) && common::is_date(line.text)) || (line.x >= 250 && line.x < 395);
}

// Cells split into groups wherever the next cell is on another page or lies well
// below the previous one.
std::vector<std::vector<TextLine>> cell_groups(Lines lines, const std::vector<TotalsRow>& totals) {
    std::vector<std::vector<TextLine>> groups;
    const TextLine* previous = nullptr;
    for (const TextLine& line : lines) {
        if (on_totals_row(line, totals) || !is_cell(line)) continue;
        // y falls going down the page. After a cell at 500, one at 489 is 11 lower and stays in
        // the group, while one at 488 is 12 lower and opens a new one.
        if (!previous || line.page != previous->page || previous->y - line.y > kGroupGap) groups.emplace_back();
        groups.back().push_back(line);
        // Only accepted cells move this on, so a skipped line between two cells does not shorten
        // the gap measured between them.
        previous = &line;
    }
    return groups;
}

std::vector<std::string> purpose_texts(const std::vector<TextLine>& group) {
    std::vector<std::string> texts;
    for (const TextLine& cell : group) {
        if (in_purpose_column(cell.x)) texts.push_back(cell.text);
    }
    return texts;
}

// Splits at any Unicode white space; a run of blanks yields no empty words, which matters because
// read_document counts them.
std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (char32_t c : unicode::decode(text)) {
        if (unicode::is_white_space(c)) {
            if (!word.empty()) words.push_back(std::move(word));
            // Needed after the move as well, which leaves the string in an unspecified state.
            word.clear();
        } else {
            unicode::append_utf8(word, c);
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// Gives the amount its sign from the column: a credit is positive, a debit is negated. An empty
// credit cell falls through to the debit, and a row with neither is an error.
Result<Decimal> row_amount(const TextLine& date, const std::vector<TextLine>& row) {
    const TextLine* credit = nullptr;
    const TextLine* debit = nullptr;
    for (const TextLine& cell : row) {
        if (!credit && in_credit_band(cell.x)) credit = &cell;
        if (!debit && in_debit_band(cell.x)) debit = &cell;
    }
    if (credit && !credit->text.empty()) return common::parse_amount(credit->text);
    if (debit) {
        KRV_TRY(Decimal amount, common::parse_amount(debit->text));
        return -amount;
    }
    return fail("нет суммы " + date.text);
}

// Heights can be compared without the page, because cell_groups starts a new group on every page
// change.
Result<Document> read_document(const std::vector<TextLine>& group, const TextLine& date) {
    std::string prefix;
    std::vector<TextLine> row;
    for (const TextLine& cell : group) {
        // A long document number wraps, with its beginning above the date's row: "12" above and
        // "345" on the row give "12345".
        if (in_number_start_column(cell.x) && cell.y > date.y + 1) prefix += cell.text;
        if (std::abs(cell.y - date.y) < 3) row.push_back(cell);
    }

    std::vector<TextLine> requisites;
    for (const TextLine& cell : row) {
        if (in_requisites_band(cell.x)) requisites.push_back(cell);
    }
    sort_by_x(requisites);
    std::vector<std::string> words;
    for (const TextLine& cell : requisites) {
        // Counting words rather than cells makes the result independent of how the requisites were
        // divided into cells.
        for (std::string& word : split_words(cell.text)) words.push_back(std::move(word));
    }
    // The words are told apart by position alone, so exactly four are required, and the lengths 9
    // and 20 checked next catch a row whose parts have shifted.
    if (words.size() != 4) return fail(::fmt::format("реквизиты документа {}: {} слов", date.text, words.size()));
    if (words[2].size() != 9 || words[3].size() != 20) {
        return fail(::fmt::format("реквизиты документа {}: БИК или корр. счёт не той длины", date.text));
    }

    KRV_TRY(Decimal amount, row_amount(date, row));
    // The purpose comes from the whole group, not just the date's row, so its wrapped lines are
    // included.
    return Document{date.text, prefix + words[0], words[3], purpose_texts(group), amount};
}

Result<std::vector<Document>> read_documents(Lines lines, const std::vector<TotalsRow>& totals) {
    std::vector<Document> documents;
    for (const std::vector<TextLine>& group : cell_groups(lines, totals)) {
        const TextLine* date = nullptr;
        for (const TextLine& cell : group) {
            // The column test is enough, as is_cell let only well-formed dates through here.
            if (in_date_column(cell.x)) {
                date = &cell;
                break;
            }
        }
        if (!date) {
            // A purpose running on below its row or onto the next page.
            if (!documents.empty()) {
                for (std::string& text : purpose_texts(group)) documents.back().purpose.push_back(std::move(text));
            }
            // A group without a date that comes before the first document has nothing to continue
            // and is dropped.
            continue;
        }
        KRV_TRY(Document doc, read_document(group, *date));
        documents.push_back(std::move(doc));
    }
    return documents;
}

// Decided by the first five digits of the correspondent account; the amount's sign plays no part.
statement::OpKind kind_of(std::string_view correspondent) {
    if (correspondent.starts_with("70601")) return statement::OpKind::fee;
    if (correspondent.starts_with("30233")) return statement::OpKind::sbp_in;
    if (correspondent.starts_with("30232")) return statement::OpKind::transfer_out;
    return statement::OpKind::other;
}

// The last date at the right of the last page.
Result<std::optional<Day>> created_day(Lines lines) {
    // Also guards lines.back() below, which must not be called on an empty list.
    if (lines.empty()) return std::optional<Day>();
    const unsigned last_page = lines.back().page;
    // Searching backwards makes the lowest entry in list order win. Finding none leaves the day
    // empty and is no error, but a date that does not parse fails the statement.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (it->page == last_page && it->x > 400 && common::is_date(it->text)) {
            KRV_TRY(Day day, common::parse_date(it->text));
            return std::optional<Day>(day);
        }
    }
    return std::optional<Day>();
}

}  // namespace

bool detect(Lines lines) {
    return any_contains(head(lines, 3), "Цифра банк");
}

Result<statement::Statement> parse(Lines lines) {
    const std::string header = header_text(lines);
    KRV_TRY(auto period, common::parse_period(common::period_pattern(), header));

    statement::Statement st;
    KRV_TRY(st.contract, common::require(common::first_capture(account_pattern(), header), "лицевой счёт"));
    st.bank = kBankId;
    st.currency = "RUB";
    st.period_from = period.first;
    st.period_to = period.second;

    KRV_TRY(std::vector<TotalsRow> totals, read_totals(lines, st));
    KRV_TRY(std::vector<Document> documents, read_documents(lines, totals));
    for (Document& doc : documents) {
        KRV_TRY(Day date, common::parse_date(doc.date_text));
        // Joined only now, when every continuation group has been added.
        statement::ParsedOperation op = statement::new_operation(date, doc.amount, common::join_pieces(doc.purpose));
        op.book_date = date;
        op.kind = kind_of(doc.correspondent);
        op.doc_id = std::move(doc.number);
        st.operations.push_back(std::move(op));
    }
    KRV_TRY(st.created, created_day(lines));
    return st;
}

}  // namespace korvelin::parsers::cifra
