#pragma once
// Amounts as people type them: "−1 234,50" with a typographic minus, no-break spaces and
// a decimal comma is as good as "-1234.50". Each reader decides which number forms it
// takes; this is what they share.
#include <string>
#include <string_view>

namespace korvelin::notation {

// Every White_Space character removed, "," read as the point, U+2212 as "-".
std::string plain_amount_text(std::string_view typed);
// A nonzero digit past the second decimal place of a plain number. The decimal reader
// rounds digits past its 28th place away, so the text is what tells 0.{28 zeros}1 from 0.
bool digits_past_two_places(std::string_view plain);

}  // namespace korvelin::notation
