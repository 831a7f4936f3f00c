#pragma once
// Russian letters spelled in Latin ones, so that "yandex" and "Яндекс" meet.
#include <string>
#include <string_view>

namespace korvelin::translit {

// Lower case, Cyrillic letters by the search table (щ -> sch, х -> h, ъ and ь dropped),
// apostrophes dropped, then "shch" -> "sch", "kh" -> "h", "x" -> "ks", "w" -> "v" over
// the whole result, so Latin spellings reach the same form. Other characters stay.
std::string to_latin(std::string_view text);

}  // namespace korvelin::translit
