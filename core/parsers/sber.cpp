#include "parsers/sber.hpp"

namespace korvelin::parsers::sber {

bool detect(Lines lines) {
    return any_is(head(lines, 12), "Выписка по счёту дебетовой карты") && any_contains(lines, "СберБанк");
}

Result<Statement> parse(Lines) { return format_not_supported(); }

}  // namespace korvelin::parsers::sber
