#pragma once
// The most bytes a statement file may hold, checked before anything of it is read at
// every entry (the page, the bridge, the import, the inbox, the reading child, the
// start's sweep): a bank's statement of many years is a few megabytes, and a larger
// file would only take memory and time.
#include <cstdint>
#include <filesystem>
#include <string>

namespace korvelin::pdf {

inline constexpr std::uint64_t kMaxStatementBytes = std::uint64_t{50} << 20;

// The refusal of a file past kMaxStatementBytes.
inline std::string too_large_refusal(const std::filesystem::path& file) {
    return "PDF не открывается: " + file.string() + ": файл больше 50 МиБ";
}

}  // namespace korvelin::pdf
