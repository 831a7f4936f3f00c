#pragma once
// Reading the sources the layer checks look at, and printing their faults one a line.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace korvelin::testing {

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

}  // namespace korvelin::testing
