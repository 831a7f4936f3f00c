/*
 * Instantiates the JSON writers of the bond page, the bond's figures and the page's list rows.
 */
#include "records/bond_card.hpp"

#include "records/write.hpp"

KRV_RECORDS_WRITE(korvelin::records::BondCard);
KRV_RECORDS_WRITE(korvelin::records::BondMetrics);
KRV_RECORDS_WRITE(korvelin::records::BondFlow);
KRV_RECORDS_WRITE(korvelin::records::BondTrade);
KRV_RECORDS_WRITE(korvelin::records::PricePoint);
