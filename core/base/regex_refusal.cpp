/*
 * Turns a PCRE2 error code and a byte offset into one Russian sentence for the person who typed
 * the pattern. The code is looked up in a constant table for its wording, with one fallback for
 * codes that have no row. The offset is then narrowed step by step: dropped for refusals of the
 * whole pattern, clamped to the expression, moved back to the start of a character, and counted in
 * characters from where the typed text begins. Nothing is kept between calls, so the result
 * depends on the arguments alone.
 */
#include "base/regex_refusal.hpp"

// pcre2.h needs the code unit width before it is included: 8 maps its generic names to the 8-bit
// library, which takes the pattern as bytes. Offsets are therefore bytes, not characters.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <fmt/format.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/unicode.hpp"

namespace korvelin::regex {
namespace {

// The refusals a user's pattern meets; the rest (the engine's internal failures, options
// and verbs no user writes) read as the pattern not understood.
constexpr std::pair<int, std::string_view> kReasons[] = {
    {PCRE2_ERROR_END_BACKSLASH, "«\\» без знака после неё"},
    {PCRE2_ERROR_END_BACKSLASH_C, "«\\c» без знака после неё"},
    {PCRE2_ERROR_UNKNOWN_ESCAPE, "неизвестный знак после «\\»"},
    {PCRE2_ERROR_UNSUPPORTED_ESCAPE_SEQUENCE, "неизвестный знак после «\\»"},
    {PCRE2_ERROR_BACKSLASH_C_CALLER_DISABLED, "«\\C» не поддерживается"},
    {PCRE2_ERROR_QUANTIFIER_OUT_OF_ORDER, "в {} первое число больше второго"},
    {PCRE2_ERROR_QUANTIFIER_TOO_BIG, "слишком большое число в {}"},
    {PCRE2_ERROR_QUANTIFIER_INVALID, "нечего повторять"},
    {PCRE2_ERROR_MISSING_SQUARE_BRACKET, "не закрыта квадратная скобка"},
    {PCRE2_ERROR_ESCAPE_INVALID_IN_CLASS, "в квадратных скобках неизвестный знак после «\\»"},
    {PCRE2_ERROR_CLASS_RANGE_ORDER, "в диапазоне первый знак больше второго"},
    {PCRE2_ERROR_CLASS_INVALID_RANGE, "неверный диапазон в квадратных скобках"},
    {PCRE2_ERROR_POSIX_CLASS_NOT_IN_CLASS, "класс [:…:] вне квадратных скобок"},
    {PCRE2_ERROR_UNKNOWN_POSIX_CLASS, "неизвестный класс [:…:]"},
    {PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS, "не закрыта скобка"},
    {PCRE2_ERROR_UNMATCHED_CLOSING_PARENTHESIS, "лишняя закрывающая скобка"},
    {PCRE2_ERROR_INVALID_AFTER_PARENS_QUERY, "неизвестный знак после «(?»"},
    {PCRE2_ERROR_MISSING_COMMENT_CLOSING, "не закрыт комментарий «(?#»"},
    {PCRE2_ERROR_MISSING_CONDITION_CLOSING, "не закрыто условие «(?(»"},
    {PCRE2_ERROR_PARENTHESES_NEST_TOO_DEEP, "скобки вложены слишком глубоко"},
    {PCRE2_ERROR_BAD_SUBPATTERN_REFERENCE, "ссылка на группу, которой нет"},
    {PCRE2_ERROR_BAD_RELATIVE_REFERENCE, "ссылка на группу, которой нет"},
    {PCRE2_ERROR_ZERO_RELATIVE_REFERENCE, "ссылка на группу, которой нет"},
    {PCRE2_ERROR_BACKSLASH_G_SYNTAX, "после «\\g» нужен номер или имя группы"},
    {PCRE2_ERROR_BACKSLASH_K_SYNTAX, "после «\\k» нужно имя группы"},
    {PCRE2_ERROR_MISSING_NAME_TERMINATOR, "не закрыто имя группы"},
    {PCRE2_ERROR_INVALID_SUBPATTERN_NAME, "неверное имя группы"},
    {PCRE2_ERROR_SUBPATTERN_NAME_EXPECTED, "нужно имя группы"},
    {PCRE2_ERROR_DUPLICATE_SUBPATTERN_NAME, "два раза одно имя группы"},
    {PCRE2_ERROR_LOOKBEHIND_NOT_FIXED_LENGTH, "в «(?<=…)» и «(?<!…)» текст постоянной длины"},
    {PCRE2_ERROR_MALFORMED_UNICODE_PROPERTY, "неверное свойство после «\\p»"},
    {PCRE2_ERROR_UNKNOWN_UNICODE_PROPERTY, "неизвестное свойство после «\\p»"},
    {PCRE2_ERROR_CODE_POINT_TOO_BIG, "слишком большой код знака"},
    {PCRE2_ERROR_BACKSLASH_U_CODE_POINT_TOO_BIG, "слишком большой код знака"},
    {PCRE2_ERROR_UNICODE_DISALLOWED_CODE_POINT, "такого знака нет в Юникоде"},
    {PCRE2_ERROR_INVALID_HEXADECIMAL, "неверный код знака после «\\x»"},
    {PCRE2_ERROR_INVALID_OCTAL, "неверный код знака после «\\o»"},
    {PCRE2_ERROR_BACKSLASH_O_MISSING_BRACE, "после «\\o» нужна «{»"},
    {PCRE2_ERROR_MISSING_OCTAL_OR_HEX_DIGITS, "нет цифр кода знака"},
    {PCRE2_ERROR_PATTERN_TOO_LARGE, "шаблон слишком сложный"},
    {PCRE2_ERROR_PATTERN_TOO_COMPLICATED, "шаблон слишком сложный"},
    {PCRE2_ERROR_PATTERN_STRING_TOO_LONG, "шаблон слишком длинный"},
};

// Stands in for a code without a row, so the message always has a reason before its place.
constexpr std::string_view kUnknownReason = "шаблон не разобран";

// Refusals of the pattern as a whole, which no place in it explains.
bool of_the_whole(int code) {
    // PCRE2_ERROR_HEAP_FAILED has no row in kReasons, so it reads as kUnknownReason, and being
    // listed here it gets no place either.
    return code == PCRE2_ERROR_PATTERN_STRING_TOO_LONG || code == PCRE2_ERROR_PATTERN_TOO_LARGE ||
           code == PCRE2_ERROR_PATTERN_TOO_COMPLICATED || code == PCRE2_ERROR_HEAP_FAILED;
}

// The view returned points at string literals, so it stays valid after the call.
std::string_view reason_of(int code) {
    // A linear scan is enough, as it runs once for each refusal; the rows need no order, and
    // several codes may share one wording.
    const auto* found =
        std::find_if(std::begin(kReasons), std::end(kReasons), [code](const auto& reason) { return reason.first == code; });
    return found == std::end(kReasons) ? kUnknownReason : found->second;
}

}  // namespace

// `offset` is taken by value and corrected in place. The order of the steps matters: each later
// one relies on the range the earlier ones have established.
std::string refusal_text(int code, std::string_view expression, std::size_t offset, TypedPlace typed) {
    const std::string_view reason = reason_of(code);
    if (of_the_whole(code)) return std::string(reason);
    // An offset past the end would make the indexing and `substr` below go out of range; clamped,
    // it reads as the end of the pattern.
    offset = std::min(offset, expression.size());
    // This has to return before the loop below, which reads `expression[offset]`: at the end there
    // is no such byte. An empty expression also leaves here, 0 being equal to 0.
    if (offset == expression.size()) return ::fmt::format("{} в конце шаблона", reason);
    // The engine may point into the middle of a character: its place is the character's.
    while (offset > 0 && (static_cast<unsigned char>(expression[offset]) & 0xC0) == 0x80) --offset;
    // An offset inside the program's own head stands for the first character typed after it.
    const std::size_t from = std::min(typed.added, offset);
    // Adding 1 makes the place count from 1. For "(?i)ab)" made from the typed "re:ab)", `added`
    // is 4 and `typed_before` is 3; offset 6 leaves "ab", so the place is 3 + 2 + 1 = 6, the
    // bracket in what was typed. For offset 2, inside "(?i)", `from` is 2 as well, the text
    // counted is empty and the place is 3 + 0 + 1 = 4, the "a".
    const std::size_t place = typed.typed_before + unicode::char_count(expression.substr(from, offset - from)) + 1;
    return ::fmt::format("{} на {}-м знаке", reason, place);
}

}  // namespace korvelin::regex
