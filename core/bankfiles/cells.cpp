#include "bankfiles/cells.hpp"

#include <fmt/format.h>

#include "base/unicode.hpp"
#include "statement/kopecks.hpp"

namespace korvelin::bankfiles {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The cell as a message quotes it: trimmed, and cut where it is long.
std::string shown(std::string_view cell) {
    return std::string(unicode::first_chars(unicode::trim(cell), 40));
}

Result<unsigned> number_at(std::string_view text, std::size_t at, std::size_t digits) {
    if (at + digits > text.size()) return fail("");
    unsigned value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (!is_digit(text[i])) return fail("");
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return value;
}

}  // namespace

Result<Decimal> parse_amount(std::string_view cell, char decimal_mark) {
    const auto refused = [&] { return fail(::fmt::format("не сумма «{}»", shown(cell))); };
    const std::string_view text = unicode::trim(cell);
    // The digits go straight into the decimal's mantissa, within its 96 bits: no text
    // is built to be read again.
    constexpr unsigned __int128 kMost = (static_cast<unsigned __int128>(1) << 96) - 1;
    unsigned __int128 mantissa = 0;
    bool too_long = false;
    bool negative = false;
    std::size_t at = 0;
    if (text.starts_with("\u2212")) {
        negative = true;
        at = 3;
    } else if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        at = 1;
    }
    bool digits = false;
    bool mark = false;
    std::uint32_t decimals = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (is_digit(c)) {
            if (mark && ++decimals > 2) return refused();
            const auto digit = static_cast<unsigned>(c - '0');
            if (mantissa > kMost / 10 || (mantissa == kMost / 10 && digit > kMost % 10))
                too_long = true;
            else
                mantissa = mantissa * 10 + digit;
            digits = true;
        } else if (c == decimal_mark && !mark && digits) {
            mark = true;
        } else if ((c == ' ' || c == '\'') && digits && !mark) {
            continue;
        } else if (text.substr(at).starts_with("\u00A0") && digits && !mark) {
            ++at;
        } else if (text.substr(at).starts_with("\u202F") && digits && !mark) {
            at += 2;
        } else {
            return refused();
        }
    }
    if (!digits || (mark && decimals == 0) || too_long) return refused();
    Result<Decimal> amount = Decimal::from_parts(negative, mantissa, decimals);
    if (!amount) return refused();
    // Far inside 64-bit kopecks needs no check; nearer, the kopecks' own.
    constexpr unsigned __int128 kSurelyKopecks = 1'000'000'000'000'000;
    if (mantissa >= kSurelyKopecks && !statement::to_kopecks(*amount)) return fail(statement::kAmountTooLarge);
    return amount;
}

Result<CellDay> parse_day(std::string_view cell, std::string_view date_format) {
    const auto refused = [&] { return fail(::fmt::format("не дата «{}»", shown(cell))); };
    const std::string_view text = unicode::trim(cell);
    struct Layout {
        std::string_view name;
        std::size_t size;
        std::size_t day_at, month_at, year_at, year_digits;
        char separator;
    };
    constexpr Layout kLayouts[] = {
        {"ДД.ММ.ГГГГ", 10, 0, 3, 6, 4, '.'}, {"ДД.ММ.ГГ", 8, 0, 3, 6, 2, '.'},  {"ГГГГ-ММ-ДД", 10, 8, 5, 0, 4, '-'},
        {"ДД/ММ/ГГГГ", 10, 0, 3, 6, 4, '/'}, {"ММ/ДД/ГГГГ", 10, 3, 0, 6, 4, '/'},
    };
    const Layout* layout = nullptr;
    for (const Layout& l : kLayouts)
        if (l.name == date_format) layout = &l;
    if (!layout || text.size() < layout->size) return refused();
    const std::string_view date = text.substr(0, layout->size);
    for (std::size_t i = 0; i < date.size(); ++i) {
        const bool separator_place = i != layout->day_at && i != layout->day_at + 1 && i != layout->month_at &&
                                     i != layout->month_at + 1 &&
                                     (i < layout->year_at || i >= layout->year_at + layout->year_digits);
        if (separator_place != (date[i] == layout->separator)) return refused();
    }
    const Result<unsigned> d = number_at(date, layout->day_at, 2);
    const Result<unsigned> m = number_at(date, layout->month_at, 2);
    const Result<unsigned> y = number_at(date, layout->year_at, layout->year_digits);
    if (!d || !m || !y) return refused();
    const int year = static_cast<int>(*y) + (layout->year_digits == 2 ? 2000 : 0);
    const Day day = day::from_ymd(year, *m, *d);
    if (!day.ok() || year < day::kFirstYear) return refused();
    CellDay out{day, std::nullopt};
    const std::string_view rest = unicode::trim(text.substr(layout->size));
    if (!rest.empty()) {
        // A time after the day: hours and minutes, seconds if any.
        const bool time_like = (rest.size() == 5 || rest.size() == 8) && is_digit(rest[0]) && is_digit(rest[1]) &&
                               rest[2] == ':' && is_digit(rest[3]) && is_digit(rest[4]) &&
                               (rest.size() == 5 || (rest[5] == ':' && is_digit(rest[6]) && is_digit(rest[7])));
        if (!time_like) return refused();
        out.time = std::string(rest);
    }
    return out;
}

}  // namespace korvelin::bankfiles
