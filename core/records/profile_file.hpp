#pragma once
// `file_profile_export`: a saved mapping written to a file of the user's, to give a bank's
// layout to another user, who loads it through `file_profile_save`; and the last statement
// file a mapping read, to open the mapping again on its page.
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "records/fields.hpp"

namespace korvelin::records {

// The mapping by its name; the place is the save dialog's (on the test stand the call's).
struct FileProfileExportArgs {
    std::string name;
    std::optional<std::string> path;
    static constexpr auto fields() {
        return std::tuple{field("name", &FileProfileExportArgs::name), field("path", &FileProfileExportArgs::path)};
    }
};

struct ProfileFile {
    std::string path;  // as the user reads it: under the home folder with "~"

    static constexpr std::string_view record_name = "ProfileFile";
    static constexpr auto fields() { return std::tuple{field("path", &ProfileFile::path)}; }
};

// `file_profile_last_file`: the mapping by its name.
struct FileProfileLastFileArgs {
    std::string name;
    static constexpr auto fields() { return std::tuple{field("name", &FileProfileLastFileArgs::name)}; }
};

// The original of the last statement a mapping read, as `file_preview` takes a file: its
// name and its bytes.
struct ProfileLastFile {
    std::string name;
    Bytes data;

    static constexpr std::string_view record_name = "ProfileLastFile";
    static constexpr auto fields() { return std::tuple{field("name", &ProfileLastFile::name), field("data", &ProfileLastFile::data)}; }
};

}  // namespace korvelin::records
