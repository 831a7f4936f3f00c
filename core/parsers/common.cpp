/*
 * Supplies the text readers shared by the bank parsers, which differ in layout but print dates,
 * sums and labels alike. Values that must be well formed come back as a Result whose error quotes
 * the offending text, while searches return an empty optional and leave it to the caller whether
 * absence is an error, usually through require. parse_period builds on parse_date, and
 * parse_amount on round_money. Nothing here keeps state between calls.
 */
#include "parsers/common.hpp"

#include <fmt/format.h>

#include <cmath>

#include "base/static_pattern.hpp"
#include "base/unicode.hpp"
#include "statement/kopecks.hpp"

namespace korvelin::parsers::common {
namespace {

const regex::StaticPattern date_shape{R"(^\d\d\.\d\d\.\d{4}$)"};

}  // namespace

Result<Day> parse_date(std::string_view text) {
    auto d = day::parse_in_years(unicode::trim(text), DayForm::Dotted);
    if (!d) return fail(::fmt::format("не дата {}: {}", quoted(text), d.error()));
    return *d;
}

// Works in two passes because a comma's meaning depends on whether a point occurs anywhere in the
// text: "1,234.56" gives 1234.56, and "1 234,56 ₽" gives the same.
Result<Decimal> parse_amount(std::string_view text) {
    std::string kept;
    bool has_point = false;
    for (char32_t c : unicode::decode(text)) {
        // Printed statements use an en dash or a true minus sign for negatives; without this they
        // would be dropped and the sum would turn positive.
        if (c == U'\u2013' || c == U'\u2212') c = U'-';
        if ((c >= U'0' && c <= U'9') || c == U'+' || c == U'-' || c == U',' || c == U'.') {
            has_point = has_point || c == U'.';
            kept += static_cast<char>(c);
        }
    }
    std::string plain;
    for (char c : kept) {
        if (c != ',') {
            plain += c;
        } else if (!has_point) {
            plain += '.';  // a lone comma is the decimal separator
        }  // else commas group thousands
    }
    std::string_view rest = plain;
    if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);

    auto number = Decimal::parse(rest);
    if (!number) return fail(::fmt::format("не сумма {}: {}", quoted(text), number.error()));
    const Decimal money = round_money(*number);
    // Comparing with the rounded value refuses extra precision instead of losing it: 1.234 rounds
    // to 1.23, differs, and fails.
    if (money != *number) return fail("больше двух знаков после запятой: " + quoted(text));
    // Called only for its range check; the count itself is not used.
    auto kopecks = statement::to_kopecks(money);
    if (!kopecks) return fail(::fmt::format("не сумма {}: {}", quoted(text), kopecks.error()));
    return money;
}

// Rounding alone may leave fewer places, so rescale pads them: 5 becomes 5.00, and 0.125 becomes
// 0.12.
Decimal round_money(const Decimal& value) {
    const Decimal rounded = value.round_dp(2);
    auto two_places = rounded.rescale(2);
    // Only a value past about 10^26 cannot carry two places; it keeps fewer.
    return two_places ? *two_places : rounded;
}

Result<std::pair<Day, Day>> parse_period(const Regex& pattern, std::string_view text) {
    auto m = regex::find(pattern, text);
    if (!m) return fail("нет периода в " + quoted(text));
    KRV_TRY(Day from, parse_date(m->group(text, 1).value_or("")));
    KRV_TRY(Day to, parse_date(m->group(text, 2).value_or("")));
    return std::pair{from, to};
}

bool is_date(std::string_view text) { return regex::is_match(date_shape(), text); }

std::optional<std::string> label_value(std::span<const TextLine> lines, std::string_view label) {
    for (const TextLine& line : lines) {
        if (line.text == label) {
            const TextLine* nearest = nullptr;
            for (const TextLine& other : lines) {
                if (other.page != line.page || std::abs(other.y - line.y) >= 4 || other.x <= line.x) continue;
                // Chosen by x, because list order need not run left to right within a row.
                if (!nearest || other.x < nearest->x) nearest = &other;
            }
            if (nearest) return nearest->text;
            // A label with nothing to its right does not end the search; a later line may carry
            // the same label with a value.
            continue;
        }
        // Requiring a blank after the label keeps a longer word with the same beginning from
        // matching; the size test makes that index valid.
        if (line.text.size() > label.size() && line.text.starts_with(label) && line.text[label.size()] == ' ') {
            return std::string(unicode::trim(std::string_view(line.text).substr(label.size())));
        }
    }
    return std::nullopt;
}

std::optional<std::string> first_capture(const Regex& pattern, std::string_view text) {
    auto m = regex::find(pattern, text);
    if (!m) return std::nullopt;
    auto group = m->group(text, 1);
    // A group that took no part in the match gives an empty string, which still counts as found.
    return std::string(group.value_or(""));
}

std::optional<std::string> first_capture(const Regex& pattern, std::span<const std::string> texts) {
    for (const std::string& text : texts) {
        if (auto value = first_capture(pattern, text)) return value;
    }
    return std::nullopt;
}

// Steps over UTF-8 continuation bytes, those of the form 10xxxxxx, so two Cyrillic letters take
// four bytes. The result is a view into the argument and lives no longer than its text.
std::string_view first_chars(std::string_view text, std::size_t n) {
    std::size_t at = 0;
    for (std::size_t count = 0; at < text.size() && count < n; ++count) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return text.substr(0, at);
}

std::vector<TextLine> same_row(std::span<const TextLine> lines, const TextLine& anchor) {
    std::vector<TextLine> row;
    for (const TextLine& line : lines) {
        if (line.page == anchor.page && std::abs(line.y - anchor.y) < 3) row.push_back(line);
    }
    return row;
}

const regex::StaticPattern period_pattern{R"(с (\d\d\.\d\d\.\d{4}) по (\d\d\.\d\d\.\d{4}))"};

std::string join_pieces(std::span<const std::string> pieces) {
    std::string out;
    for (const std::string& piece : pieces) {
        // Tests the output, not the piece, so an empty piece after some text still adds a blank.
        if (!out.empty()) out += ' ';
        out += piece;
    }
    return out;
}

}  // namespace korvelin::parsers::common
