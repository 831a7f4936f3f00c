#pragma once
// The tax year of the interface's tax screen.
#include "base/result.hpp"
#include "commands/app.hpp"
#include "records/command_args.hpp"
#include "records/tax_year.hpp"

namespace korvelin::commands {

// Not anonymised: the report holds no names.
Result<records::TaxYearReport> tax_year(const App& app, records::TaxYearArgs args);

}  // namespace korvelin::commands
