/*
 * Produces a statement PDF from a drawn layout and either returns its bytes or takes them through
 * the inbox into the ledger's database. The import path reuses the same builder, so a fetched and
 * an imported statement with equal arguments come from the same layout.
 */
#include "support/tbank_fetch.hpp"

#include <filesystem>

#include "base/day.hpp"
#include "import/pipeline.hpp"
#include "store/paths.hpp"
#include "store/registry.hpp"
#include "support/import_file.hpp"
#include "support/must.hpp"
#include "support/pipeline_fixture.hpp"
#include "support/statement_layout.hpp"
#include "support/statement_pdf.hpp"
#include "support/statement_values.hpp"
#include "support/tbank_statement.hpp"

namespace korvelin::testing {

std::string tbank_fetched_pdf(const std::string& contract, Day from, Day to, const std::string& agreement,
                              std::optional<Day> spent) {
    const Day on = spent.value_or(from);
    // Equal bounds make one_row_a_day() return exactly one row.
    const Layout layout =
        tbank_statement_of(from, to, day::add_days(to, 1), one_row_a_day(on, on, "Кофе", -15'000), contract, agreement);
    return must(statement_pdf_bytes(layout_pdf(layout)));
}

void import_tbank(TestLedger& ledger, const std::string& contract, Day from, Day to, const std::string& agreement) {
    // Named by contract and last day, so a second call with the same two rewrites the file even if
    // `from` differs.
    const auto file = store::data_folder(ledger.data_dir()).inbox / (contract + "-" + day::iso(to) + ".pdf");
    // write_file() creates no folders, so the inbox must exist before it runs.
    std::filesystem::create_directories(file.parent_path());
    write_file(file, tbank_fetched_pdf(contract, from, to, agreement));
    must(testing::import_statement_file(file, must(store::registry::load(ledger.db())), ledger.db(),
                                       import_effects(ledger.data_dir())));
}

std::string base64_of(const std::string& bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each started group of three: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - at);
        std::uint32_t group = 0;
        // Missing bytes count as zero. The cast keeps a byte above 127 from being sign-extended
        // over the bytes already in the group.
        for (std::size_t i = 0; i < 3; ++i)
            group = (group << 8) | (i < n ? static_cast<unsigned char>(bytes[at + i]) : 0u);
        // n bytes fill n + 1 digits and the rest is padding: the single byte "M" (0x4D) gives 19,
        // 16 and two pads, "TQ==".
        for (std::size_t i = 0; i < 4; ++i) out += i <= n ? kDigits[(group >> (18 - 6 * i)) & 63] : '=';
    }
    return out;
}

}  // namespace korvelin::testing
