#pragma once
#include <string>

namespace korvelin::records {

// A finite floating number in the shortest text that reads back as the same number;
// a whole number keeps ".0" ("3.0", "2.5", "1e+21").
std::string float_text(double value);

}  // namespace korvelin::records
