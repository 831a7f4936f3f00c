#pragma once
// A zip archive read from bytes in memory (minizip through our own file functions, never
// a file), for the table files that are zips of XML parts. Nothing the archive states about
// itself is trusted: entries are counted as they are walked, and every entry's bytes are
// counted as they inflate, against the bounds below, whatever sizes the archive claims; an
// entry whose check sum fails is refused.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace korvelin::bankfiles {

struct ZipBounds {
    std::size_t entries = 10'000;
    // Bytes one entry inflates to, and all the entries read together.
    std::size_t entry_bytes = std::size_t{256} << 20;
    std::size_t total_bytes = std::size_t{256} << 20;
    // Inflated bytes per compressed byte an entry may reach; an entry smaller than
    // `ratio_floor` says nothing by its ratio (a few repeated bytes compress past any ratio).
    std::size_t ratio = 200;
    std::size_t ratio_floor = 64 * 1024;
};

// A bound as people read it: in mebibytes or kibibytes when it is a whole number of them.
std::string size_text(std::size_t bytes);

// Takes each block of an entry's bytes as it inflates; a failure stops the reading with it.
using ZipSink = std::function<Result<void>(std::string_view block)>;

struct ZipArchiveState;

// An open archive over bytes the caller keeps alive while it is used.
class ZipArchive {
public:
    ZipArchive(ZipArchive&&) noexcept;
    ZipArchive& operator=(ZipArchive&&) noexcept;
    ~ZipArchive();

    // The names of the entries, in the archive's order.
    const std::vector<std::string>& names() const;
    bool has(std::string_view name) const;
    // Passes the entry's bytes to `sink` block by block; refused when the entry is absent,
    // encrypted, packed by a method other than stored or deflate, past its bounds or broken.
    Result<void> read(std::string_view name, const ZipSink& sink);
    // The whole entry, within its bounds.
    Result<std::string> read_whole(std::string_view name);

private:
    friend Result<ZipArchive> open_zip(std::string_view bytes, const ZipBounds& bounds);
    explicit ZipArchive(std::unique_ptr<ZipArchiveState> state);
    std::unique_ptr<ZipArchiveState> state_;
};

// Opens the archive and walks its directory; refused when it is not a zip or holds more
// entries than its bounds allow. Messages are Russian and name no file: the caller adds it.
Result<ZipArchive> open_zip(std::string_view bytes, const ZipBounds& bounds = {});

}  // namespace korvelin::bankfiles
