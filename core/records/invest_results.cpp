#include "records/invest_results.hpp"

#include "records/write.hpp"

KRV_RECORDS_WRITE(std::vector<korvelin::records::InvestResult>);
KRV_RECORDS_WRITE(korvelin::records::HoldOutcome);
KRV_RECORDS_WRITE(std::optional<korvelin::records::HoldTotals>);
KRV_RECORDS_WRITE(std::vector<korvelin::records::InvestHistoryDay>);
