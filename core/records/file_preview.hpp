#pragma once
// What `file_preview` answers of a bank file: how it was read, its first rows, the saved
// profiles whose header it has, and the statement a profile (or the 1C format) makes of
// it, with what stops one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "records/fields.hpp"

namespace korvelin::records {

// One of a statement's first operations.
struct PreviewOperation {
    std::string date;
    std::string amount;  // money text
    std::string description;

    static constexpr std::string_view record_name = "PreviewOperation";
    static constexpr auto fields() {
        return std::tuple{day_field("date", &PreviewOperation::date), money_field("amount", &PreviewOperation::amount),
                          field("description", &PreviewOperation::description)};
    }
};

struct StatementPreview {
    std::string account_number;
    std::string currency;
    std::string period_from;
    std::string period_to;
    std::optional<std::string> opening;  // money texts, none where the level gives none
    std::optional<std::string> closing;
    std::string level;
    std::uint64_t operations = 0;
    std::uint64_t skipped = 0;
    std::uint64_t pending = 0;
    std::vector<PreviewOperation> first;  // the first 20

    static constexpr std::string_view record_name = "StatementPreview";
    static constexpr auto fields() {
        using S = StatementPreview;
        return std::tuple{field("account_number", &S::account_number), field("currency", &S::currency),
                          day_field("period_from", &S::period_from),   day_field("period_to", &S::period_to),
                          money_field("opening", &S::opening),         money_field("closing", &S::closing),
                          field("level", &S::level),                   field("operations", &S::operations),
                          field("skipped", &S::skipped),               field("pending", &S::pending),
                          field("first", &S::first)};
    }
};

// A page of a PDF of any bank as it is shown: its crop box's size in points, its rotation applied.
struct PreviewPage {
    std::uint32_t page = 0;  // from 0
    double width = 0;
    double height = 0;

    static constexpr std::string_view record_name = "PreviewPage";
    static constexpr auto fields() {
        return std::tuple{field("page", &PreviewPage::page), field("width", &PreviewPage::width),
                          field("height", &PreviewPage::height)};
    }
};

// One word of such a page: x from the page's left edge, y its top edge from the page's top, in points.
struct PreviewWord {
    std::uint32_t page = 0;
    double x0 = 0;
    double x1 = 0;
    double y = 0;
    std::string text;

    static constexpr std::string_view record_name = "PreviewWord";
    static constexpr auto fields() {
        return std::tuple{field("page", &PreviewWord::page), field("x0", &PreviewWord::x0), field("x1", &PreviewWord::x1),
                          field("y", &PreviewWord::y), field("text", &PreviewWord::text)};
    }
};

struct FilePreview {
    std::string format;  // "csv", "1c", "xlsx", "ofx", "pdf"
    std::string encoding;   // none for XLSX
    std::string delimiter;  // a CSV's only
    std::vector<std::vector<std::string>> rows;  // the first 50 of a CSV's or a sheet's
    std::vector<std::string> sheets;             // a spreadsheet's sheets, the one read among them
    std::string sheet;                           // the sheet read, none but a spreadsheet's
    std::optional<std::vector<std::string>> header;
    std::vector<std::string> profiles;  // saved profiles whose signature matches
    std::optional<StatementPreview> statement;
    std::vector<std::string> problems;
    // The key the file is kept by for the previews and the import after this one; none
    // when it was not kept (past the file bound).
    std::string file;
    // A PDF's alone: of one of the nine banks, that bank's id; of any other bank, its
    // pages and the words of its first two pages and its last.
    std::optional<std::string> bank;
    std::optional<std::vector<PreviewPage>> pages;
    std::optional<std::vector<PreviewWord>> words;

    static constexpr std::string_view record_name = "FilePreview";
    static constexpr auto fields() {
        using F = FilePreview;
        return std::tuple{field("format", &F::format),       field("encoding", &F::encoding),
                          field("delimiter", &F::delimiter), field("rows", &F::rows),
                          field("sheets", &F::sheets),       field("sheet", &F::sheet),
                          field("header", &F::header),       field("profiles", &F::profiles),
                          field("statement", &F::statement), field("problems", &F::problems),
                          field("file", &F::file),
                          omittable("bank", &F::bank),        omittable("pages", &F::pages),
                          omittable("words", &F::words)};
    }
};

}  // namespace korvelin::records
