#pragma once
// The argument object of one call, parsed once before any argument is read.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "records/fields.hpp"
#include "records/read.hpp"

namespace korvelin::records {

// A byte-array argument decoded while parsing: the bytes, or the reason for the first
// element that is not an integer 0..255.
struct ByteArg {
    Bytes bytes;
    std::optional<std::string> failure;
};

struct CallArgs {
    // The call's object; a byte argument sent as an array is not in it but in `bytes`.
    Json values = Json::object();
    std::map<std::string, ByteArg, std::less<>> bytes;
};

// Parses the call's JSON text. A key that occurs twice counts once, with its last
// value. Arrays under `byte_keys` (top level only) are decoded straight into bytes,
// never into a JSON tree. Text that is not an object gives an empty object; text that
// does not parse fails with the parser's reason.
Result<CallArgs> parse_call_args(std::string_view text, const std::vector<std::string_view>& byte_keys);

}  // namespace korvelin::records
