#pragma once
// The values of a bank file's cells: amounts exact to kopecks, never through a double,
// and days in the layouts profiles name.
#include <optional>
#include <string>
#include <string_view>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/result.hpp"

namespace korvelin::bankfiles {

// An amount as banks print it: a sign in front ('-', '+', a minus U+2212 or an en dash
// U+2013), a blank, apostrophe, NBSP, thin or narrow NBSP between thousands,
// `decimal_mark` ('.' or ',') before at most two digits, with or without whole roubles
// before it ("-,01"); no decimal part is whole roubles. A currency sign or code may
// stand before or after the number ("₽", "руб.", "RUB", "$", "USD", "€", "EUR"): it
// must be `currency`, the column's own (an ISO code; empty when unknown, and then no
// mark is taken). Refused, quoting the cell: anything else ("1.234.5", a third decimal
// digit, letters, another currency), or a sum past 64-bit kopecks.
Result<Decimal> parse_amount(std::string_view cell, char decimal_mark, std::string_view currency = {});

// A day with the time after it, if any ("01.02.2024 14:05:00"): the profile's
// `date_format` ("ДД.ММ.ГГГГ", "ДД.ММ.ГГ", "ГГГГ-ММ-ДД", "ДД/ММ/ГГГГ", "ММ/ДД/ГГГГ").
// A two-digit year is of the 2000s. Refused quoting the cell.
struct CellDay {
    Day day;
    std::optional<std::string> time;
};
Result<CellDay> parse_day(std::string_view cell, std::string_view date_format);

}  // namespace korvelin::bankfiles
