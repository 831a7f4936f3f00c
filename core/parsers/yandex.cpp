#include "parsers/yandex.hpp"

namespace korvelin::parsers::yandex {

bool detect(Lines lines) {
    return any_contains(head(lines, 8), "Яндекс Банк") && any_starts_with(head(lines, 3), "Выписка по договору");
}

Result<Statement> parse(Lines) { return format_not_supported(); }

}  // namespace korvelin::parsers::yandex
