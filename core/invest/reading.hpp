#pragma once
// The reading rules shared by every reader of the broker's answers. Texts, flags and
// days never fail: what is not one is empty or none. A number that is there but cannot
// be read fails the whole answer, which `unread` words.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "invest/values.hpp"

namespace korvelin::invest::api {

// A member of an object; null when it is missing or `object` is no object.
const nlohmann::json& field(const nlohmann::json& object, std::string_view key);
// The array under `key`; an empty one when it is missing or no array.
const nlohmann::json& items(const nlohmann::json& answer, std::string_view key);

// A JSON string as it is; anything else is the empty text.
std::string read_text(const nlohmann::json& value);
// A JSON string that is not empty.
std::optional<std::string> read_nonempty_text(const nlohmann::json& value);
// JSON true; anything else is false.
bool read_flag(const nlohmann::json& value);
// A quotation other than zero: the broker sends zero for "no price" and "no commission",
// which reads as absent.
Reading<Decimal> read_nonzero(const nlohmann::json& value);
// A count within [least, most], none outside it: a broker's count past reason.
std::optional<std::int64_t> within(std::optional<std::int64_t> count, std::int64_t least, std::int64_t most);
// A sum the ledger can post: whole kopecks within 64 bits.
bool fits_ledger(const Decimal& amount);
// "Т-Инвестиции: ответ не разобран: {method}".
std::string unread(std::string_view method);
// The upper-cased "currency" of a money object, when it is a text that is not empty.
std::optional<std::string> read_currency(const nlohmann::json& money);
// The Moscow day of an RFC 3339 text with any offset. None before 1972: the broker
// writes the start of 1970 where it means "no date".
std::optional<Day> read_moscow_day(const nlohmann::json& value);
// `text` without a leading `prefix` ("OPERATION_TYPE_BUY" → "BUY").
std::string without_prefix(std::string text, std::string_view prefix);

}  // namespace korvelin::invest::api
