#pragma once
// Statement PDFs are read in a child process: the PDF reader cannot be bounded from
// inside, so a crafted file of a few kilobytes could otherwise take the program's memory
// and minutes of its time. The child is this very program's file started in its reading
// mode under kernel limits on memory and processor time; how it ended decides the refusal,
// and the program goes on.
#include <chrono>
#include <optional>

#include "base/result.hpp"
#include "pdf/reader.hpp"

namespace korvelin::shell {

// The first argument that starts the reading mode.
inline constexpr const char* kReadingMode = "--read-pdf";

// The reading mode's limits: memory beyond what the child holds at its start, processor
// time (soft, then hard), and the parent's wall-clock deadline.
inline constexpr std::size_t kReadingMemory = std::size_t{512} << 20;
inline constexpr int kReadingSeconds = 20;
inline constexpr int kReadingHardSeconds = 21;
inline constexpr std::chrono::seconds kReadingDeadline{60};

// The child's exit code when memory ran out.
inline constexpr int kReadingOutOfMemory = 3;

// When the process was started in the reading mode (argv[1] is kReadingMode): reads the
// PDF from standard input, writes its lines to standard output, and gives the exit code.
// Called first in main(), before anything else of the program is set up.
std::optional<int> reading_mode(int argc, char** argv);

// Reads the file in a child of this program's own file (/proc/self/exe), which must
// dispatch reading_mode first in its main().
Result<pdf::BandLines> read_pdf_in_child(const pdf::PdfFile& file, const pdf::Bands& bands);

// read_pdf_in_child as the program's reader.
pdf::ReadPdf pdf_child_reader();

}  // namespace korvelin::shell
