#pragma once
// The writes of the user's files and folders as one record: the real ones unless a test puts its own
// in their place (to make the n-th write fail, say). Whoever writes under the data folder
// takes the writer it is handed, never the functions themselves.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "base/file_write.hpp"
#include "base/move.hpp"
#include "base/result.hpp"

namespace korvelin::files {

struct Writer {
    // write_file: a file written as the options say.
    std::function<Result<WriteResult>(const std::filesystem::path&, std::span<const std::byte>, const WriteOptions&)>
        write;
    // link_no_replace: the file also at a second name, the first one kept.
    std::function<Result<MoveResult>(const std::filesystem::path& from, const std::filesystem::path& to)> link;
    // create_own_folder: the folder with its missing parents, checked as the user's own.
    std::function<Status(const std::filesystem::path&)> make_folder;
    // narrow_folder: an existing folder of the user's closed to others (0700).
    std::function<Status(const std::filesystem::path&)> narrow;
    // replace_file: a file rewritten whole, written beside and renamed over.
    std::function<Status(const std::filesystem::path&, std::span<const std::byte>)> replace;
    // stream_file_at: a file made from the pieces it is handed, written in the folder held
    // open at the descriptor and renamed over the name there, every step by the descriptor.
    std::function<Status(int folder, std::string_view name, const StreamFill&)> stream_at;
    // move_no_replace: a file moved to a name where nothing lies.
    std::function<Result<MoveResult>(const std::filesystem::path& from, const std::filesystem::path& to)> move;
    // name_open_file: a file held open brought to disk and given a name where nothing lies,
    // through its descriptor.
    std::function<Result<MoveResult>(int fd, const std::filesystem::path& to)> name_open;
    // sync_file: a file another writer left unsynced brought to disk, checked as the user's.
    std::function<Status(const std::filesystem::path&)> sync;
    // remove_entry: a file or an empty folder removed. Callers take removal as best effort.
    std::function<Status(const std::filesystem::path&)> remove;

    // Only the real writes (real_writer) or a copy of them with some put in their place:
    // none is made by default, so whoever takes a writer is handed one.
    Writer() = delete;

private:
    struct Real {};
    explicit Writer(Real)
        : write(write_file),
          link(link_no_replace),
          make_folder(create_own_folder),
          narrow(narrow_folder),
          replace(replace_file),
          stream_at([](int folder, std::string_view name, const StreamFill& fill) {
              return stream_file_at(folder, name, fill);
          }),
          move(move_no_replace),
          name_open(name_open_file),
          sync(sync_file),
          remove(remove_entry) {}
    friend Writer real_writer();
};

// The writes of the functions themselves.
inline Writer real_writer() { return Writer(Writer::Real{}); }

}  // namespace korvelin::files
