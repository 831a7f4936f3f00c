#include "records/distribution.hpp"

#include "records/write.hpp"

KRV_RECORDS_WRITE(korvelin::records::Distribution);
// The line alone, as the interface's tests and the view's own tests read it.
KRV_RECORDS_WRITE(korvelin::records::BudgetLine);
