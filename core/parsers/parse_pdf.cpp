// Kept apart from the format table: it alone asks the PDF reader it is handed for a
// statement's lines; the parsers themselves open no file.
#include <atomic>

#include "parsers/domrf_archive.hpp"
#include "parsers/format.hpp"

namespace korvelin::parsers {

namespace {

// The process's count, not a program's: it tells tests and benchmarks how many files were
// read, whichever of the process's programs read them, and steers nothing.
std::atomic<std::uint64_t> parsed{0};

// Every page is interpreted once; the archive layout's two column bands are
// assembled from the same runs, which costs little beside the interpretation.
const pdf::Bands& statement_bands() {
    static const pdf::Bands bands = {
        std::nullopt, domrf_archive::kDebitBand, domrf_archive::kCreditBand};
    return bands;
}

// The statement of the layout that recognises the lines; none when no layout does.
std::optional<Result<statement::Statement>> parse_known(const std::vector<std::vector<pdf::TextLine>>& extracted) {
    const std::vector<pdf::TextLine>& lines = extracted[0];
    if (domrf_archive::detect(lines)) return domrf_archive::parse(lines, extracted[1], extracted[2]);
    return detect_and_parse(lines);
}

Result<statement::Statement> parse_lines(const std::vector<std::vector<pdf::TextLine>>& extracted,
                              const std::filesystem::path& path) {
    if (auto parsed = parse_known(extracted)) return std::move(*parsed);
    return fail(unknown_format_message(path));
}

}  // namespace

std::uint64_t files_parsed() { return parsed.load(); }

Result<statement::Statement> parse_pdf(const std::filesystem::path& path, const pdf::ReadPdf& read) {
    parsed.fetch_add(1);
    KRV_TRY(const auto extracted, read(pdf::PdfFile{path, std::nullopt}, statement_bands()));
    return parse_lines(extracted, path);
}

Result<statement::Statement> parse_pdf_bytes(std::string_view bytes, const std::filesystem::path& path,
                                             const pdf::ReadPdf& read) {
    parsed.fetch_add(1);
    KRV_TRY(const auto extracted, read(pdf::PdfFile{path, bytes}, statement_bands()));
    return parse_lines(extracted, path);
}

Result<PdfReading> read_pdf_bytes(std::string_view bytes, const std::filesystem::path& path, const pdf::ReadPdf& read,
                                  bool words) {
    parsed.fetch_add(1);
    PdfReading reading;
    KRV_TRY(const auto extracted, read(pdf::PdfFile{path, bytes, words ? &reading.words : nullptr}, statement_bands()));
    reading.statement = parse_known(extracted);
    return reading;
}

}  // namespace korvelin::parsers
