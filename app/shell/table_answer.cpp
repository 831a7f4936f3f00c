/*
 * Turns a bank file's table into a single band of text lines and back, and sets the size limits
 * for such an answer. table_answer writes a head line of separated cells and then one line per
 * row; table_of_answer reads the same layout, so a change to the head's cells or their order must
 * be made in both. Every malformed head gets the same refusal.
 */
#include "shell/table_answer.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "bankfiles/ofx.hpp"
#include "bankfiles/xlsx.hpp"
#include "base/memory.hpp"
#include "pdf/statement_size.hpp"

namespace korvelin::shell {

pdf::BandLines table_answer(bankfiles::Table table) {
    std::vector<pdf::TextLine> lines;
    lines.reserve(table.rows.size() + 1);
    std::string head(bankfiles::kind_name(table.kind));
    head.push_back(bankfiles::kCellSeparator);
    head.append(bankfiles::encoding_name(table.encoding));
    head.push_back(bankfiles::kCellSeparator);
    head.push_back(table.delimiter);
    // A spreadsheet's sheet read, then every sheet's name.
    if (table.kind == bankfiles::FileKind::xlsx) {
        head.push_back(bankfiles::kCellSeparator);
        head.append(table.sheet);
        for (const std::string& name : table.sheets) {
            head.push_back(bankfiles::kCellSeparator);
            head.append(name);
        }
    }
    lines.push_back({std::move(head), 0, 0, 0});
    // Rows are moved out of the by-value table, not copied. The numbers beside the text stay zero,
    // since table_of_answer reads only the text.
    for (std::string& row : table.rows) lines.push_back({std::move(row), 0, 0, 0});
    pdf::BandLines bands;
    bands.push_back(std::move(lines));
    return bands;
}

AnswerBounds table_answer_bounds() {
    // The head: the kind, the encoding, the delimiter and a spreadsheet's sheet names.
    constexpr std::size_t kHeadRoom = std::size_t{1} << 20;
    AnswerBounds bounds;
    // The extra line is the head. Taking the maximum means the default limits can only be raised.
    bounds.lines = std::max(bounds.lines, bankfiles::kMaxRows + 1);
    bounds.text = std::max<std::size_t>({3 * pdf::kMaxStatementBytes, bankfiles::XlsxBounds{}.table_bytes,
                                         bankfiles::OfxBounds{}.answer_bytes}) +
                  kHeadRoom;
    return bounds;
}

Result<bankfiles::Table> table_of_answer(pdf::BandLines& bands) {
    if (bands.size() != 1 || bands[0].empty()) return fail("ответ не таблица");
    std::vector<pdf::TextLine>& lines = bands[0];
    const std::vector<std::string_view> head = bankfiles::cells_of(lines[0].text);
    // The delimiter must be exactly one byte, because it is later read as head[2][0].
    if (head.size() < 3 || head[2].size() != 1) return fail("ответ не таблица");
    bankfiles::Table table;
    const std::optional<bankfiles::FileKind> kind = bankfiles::kind_named(head[0]);
    if (!kind) return fail("ответ не таблица");
    table.kind = *kind;
    if (table.kind == bankfiles::FileKind::xlsx) {
        // Three common cells, the sheet read and at least one sheet name make five; a workbook of
        // two sheets gives six.
        if (head.size() < 5) return fail("ответ не таблица");
        table.sheet = head[3];
        for (std::size_t i = 4; i < head.size(); ++i) table.sheets.emplace_back(head[i]);
    } else if (head.size() != 3) {
        return fail("ответ не таблица");
    }
    const std::optional<bankfiles::Encoding> encoding = bankfiles::encoding_named(head[1]);
    if (!encoding) return fail("ответ не таблица");
    table.encoding = *encoding;
    table.delimiter = head[2][0];
    // The band is known to hold a head, so the subtraction cannot wrap. Reserving first settles
    // the buffer that the huge-page advice covers, before the rows fill it.
    table.rows.reserve(lines.size() - 1);
    memory::advise_huge_pages(table.rows.data(), table.rows.capacity() * sizeof(std::string));
    // Starts after the head, whose text the views in `head` still point into. Rows are moved out
    // only once every check has passed, so a refused answer keeps its lines.
    for (std::size_t i = 1; i < lines.size(); ++i) table.rows.push_back(std::move(lines[i].text));
    return table;
}

}  // namespace korvelin::shell
