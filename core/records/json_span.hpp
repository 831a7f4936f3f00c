#pragma once
// Where JSON values begin and end in a call's text, by its quotes and brackets alone:
// for readers that delimit a call's parts before, or instead of, parsing them. Whether
// what is delimited is JSON is for a parser to say.
#include <cstddef>
#include <string_view>

namespace korvelin::records::json_span {

inline constexpr std::size_t kNone = std::string_view::npos;

inline bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The first place from `i` on that is no JSON white space.
std::size_t skip_space(std::string_view s, std::size_t i);

// Just past the closing quote of the string opening at `i`, or kNone.
std::size_t string_end(std::string_view s, std::size_t i);

struct ValueSpan {
    std::size_t end = kNone;  // just past the value; kNone when it does not end
    std::size_t depth = 0;    // arrays and objects one inside another
};

// The value opening at `i`: a string, an array or object to its matching bracket, or
// anything else up to white space, ',', '}' or ']'.
ValueSpan value_span(std::string_view s, std::size_t i);

}  // namespace korvelin::records::json_span
