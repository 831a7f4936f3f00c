/*
 * Previews a PDF in one of two ways, chosen by whether the reading carries a statement. When it
 * does, that statement or its refusal is the whole answer. Otherwise the pages and words are
 * shown, and a profile, either the one sent or the only saved one that matches, turns the words
 * into statements. What goes wrong with a profile is told in `problems` of a successful answer,
 * while a PDF without text fails the call.
 */
#include "commands/pdf_preview.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bankfiles/pdf_statements.hpp"
#include "bankfiles/profile.hpp"
#include "bankfiles/profile_store.hpp"
#include "parsers/format.hpp"
#include "state/app_state.hpp"

namespace korvelin::commands {
namespace {

// The pages' boxes, and the words of the first two pages and the last, as many as the
// preview holds.
void shown_pages(const pdf::PageWords& read, records::FilePreview& out) {
    auto& pages = out.pages.emplace();
    for (const pdf::PageBox& box : read.pages) pages.push_back({box.page, box.width, box.height});
    const unsigned last = read.pages.empty() ? 0 : read.pages.back().page;
    auto& words = out.words.emplace();
    for (const pdf::Word& word : read.words) {
        if (words.size() == kPreviewWords) break;
        // Pages count from 0 here: of five pages, the words of 0, 1 and 4 are taken. The limit
        // above applies in reading order, so full first pages can leave no room for the last.
        if (word.page < 2 || word.page == last) words.push_back({word.page, word.x0, word.x1, word.y, word.text});
    }
}

}  // namespace

Result<records::FilePreview> pdf_preview(const App& app, const std::filesystem::path& path, std::string_view bytes,
                                         const std::optional<records::FileProfile>& sent) {
    KRV_TRY(const parsers::PdfReading reading, parsers::read_pdf_bytes(bytes, path, app.context.read_pdf, true));
    return pdf_preview(app, path, reading, sent);
}

Result<records::FilePreview> pdf_preview(const App& app, const std::filesystem::path& path,
                                         const parsers::PdfReading& reading,
                                         const std::optional<records::FileProfile>& sent) {
    records::FilePreview out;
    out.format = "pdf";
    if (reading.statement) {
        // One of the nine banks: its reader reads it, no profile does.
        if (!*reading.statement) {
            out.problems.push_back(reading.statement->error());
            return out;
        }
        out.bank = (*reading.statement)->bank;
        out.statement = statement_preview(**reading.statement, bankfiles::FileStatements{});
        return out;
    }
    const pdf::PageWords& words = reading.words;
    if (words.words.empty()) return fail(::fmt::format("в PDF нет текста: {}", path.filename().string()));
    // Filled in before a profile is looked for, so the early returns below still carry the pages
    // and words.
    shown_pages(words, out);

    std::optional<bankfiles::Profile> profile;
    if (sent) {
        // The screen's profile as it would be saved: checked first, its own problems told.
        Result<bankfiles::Profile> checked = bankfiles::checked_profile(*sent);
        if (!checked) {
            out.problems.push_back(checked.error());
            return out;
        }
        if (checked->format != "pdf") {
            out.problems.push_back(::fmt::format("разметка «{}» — для файлов другого вида", checked->name));
            return out;
        }
        profile = std::move(*checked);
    }
    KRV_TRY(store::Connection db, context::open_read(app.context));
    KRV_TRY(std::vector<bankfiles::Profile> saved, bankfiles::load_profiles(db));
    std::erase_if(saved, [](const bankfiles::Profile& p) { return p.format != "pdf"; });
    std::vector<bankfiles::Profile> matching = bankfiles::pdf_profiles_matching(words, saved);
    std::sort(matching.begin(), matching.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const bankfiles::Profile& match : matching) out.profiles.push_back(match.name);
    // A sent profile wins over the saved ones. Without it a single match is used, while none or
    // several become a problem, as nothing here decides between them. The names are copied out
    // above, before this move empties the match.
    if (!profile && matching.size() == 1) profile = std::move(matching.front());
    if (!profile) {
        out.problems.push_back(matching.empty() ? "для файла нет разметки столбцов" : "подходят несколько разметок");
        return out;
    }
    // The returned flag is not needed: the statement or its problem is already in `out`.
    show_statements(bankfiles::pdf_statements(words, *profile, {}), db, out);
    return out;
}

}  // namespace korvelin::commands
