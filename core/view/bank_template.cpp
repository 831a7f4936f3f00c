/*
 * Guesses the bank a text mentions by trying the catalogue's patterns in mention_place order. The
 * table is a function-local static, built on the first call and kept afterwards, so the span
 * handed out stays valid between calls.
 */
#include "view/bank_template.hpp"

#include <string>
#include <vector>

#include "parsers/catalogue.hpp"

namespace korvelin::view::completeness {
namespace {

std::vector<BankTemplate> compile_table() {
    std::vector<BankTemplate> table;
    for (const parsers::Bank* bank : parsers::banks_by(&parsers::Bank::mention_place))
        table.push_back({regex::compile_static("(?i)" + std::string(bank->mention)), bank->identity.name, bank->identity.id});
    return table;
}

}  // namespace

std::span<const BankTemplate> bank_template() {
    static const std::vector<BankTemplate> table = compile_table();
    return table;
}

std::optional<SourceGuess> guess_source(std::string_view text) {
    // Row order decides when a text mentions two banks: the earlier row wins.
    for (const BankTemplate& row : bank_template())
        if (regex::is_match(*row.pattern, text)) return SourceGuess{row.name, row.bank};
    return std::nullopt;
}

}  // namespace korvelin::view::completeness
