#pragma once
// The central bank's XML service: the currency directory and the daily rates of one
// currency. Documents are read with fixed patterns over their ASCII parts.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/result.hpp"
#include "cbr/site.hpp"

namespace korvelin::cbr::fetch {

// One directory item: the ISO letter code and the bank's own identifier (R01235).
struct CurrencyId {
    std::string code;
    std::string id;
};

// Roubles for one unit of the currency on a day.
struct DailyRate {
    Day day;
    Decimal rate;
};

// The site's scripts folder: "<base>/scripts".
std::string base_url(const Site& site);

// GET with a 5 s connect and 30 s total limit, failing on HTTP errors; the body as
// UTF-8 with invalid sequences replaced. Failures read "www.cbr.ru недоступен: curl: (…) …".
Result<std::string> curl_get(const Site& site, const std::string& url, const std::string& user_agent);

Result<std::vector<CurrencyId>> currency_ids(const Site& site);
std::optional<CurrencyId> parse_currency_item(std::string_view piece);
// The directory text to its pairs in document order (possibly none).
std::vector<CurrencyId> parse_directory(std::string_view text);

// Daily rates from `first` to `last`, both included.
Result<std::vector<DailyRate>> fetch_dynamic(const Site& site, const std::string& id, Day first, Day last);
Result<std::vector<DailyRate>> parse_dynamic(std::string_view text);

// Plain decimal text, or scientific notation when the plain reading fails and the
// text holds an E.
Result<Decimal> parse_decimal(std::string_view text);

}  // namespace korvelin::cbr::fetch
