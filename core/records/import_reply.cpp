// The answer of every statement import, written with its keys in declared order.
#include "records/import_reply.hpp"

#include "records/write.hpp"

KRV_RECORDS_WRITE(korvelin::records::ImportReply);
// `bank_fetch`: one reply per planned download.
KRV_RECORDS_WRITE(std::vector<korvelin::records::ImportReply>);
