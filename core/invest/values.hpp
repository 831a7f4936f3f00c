#pragma once
// The readers of the broker's values: integers sent as numbers or texts, and the
// quotation object {"units", "nano"} of money and quantities.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

#include "base/decimal.hpp"

namespace korvelin::invest::api {

// A whole JSON number or a text of an optional sign and digits, within 64 bits.
std::optional<std::int64_t> read_int(const nlohmann::json& value);
// units + nano × 10⁻⁹ exactly, each part with its own sign, trailing zeros removed;
// none when the value is no object or a part is unreadable. An empty object is 0.
std::optional<Decimal> quotation_to_decimal(const nlohmann::json& value);

}  // namespace korvelin::invest::api
