#pragma once
// One bank's statement layout imported as a builder PDF into a fresh data folder
// whose registry holds only that statement's account.
#include <filesystem>
#include <string>

#include "import/pipeline.hpp"
#include "support/pipeline_fixture.hpp"
#include "support/statement_layout.hpp"

namespace korvelin::testing {

struct BankImport {
    PipelineFixture pipeline;

    // `contract` of `bank` under the account folder `folder`.
    BankImport(const std::string& bank, const std::string& contract, const std::string& folder);

    // The layout as a PDF in the inbox.
    std::filesystem::path inbox_pdf(const Layout& layout, double size, const std::string& name) const;
    Result<import::ImportOutcome> import_layout(const Layout& layout, double size);
};

}  // namespace korvelin::testing
