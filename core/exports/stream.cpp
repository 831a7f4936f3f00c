/*
 * Rows gather in one buffer that is handed to the sink piece by piece, while amounts and dates are
 * appended straight to the caller's string. An amount of scale 2 whose mantissa fits 64 bits goes
 * to append_kopecks; any other takes the slower way through money_text. maybe_flush passes on only
 * a full piece, so a last flush is needed after the final row.
 */
#include "exports/stream.hpp"


#include "notation/money.hpp"

namespace korvelin::exports {

// The spare quarter takes the row that carries the text past kPiece without a new allocation. The
// sink is held by reference and must outlive this object.
Pieces::Pieces(const files::StreamSink& sink) : sink_(sink) { text_.reserve(kPiece + kPiece / 4); }

Status Pieces::flush() {
    if (text_.empty()) return {};
    Status handed = sink_(text_);
    // Cleared even when the sink failed: a refused piece is not offered again.
    text_.clear();
    return handed;
}

void append_amount(std::string& out, const Decimal& amount, char point) {
    const std::optional<std::int64_t> kopecks = amount.scale() == 2 ? amount.mantissa_i64() : std::nullopt;
    if (!kopecks) {
        std::string text = notation::money_text(amount);
        if (const auto dot = text.find('.'); dot != std::string::npos) text[dot] = point;
        out += text;
        return;
    }
    // Kopecks read straight: what nearly every amount is, a million times over.
    append_kopecks(out, *kopecks, point);
}

void append_kopecks(std::string& out, __int128 kopecks, char point) {
    const bool negative = kopecks < 0;
    // Negated as unsigned, because the lowest __int128 has no positive counterpart.
    unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(kopecks) : static_cast<unsigned __int128>(kopecks);
    if (negative) out += '-';
    const unsigned cents = static_cast<unsigned>(magnitude % 100);
    magnitude /= 100;
    char digits[48];
    char* at = digits + sizeof digits;
    // Runs at least once, so 5 kopecks give "0.05"; -123456 leaves 1234 here and 56 in cents,
    // giving "-1234.56".
    do {
        *--at = static_cast<char>('0' + static_cast<unsigned>(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    out.append(at, digits + sizeof digits);
    out += point;
    out += static_cast<char>('0' + cents / 10);
    out += static_cast<char>('0' + cents % 10);
}

namespace {

void append_two(std::string& out, unsigned n) {
    out += static_cast<char>('0' + n / 10 % 10);
    out += static_cast<char>('0' + n % 10);
}

void append_year(std::string& out, Day day) {
    const int year = static_cast<int>(day.year());
    // 2024 is written as 20 and 24, which fits years of up to four digits.
    append_two(out, static_cast<unsigned>(year / 100));
    append_two(out, static_cast<unsigned>(year % 100));
}

}  // namespace

void append_iso_day(std::string& out, Day day) {
    append_year(out, day);
    out += '-';
    append_two(out, static_cast<unsigned>(day.month()));
    out += '-';
    append_two(out, static_cast<unsigned>(day.day()));
}

void append_dotted_day(std::string& out, Day day) {
    append_two(out, static_cast<unsigned>(day.day()));
    out += '.';
    append_two(out, static_cast<unsigned>(day.month()));
    out += '.';
    append_year(out, day);
}

}  // namespace korvelin::exports
