/*
 * Instantiates the record writer for a rule preview, changes included.
 */
#include "records/rule_preview.hpp"

#include "records/write.hpp"

KRV_RECORDS_WRITE(korvelin::records::RulePreview);
