#pragma once
// A mapping profile: how the columns of one bank's CSV layout become operations. Saved
// once per layout and found again by the signature of the file's header row; several
// profiles may share a signature (two cards of one bank, each with its own account).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "records/file_profile.hpp"

namespace korvelin::bankfiles {

using ProfileColumns = records::FileProfileColumns;
using ProfileCell = records::FileProfileCell;
using ProfileTotals = records::FileProfileTotals;
using ProfileLabels = records::FileProfileLabels;
using Profile = records::FileProfile;

inline constexpr std::size_t kMaxProfileName = 200;
// A PDF profile's columns: at most 32, cut by at most 33 edges.
inline constexpr std::size_t kMaxBands = 32;

// The signature of a header row: the format, the delimiter and the header's cells,
// trimmed and case-folded, as one text.
std::string header_signature(std::string_view format, std::string_view delimiter,
                             const std::vector<std::string>& header);

// The profile as it is saved: checked (each refusal Russian), its signature made.
// Refused: a name empty or past 200 characters, a bank's name likewise, an unknown
// format, encoding, delimiter, date format, decimal mark or sign; no date column; a
// column or a totals cell past the header; both amount forms, or none; a direction
// without `outgoing`. A PDF's profile ("pdf") has no encoding, delimiter or sheet, its
// header in row 0 and no totals cells; it is refused for edges that are not 3 to 33
// finite ascending numbers, a header of another count of cells than the edges cut, 1 to
// 3 header lines, a label empty or past 200 characters, `end` or `skip_lines` past 100
// texts or a text past 4,096 characters or empty, the date in the band of an amount, no
// account number nor account label. A table's profile carries none of the PDF's keys.
Result<Profile> checked_profile(Profile profile);

// What of a profile decides its statements' fingerprints: a profile whose statements
// were stored keeps these, or it is saved under a new name.
bool same_fingerprint_inputs(const Profile& a, const Profile& b);

}  // namespace korvelin::bankfiles
