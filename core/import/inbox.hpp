#pragma once
// Reading a statement file waiting in the inbox, before anything is locked or written.
#include <filesystem>

#include "base/result.hpp"
#include "store/import/statement.hpp"

namespace korvelin::import {

// Parses the file; "не разобран ({})" with the parser's error.
Result<store::import::Statement> read_inbox_statement(const std::filesystem::path& path);

}  // namespace korvelin::import
