/*
 * Instantiates the record writer for a list of pay periods.
 */
#include "records/pay_period.hpp"

#include "records/write.hpp"

KRV_RECORDS_WRITE(std::vector<korvelin::records::PayPeriod>);
