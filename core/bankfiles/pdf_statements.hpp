#pragma once
// A PDF of any bank read through a profile that marks its table's columns on the page:
// its words cut into cells by the profile's edges, its rows and their wrapped lines
// found, its printed figures found by their labels, and the rows mapped into the same
// statement record a table file gives, checked along the same ladder.
#include <vector>

#include "bankfiles/file_statements.hpp"
#include "bankfiles/ladder.hpp"
#include "bankfiles/profile.hpp"
#include "base/result.hpp"
#include "pdf/words.hpp"

namespace korvelin::bankfiles {

// Whether a line (or the profile's 2 or 3 header lines together) of the file's first two
// pages cuts into exactly the profile's header cells, trimmed and case-folded.
bool pdf_header_matches(const pdf::PageWords& words, const Profile& profile);

// The PDF profiles among `profiles` whose header the file shows, in their order.
std::vector<Profile> pdf_profiles_matching(const pdf::PageWords& words, const std::vector<Profile>& profiles);

// The file's statement through its PDF `profile`. Refused (naming the page and the line
// where one applies, never the file): no header of the profile's, a label given but not
// found, an account the label finds that is not the profile's or two of them, a line
// with text in an amount or balance column that is no row, a row's text past 4,096
// characters, an unreadable day or amount, a failed check.
Result<FileStatements> pdf_statements(const pdf::PageWords& words, const Profile& profile, const ImportChoices& choices);

}  // namespace korvelin::bankfiles
