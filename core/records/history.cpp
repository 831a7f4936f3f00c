#include "records/history.hpp"

#include "records/write.hpp"

KRV_RECORDS_WRITE(std::vector<korvelin::records::BalanceDay>);
