/*
 * Names only `Directory` to the write macro; its rows are nested in it.
 */
#include "records/directory.hpp"

#include "records/write.hpp"

KRV_RECORDS_WRITE(korvelin::records::Directory);
