/*
 * Compiles the JSON writer for a whole list of snapshot rows.
 */
#include "records/snapshot_row.hpp"

#include "records/write.hpp"

KRV_RECORDS_WRITE(std::vector<korvelin::records::SnapshotRow>);
