#pragma once
#include <string>

#include "statement/statement.hpp"

namespace korvelin::store::import {

// The operation's `fp`: lowercase hex SHA-256 of date|book date|time|amount|
// op amount|op currency|doc id|description, "None" for an absent field. Amounts keep
// the places they carry, so -1500.00 and -1500 differ; card and kind take no part.
std::string fingerprint(const statement::ParsedOperation& op);

}  // namespace korvelin::store::import
