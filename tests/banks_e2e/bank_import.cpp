/*
 * Puts a single contract into the pipeline's registry and turns a statement layout into a PDF in
 * its inbox, ready for a parser test or a full import.
 */
#include "bank_import.hpp"

#include <stdexcept>

#include "support/import_file.hpp"

namespace korvelin::testing {

BankImport::BankImport(const std::string& bank, const std::string& contract, const std::string& folder) {
    // Clearing first leaves the new contract as the registry's sole entry, keyed by its own
    // number.
    pipeline.registry.contracts.clear();
    pipeline.registry.contracts.emplace(contract, registry::RegistryContract{bank, contract, folder, "Счёт", false});
}

std::filesystem::path BankImport::inbox_pdf(const Layout& layout, double size, const std::string& name) const {
    auto bytes = statement_pdf_bytes(layout_pdf(layout, size));
    // The method returns a plain path, so a failed PDF build leaves as an exception carrying the
    // builder's message.
    if (!bytes) throw std::runtime_error(bytes.error());
    return pipeline.inbox_file(name, *bytes);
}

Result<import::ImportOutcome> BankImport::import_layout(const Layout& layout, double size) {
    return testing::import_statement_file(inbox_pdf(layout, size, "выписка.pdf"), pipeline.registry, pipeline.db, pipeline.effects);
}

}  // namespace korvelin::testing
