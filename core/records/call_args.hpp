#pragma once
// The argument object of one call, parsed once before any argument is read.
#include <cstddef>
#include <map>
#include <optional>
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

// How deep one argument's value may nest arrays and objects. The readers copy and walk
// values recursively, so deeper text is refused while it is parsed (the parser itself
// keeps its own stack), before any tree of it is copied or read.
inline constexpr std::size_t kMaxNesting = 512;

// A call whose text nests deeper than kMaxNesting: the top-level key it did so under
// (empty when outside any key) and the reader's reason.
struct TooDeep {
    std::string key;
    std::string reason;
};

struct Wanted;

struct CallArgs {
    // The call's object; a byte argument sent as an array is not in it but in `bytes`.
    Json values = Json::object();
    std::map<std::string, ByteArg, std::less<>> bytes;
    // Set when parsing stopped at too deep a value; nothing else of the call is read.
    std::optional<TooDeep> too_deep;
};

// Parses the call's JSON text. A key that occurs twice counts once, with its last
// value. Arrays under `byte_keys` (top level only) are decoded straight into bytes,
// never into a JSON tree. With `wanted` (records/wanted.hpp), only what it names is built,
// at every depth: any other key's value is read past as it is met, neither built nor
// kept, so a call costs what its command takes. Text that is not an object gives an empty object; text that
// does not parse fails saying where it broke (never an excerpt of it); text that nests too deeply stops the
// parse there and sets `too_deep`.
Result<CallArgs> parse_call_args(std::string_view text, const std::vector<std::string_view>& byte_keys,
                                 const Wanted* wanted = nullptr);

}  // namespace korvelin::records
