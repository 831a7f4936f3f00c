#pragma once
// Where a secret may have leaked to: the files under a folder that hold its bytes.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace korvelin::testing {

// Every file under a folder whose bytes hold `needle`.
inline std::vector<std::filesystem::path> files_holding(const std::filesystem::path& root, const std::string& needle) {
    namespace fs = std::filesystem;
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.find(needle) != std::string::npos) found.push_back(entry.path());
    }
    return found;
}

}  // namespace korvelin::testing
