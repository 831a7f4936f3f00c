/*
 * Gathers the banks' detectors and parsers into one ordered table and hands the lines to the first
 * layout that accepts them.
 */
#include "parsers/format.hpp"

#include <vector>

#include "base/unicode.hpp"
#include "parsers/catalogue.hpp"

namespace korvelin::parsers {

std::span<const StatementFormat> format_table() {
    // Built once, on the first call, and kept until the program ends, so the returned span stays
    // valid.
    static const std::vector<StatementFormat> table = [] {
        std::vector<StatementFormat> formats;
        for (const Bank* bank : banks_by(&Bank::format_place)) formats.push_back(bank->format);
        return formats;
    }();
    return table;
}

std::optional<Result<statement::Statement>> detect_and_parse(Lines lines) {
    for (const StatementFormat& format : format_table()) {
        // Acceptance is final: a failed parse does not fall through to later layouts.
        if (format.detect(lines)) return format.parse(lines);
    }
    return std::nullopt;
}

std::string unknown_format_message(const std::filesystem::path& path) {
    // A path ending in ".." names no file.
    const std::string name = path.filename() == ".." ? std::string() : path.filename().native();
    return "неизвестный формат выписки: " + unicode::sanitize_utf8(name);
}

}  // namespace korvelin::parsers
