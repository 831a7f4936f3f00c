/*
 * Instantiates the JSON writer of the `about` answer from AboutInfo's field list.
 */
#include "records/about.hpp"

#include "records/write.hpp"

KRV_RECORDS_WRITE(korvelin::records::AboutInfo);
