#pragma once
// Texts a bank file brings into the books (its bank's name, an account's number and
// name, operations' texts), taken as the names' rules take a typed name: what shows
// nothing or reorders what follows is dropped, any other control refuses the file.
#include <string>
#include <string_view>

#include "bankfiles/file_statements.hpp"
#include "base/result.hpp"

namespace korvelin::bankfiles {

// The text with every bidirectional control and Default_Ignorable character dropped;
// refused «в поле «{field}» управляющий знак» for a control other than a blank (a tab or
// a line break is one).
Result<std::string> file_text(std::string_view text, std::string_view field);

// Whether file_text keeps the text as it is: nothing in it dropped or refused.
bool taken_as_is(std::string_view text);

// Every name and text the file's statements carry, taken by file_text; an account number
// that holds anything but digits, letters, blanks and dashes refuses the file
// («номер счёта «…» недопустим»).
Status take_file_texts(FileStatements& file);

}  // namespace korvelin::bankfiles
