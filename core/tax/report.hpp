#pragma once
// The tax year as the `tax_year` command answers it: amounts as money text, days as
// "%Y-%m-%d", absent figures as null, and the sum of what the user pays himself.
#include <cstdint>

#include "base/day.hpp"
#include "base/result.hpp"
#include "ledger/book.hpp"
#include "records/tax_year.hpp"
#include "tax/year.hpp"

namespace korvelin::store {
class Connection;
}

namespace korvelin::tax {

records::TaxYearReport year_report(const TaxYear& year);
// Fails only as year::compute does, with its text.
Result<records::TaxYearReport> tax_year_view(store::Connection& db, const ledger::Book& book, std::int32_t year,
                                             Day today);

}  // namespace korvelin::tax
