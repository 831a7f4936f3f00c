/*
 * Builds the address of the bank's table of key rate and inflation and reads its monthly rows from
 * the HTML page. parse_table finds the rows, and parse_row turns each into a point through
 * parse_number; an unreadable row is dropped and the rest are kept.
 */
#include "cbr/macros.hpp"

#include "base/regex.hpp"
#include "base/static_pattern.hpp"
#include "base/unicode.hpp"
#include "cbr/fetch.hpp"

namespace korvelin::cbr::macros {
namespace {

// Only the last column, inflation, may be negative.
const regex::StaticPattern row_pattern{R"re(<tr>\s*<td>(\d\d)\.(\d{4})</td>\s*<td>([\d,]+)</td>\s*<td>(-?[\d,]+)</td>)re"};

}  // namespace

// The range opens on 1 December two years back: for any day in 2024 it starts at 01.12.2022.
std::string table_url(const Site& site, Day today) {
    return site.base + "/hd_base/infl/?UniDbQuery.Posted=True&UniDbQuery.From=01.12." +
           std::to_string(static_cast<int>(today.year()) - 2) + "&UniDbQuery.To=" + day::dotted(today);
}

std::optional<Decimal> parse_number(std::string_view text) {
    std::string number(unicode::trim(text));
    for (char& c : number)
        if (c == ',') c = '.';
    auto value = fetch::parse_decimal(number);
    if (!value) return std::nullopt;
    return *value;
}

std::optional<MacroPoint> parse_row(std::string_view month, std::string_view year, std::string_view key_rate,
                                    std::string_view inflation) {
    auto key = parse_number(key_rate);
    auto infl = parse_number(inflation);
    if (!key || !infl) return std::nullopt;
    // Year first, so "03" and "2024" give "2024-03" and the labels sort by date as plain text.
    return MacroPoint{std::string(year) + "-" + std::string(month), *key, *infl};
}

std::vector<MacroPoint> parse_table(std::string_view page) {
    std::vector<MacroPoint> out;
    for (const RegexMatch& m : regex::find_all(row_pattern(), page)) {
        if (auto point = parse_row(*m.group(page, 1), *m.group(page, 2), *m.group(page, 3), *m.group(page, 4)))
            out.push_back(std::move(*point));
    }
    return out;
}

}  // namespace korvelin::cbr::macros
