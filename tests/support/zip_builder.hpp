#pragma once
// Zip archives written by hand for the tests, so that a test can make one lie: a stated size
// or check sum that is not the data's, or an entry deflated past any honest ratio.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvelin::testing {

struct ZipPart {
    std::string name;
    std::string data;
    bool deflate = true;
    // `data` is already a raw deflate stream (deflated_repeat); the stated size and check
    // sum must then be given.
    bool predeflated = false;
    // What the directory states instead of the truth.
    std::optional<std::uint32_t> stated_size = {};
    std::optional<std::uint32_t> stated_crc = {};
};

// The archive of the parts, each deflated or stored as it asks.
std::string zip_bytes(const std::vector<ZipPart>& parts);

// A raw deflate stream of `count` repetitions of `chunk`, made a chunk at a time so that a
// test states a part of hundreds of megabytes without holding it.
std::string deflated_repeat(const std::string& prefix, const std::string& chunk, std::size_t count,
                            const std::string& suffix);

// A part given as deflate bytes already made (deflated_repeat), its size and check sum those
// of the data it inflates to.
ZipPart predeflated_part(std::string name, std::string deflated, std::uint32_t size, std::uint32_t crc);

// The check sum of `count` repetitions of `chunk` between `prefix` and `suffix`.
std::uint32_t repeat_crc(const std::string& prefix, const std::string& chunk, std::size_t count, const std::string& suffix);

}  // namespace korvelin::testing
