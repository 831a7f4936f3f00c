#pragma once
// A long invented statement for benchmarks: a header and full pages of operation rows.
// Names, accounts and amounts are made up; the same page count gives the same PDF.
#include "support/statement_pdf.hpp"

namespace korvelin::testing {

StatementPdf long_statement(int pages);

}  // namespace korvelin::testing
