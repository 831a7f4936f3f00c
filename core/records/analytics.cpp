/*
 * Instantiates the JSON writer of the `analytics` answer, its nested rows included.
 */
#include "records/analytics.hpp"

#include "records/write.hpp"

KRV_RECORDS_WRITE(korvelin::records::Analytics);
