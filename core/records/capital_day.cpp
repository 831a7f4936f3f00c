/*
 * Instantiates the record writer for the whole capital series, a vector, not one day.
 */
#include "records/capital_day.hpp"

#include "records/write.hpp"

KRV_RECORDS_WRITE(std::vector<korvelin::records::CapitalDay>);
