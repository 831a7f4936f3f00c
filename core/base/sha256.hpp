#pragma once
// SHA-256 digests as lowercase hexadecimal text.
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace korvelin::sha256 {

std::string hex_of(std::string_view bytes);
// Streams the file; the failure is "{path}: {the system's reason}".
Result<std::string> hex_of_file(const std::string& path);

}  // namespace korvelin::sha256
