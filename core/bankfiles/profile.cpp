/*
 * Validates a bank-file layout profile and rewrites it into one normal form, stopping at the first
 * broken rule with a message for the user. checked_profile takes the profile by value, runs the
 * checks for its format, then those shared by the formats, and returns the changed copy. A PDF
 * goes through check_pdf_keys, which clears a table's keys and fills in absent PDF ones; the table
 * formats drop the PDF keys instead. The signature is computed last, from values already
 * normalized. same_fingerprint_inputs compares fields as they stand, so two profiles compare
 * reliably once both have been through checked_profile.
 */
#include "bankfiles/profile.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "bankfiles/encoding.hpp"
#include "bankfiles/table.hpp"
#include "base/sha256.hpp"
#include "base/unicode.hpp"

namespace korvelin::bankfiles {
namespace {

constexpr std::array<std::string_view, 4> kDelimiters = {";", ",", "\t", "|"};
// date_length in pdf_statements.cpp relies on this set: ДД.ММ.ГГ is 8 characters long and each of
// the others is 10.
constexpr std::array<std::string_view, 5> kDateFormats = {"ДД.ММ.ГГГГ", "ДД.ММ.ГГ", "ГГГГ-ММ-ДД", "ДД/ММ/ГГГГ",
                                                          "ММ/ДД/ГГГГ"};
constexpr std::size_t kMaxTexts = 100;

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& names, std::string_view text) {
    return std::find(names.begin(), names.end(), text) != names.end();
}

// A name the user typed: visible, within 200 characters, no control or bidi override.
Result<std::string> visible_name(std::string_view text, std::string_view what) {
    const std::string_view name = unicode::typed_name(text);
    if (name.empty()) return fail(::fmt::format("{}: пусто", what));
    // Counted in characters, not bytes, so a Cyrillic name gets the same allowance as a Latin one.
    if (unicode::char_count(name) > kMaxProfileName)
        return fail(::fmt::format("{}: длиннее {} знаков", what, kMaxProfileName));
    // U+FFFD is the character decoders conventionally put in place of malformed bytes; it is
    // refused here even when typed as such.
    for (const char32_t c : unicode::decode(name))
        if (!unicode::fits_typed_name(c) || c == 0xFFFD)
            return fail(::fmt::format("{}: недопустимый знак", what));
    return std::string(name);
}

// A text the profile matches a file's cells with: no control but a blank, no character
// that shows nothing or turns what follows around, as a typed name.
Status typed_text(std::string_view text, std::string_view what) {
    for (const char32_t c : unicode::decode(text))
        if (!unicode::fits_typed_name(c) || c == 0xFFFD) return fail(::fmt::format("{}: недопустимый знак", what));
    return {};
}

// Empty texts pass here; callers for which an empty text would match too much check for that
// themselves.
Status texts_within(const std::vector<std::string>& texts, std::string_view what) {
    if (texts.size() > kMaxTexts) return fail(::fmt::format("{}: больше {} значений", what, kMaxTexts));
    for (const std::string& text : texts) {
        if (unicode::char_count(text) > kMaxCellChars) return fail(::fmt::format("{}: значение слишком длинное", what));
        KRV_CHECK(typed_text(text, what));
    }
    return {};
}

// The texts a line may start with: a text empty would take every line.
Status line_starts_within(const std::vector<std::string>& texts, std::string_view what) {
    KRV_CHECK(texts_within(texts, what));
    for (const std::string& text : texts)
        if (unicode::trim(text).empty()) return fail(::fmt::format("{}: пустое значение", what));
    return {};
}

// A PDF's own keys, checked and given their forms when absent; its table's keys set as a
// PDF has them.
Status check_pdf_keys(Profile& p) {
    // These fields take part in same_fingerprint_inputs, and the delimiter in the signature too,
    // so a leftover value would make two equal PDF layouts look different.
    p.encoding.reset();
    p.delimiter.reset();
    p.sheet.reset();
    if (p.header_row != 0) return fail("в разметке PDF строка заголовка не задаётся");
    bool cells = false;
    records::for_each_field<ProfileTotals>(
        [&](auto, const auto& f) { cells = cells || (p.totals.*(f.member)).has_value(); });
    if (cells) return fail("в разметке PDF итоги находятся по подписям, а не по ячейкам");

    // N columns need N + 1 edges: 40, 120, 300 cut the page into two columns and call for two
    // header cells. Three edges, hence two columns, are the least accepted.
    if (!p.bands || p.bands->size() < 3 || p.bands->size() > kMaxBands + 1)
        return fail(::fmt::format("края столбцов: от 3 до {} чисел", kMaxBands + 1));
    for (std::size_t i = 0; i < p.bands->size(); ++i) {
        const double edge = (*p.bands)[i];
        if (!std::isfinite(edge)) return fail("край столбца не число");
        // Strictly rising edges leave no column of zero width, and column_of in pdf_statements.cpp
        // needs them sorted for its binary search.
        if (i > 0 && !(edge > (*p.bands)[i - 1])) return fail("края столбцов должны идти слева направо");
    }
    const std::size_t columns = p.bands->size() - 1;
    if (p.header.size() != columns)
        return fail(::fmt::format("ячеек заголовка: {}, столбцов между краями: {}", p.header.size(), columns));
    // An absent count is stored as 1, so a profile that leaves it out and one that says 1 compare
    // equal.
    const std::uint32_t lines = p.header_lines.value_or(1);
    if (lines < 1 || lines > 3) return fail("заголовок занимает от 1 до 3 строк");
    p.header_lines = lines;

    // The labels are set even when none were given, because pdf_statements refuses a profile
    // without them. value_or makes its copy before emplace destroys the old value, so the given
    // labels survive.
    ProfileLabels& labels = p.labels.emplace(p.labels.value_or(ProfileLabels{}));
    for (const auto& [label, what] : {std::pair{&labels.account, "подпись счёта"},
                                      std::pair{&labels.period, "подпись периода"},
                                      std::pair{&labels.opening, "подпись входящего остатка"},
                                      std::pair{&labels.closing, "подпись исходящего остатка"},
                                      std::pair{&labels.income, "подпись поступлений"},
                                      std::pair{&labels.spending, "подпись списаний"}}) {
        // The pairs hold pointers into p, so the cleaned name replaces the label in the profile
        // itself.
        if (!*label) continue;
        KRV_TRY(*label, visible_name(**label, what));
    }
    // As with the labels, an absent list becomes an empty one, so both spellings compare equal
    // afterwards.
    KRV_CHECK(line_starts_within(p.end.emplace(p.end.value_or(std::vector<std::string>{})), "конец операций"));
    KRV_CHECK(line_starts_within(p.skip_lines.emplace(p.skip_lines.value_or(std::vector<std::string>{})),
                                 "пропускаемые строки"));

    // The column numbers are only compared with each other here; checked_profile tests them
    // against the header's width later.
    const ProfileColumns& c = p.columns;
    for (const ProfileColumns::Column amount : {c.amount, c.debit, c.credit})
        if (c.date && amount && *amount == *c.date) return fail("дата и сумма в одном столбце");
    // account_of in pdf_statements.cpp dereferences account_number when no label gave an account,
    // which is valid only because one of the two must be present.
    if (!p.account_number && !labels.account) return fail("нет номера счёта: укажите его или подпись счёта");
    return {};
}

}  // namespace

// Cells are trimmed and lower-cased, and their order counts. The separator keeps cell borders in
// the hash: without it the headers "ab", "c" and "a", "bc" would give the same text.
std::string header_signature(std::string_view format, std::string_view delimiter,
                             const std::vector<std::string>& header) {
    std::string text(format);
    text.push_back(kCellSeparator);
    text.append(delimiter);
    for (const std::string& cell : header) {
        text.push_back(kCellSeparator);
        text.append(unicode::to_lower(unicode::trim(cell)));
    }
    return sha256::hex_of(text);
}

Result<Profile> checked_profile(Profile p) {
    KRV_TRY(p.name, visible_name(p.name, "название разметки"));
    KRV_TRY(p.bank, visible_name(p.bank, "название банка"));
    if (p.format == "csv") {
        if (!p.encoding || !encoding_named(*p.encoding))
            return fail(::fmt::format("неизвестная кодировка «{}»", p.encoding.value_or("")));
        if (!p.delimiter || !one_of(kDelimiters, *p.delimiter)) return fail("разделитель столбцов: «;», «,», табуляция или «|»");
        if (p.sheet) return fail("лист задаётся только для таблиц XLSX");
    } else if (p.format == "xlsx") {
        // A spreadsheet has cells, not an encoding and a delimiter.
        p.encoding.reset();
        p.delimiter.reset();
        // An absent sheet is accepted, but one given as an empty string is not.
        if (p.sheet && (p.sheet->empty() || unicode::char_count(*p.sheet) > kMaxProfileName))
            return fail(::fmt::format("название листа: от 1 до {} знаков", kMaxProfileName));
        if (p.sheet) KRV_CHECK(typed_text(*p.sheet, "название листа"));
    } else if (p.format == "pdf") {
        KRV_CHECK(check_pdf_keys(p));
    } else {
        return fail(::fmt::format("формат разметки «{}» не поддерживается", p.format));
    }
    if (!one_of(kDateFormats, p.date_format)) return fail(::fmt::format("неизвестный формат даты «{}»", p.date_format));
    if (p.decimal_mark != "," && p.decimal_mark != ".") return fail("десятичный знак: «,» или «.»");
    if (p.amount_sign != "as_is" && p.amount_sign != "inverted") return fail("знак суммы: as_is или inverted");
    if (p.header.empty()) return fail("нет строки заголовка");
    if (p.header.size() > kMaxColumns) return fail(::fmt::format("в заголовке больше {} столбцов", kMaxColumns));
    for (const std::string& cell : p.header) {
        if (unicode::char_count(cell) > kMaxCellChars) return fail("ячейка заголовка слишком длинная");
        KRV_CHECK(typed_text(cell, "заголовок"));
    }
    if (p.format != "pdf") {
        // A table's profile sent with the PDF's keys empty is saved without them.
        bool labelled = false;
        if (p.labels) {
            records::for_each_field<ProfileLabels>(
                [&](auto, const auto& f) { labelled = labelled || ((*p.labels).*(f.member)).has_value(); });
        }
        // A header_lines of 1, labels with nothing set and an empty skip_lines count as not given
        // and are cleared below; a header_lines of 2 refuses the profile. The end texts are not in
        // this list, as tables may use them too.
        if (p.bands || p.header_lines.value_or(1) != 1 || labelled || (p.skip_lines && !p.skip_lines->empty()))
            return fail("края столбцов, подписи и пропускаемые строки задаются только для PDF");
        p.bands.reset();
        p.header_lines.reset();
        p.labels.reset();
        p.skip_lines.reset();
    }
    KRV_CHECK(texts_within(p.outgoing, "списание"));
    KRV_CHECK(texts_within(p.skip, "пропускаемые статусы"));
    KRV_CHECK(texts_within(p.pending, "статусы в обработке"));
    if (p.end) {
        KRV_CHECK(texts_within(*p.end, "конец операций"));
        // An empty text would end the table at its first row.
        for (const std::string& text : *p.end)
            if (unicode::typed_name(text).empty()) return fail("конец операций: пустое значение");
    }

    const ProfileColumns& c = p.columns;
    const auto width = static_cast<std::uint32_t>(p.header.size());
    // The visitor cannot stop the walk over the fields, so the first failure is kept here and the
    // remaining fields are passed over.
    Status past = {};
    records::for_each_field<ProfileColumns>([&](auto, const auto& f) {
        if (!past) return;
        const auto& value = c.*(f.member);
        using Value = std::remove_cvref_t<decltype(value)>;
        // A field is either one optional column or, like the description, a list of them. With a
        // header of 3 cells the columns 0 to 2 are valid and 3 is refused. pdf_statements indexes
        // its cells by the date and description columns without a further check, so it depends on
        // this.
        if constexpr (std::is_same_v<Value, ProfileColumns::Column>) {
            if (value && *value >= width) past = fail(::fmt::format("столбец {} за пределами заголовка", f.key));
        } else {
            for (const std::uint32_t column : value)
                if (column >= width) past = fail(::fmt::format("столбец {} за пределами заголовка", f.key));
        }
    });
    KRV_CHECK(past);
    // The range check lets one column be listed repeatedly, so the list's length needs its own
    // limit.
    if (c.description.size() > kMaxColumns) return fail("слишком много столбцов описания");
    if (!c.date) return fail("нет столбца даты");
    // Exactly one way of giving the amount is accepted: the amount column alone, or debit and
    // credit together. Debit alone fails the second test, and amount with debit fails the first.
    const bool single = c.amount.has_value();
    const bool split = c.debit || c.credit;
    if (single && split) return fail("сумма задана дважды: и столбцом суммы, и расходом с приходом");
    if (!single && !(c.debit && c.credit)) return fail("нет столбца суммы");
    if (c.direction && p.outgoing.empty()) return fail("для столбца направления нужны слова списания");
    if (c.direction && !single) return fail("направление задаётся только вместе со столбцом суммы");

    Status above = {};
    records::for_each_field<ProfileTotals>([&](auto, const auto& f) {
        const ProfileCell& cell = p.totals.*(f.member);
        // The first number is the row: with header_row 5, rows 0 to 4 are accepted, and with 0 no
        // totals cell can be. The column is held to kMaxColumns, not to the header's width.
        if (above && cell && (cell->first >= p.header_row || cell->second >= kMaxColumns))
            above = fail(::fmt::format("ячейка {} должна быть выше заголовка", f.key));
    });
    KRV_CHECK(above);
    // This concerns totals cells only; a PDF may label just one of the two.
    if (p.totals.income.has_value() != p.totals.spending.has_value())
        return fail("поступления и списания задаются вместе");

    if (p.account_number) {
        KRV_TRY(p.account_number, visible_name(*p.account_number, "номер счёта"));
    }
    if (p.currency) {
        const std::string code = unicode::to_upper(unicode::trim(*p.currency));
        // The size is in bytes, and each must be A to Z, so " rub " becomes "RUB" while three
        // Cyrillic letters are refused.
        if (code.size() != 3 || !std::all_of(code.begin(), code.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; }))
            return fail(::fmt::format("валюта «{}»: нужен код из трёх букв", *p.currency));
        p.currency = code;
    }
    // Overwrites whatever signature the profile came with. XLSX and PDF have no delimiter by now
    // and hash an empty one.
    p.signature = header_signature(p.format, p.delimiter.value_or(""), p.header);
    return p;
}

// The name, the bank, the totals cells and the balance and counterparty columns are left out, so
// profiles differing only in those count as the same.
bool same_fingerprint_inputs(const Profile& a, const Profile& b) {
    // A PDF's account may come by its label; its other labels only check the rows.
    const auto account_label = [](const Profile& p) { return p.labels ? p.labels->account : std::nullopt; };
    const auto inputs = [](const Profile& p) {
        const ProfileColumns& c = p.columns;
        // The tuple holds references into the profile, not copies; they stay valid because a and b
        // outlive the comparison.
        return std::tie(p.format, p.encoding, p.delimiter, p.header_row, c.date, c.time, c.book_date, c.amount,
                        c.debit, c.credit, c.direction, c.currency, c.op_amount, c.op_currency, c.description, c.id,
                        c.status, c.account, p.date_format, p.decimal_mark, p.amount_sign, p.outgoing, p.skip,
                        p.pending, p.account_number, p.currency, p.signature, p.sheet, p.bands,
                        p.header_lines, p.end, p.skip_lines);
    };
    return inputs(a) == inputs(b) && account_label(a) == account_label(b);
}

}  // namespace korvelin::bankfiles
