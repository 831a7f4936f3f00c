#pragma once
// T-Bank statements as the bank's page hands them to the connector: builder PDFs of an
// account and agreement number, filed through the import pipeline or passed on in base64.
#include <cstdint>
#include <optional>
#include <string>

#include "base/day.hpp"
#include "support/test_ledger.hpp"

namespace korvelin::testing {

// A one-page builder statement of `contract` for [from, to], made the day after, with
// one operation (-150.00 "Кофе") on `spent`, else on `from`, and the agreement number
// `agreement`.
std::string tbank_fetched_pdf(const std::string& contract, Day from, Day to, const std::string& agreement,
                              std::optional<Day> spent = std::nullopt);

// Writes that statement into the inbox and imports it as the user's import does.
void import_tbank(TestLedger& ledger, const std::string& contract, Day from, Day to, const std::string& agreement);

// RFC 4648 base64 with padding.
std::string base64_of(const std::string& bytes);

}  // namespace korvelin::testing
