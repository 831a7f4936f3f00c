#pragma once
// The one reader of the program's configuration from its environment, at start:
// KORVELIN_DATA, APPDATA, XDG_DATA_HOME and HOME for the data folder, KORVELIN_ANON for
// the display. What it reads is settled for the program's life.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "context/context.hpp"

namespace korvelin::context {

// A variable's value, or none when it is not set.
using Lookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process's own environment.
Lookup process_environment();

// KORVELIN_DATA when set and not empty (used as given, made absolute); otherwise
// "app.korvelin.desktop" under the first of: APPDATA (when absolute), XDG_DATA_HOME
// (when absolute), the home folder's ".local/share" (HOME when absolute, else the
// account's).
std::filesystem::path data_root(const Lookup& env);

// The program's context from `env`: its data folder, the anonymised display when
// KORVELIN_ANON is exactly "1", the wall clock, the real writer and opener, HOME,
// statement PDFs read by `read_pdf`, and a seed drawn from the system's randomness.
Context read_configuration(const Lookup& env, pdf::ReadPdf read_pdf, bankfiles::ReadTable read_table);

}  // namespace korvelin::context
