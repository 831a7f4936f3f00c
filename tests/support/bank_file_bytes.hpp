#pragma once
// Bytes of bank files in the encodings banks write them: UTF-8 text (the fixtures' own)
// turned into windows-1251, cp866, KOI8-R or UTF-16 by a mapping of this builder's own,
// not the program's tables, so that a wrong table entry shows.
#include <string>
#include <string_view>

namespace korvelin::testing {

enum class FixtureEncoding { utf8, utf8_bom, utf16le_bom, utf16be_bom, windows1251, cp866, koi8r };

// The UTF-8 text in the encoding. Only ASCII, Russian letters, «», №, NBSP, the en and em
// dashes are written; any other character fails the test that asked for it (as '?').
std::string encoded(std::string_view utf8, FixtureEncoding encoding);

// Rows joined by CRLF, each row's cells by `delimiter`, each cell as it is (quote it in the text).
std::string csv_text(std::initializer_list<std::initializer_list<std::string_view>> rows, char delimiter);

}  // namespace korvelin::testing
