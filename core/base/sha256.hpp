#pragma once
// SHA-256 digests as lowercase hexadecimal text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace korvelin::sha256 {

std::string hex_of(std::string_view bytes);
// Streams the file as files::read_regular_blocks reads it: only a regular file of this
// user's, up to its size; the failure is "{path}: {the system's reason}" or the refusal.
// A file larger than `most` bytes is refused unread, EFBIG its code.
Result<std::string> hex_of_file(const std::string& path, std::optional<std::uint64_t> most = std::nullopt);
// The first `size` bytes of the file held open at `fd`, read from its start whatever its
// offset (fewer when it is shorter now); the failure is the system's in words, errno its code.
Result<std::string> hex_of_held(int fd, std::uint64_t size);

}  // namespace korvelin::sha256
