/*
 * Compiles the JSON writer for the whole yearly tax report.
 */
#include "records/tax_year.hpp"

#include "records/write.hpp"

KRV_RECORDS_WRITE(korvelin::records::TaxYearReport);
