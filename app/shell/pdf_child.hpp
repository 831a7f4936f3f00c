#pragma once
// Statement PDFs are read in a child process: the PDF reader cannot be bounded from
// inside, so a crafted file of a few kilobytes could otherwise take the program's memory
// and minutes of its time. The child is a small program of its own, carried inside this
// program's file and started from a sealed memory file (shell/reading_start.*), under
// kernel limits on memory and processor time; how it ended decides the refusal, and the
// program goes on. The child is also boxed for privilege: it starts with an empty
// environment and no path in its command line, dies with its parent, and once it has its
// input and its limits it may make no system call but those reading and answering need.
#include <chrono>
#include <cstddef>
#include <optional>

#include <string>
#include <vector>

#include "bankfiles/table.hpp"
#include "base/result.hpp"
#include "pdf/reader.hpp"
#include "shell/pdf_answer.hpp"
#include "shell/reading_mode.hpp"

namespace korvelin::shell {

// At most this many reading children run at once in one program; a further read waits
// for one of them to end.
inline constexpr unsigned kReadingChildren = 2;

// The reading child's limits: memory beyond what the child holds at its start, processor
// time (soft, then one second more hard), and the bounds of its answer. The processor
// time bounds the child's work; the parent's watch ends only a child that makes no
// progress: one that uses no processor time for `stall` (it is stuck, not waiting for the
// processor on a busy machine), or one still running `deadline` after its start. The
// defaults are the program's; tests give smaller ones.
struct ChildLimits {
    std::size_t memory = std::size_t{512} << 20;
    int processor_seconds = 20;
    std::chrono::seconds stall{20};
    std::chrono::seconds deadline{600};
    AnswerBounds answer;
};

// What the child does once it is boxed: read the file, or, asked by a test of the test
// child, try to open a file, which the box must stop, or spin until its processor limit
// ends it.
enum class ChildEntry { read, open_after_box, spin_after_box, table };

// Reads the file in a reading child; `words` follow the bands on its command line. The
// pages' words come in the same answer when the file asks for them (pdf::PdfFile::words).
Result<pdf::BandLines> read_pdf_in_child(const pdf::PdfFile& file, const pdf::Bands& bands,
                                         const ChildLimits& limits = {}, ChildEntry entry = ChildEntry::read,
                                         const std::vector<std::string>& words = {});

// The child's limits for a table: the program's, its answer bounded by the file's own
// bounds (table_answer_bounds).
ChildLimits table_child_limits();

// Reads a bank file of the table kinds in the same child, boxed and bounded as a PDF is.
Result<bankfiles::Table> read_table_in_child(const bankfiles::TableFile& file,
                                             const ChildLimits& limits = table_child_limits());

// read_table_in_child as the program's reader.
bankfiles::ReadTable table_child_reader();

// read_pdf_in_child as the program's reader.
pdf::ReadPdf pdf_child_reader();

}  // namespace korvelin::shell
