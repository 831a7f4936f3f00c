#include "records/bank_entry.hpp"

#include "records/write.hpp"

namespace korvelin::records {

std::string_view json_name(BankWindowState state) {
    switch (state) {
        case BankWindowState::Closed: return "closed";
        case BankWindowState::Login: return "login";
        case BankWindowState::Ready: return "ready";
    }
    return "closed";
}

}  // namespace korvelin::records

KRV_RECORDS_WRITE(std::vector<korvelin::records::BankEntry>);
// The "bank-state" event and its `state`.
KRV_RECORDS_WRITE(korvelin::records::BankWindowState);
KRV_RECORDS_WRITE(korvelin::records::BankStateEvent);
