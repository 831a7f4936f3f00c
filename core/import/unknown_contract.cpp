/*
 * Describes a statement for the reply when the registry does not hold its contract, parsing the
 * PDF first if only a path is given. An empty result does not tell a known contract from a file
 * that failed to parse.
 */
#include "accounts/classify.hpp"
#include "notation/day.hpp"
#include "import/filing.hpp"
#include "import/unknown_contract.hpp"
#include "parsers/format.hpp"
#include "registry/registry.hpp"
#include "statement/bank.hpp"

namespace korvelin::import {

std::optional<UnknownContract> describe_unknown_contract(const statement::Statement& statement,
                                                         const registry::Registry& registry) {
    if (registry.contracts.contains(statement.contract)) return std::nullopt;
    const auto number_class = accounts::classify(statement.contract);
    // The values go in by position, so their order must follow the fields of UnknownContract. A
    // number that classify does not place is called simply «счёт».
    return UnknownContract{
        statement.bank,
        statement::bank_display_name(statement.bank, statement.bank_name),
        contract_tail(statement.contract),
        number_class ? number_class->kind : "счёт",
        statement.currency,
        notation::day_text(statement.period_from),
        notation::day_text(statement::covered_to(statement)),
    };
}

std::optional<UnknownContract> describe_unknown_contract(const std::filesystem::path& file,
                                                         const registry::Registry& registry,
                                                         const pdf::ReadPdf& read) {
    const auto statement = parsers::parse_pdf(file, read);
    if (!statement) return std::nullopt;
    return describe_unknown_contract(*statement, registry);
}

}  // namespace korvelin::import
