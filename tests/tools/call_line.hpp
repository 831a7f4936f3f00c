#pragma once
// One call line of the test stand, {"id":…,"cmd":"…","args":{…}}, read without a tree of
// its arguments: a statement file arrives there as a JSON array of many megabytes, and
// the stand hands its text on to the command as the window's bridge does.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace korvelin::stand {

struct CallLine {
    nlohmann::json id;                // null when absent or not readable
    std::optional<std::string> cmd;   // none when absent or not a string
    std::size_t args_begin = 0;       // the byte range of the value of "args" in the line,
    std::size_t args_end = 0;         // empty when the line has none
    bool readable = true;             // false: the line is no JSON object the stand can read
};

// Reads the top level of the line. A member other than "args" is read whole (and must
// not nest deeper than the commands' own limit); "args" is only delimited, its text is
// the command's to read. The last of a repeated member counts.
CallLine read_call_line(std::string_view line);

// The text of "args" ("{}" when the line has none), made from the line itself without a
// second copy of it.
std::string take_args(std::string line, const CallLine& call);

}  // namespace korvelin::stand
