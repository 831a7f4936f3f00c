#include "bankfiles/cells.hpp"

#include <fmt/format.h>

#include <optional>

#include "base/unicode.hpp"
#include "statement/kopecks.hpp"

namespace korvelin::bankfiles {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The cell as a message quotes it: trimmed, and cut where it is long.
std::string shown(std::string_view cell) {
    return std::string(unicode::first_chars(unicode::trim(cell), 40));
}

// What may stand between thousands: a blank, an apostrophe, NBSP, a thin or a narrow
// no-break space. The bytes it takes at the start of `text`, 0 when none.
std::size_t thousands_blank(std::string_view text) {
    if (text.starts_with(' ') || text.starts_with('\'')) return 1;
    for (const std::string_view blank : {"\u00A0", "\u2009", "\u202F"})
        if (text.starts_with(blank)) return blank.size();
    return 0;
}

// The currency marks written next to a number, with the code each stands for.
struct CurrencyMark {
    std::string_view text;
    std::string_view code;
};
constexpr CurrencyMark kCurrencyMarks[] = {
    {"₽", "RUB"},   {"руб.", "RUB"}, {"Руб.", "RUB"}, {"РУБ.", "RUB"}, {"руб", "RUB"}, {"Руб", "RUB"},
    {"РУБ", "RUB"}, {"RUB", "RUB"},  {"rub", "RUB"},  {"RUR", "RUB"},  {"$", "USD"},   {"USD", "USD"},
    {"usd", "USD"}, {"€", "EUR"},    {"EUR", "EUR"},  {"eur", "EUR"},
};

// The code of a currency mark opening `text`, which is left after it and its blanks.
std::optional<std::string_view> currency_before(std::string_view& text) {
    // No mark starts with a digit: most amounts are looked through no further.
    if (text.empty() || is_digit(text.front())) return std::nullopt;
    for (const CurrencyMark& m : kCurrencyMarks) {
        if (text.starts_with(m.text)) {
            text = unicode::trim(text.substr(m.text.size()));
            return m.code;
        }
    }
    return std::nullopt;
}

// The code of a currency mark ending `text`, which is left before it and its blanks.
std::optional<std::string_view> currency_after(std::string_view& text) {
    // Nor ends with one.
    if (text.empty() || is_digit(text.back())) return std::nullopt;
    for (const CurrencyMark& m : kCurrencyMarks) {
        if (text.ends_with(m.text)) {
            text = unicode::trim(text.substr(0, text.size() - m.text.size()));
            return m.code;
        }
    }
    return std::nullopt;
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

Result<Decimal> parse_amount(std::string_view cell, char decimal_mark, std::string_view currency) {
    const auto refused = [&] { return fail(::fmt::format("не сумма «{}»", shown(cell))); };
    std::string_view text = unicode::trim(cell);
    bool negative = false;
    bool has_sign = false;
    const auto take_sign = [&] {
        if (text.empty() || is_digit(text.front())) return;
        for (const std::string_view sign : {"-", "+", "\u2212", "\u2013"}) {
            if (!has_sign && text.starts_with(sign)) {
                negative = sign != "+";
                has_sign = true;
                text.remove_prefix(sign.size());
            }
        }
    };
    take_sign();
    // A currency mark before the number ("$100", "-₽ 5", "RUB -5") or after it
    // ("100 руб.", "5€"): one of them, and the column's own.
    std::optional<std::string_view> mark_code = currency_before(text);
    if (mark_code) {
        take_sign();
    } else {
        mark_code = currency_after(text);
    }
    if (mark_code && *mark_code != currency)
        return fail(::fmt::format("сумма «{}» не в валюте {}", shown(cell), currency.empty() ? "счёта" : currency));
    // The digits go straight into the decimal's mantissa, within its 96 bits: no text
    // is built to be read again.
    constexpr unsigned __int128 kMost = (static_cast<unsigned __int128>(1) << 96) - 1;
    constexpr unsigned __int128 kShort = 1'000'000'000'000'000'000;  // times ten and a digit, within 64 bits
    unsigned __int128 mantissa = 0;
    bool too_long = false;
    bool digits = false;
    bool mark = false;
    std::uint32_t decimals = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (is_digit(c)) {
            if (mark && ++decimals > 2) return refused();
            const auto digit = static_cast<unsigned>(c - '0');
            if (mantissa < kShort) {
                // 64 bits hold it still: a file's amounts seldom need more.
                mantissa = static_cast<std::uint64_t>(mantissa) * 10 + digit;
            } else if (mantissa > kMost / 10 || (mantissa == kMost / 10 && digit > kMost % 10)) {
                too_long = true;
            } else {
                mantissa = mantissa * 10 + digit;
            }
            digits = true;
        } else if (c == decimal_mark && !mark && (digits || at + 1 < text.size())) {
            // ",5" and "-,01": a sum under a rouble written without its zero.
            mark = true;
        } else if (const std::size_t blank = thousands_blank(text.substr(at)); blank > 0 && digits && !mark) {
            at += blank - 1;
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
    for (const Layout& l : kLayouts) {
        if (l.name == date_format) {
            layout = &l;
            break;
        }
    }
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
