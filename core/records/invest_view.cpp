#include "records/invest_view.hpp"

#include "records/write.hpp"

KRV_RECORDS_WRITE(korvelin::records::InvestView);
