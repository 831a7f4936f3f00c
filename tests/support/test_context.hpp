#pragma once
// The program's context over a test's own data folder, for the tests that run the
// program's commands in process: they hand it to the App instead of setting variables.
// Header only: the groups that link the program include it.
#include <filesystem>
#include <optional>

#include "base/day.hpp"
#include "context/context.hpp"
#include "pdf/native/extract.hpp"
#include "view/anon.hpp"

namespace korvelin::testing {

inline context::Context test_context(const std::filesystem::path& root, std::optional<Day> today = std::nullopt,
                                     view::Display display = view::Display::plain) {
    // Tests read statement PDFs in their own process.
    context::Context made = context::over_folder(root, pdf::native::read_in_process, bankfiles::read_table_in_process);
    made.today = today;
    made.display = display;
    return made;
}

}  // namespace korvelin::testing
