/*
 * Appends single values to a growing JSON text. Strings are made valid UTF-8 first, so
 * append_escaped can go byte by byte and pass everything from 0x80 up unchanged. Money and days go
 * between quotes unescaped, which relies on their notation texts holding nothing that needs
 * escaping.
 */
#include "records/json_text.hpp"

#include <cmath>

#include "base/unicode.hpp"
#include "notation/day.hpp"
#include "notation/money.hpp"
#include "records/float_text.hpp"

namespace korvelin::records {
namespace {

void append_escaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t plain = 0;  // start of the run not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, Cyrillic bytes would otherwise be negative and pass for control
        // characters.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        // For a"b this copies a at i = 1 and moves plain to 2; the append after the loop adds b.
        out.append(text, plain, i - plain);
        plain = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
        }
    }
    out.append(text, plain);
    out += '"';
}

}  // namespace

void append_text(std::string& out, std::string_view text) {
    if (unicode::is_valid_utf8(text)) {
        append_escaped(out, text);
    } else {
        append_escaped(out, unicode::sanitize_utf8(text));
    }
}

void append_float(std::string& out, double value) {
    if (!std::isfinite(value)) {
        // JSON has no number for infinity or NaN.
        out += "null";
        return;
    }
    out += float_text(value);
}

void append_money(std::string& out, const Decimal& amount) {
    out += '"';
    out += notation::money_text(amount);
    out += '"';
}

void append_day(std::string& out, Day day) {
    out += '"';
    out += notation::day_text(day);
    out += '"';
}

}  // namespace korvelin::records
