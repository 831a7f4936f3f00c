#include "records/update.hpp"

#include "records/write.hpp"

// `update_check` answers null when there is no newer release.
KRV_RECORDS_WRITE(std::optional<korvelin::records::UpdateInfo>);
KRV_RECORDS_WRITE(korvelin::records::UpdateProgress);
