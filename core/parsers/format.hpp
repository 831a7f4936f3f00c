#pragma once
// Which bank's layout a statement follows, and the one road from a PDF's lines, as
// the reader handed in gives them, to a Statement.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "pdf/reader.hpp"
#include "parsers/recognize.hpp"

namespace korvelin::parsers {

struct StatementFormat {
    bool (*detect)(Lines lines);
    Result<statement::Statement> (*parse)(Lines lines);
};

// The layouts of the bank catalogue in the order they are tried: an earlier row wins.
std::span<const StatementFormat> format_table();

// The first accepting row's parse, its error unchanged; none when no row accepts.
std::optional<Result<statement::Statement>> detect_and_parse(Lines lines);

// The lines `read` gives of the file at `path`, through the format table (the DOM.RF
// archive layout read from two more bands of the same reading). The parsers open no
// file: what reads it, and within which bounds, is `read`'s. Writes nothing.
Result<statement::Statement> parse_pdf(const std::filesystem::path& path, const pdf::ReadPdf& read);

// The same with the file's bytes already in memory handed to `read`; `path` names it
// in messages.
Result<statement::Statement> parse_pdf_bytes(std::string_view bytes, const std::filesystem::path& path,
                                             const pdf::ReadPdf& read);

// A PDF read once for the nine banks' layouts: the statement of the layout that
// recognises its lines (that layout's refusal when it cannot read them), or none when no
// layout does; with every page's words beside when they were asked for.
struct PdfReading {
    std::optional<Result<statement::Statement>> statement;
    pdf::PageWords words;
};

// The same road as parse_pdf_bytes, the pages' words read in the same reading when
// `words` is set. Fails only where the file could not be read.
Result<PdfReading> read_pdf_bytes(std::string_view bytes, const std::filesystem::path& path, const pdf::ReadPdf& read,
                                  bool words);

// How many files this process has parsed (parse_pdf, parse_pdf_bytes), whatever came
// of them.
std::uint64_t files_parsed();

// "неизвестный формат выписки: {file name}".
std::string unknown_format_message(const std::filesystem::path& path);

}  // namespace korvelin::parsers
