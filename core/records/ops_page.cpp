/*
 * Instantiates the JSON writing of OpsPage in this one place.
 */
#include "records/ops_page.hpp"

#include "records/write.hpp"

KRV_RECORDS_WRITE(korvelin::records::OpsPage);
