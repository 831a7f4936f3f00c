#pragma once
// How a statement PDF becomes its text lines. The program reads every PDF in a child
// process under kernel limits (the application supplies that reader); tests and the
// fuzzer read in their own process (pdf::native::read_in_process).
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "pdf/assemble.hpp"
#include "pdf/text_line.hpp"
#include "pdf/words.hpp"

namespace korvelin::pdf {

// The column bands one reading assembles: none stands for the whole page.
using Bands = std::vector<std::optional<assemble::Band>>;
// One line list per band, in the order of the bands.
using BandLines = std::vector<std::vector<TextLine>>;

// A PDF to read: the file at `path`, which also names it in messages; when the caller
// holds its bytes already, those are read instead of the file.
struct PdfFile {
    std::filesystem::path path;
    std::optional<std::string_view> bytes;
    // When given, the same reading fills it with every page's box and words (at most
    // kMaxPageWords a page, else the file is refused): what a PDF profile and the
    // preview of a PDF of any bank read. The file is read once either way.
    PageWords* words = nullptr;
};

// Lines of the file for each band, or the user's message.
using ReadPdf = std::function<Result<BandLines>(const PdfFile& file, const Bands& bands)>;

}  // namespace korvelin::pdf
