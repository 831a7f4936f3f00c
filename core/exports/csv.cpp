#include "exports/csv.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "base/day.hpp"
#include "base/unicode.hpp"
#include "records/ops_page.hpp"

namespace korvelin::exports::csv {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kRowEnd = "\r\n";

constexpr std::array<std::string_view, 17> kColumns = {
    "Дата операции", "Дата проводки",    "Время",          "Счёт",    "Валюта счёта", "Сумма",
    "Сумма операции", "Валюта операции", "Сумма в рублях", "Вид",     "Группа",       "Категория",
    "Контрагент",     "Описание",        "Карта",          "Пометка", "Номер"};

// The group as the feed names it.
std::string_view group_caption(std::string_view group) {
    struct Caption {
        std::string_view group;
        std::string_view caption;
    };
    static constexpr std::array<Caption, 7> kCaptions = {{{"поступление", "Поступление"},
                                                          {"трата", "Трата"},
                                                          {"перевод", "Свой перевод"},
                                                          {"конвертация", "Конвертация"},
                                                          {"внутри", "Внутри счёта"},
                                                          {"вне итогов", "Вне итогов"},
                                                          {"без пары", "Свой перевод без пары"}}};
    for (const Caption& c : kCaptions)
        if (c.group == group) return c.caption;
    return group;
}

std::string_view mark_caption(const std::optional<records::OpMark>& mark) {
    if (!mark) return {};
    return *mark == records::OpMark::cancel ? "Отменена" : "Возврат";
}

// A formula begins with one of these in every spreadsheet a user is likely to have.
bool looks_like_formula(std::string_view text) {
    if (text.empty()) return false;
    switch (text.front()) {
        case '=':
        case '+':
        case '-':
        case '@':
        case '\t':
        case '\r':
            return true;
        default:
            return false;
    }
}

bool needs_quotes(std::string_view text) { return text.find_first_of(";\"") != std::string_view::npos; }

// Whether a byte may begin a character the table never holds as it is: a control
// character (C0, DEL) or a lead byte above Cyrillic's own (0xD0, 0xD1), which may begin a
// C1 control or a character that shows nothing.
bool may_hide(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F || (b >= 0xC2 && b != 0xD0 && b != 0xD1);
}

// The text as the cell holds it: each control character a space, as the journal writes
// it, every character that shows nothing (Default_Ignorable: zero-width characters,
// bidirectional marks, overrides and isolates, which would show the cell's text in
// another order than it is stored) left out, and a byte that is not UTF-8 written as
// U+FFFD, as the journal writes it: a spreadsheet that reads the file as UTF-8 never
// meets a broken sequence. Most texts need none of it and are taken as they are; else the
// text is made in `cleaned`.
std::string_view readable(std::string_view text, std::string& cleaned) {
    if (std::none_of(text.begin(), text.end(), may_hide) && unicode::is_valid_utf8(text)) return text;
    cleaned.clear();
    cleaned.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const unicode::CodePoint c = unicode::code_point_at(text, at);
        if (unicode::is_control(c.value)) {
            cleaned += ' ';
        } else if (c.value == 0xFFFD) {
            unicode::append_utf8(cleaned, c.value);  // a byte that is not UTF-8, or U+FFFD itself
        } else if (!unicode::is_invisible_format(c.value)) {
            cleaned.append(text.substr(at, c.length));
        }
        at += c.length;
    }
    return cleaned;
}

// A money text of the feed ("-1234.56") with the comma the locale reads; a number, never
// guarded: a spreadsheet reads "-1234,56" as the number it is.
void append_money_cell(std::string& out, const std::optional<std::string>& money) {
    if (!money) return;
    for (const char c : *money) out += c == '.' ? ',' : c;
}

void append_row(std::string& out, const records::OpRow& row) {
    const auto next = [&out] { out += ';'; };
    append_dotted_day(out, row.date);
    next();
    append_dotted_day(out, row.day);
    next();
    if (row.time) append_text_cell(out, *row.time);
    next();
    append_text_cell(out, row.account_name);
    next();
    append_text_cell(out, row.currency);
    next();
    append_money_cell(out, row.amount);
    next();
    append_money_cell(out, row.op_amount);
    next();
    if (row.op_currency) append_text_cell(out, *row.op_currency);
    next();
    append_money_cell(out, row.amount_rub);
    next();
    append_text_cell(out, row.kind_caption);
    next();
    append_text_cell(out, group_caption(row.group));
    next();
    append_text_cell(out, row.category);
    next();
    // An own transfer's other side is its account; any other row's is its party.
    append_text_cell(out, row.counterpart ? std::string_view(row.counterpart->account_name) : row.party);
    next();
    append_text_cell(out, row.description);
    next();
    append_text_cell(out, row.card);
    next();
    append_text_cell(out, mark_caption(row.mark));
    next();
    out += std::to_string(row.id);
    out += kRowEnd;
}

}  // namespace

void append_text_cell(std::string& out, std::string_view raw) {
    std::string cleaned;
    const std::string_view text = readable(raw, cleaned);
    const bool guard = looks_like_formula(text);
    if (!guard && !needs_quotes(text)) {
        out += text;
        return;
    }
    if (!needs_quotes(text)) {
        out += '\'';
        out += text;
        return;
    }
    out += '"';
    if (guard) out += '\'';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

Result<std::uint64_t> write(const view::operations::Chosen& chosen, const ledger::Book& book, view::Display display,
                            const files::StreamSink& sink, const Progress& progress) {
    Pieces out(sink);
    out.text() += kByteOrderMark;
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        if (i > 0) out.text() += ';';
        out.text() += kColumns[i];
    }
    out.text() += kRowEnd;
    std::uint64_t done = 0;
    KRV_TRY(const std::uint64_t rows,
            view::operations::each_row(chosen, book, display,
                                       [&](const records::OpRow& row, std::uint64_t total) -> Status {
                                           append_row(out.text(), row);
                                           if (++done % kProgressStep == 0 && progress) progress(done, total);
                                           return out.maybe_flush();
                                       }));
    KRV_CHECK(out.flush());
    if (progress) progress(rows, rows);
    return rows;
}

Result<std::uint64_t> write(store::Connection& db, const ledger::Book& book, const records::OpsQuery& query,
                            view::Display display, const files::StreamSink& sink, const Progress& progress) {
    KRV_TRY(const std::shared_ptr<const view::operations::Chosen> chosen,
            view::operations::choose_rows(db, book, query));
    return write(*chosen, book, display, sink, progress);
}

}  // namespace korvelin::exports::csv
