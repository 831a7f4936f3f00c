#pragma once
// The writes of the user's files as one record: the real ones unless a test puts its own
// in their place (to make the n-th write fail, say). Whoever writes under the data folder
// takes the writer it is handed, never the functions themselves.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>

#include "base/file_write.hpp"
#include "base/move.hpp"
#include "base/result.hpp"

namespace korvelin::files {

struct Writer {
    std::function<Result<WriteResult>(const std::filesystem::path&, std::span<const std::byte>, const WriteOptions&)>
        write = write_file;
    // link_no_replace: the file also at a second name, the first one kept.
    std::function<Result<MoveResult>(const std::filesystem::path& from, const std::filesystem::path& to)> link =
        link_no_replace;
    // create_own_folder: the folder with its missing parents, checked as the user's own.
    std::function<Status(const std::filesystem::path&)> make_folder = create_own_folder;
};

}  // namespace korvelin::files
