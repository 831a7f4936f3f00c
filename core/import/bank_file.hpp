#pragma once
// A bank file of the table kinds (CSV, 1C) on its way to the statement writer: its table
// read in the reading child, its mapping profile found among the saved ones by the
// signature of its header row, its statements mapped and checked along the ladder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bankfiles/file_statements.hpp"
#include "bankfiles/profile.hpp"
#include "bankfiles/table.hpp"
#include "base/result.hpp"
#include "pdf/words.hpp"
#include "store/sqlite.hpp"

namespace korvelin::import {

// What an import of a bank file may bring beside its bytes: the profile named (else the
// one saved for its header), balances typed, and whether failed picked totals may pass.
struct FileChoices {
    std::optional<std::string> profile;
    bankfiles::ImportChoices choices;
};

// A saved profile whose header the file has, and how the file reads under it.
struct ProfileMatch {
    bankfiles::Profile profile;
    bankfiles::TableRequest request;
};

// The saved profiles whose header the file has, by name: each tried in its own encoding
// and delimiter (one read of the file for each such pair beside the one found from its
// bytes), and in the encoding found, so that a bank's older files in another encoding
// match the same profile.
Result<std::vector<ProfileMatch>> matching_profiles(const bankfiles::TableFile& file, const bankfiles::Table& detected,
                                                    const std::vector<bankfiles::Profile>& saved,
                                                    const bankfiles::ReadTable& read);

// The table of the file as a profile reads it.
bankfiles::TableRequest profile_request(const bankfiles::Profile& profile);

// A bank file read and mapped.
struct MappedBankFile {
    bankfiles::FileStatements mapped;
    std::optional<std::string> profile;  // the profile a CSV was read under
};

// Reads the file at `path` from `bytes` and maps it: a 1C file by itself, a CSV by its
// profile. Refusals name the file: «для файла нет разметки столбцов: {name}», «подходят
// несколько разметок: …», a failed check with «не сходится».
Result<MappedBankFile> read_bank_file(const std::filesystem::path& path, std::string_view bytes,
                                      store::Connection& db, const bankfiles::ReadTable& read,
                                      const FileChoices& choices);
// The same before the account's history settles each statement's level (join_closings):
// what the bytes, the saved profiles and the choices alone decide.
Result<MappedBankFile> map_bank_file(const std::filesystem::path& path, std::string_view bytes,
                                     store::Connection& db, const bankfiles::ReadTable& read,
                                     const FileChoices& choices);

// Whether a PDF's import reads its pages' words beside its lines, in the same reading: a
// profile is named, or a PDF profile is saved.
Result<bool> wants_pdf_words(store::Connection& db, const FileChoices& choices);

// A PDF that no layout of the nine banks recognises, mapped through its PDF profile: the
// one named, else the one saved whose header its first pages show. Refusals name the
// file: «в PDF нет текста: {name}», «для файла нет разметки столбцов: {name}»,
// «подходят несколько разметок: …», a failed check with «не сходится».
Result<MappedBankFile> read_profiled_pdf(const std::filesystem::path& path, const pdf::PageWords& words,
                                         store::Connection& db, const FileChoices& choices);
// The same before each statement's level is settled (map_bank_file).
Result<MappedBankFile> map_profiled_pdf(const std::filesystem::path& path, const pdf::PageWords& words,
                                        store::Connection& db, const FileChoices& choices);

// A mapped file's statements settled on their accounts' ladder (join_closings), a refusal
// naming the file.
Status settle_bank_file(MappedBankFile& file, const std::filesystem::path& path, store::Connection& db,
                        const FileChoices& choices);

}  // namespace korvelin::import
