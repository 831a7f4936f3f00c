#pragma once
// Bank files made to hurt their reader, by name: each with the profile it is sent under
// (where one is needed to reach the part it attacks) and the refusal that names it. A
// table, so that each new format's hostile files join the others.
#include <optional>
#include <string>
#include <vector>

#include "bankfiles/profile.hpp"

namespace korvelin::testing {

struct HostileBankFile {
    std::string name;
    std::string bytes;
    std::optional<bankfiles::Profile> profile;  // saved before the file is sent
    std::string refusal;                        // what the import says after «оставлен во входящих: »
    bool refused_in_child = false;              // by the reading child's own bounds
};

// 10^6 columns, a 2 MiB line, a NUL byte, bytes that are Russian in no table, 1,000,001
// rows, the amount «1.234.5», a 1C file whose totals disagree.
std::vector<HostileBankFile> hostile_bank_files();

}  // namespace korvelin::testing
