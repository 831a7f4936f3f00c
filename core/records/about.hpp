#pragma once
// The answer of `about`: which version runs, where the data lies, how the start went,
// and the banks whose statements the program reads.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "records/fields.hpp"

namespace korvelin::records {

// One row of the supported-bank catalogue.
struct SupportedBank {
    std::string id;        // the short id the interface matches banks by
    std::string name;      // the bank's name for the user
    std::string document;  // the statement to order in that bank

    static constexpr std::string_view record_name = "SupportedBank";
    static constexpr auto fields() {
        return std::tuple{field("id", &SupportedBank::id), field("name", &SupportedBank::name),
                          field("document", &SupportedBank::document)};
    }
};

struct AboutInfo {
    std::string version;
    bool dev = false;
    std::string data_dir;  // the home folder at its start written "~"
    std::optional<std::string> startup_error;
    std::optional<std::string> previous_version;
    std::vector<SupportedBank> banks;

    static constexpr std::string_view record_name = "AboutInfo";
    static constexpr auto fields() {
        return std::tuple{field("version", &AboutInfo::version),
                          field("dev", &AboutInfo::dev),
                          field("data_dir", &AboutInfo::data_dir),
                          field("startup_error", &AboutInfo::startup_error),
                          field("previous_version", &AboutInfo::previous_version),
                          field("banks", &AboutInfo::banks)};
    }
};

}  // namespace korvelin::records
