#pragma once
// Statement PDFs are read in a child process: the PDF reader cannot be bounded from
// inside, so a crafted file of a few kilobytes could otherwise take the program's memory
// and minutes of its time. The child is this very program's file started in its reading
// mode under kernel limits on memory and processor time; how it ended decides the refusal,
// and the program goes on. The child is also boxed for privilege: it starts with an
// empty environment and no path in its command line, dies with its parent, and once it
// has its input and its limits it may make no system call but those reading and
// answering need.
#include <chrono>
#include <cstddef>
#include <optional>

#include "base/result.hpp"
#include "pdf/reader.hpp"
#include "shell/pdf_answer.hpp"

namespace korvelin::shell {

// The first argument that starts the reading mode.
inline constexpr const char* kReadingMode = "--read-pdf";

// At most this many reading children run at once in one program; a further read waits
// for one of them to end.
inline constexpr unsigned kReadingChildren = 2;

// The reading mode's limits: memory beyond what the child holds at its start, processor
// time (soft, then one second more hard), the parent's wall-clock deadline, counted from
// the child's start, and the bounds of its answer. The defaults are the program's; tests
// give smaller ones.
struct ChildLimits {
    std::size_t memory = std::size_t{512} << 20;
    int processor_seconds = 20;
    std::chrono::seconds deadline{60};
    AnswerBounds answer;
};

// The child's exit code when its own memory limit was reached.
inline constexpr int kReadingOutOfMemory = 3;
// The child's exit code when memory ran out under a limit it was given from outside,
// already below its own.
inline constexpr int kReadingOutOfGivenMemory = 6;

// What the child does once it is boxed: read the file, or (for the tests of the box)
// try to open a file, which the box must stop.
enum class ChildEntry { read, open_after_box };

// When the process was started in the reading mode (argv[1] is kReadingMode): reads the
// file's name and the PDF from standard input, writes its lines to standard output, and
// gives the exit code. Called first in main(), before anything else of the program is
// set up.
std::optional<int> reading_mode(int argc, char** argv);

// Reads the file in a child of this program's own file (/proc/self/exe), which must
// dispatch reading_mode first in its main().
Result<pdf::BandLines> read_pdf_in_child(const pdf::PdfFile& file, const pdf::Bands& bands,
                                         const ChildLimits& limits = {}, ChildEntry entry = ChildEntry::read);

// For a short-lived process whose life is allocation (the reading child; a tool that
// reads one statement and ends): its heap takes its pages 2 MiB at a time where the
// kernel gives huge pages, not one fault per 4 KiB.
void grow_heap_on_huge_pages();

// read_pdf_in_child as the program's reader.
pdf::ReadPdf pdf_child_reader();

}  // namespace korvelin::shell
