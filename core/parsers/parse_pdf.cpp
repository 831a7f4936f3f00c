// Kept apart from the format table: it alone needs the page walk.
#include "parsers/domrf_archive.hpp"
#include "parsers/format.hpp"
#include "pdf/native/extract.hpp"

namespace korvelin::parsers {

Result<Statement> parse_pdf(const std::filesystem::path& path) {
    // Every page is interpreted once; the archive layout's two column bands are
    // assembled from the same runs, which costs little beside the interpretation.
    const std::vector<std::optional<pdf::assemble::Band>> bands = {
        std::nullopt, domrf_archive::kDebitBand, domrf_archive::kCreditBand};
    KRV_TRY(const auto extracted, pdf::native::extract_lines_bands(path.string(), bands));
    const std::vector<pdf::TextLine>& lines = extracted[0];
    if (domrf_archive::detect(lines)) return domrf_archive::parse(lines, extracted[1], extracted[2]);
    if (auto parsed = detect_and_parse(lines)) return std::move(*parsed);
    return fail(unknown_format_message(path));
}

}  // namespace korvelin::parsers
