/*
 * Reads loosely typed JSON answers into plain values. Member lookups return a reference, either
 * into the caller's JSON or to a shared empty value, so they can be chained without a check at
 * each level. The typed readers test the JSON type first and report absence as an empty text,
 * false or an empty optional.
 */
#include "invest/reading.hpp"

#include "base/moment.hpp"
#include "base/unicode.hpp"
#include "statement/kopecks.hpp"

namespace korvelin::invest::api {
namespace {

// These live at namespace scope because `field` and `items` return references to them; a fallback
// local to either function would dangle.
const nlohmann::json kNull;
const nlohmann::json kNoItems = nlohmann::json::array();

constexpr int kFirstDatedYear = 1972;

}  // namespace

const nlohmann::json& field(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return kNull;
    auto found = object.find(key);
    // Both branches are const lvalues, so nothing is copied and the result is valid only while
    // `object` lives.
    return found == object.end() ? kNull : *found;
}

const nlohmann::json& items(const nlohmann::json& answer, std::string_view key) {
    const nlohmann::json& list = field(answer, key);
    return list.is_array() ? list : kNoItems;
}

std::string read_text(const nlohmann::json& value) {
    return value.is_string() ? value.get<std::string>() : std::string();
}

std::optional<std::string> read_nonempty_text(const nlohmann::json& value) {
    std::string text = read_text(value);
    if (text.empty()) return std::nullopt;
    return text;
}

bool read_flag(const nlohmann::json& value) { return value.is_boolean() && value.get<bool>(); }

Reading<Decimal> read_nonzero(const nlohmann::json& value) {
    auto number = quotation_to_decimal(value);
    // Only a number that was read and equals zero becomes absent; a failed reading passes through
    // unchanged, so the caller can still reject the answer.
    if (number.found == Found::value && number.value.is_zero()) return {};
    return number;
}

std::optional<std::int64_t> within(std::optional<std::int64_t> count, std::int64_t least, std::int64_t most) {
    if (!count || *count < least || *count > most) return std::nullopt;
    return count;
}

bool fits_ledger(const Decimal& amount) { return statement::to_kopecks(amount).ok(); }

std::string unread(std::string_view method) { return "Т-Инвестиции: ответ не разобран: " + std::string(method); }

std::optional<std::string> read_currency(const nlohmann::json& money) {
    auto code = read_nonempty_text(field(money, "currency"));
    if (!code) return std::nullopt;
    return unicode::to_upper(*code);
}

std::optional<Day> read_moscow_day(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    // `get_ref` throws on a value that is no string, so the type check above must come first.
    auto time = moment::parse(value.get_ref<const std::string&>());
    if (!time) return std::nullopt;
    const Day day = moment::moscow_day(*time);
    // The year is tested after the shift to Moscow: 1971-12-31T22:00:00Z is already 1 January 1972
    // there and is kept.
    if (day.year() < std::chrono::year{kFirstDatedYear}) return std::nullopt;
    return day;
}

std::string without_prefix(std::string text, std::string_view prefix) {
    if (text.starts_with(prefix)) text.erase(0, prefix.size());
    return text;
}

}  // namespace korvelin::invest::api
