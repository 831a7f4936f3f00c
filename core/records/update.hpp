#pragma once
// The self-update's answers: a newer release found by `update_check`, and the
// "update-progress" payload while `update_install` downloads it.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "records/fields.hpp"

namespace korvelin::records {

struct UpdateInfo {
    std::string version;
    std::optional<std::string> notes;  // none when the release has none

    static constexpr std::string_view record_name = "UpdateInfo";
    static constexpr auto fields() {
        return std::tuple{field("version", &UpdateInfo::version), field("notes", &UpdateInfo::notes)};
    }
};

struct UpdateProgress {
    std::uint64_t downloaded = 0;           // bytes so far
    std::optional<std::uint64_t> total;     // none when the server did not tell the size

    static constexpr std::string_view record_name = "UpdateProgress";
    static constexpr auto fields() {
        return std::tuple{field("downloaded", &UpdateProgress::downloaded), field("total", &UpdateProgress::total)};
    }
};

}  // namespace korvelin::records
