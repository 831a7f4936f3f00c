#pragma once
// Moving a statement original into place without ever replacing a file.
#include <filesystem>

#include "base/result.hpp"

namespace korvelin::import {

enum class MoveResult {
    moved,
    target_exists,  // something lies at the target: the source is untouched
};

// Moves `from` to `to` only when nothing lies at `to`: a no-replace rename, else a
// hard link and unlink, else (another file system) a copy into a target created
// exclusively, then the source removed. A failure is the system's error text; a
// failed copy leaves no partial target behind.
Result<MoveResult> move_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace korvelin::import
