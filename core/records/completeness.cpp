/*
 * Instantiates the record writer for the `completeness` answer, nested groups and gaps included.
 */
#include "records/completeness.hpp"

#include "records/write.hpp"

KRV_RECORDS_WRITE(korvelin::records::Completeness);
