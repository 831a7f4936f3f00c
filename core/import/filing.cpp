/*
 * Works out where a statement's original is kept. statement_target_path finds the account folder
 * through the statement's contract and adds the name filing_name makes of the covered days;
 * candidate_path then gives further names when that one is held, its caller counting n up from 0.
 * The functions only compute names and look at files: none creates or moves one.
 */
#include "import/filing.hpp"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "base/sha256.hpp"
#include "notation/day.hpp"
#include "registry/registry.hpp"

namespace korvelin::import {
namespace fs = std::filesystem;

bool plain_account_folder(const std::string& folder) {
    const fs::path path(folder);
    // The empty path needs its own test, since none_of is true over no parts. A trailing slash
    // makes an empty last part, so "main/" is refused just as "../main" is.
    if (path.empty() || path.is_absolute() || path.has_root_name()) return false;
    return std::none_of(path.begin(), path.end(),
                        [](const fs::path& part) { return part.empty() || part == "." || part == ".."; });
}

std::string contract_tail(const std::string& contract) {
    // Characters, not bytes: step back over UTF-8 continuation bytes.
    std::size_t start = contract.size();
    for (int count = 0; count < 4 && start > 0; ++count) {
        // Bytes of the form 10xxxxxx continue a character, so each pass stops on a character's
        // first byte: "12345Я", 7 bytes long, gives "345Я".
        do {
            --start;
        } while (start > 0 && (static_cast<unsigned char>(contract[start]) & 0xC0) == 0x80);
    }
    return contract.substr(start);
}

std::string filed_extension(const fs::path& original) {
    std::string extension = original.extension().string();
    if (extension.empty()) return ".pdf";
    // Taken as unsigned char, because tolower is undefined for negative values other than EOF.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::string filing_name(const statement::Statement& statement, bool several_contracts, std::string_view extension) {
    std::string name = ::fmt::format("{}_{}", notation::day_text(statement.period_from),
                                     notation::day_text(statement::covered_to(statement)));
    // Contracts sharing a folder may have statements for the same days; the tail helps tell their
    // names apart.
    if (several_contracts) {
        name += '_';
        name += contract_tail(statement.contract);
    }
    name += extension;
    return name;
}

std::optional<fs::path> statement_target_path(const statement::Statement& statement,
                                              const registry::Registry& registry, const fs::path& statements,
                                              std::string_view extension) {
    const auto contract = registry.contracts.find(statement.contract);
    if (contract == registry.contracts.end()) return std::nullopt;
    const std::string& folder = contract->second.folder;
    // The count includes the statement's own contract, so the tail is added from two upwards.
    const auto contracts = std::count_if(registry.contracts.begin(), registry.contracts.end(),
                                         [&](const auto& entry) { return entry.second.folder == folder; });
    return statements / fs::path(folder) / filing_name(statement, contracts > 1, extension);
}

fs::path candidate_path(const fs::path& filing, const std::string& sha256, std::size_t n) {
    if (n == 0) return filing;
    const std::string stem = filing.stem().string();
    const std::string extension = filing.extension().string();
    const std::string hex = sha256.substr(0, 8);
    // Files with different digests usually part here already; the number serves when the first
    // eight digits agree or the name is taken anyway.
    if (n == 1) return filing.parent_path() / ::fmt::format("{}_{}{}", stem, hex, extension);
    return filing.parent_path() / ::fmt::format("{}_{}_{}{}", stem, hex, n, extension);
}

Result<std::string> file_sha256(const fs::path& path) { return sha256::hex_of_file(path.string()); }

bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // Symbolic links are resolved, but two hard links to one file still count as different. The
    // error code keeps a missing file from throwing.
    const fs::path ca = fs::canonical(a, ec);
    if (ec) return false;
    const fs::path cb = fs::canonical(b, ec);
    if (ec) return false;
    return ca == cb;
}

std::vector<std::string> format_days(std::span<const Day> days) {
    std::vector<std::string> out;
    // first() must not be asked for more days than there are, hence the minimum; days past the
    // tenth are dropped without a mark.
    for (const Day d : days.first(std::min<std::size_t>(days.size(), 10))) out.push_back(day::dotted(d));
    return out;
}

}  // namespace korvelin::import
