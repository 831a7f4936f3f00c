// Kept apart from the format table: it alone needs the page walk.
#include "parsers/domrf_archive.hpp"
#include "parsers/format.hpp"
#include "pdf/native/extract.hpp"

namespace korvelin::parsers {

Result<Statement> parse_pdf(const std::filesystem::path& path) {
    const std::string file = path.string();
    KRV_TRY(const auto lines, pdf::native::extract_lines(file, std::nullopt));
    if (domrf_archive::detect(lines)) {
        KRV_TRY(const auto debit, pdf::native::extract_lines(file, domrf_archive::kDebitBand));
        KRV_TRY(const auto credit, pdf::native::extract_lines(file, domrf_archive::kCreditBand));
        return domrf_archive::parse(lines, debit, credit);
    }
    if (auto parsed = detect_and_parse(lines)) return std::move(*parsed);
    return fail(unknown_format_message(path));
}

}  // namespace korvelin::parsers
