#include "parsers/cifra.hpp"

namespace korvelin::parsers::cifra {

bool detect(Lines lines) {
    return any_contains(head(lines, 3), "Цифра банк");
}

Result<Statement> parse(Lines) { return format_not_supported(); }

}  // namespace korvelin::parsers::cifra
