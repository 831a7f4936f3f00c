#pragma once
// What adopting a file of the inbox needs to know of it before it is imported.
#include <filesystem>
#include <string>

#include "base/result.hpp"

namespace korvelin::import {

struct InboxStatement {
    std::string bank;      // the layout's bank id
    std::string contract;  // as the header prints it
};

// Parses the file; "не разобран ({})" with the parser's error.
Result<InboxStatement> read_inbox_statement(const std::filesystem::path& path);

}  // namespace korvelin::import
