#include "records/float_text.hpp"

#include <charconv>

namespace korvelin::records {

std::string float_text(double value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    std::string text(buf, ec == std::errc{} ? end : buf);
    // "3" must stay a floating number for whoever reads it back.
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

}  // namespace korvelin::records
