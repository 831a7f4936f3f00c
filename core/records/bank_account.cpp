/*
 * Instantiates the JSON writers for one bank account and for a list.
 */
#include "records/bank_account.hpp"

#include "records/write.hpp"

KRV_RECORDS_WRITE(korvelin::records::BankAccount);
KRV_RECORDS_WRITE(std::vector<korvelin::records::BankAccount>);
