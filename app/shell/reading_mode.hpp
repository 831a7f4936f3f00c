#pragma once
// The reading child's own side: a small program of its own (the text layer, its answer
// and its box), carried inside the program's file and started from a sealed memory file
// (shell/reading_start.*). What passes between it and its parent is here: its command
// line and its exit codes.
#include <cstddef>
#include <string_view>

namespace korvelin::shell {

// The reading child's command line: its name, kReadingMode, the entry, the parent's pid,
// the memory limit in bytes, the processor seconds, then one word per band.
inline constexpr const char* kReadingChildName = "korvelin-read-pdf";
inline constexpr const char* kReadingMode = "--read-pdf";

// The words of the child's entries.
inline constexpr std::string_view kReadEntry = "read";
// The lines of the bands and, beside them, every page's words (pdf::PdfFile::words).
inline constexpr std::string_view kReadWordsEntry = "read-words";
// A bank file of the table kinds (CSV, 1C): its words are the encoding and the delimiter
// asked for, each "-" to find it from the bytes, then the sheet; the answer is the table
// (shell/pdf_answer.hpp).
inline constexpr std::string_view kTableEntry = "table";
// The test child (never the one the program carries) may be asked to try to open a file
// once it is boxed, which the box must stop, or to spin without end once boxed, which
// only its processor limit ends, on any machine; the program's child refuses both words.
inline constexpr std::string_view kOpenEntry = "open-after-box";
inline constexpr std::string_view kSpinEntry = "spin-after-box";

// The child's input: the file's name for messages, its length first (at most this), then
// the PDF's bytes.
inline constexpr std::size_t kMaxInputName = std::size_t{64} << 10;

// The child's exit codes besides success.
inline constexpr int kReadingBadCall = 2;
// Its own memory limit was reached.
inline constexpr int kReadingOutOfMemory = 3;
inline constexpr int kReadingNoLimits = 4;
inline constexpr int kReadingNotWritten = 5;
// Memory ran out under a limit it was given from outside (of its data or its address
// space), already below its own.
inline constexpr int kReadingOutOfGivenMemory = 6;
// Its parent was gone before it could ask to die with it.
inline constexpr int kReadingOrphaned = 7;
inline constexpr int kReadingNoBox = 8;

// The child's whole work: reads the file's name and the PDF from standard input, writes
// its lines to standard output, and gives the exit code.
int reading_mode(int argc, char** argv);

// For a short-lived process whose life is allocation (the reading child; a tool that
// reads one statement and ends): its heap takes its pages 2 MiB at a time where the
// kernel gives huge pages, not one fault per 4 KiB.
void grow_heap_on_huge_pages();

}  // namespace korvelin::shell
