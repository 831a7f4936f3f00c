#pragma once
// The text layer's page walk: a statement PDF turned into its text lines.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "pdf/assemble.hpp"
#include "pdf/reader.hpp"
#include "pdf/text_line.hpp"
#include "pdf/words.hpp"

namespace korvelin::pdf::native {

// Lines page by page, each page's rows from the top, left to right within a row.
// With a band only the runs whose middle lies within it count.
Result<std::vector<TextLine>> extract_lines(const std::string& path, std::optional<assemble::Band> band = std::nullopt);

// One line list per band, every page interpreted once.
Result<std::vector<std::vector<TextLine>>> extract_lines_bands(const std::string& path,
                                                               const std::vector<std::optional<assemble::Band>>& bands);

// The same over a file's bytes already in memory; `name` stands for the file in messages.
Result<std::vector<std::vector<TextLine>>> extract_lines_from_bytes(
    std::string_view bytes, const std::string& name, const std::vector<std::optional<assemble::Band>>& bands);

// One reading of a file: the lines of each band and, when asked, every page's words.
struct PdfText {
    BandLines lines;
    std::optional<PageWords> words;
};

// The same walk as extract_lines_from_bytes, the pages' words kept beside the lines when
// `words` is set; a page of more than kMaxPageWords words refuses the file, naming it.
Result<PdfText> extract_text_from_bytes(std::string_view bytes, const std::string& name, const Bands& bands,
                                        bool words);

// Every page's words, read in this very process (as read_in_process reads lines).
Result<PageWords> read_words_in_process(const PdfFile& file);

// The reader of this very process (pdf::ReadPdf), bounded by the text layer's own work
// bounds alone: for tests, the fuzzer and the reading child itself.
Result<BandLines> read_in_process(const PdfFile& file, const Bands& bands);

// The value written with one decimal (the exact value rounded half to even) and read back.
double round_coord(double value);

}  // namespace korvelin::pdf::native
