/*
 * Builds addresses for the bank's XML pages, downloads them and picks out currencies and rates
 * with regular expressions instead of an XML parser. Both fetches go through curl_get, which
 * limits the size and repairs the UTF-8 before a parser sees the body. currency_ids yields the
 * identifiers that fetch_dynamic takes. A directory item that does not fit is skipped, while a
 * matched rate record with an unreadable value fails the whole answer.
 */
#include "cbr/fetch.hpp"

#include <fmt/format.h>

#include <cstdint>

#include "base/regex.hpp"
#include "base/static_pattern.hpp"
#include "base/unicode.hpp"
#include "net/http.hpp"

namespace korvelin::cbr::fetch {
namespace {

// Day first, as the query parameters take it: 5 March 2024 becomes 05/03/2024.
std::string slashed(Day d) {
    return ::fmt::format("{:02}/{:02}/{:04}", static_cast<unsigned>(d.day()), static_cast<unsigned>(d.month()),
                         static_cast<int>(d.year()));
}

// Anchored because parse_directory cuts each piece right after "<Item ", which leaves the ID
// attribute in front.
const regex::StaticPattern item_id_pattern{R"re(^ID="([^"]+)")re"};

const regex::StaticPattern item_code_pattern{R"re(<ISO_Char_Code>([A-Z]{3})</ISO_Char_Code>)re"};

// The tags must follow one another without spaces; a record laid out otherwise is passed over
// without an error.
const regex::StaticPattern record_pattern{R"re(<Record Date="(\d\d\.\d\d\.\d{4})"[^>]*><Nominal>(\d+)</Nominal><Value>([\d,]+)</Value>)re"};

}  // namespace

std::string base_url(const Site& site) { return site.base + "/scripts"; }

Result<std::string> curl_get(const Site& site, const std::string& url, const std::string& user_agent) {
    // The bank's largest page, decades of daily rates, is about a megabyte: a body past
    // this bound is no page of its, and is not held.
    constexpr std::uint64_t kLargestPage = std::uint64_t{32} << 20;
    net::Request request;
    request.url = url;
    request.user_agent = user_agent;
    request.extra_ca_file = site.extra_ca_file;
    auto response = net::perform(request, kLargestPage);
    if (!response) return fail(std::string(kSiteLabel) + " недоступен: " + response.error());
    if (response->over_limit) return fail(std::string(kSiteLabel) + " недоступен: ответ больше 32 МиБ");
    return unicode::sanitize_utf8(response->body);
}

std::optional<CurrencyId> parse_currency_item(std::string_view piece) {
    std::string_view trimmed = unicode::trim(piece);
    auto id = regex::find(item_id_pattern(), trimmed);
    if (!id) return std::nullopt;
    auto code = regex::find(item_code_pattern(), piece);
    // An item without a three-letter code is left out of the directory.
    if (!code) return std::nullopt;
    // Each group is read from the text its search ran on: the code from piece, the id from
    // trimmed.
    return CurrencyId{std::string(*code->group(piece, 1)), std::string(*id->group(trimmed, 1))};
}

std::vector<CurrencyId> parse_directory(std::string_view text) {
    static constexpr std::string_view kItem = "<Item ";
    std::vector<CurrencyId> out;
    std::size_t at = text.find(kItem);
    while (at != std::string_view::npos) {
        std::size_t start = at + kItem.size();
        // A piece ends where the next item begins; the last one runs to the end of the text.
        std::size_t next = text.find(kItem, start);
        std::string_view piece = text.substr(start, next == std::string_view::npos ? text.npos : next - start);
        if (auto item = parse_currency_item(piece)) out.push_back(std::move(*item));
        at = next;
    }
    return out;
}

Result<std::vector<CurrencyId>> currency_ids(const Site& site) {
    KRV_TRY(std::string body, curl_get(site, base_url(site) + "/XML_valFull.asp", net::curl_user_agent()));
    std::vector<CurrencyId> ids = parse_directory(body);
    // parse_directory reports no errors, so an empty list is the only sign of a page in another
    // format.
    if (ids.empty()) return fail(std::string(kSiteLabel) + ": справочник валют пуст или в другом формате");
    return ids;
}

Result<std::vector<DailyRate>> fetch_dynamic(const Site& site, const std::string& id, Day first, Day last) {
    std::string url = base_url(site) + "/XML_dynamic.asp?date_req1=" + slashed(first) +
                      "&date_req2=" + slashed(last) + "&VAL_NM_RQ=" + net::query_escape(id);
    KRV_TRY(std::string body, curl_get(site, url, net::curl_user_agent()));
    return parse_dynamic(body);
}

Result<std::vector<DailyRate>> parse_dynamic(std::string_view text) {
    std::vector<DailyRate> out;
    // No matching record gives an empty list, not an error.
    for (const RegexMatch& m : regex::find_all(record_pattern(), text)) {
        std::string_view date_text = *m.group(text, 1);
        auto day = day::parse_in_years(date_text, DayForm::Dotted);
        if (!day) return fail("курс ЦБ: дата " + std::string(date_text) + ": " + day.error());
        auto nominal = parse_decimal(*m.group(text, 2));
        if (!nominal) return std::move(nominal).context("курс ЦБ: номинал: ").take_error();
        std::string value_text(*m.group(text, 3));
        for (char& c : value_text)
            if (c == ',') c = '.';
        auto value = parse_decimal(value_text);
        if (!value) return std::move(value).context("курс ЦБ: значение: ").take_error();
        if (nominal->is_zero()) return fail("курс ЦБ: нулевой номинал");
        // The quoted value is for Nominal units: 100 units at "60,5000" give 60.5000 / 100 = 0.605
        // for one. The zero test above must stay ahead of this division.
        auto rate = value->div(*nominal);
        if (!rate) return std::move(rate).context("курс ЦБ: значение: ").take_error();
        out.push_back({*day, rate->normalize()});
    }
    return out;
}

Result<Decimal> parse_decimal(std::string_view text) { return Decimal::parse_any(text); }

}  // namespace korvelin::cbr::fetch
