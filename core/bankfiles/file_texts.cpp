#include "bankfiles/file_texts.hpp"

#include <fmt/format.h>

#include "base/unicode.hpp"

namespace korvelin::bankfiles {
namespace {

bool fits_account_number(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
           (c >= 0x0410 && c <= 0x044F) || c == 0x0401 || c == 0x0451 || c == U' ' || c == U'-';
}

// What a file's text does with a character: kept, dropped (bidi overrides and the invisible),
// or the whole text refused (a control other than a blank).
enum class Fate { keep, drop, refuse };

Fate fate_of(char32_t c) {
    if (unicode::is_bidi_override(c) || unicode::is_default_ignorable(c)) return Fate::drop;
    if (unicode::is_control(c) && !unicode::is_white_space(c)) return Fate::refuse;
    return Fate::keep;
}

Error refuse_control(std::string_view field) { return fail(::fmt::format("в поле «{}» управляющий знак", field)); }

// Where the text first holds a character that file_text drops; its size when none.
// Refused for a control file_text refuses.
Result<std::size_t> kept_as_is(std::string_view text, std::string_view field) {
    for (std::size_t at = 0; at < text.size();) {
        // Printable ASCII and Cyrillic (U+0400 to U+04FF) are always kept.
        const auto b = static_cast<unsigned char>(text[at]);
        if (b >= 0x20 && b < 0x7F) {
            ++at;
            continue;
        }
        if (b >= 0xD0 && b <= 0xD3 && at + 1 < text.size() && (static_cast<unsigned char>(text[at + 1]) & 0xC0) == 0x80) {
            at += 2;
            continue;
        }
        const unicode::CodePoint c = unicode::code_point_at(text, at);
        switch (fate_of(c.value)) {
            case Fate::drop: return at;
            case Fate::refuse: return refuse_control(field);
            case Fate::keep: break;
        }
        at += c.length;
    }
    return text.size();
}

// A text with nothing to drop is kept where it is: most are.
Status take(std::string& text, std::string_view field) {
    KRV_TRY(const std::size_t kept, kept_as_is(text, field));
    if (kept == text.size()) return {};
    KRV_TRY(text, file_text(text, field));
    return {};
}

Status take(std::optional<std::string>& text, std::string_view field) {
    if (text) KRV_CHECK(take(*text, field));
    return {};
}

Status take(OptionalText& text, std::string_view field) {
    if (text) KRV_CHECK(take(*text, field));
    return {};
}

}  // namespace

Result<std::string> file_text(std::string_view text, std::string_view field) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const unicode::CodePoint c = unicode::code_point_at(text, at);
        switch (fate_of(c.value)) {
            case Fate::drop: break;
            case Fate::refuse: return refuse_control(field);
            case Fate::keep: out.append(text.substr(at, c.length)); break;
        }
        at += c.length;
    }
    return out;
}

bool taken_as_is(std::string_view text) {
    const Result<std::size_t> kept = kept_as_is(text, {});
    return kept && *kept == text.size();
}

Status take_file_texts(FileStatements& file) {
    for (statement::Statement& st : file.statements) {
        KRV_CHECK(take(st.bank_name, "банк"));
        KRV_CHECK(take(st.contract, "номер счёта"));
        KRV_CHECK(take(st.account_title, "название счёта"));
        for (const char32_t c : unicode::decode(st.contract))
            if (!fits_account_number(c))
                return fail(::fmt::format("номер счёта «{}» недопустим: в нём могут быть только цифры, буквы, пробелы и дефисы",
                                          unicode::first_chars(st.contract, 40)));
        if (unicode::trim(st.contract).empty()) return fail("нет номера счёта");
        for (statement::ParsedOperation& op : st.operations) {
            KRV_CHECK(take(op.description, "описание операции"));
            KRV_CHECK(take(op.doc_id, "номер документа"));
            KRV_CHECK(take(op.card, "карта"));
        }
    }
    return {};
}

}  // namespace korvelin::bankfiles
