/*
 * Turns a bank file's table, or the words of a PDF, into statements by way of a saved column
 * profile. map_bank_file reads the table, takes the named profile or asks matching_profiles for
 * the one that fits, and maps; map_profiled_pdf does the same for words its caller has already
 * read. Both refuse when no profile or more than one fits, rather than choose. The read_ functions
 * then run settle_bank_file on the result, while a caller of the map_ functions has to run it
 * separately.
 */
#include "import/bank_file.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "bankfiles/encoding.hpp"
#include "bankfiles/pdf_statements.hpp"
#include "bankfiles/profile_store.hpp"
#include "import/joined.hpp"

namespace korvelin::import {
namespace {

namespace fs = std::filesystem;

// Whether the table's header row is the profile's.
bool has_header_of(const bankfiles::Table& table, const bankfiles::Profile& profile) {
    // The row number comes from the profile, so it may lie past the end of this table. A profile
    // without a signature matches nothing.
    if (profile.header_row >= table.rows.size() || !profile.signature) return false;
    std::vector<std::string> header;
    for (const std::string_view cell : bankfiles::cells_of(table.rows[profile.header_row])) header.emplace_back(cell);
    // The format and delimiter are the profile's, not the table's; only the cells come from the
    // file.
    return bankfiles::header_signature(profile.format, profile.delimiter.value_or(""), header) == *profile.signature;
}

std::string refused(const fs::path& path, std::string_view reason) { return bankfiles::file_refusal(path, reason); }

}  // namespace

bankfiles::TableRequest profile_request(const bankfiles::Profile& profile) {
    bankfiles::TableRequest request;
    // For a spreadsheet only the sheet is asked for; encoding and delimiter stay unset.
    if (profile.format == "xlsx") {
        request.sheet = profile.sheet;
        return request;
    }
    if (profile.encoding) request.encoding = bankfiles::encoding_named(*profile.encoding);
    // A delimiter that is not exactly one byte is left out of the request.
    if (profile.delimiter && profile.delimiter->size() == 1) request.delimiter = (*profile.delimiter)[0];
    return request;
}

// Profiles that read the file alike are grouped, so the file is read at most once for each group,
// and not at all where the detected table already serves. Each profile is then tried against its
// own reading first and the detected one second. A failed reading usually just drops the first
// try; only a sheet that the book does have, yet cannot be read, ends the search with an error.
Result<std::vector<ProfileMatch>> matching_profiles(const bankfiles::TableFile& file, const bankfiles::Table& detected,
                                                    const std::vector<bankfiles::Profile>& saved,
                                                    const bankfiles::ReadTable& read) {
    std::vector<ProfileMatch> found;
    if (!bankfiles::needs_profile(detected.kind)) return found;
    // The profiles of the file's format by the encoding and delimiter (a spreadsheet's
    // sheet) they read in: one read of the file each.
    const bool sheet = detected.kind == bankfiles::FileKind::xlsx;
    // The pointers lead into `saved`, which has to stay unchanged while the groups are in use. An
    // absent value and an empty one fall under the same key.
    std::map<std::tuple<std::string, std::string, std::string>, std::vector<const bankfiles::Profile*>> groups;
    for (const bankfiles::Profile& profile : saved)
        if (profile.format == bankfiles::kind_name(detected.kind))
            groups[{profile.encoding.value_or(""), profile.delimiter.value_or(""), profile.sheet.value_or("")}].push_back(&profile);
    for (const auto& [how, profiles] : groups) {
        // The members of a group agree in format, encoding, delimiter and sheet, so the first
        // one's request stands for all.
        const bankfiles::TableRequest request = profile_request(*profiles.front());
        const bool same = !bankfiles::reads_otherwise(request, detected);
        std::optional<bankfiles::Table> reread;
        if (!same) {
            // A file that does not read in a profile's encoding is tried in the one found;
            // a sheet of the book that does not read is the file's fault, told as it is.
            Result<bankfiles::Table> table = read({file.path, file.bytes, request});
            if (table) {
                reread = std::move(*table);
            } else if (sheet && request.sheet &&
                       std::find(detected.sheets.begin(), detected.sheets.end(), *request.sheet) != detected.sheets.end()) {
                return table.failure();
            }
        }
        // Null when the profile's own reading was needed and failed; only the detected table is
        // left to try then.
        const bankfiles::Table* table = same ? &detected : reread ? &*reread : nullptr;
        bankfiles::TableRequest found_request;
        // Pairs the encoding found in the file with the group's delimiter, for a match made on the
        // detected table.
        found_request.encoding = detected.encoding;
        found_request.delimiter = request.delimiter;
        // One branch or the other adds a profile, so it is listed once even if both readings show
        // its header; a double entry would look like two fitting profiles to map_bank_file.
        // Spreadsheets get no second try, because the detected table may be a different sheet from
        // the one the profile names.
        for (const bankfiles::Profile* profile : profiles) {
            if (table && has_header_of(*table, *profile)) {
                found.push_back({*profile, request});
            } else if (!sheet && request.delimiter == detected.delimiter && has_header_of(detected, *profile)) {
                found.push_back({*profile, found_request});
            }
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.profile.name < b.profile.name; });
    return found;
}

Result<MappedBankFile> map_bank_file(const fs::path& path, std::string_view bytes, store::Connection& db,
                                     const bankfiles::ReadTable& read, const FileChoices& choices) {
    // An empty reader is refused before the database is asked for anything.
    if (!read) return fail(refused(path, "файлы этого вида здесь не читаются"));
    const std::string name = path.filename().string();
    std::optional<bankfiles::Profile> profile;
    if (choices.profile) {
        KRV_TRY(profile, bankfiles::find_profile(db, *choices.profile));
        if (!profile) return fail(refused(path, ::fmt::format("разметки «{}» нет", *choices.profile)));
    }
    // Without a named profile the request is empty, which leaves encoding, delimiter and sheet to
    // the reader.
    Result<bankfiles::Table> first_read = read({path, bytes, profile ? profile_request(*profile) : bankfiles::TableRequest{}});
    // A named profile's file in another encoding (a bank's older files) is read in the one found.
    if (!first_read && profile && profile->format == "csv") {
        // The second try keeps the profile's delimiter and drops its encoding. If it fails as
        // well, its error is the one reported.
        bankfiles::TableRequest found;
        found.delimiter = profile_request(*profile).delimiter;
        first_read = read({path, bytes, found});
    }
    KRV_TRY(bankfiles::Table table, std::move(first_read));
    // A named profile skips the search, and its header is not compared here.
    if (bankfiles::needs_profile(table.kind) && !profile) {
        KRV_TRY(const std::vector<bankfiles::Profile> saved, bankfiles::load_profiles(db));
        KRV_TRY(std::vector<ProfileMatch> found, matching_profiles({path, bytes, {}}, table, saved, read));
        if (found.empty()) return fail(::fmt::format("для файла нет разметки столбцов: {}", name));
        if (found.size() > 1) {
            std::vector<std::string> names;
            for (const ProfileMatch& match : found) names.push_back(match.profile.name);
            return fail(::fmt::format("{}: подходят несколько разметок: {}", name, ::fmt::join(names, ", ")));
        }
        profile = std::move(found.front().profile);
        // Moving the profile out above leaves the request beside it intact, since they are
        // separate members.
        const bankfiles::TableRequest request = found.front().request;
        // matching_profiles returns requests, not tables, so a match made in another reading has
        // to be read once more. A match on the detected table usually needs no further read.
        if (bankfiles::reads_otherwise(request, table)) {
            KRV_TRY(table, read({path, bytes, request}));
        }
    }
    // A file of a kind that maps by itself ignores even a named profile, and the result then
    // carries no profile name. This must come before the format check below, which would otherwise
    // refuse such a file for the profile's sake.
    if (!bankfiles::needs_profile(table.kind)) profile.reset();
    // Only a named profile can fail here: matching_profiles considers none of another format.
    if (profile && profile->format != bankfiles::kind_name(table.kind))
        return fail(refused(path, ::fmt::format("разметка «{}» — для файлов другого вида", profile->name)));
    Result<bankfiles::FileStatements> mapped =
        bankfiles::file_statements(std::move(table), profile ? &*profile : nullptr, choices.choices);
    if (!mapped) return fail(refused(path, mapped.error()));
    MappedBankFile out{std::move(*mapped), profile ? std::optional<std::string>(profile->name) : std::nullopt};
    // Each statement carries the profile's name too, or none when the file was mapped without one.
    for (statement::Statement& st : out.mapped.statements) st.profile = out.profile;
    return out;
}

Result<MappedBankFile> read_bank_file(const fs::path& path, std::string_view bytes, store::Connection& db,
                                      const bankfiles::ReadTable& read, const FileChoices& choices) {
    KRV_TRY(MappedBankFile mapped, map_bank_file(path, bytes, db, read, choices));
    KRV_CHECK(settle_bank_file(mapped, path, db, choices));
    return mapped;
}

Status settle_bank_file(MappedBankFile& file, const fs::path& path, store::Connection& db, const FileChoices& choices) {
    // Works on the mapped statements in place, so it comes after mapping and before the result is
    // used.
    if (Status joined = join_closings(file.mapped, db, choices.choices); !joined) return fail(refused(path, joined.error()));
    return {};
}

namespace {

bool is_pdf_profile(const bankfiles::Profile& profile) { return profile.format == "pdf"; }

}  // namespace

Result<bool> wants_pdf_words(store::Connection& db, const FileChoices& choices) {
    // A named profile is enough, without looking it up; whether it exists and is for PDFs is
    // checked in map_profiled_pdf.
    if (choices.profile) return true;
    KRV_TRY(const std::vector<bankfiles::Profile> saved, bankfiles::load_profiles(db));
    return std::any_of(saved.begin(), saved.end(), is_pdf_profile);
}

Result<MappedBankFile> map_profiled_pdf(const fs::path& path, const pdf::PageWords& words, store::Connection& db,
                                        const FileChoices& choices) {
    const std::string name = path.filename().string();
    if (words.words.empty()) return fail(::fmt::format("в PDF нет текста: {}", name));
    std::optional<bankfiles::Profile> profile;
    if (choices.profile) {
        KRV_TRY(profile, bankfiles::find_profile(db, *choices.profile));
        if (!profile) return fail(refused(path, ::fmt::format("разметки «{}» нет", *choices.profile)));
        // Checked at once for a named profile; the saved ones are filtered by the same test below.
        if (!is_pdf_profile(*profile))
            return fail(refused(path, ::fmt::format("разметка «{}» — для файлов другого вида", profile->name)));
    } else {
        KRV_TRY(std::vector<bankfiles::Profile> saved, bankfiles::load_profiles(db));
        std::erase_if(saved, [](const bankfiles::Profile& p) { return !is_pdf_profile(p); });
        std::vector<bankfiles::Profile> found = bankfiles::pdf_profiles_matching(words, saved);
        if (found.empty()) return fail(::fmt::format("для файла нет разметки столбцов: {}", name));
        if (found.size() > 1) {
            std::vector<std::string> names;
            for (const bankfiles::Profile& match : found) names.push_back(match.name);
            // Sorted so that the refusal lists the names in alphabetical order, as it does for
            // table files.
            std::sort(names.begin(), names.end());
            return fail(::fmt::format("{}: подходят несколько разметок: {}", name, ::fmt::join(names, ", ")));
        }
        profile = std::move(found.front());
    }
    // The profile is set by now: each branch above either fills it or returns.
    Result<bankfiles::FileStatements> mapped = bankfiles::pdf_statements(words, *profile, choices.choices);
    if (!mapped) return fail(refused(path, mapped.error()));
    MappedBankFile out{std::move(*mapped), profile->name};
    for (statement::Statement& st : out.mapped.statements) st.profile = out.profile;
    return out;
}

Result<MappedBankFile> read_profiled_pdf(const fs::path& path, const pdf::PageWords& words, store::Connection& db,
                                         const FileChoices& choices) {
    KRV_TRY(MappedBankFile mapped, map_profiled_pdf(path, words, db, choices));
    KRV_CHECK(settle_bank_file(mapped, path, db, choices));
    return mapped;
}

}  // namespace korvelin::import
