#pragma once
// One assembled text line of a statement page: all a bank parser ever sees of a PDF.
#include <string>

namespace korvelin::pdf {

struct TextLine {
    std::string text;   // words separated by single spaces
    unsigned page = 0;  // from 0, in the document's page order
    double y = 0;       // top edge, growing upwards, one decimal
    double x = 0;       // left edge, one decimal
};

}  // namespace korvelin::pdf
