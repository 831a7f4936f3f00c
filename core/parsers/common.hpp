#pragma once
// What every bank parser reads alike: dates, amounts, periods, labelled values and
// table rows, with one set of error texts.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/regex.hpp"
#include "base/static_pattern.hpp"
#include "base/result.hpp"
#include "base/unicode.hpp"
#include "pdf/text_line.hpp"

namespace korvelin::parsers::common {

using pdf::TextLine;

// The text between double quotes with its non-printable characters escaped.
using unicode::quoted;

// "%d.%m.%Y" after trimming; "не дата {quoted}: {reason}".
Result<Day> parse_date(std::string_view text);

// An amount as banks print it ("1 234,56 ₽", "−1 500,00", "1,234.56", "+5"), read to
// exactly two places. Fails with "не сумма {quoted}: {reason}" or
// "больше двух знаков после запятой: {quoted}"; kopecks beyond a signed 64-bit count
// are refused, so sums of parsed amounts never overflow.
Result<Decimal> parse_amount(std::string_view text);

// Half to even to two places, scale exactly 2.
Decimal round_money(const Decimal& value);

// "с 01.01.2025 по 31.03.2025", the period line most banks print: its two dates in
// groups 1 and 2.
extern const regex::StaticPattern period_pattern;

// Groups 1 and 2 of the first match, read as dates; "нет периода в {quoted}".
Result<std::pair<Day, Day>> parse_period(const Regex& pattern, std::string_view text);

// The shape dd.dd.dddd and nothing else; the calendar is not checked.
bool is_date(std::string_view text);

// The value beside a label: the nearest line to the right on the label's row, or the
// rest of a line made of the label, a space and the value.
std::optional<std::string> label_value(std::span<const TextLine> lines, std::string_view label);

// Group 1 of the first text that matches.
std::optional<std::string> first_capture(const Regex& pattern, std::string_view text);
std::optional<std::string> first_capture(const Regex& pattern, std::span<const std::string> texts);

// "в выписке нет: {description}" for an absent value.
template <class T>
Result<T> require(std::optional<T> value, std::string_view description) {
    if (!value) return fail("в выписке нет: " + std::string(description));
    return std::move(*value);
}

// The first n code points of the text (all of it when shorter).
std::string_view first_chars(std::string_view text, std::size_t n);

// The anchor and every line on its page whose y is within 3 of it, in list order.
std::vector<TextLine> same_row(std::span<const TextLine> lines, const TextLine& anchor);

// The pieces joined by single blanks, as descriptions printed over several lines; empty
// pieces before the first text add no blank.
std::string join_pieces(std::span<const std::string> pieces);

}  // namespace korvelin::parsers::common
