#pragma once
// One text line of a statement page, the only thing bank parsers read.
#include <string>

namespace korvelin::pdf {

struct TextLine {
    std::string text;   // words separated by single spaces
    unsigned page = 0;  // from 0
    double y = 0;       // top edge, growing upwards, one decimal
    double x = 0;       // left edge, one decimal
};

}  // namespace korvelin::pdf
