#pragma once
// Bank files' rows brought to fingerprints of amounts at two places, however their files
// wrote them («-250» and «-250,00» are one operation).
#include <cstdint>

#include "base/result.hpp"
#include "store/sqlite.hpp"

namespace korvelin::store::import {

struct FingerprintsRewritten {
    std::uint64_t rewritten = 0;  // rows whose fingerprint now takes amounts at two places
    std::uint64_t kept = 0;       // rows whose stored fingerprint could not be reproduced
};

// Every row of an account of bank files (bank `file`): its stored fingerprint reproduced
// from its own fields at the scales the file may have written its amounts in (whole,
// tenths or kopecks), with its booking day and time present or absent; when one
// reproduces it, the row takes the fingerprint of the same fields with the amounts at two
// places, and the categories and proposals keyed by the old one follow it. A row no form
// reproduces is kept as it is. Inside the caller's transaction.
Result<FingerprintsRewritten> fingerprints_at_kopecks(Connection& db);

}  // namespace korvelin::store::import
