#pragma once
// The few UTF-8 and white-space helpers the text layer needs.
#include <string>
#include <string_view>

namespace korvelin::pdf {

// Unicode White_Space property.
bool is_white_space(char32_t c);
// True for an empty text or one made of White_Space alone.
bool is_blank(std::string_view utf8);
// Runs of White_Space become one ASCII space; both ends trimmed.
std::string squeeze_white_space(std::string_view utf8);
void append_utf8(std::string& out, char32_t c);
// Decodes the code point at `pos` and moves past it; an invalid byte gives U+FFFD
// and moves one byte.
char32_t next_code_point(std::string_view utf8, std::size_t& pos);

}  // namespace korvelin::pdf
