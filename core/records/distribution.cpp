#include "records/distribution.hpp"

#include "records/write.hpp"

KRV_RECORDS_WRITE(korvelin::records::Distribution);
