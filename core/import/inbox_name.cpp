#include "import/inbox_name.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/failure_words.hpp"
#include "base/file_read.hpp"
#include "base/file_write.hpp"
#include "base/writer.hpp"
#include "bankfiles/statement_kind.hpp"

namespace korvelin::import {
namespace {

// A system failure in the user's words.
std::string in_words(const Error& failure) {
    return failure.code != 0 ? words::system_failure(failure.code) : failure.message;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Whether the file at `path` holds exactly `bytes`.
bool holds_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    Result<files::IdentifiedFile> there = files::read_identified_file(path, bytes.size());
    if (!there || there->bytes.size() != bytes.size()) return false;
    return std::equal(bytes.begin(), bytes.end(), reinterpret_cast<const std::uint8_t*>(there->bytes.data()));
}

}  // namespace

std::optional<std::string> plain_file_name(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    std::size_t start = 0;
    std::string_view last;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !is_separator(name[i])) continue;
        last = name.substr(start, i - start);
        if (last == "..") return std::nullopt;  // a name that climbs is no file name
        start = i + 1;
    }
    if (last.empty() || last == "." || last == "..") return std::nullopt;
    return std::string(last);
}

Result<std::filesystem::path> write_inbox_file(const store::DataFolder& data, const files::Writer& writer,
                                               std::string_view name, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path& inbox = data.inbox;
    // Made and checked from the top, so that nothing is made through a planted link.
    for (const std::filesystem::path& folder : {data.statements, inbox}) {
        // A system failure made nothing; a refusal (a link, another user's folder) names it.
        if (Status made = writer.make_folder(folder); !made) {
            if (made.failure().code != 0)
                return fail(::fmt::format("папка входящих не создана: {}", in_words(made.failure())));
            return fail(::fmt::format("папка входящих: {}", made.error()));
        }
    }
    std::optional<std::string> file_name = plain_file_name(name);
    if (!file_name) return fail("нужен файл выписки: PDF, CSV, XLSX, OFX или 1С (.txt)");
    const std::string_view written(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const bankfiles::StatementKind kind = bankfiles::statement_kind(written);
    // The name's extension never decides how the file is read; a name without one is
    // given its kind's, so that the copies filed later are named by it.
    std::size_t dot = file_name->rfind('.');
    if (dot == std::string::npos || dot == 0) {
        if (dot == 0) file_name->insert(0, "выписка");
        else file_name->append(bankfiles::kind_extension(kind));
        dot = file_name->rfind('.');
    }

    // The file's own extension is kept on every name made for it.
    const std::string stem = file_name->substr(0, dot);
    std::string extension = file_name->substr(dot);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const bool bank_file = kind != bankfiles::StatementKind::pdf;
    std::filesystem::path path = inbox / *file_name;
    // A statement is the user's alone: 0600, and never written over another file.
    const files::WriteOptions fresh{.creation = files::Creation::exclusive, .mode = 0600};
    for (int n = 2;; ++n) {
        auto written = writer.write(path, std::as_bytes(bytes), fresh);
        if (!written) return fail(::fmt::format("не записан во входящие: {}", in_words(written.failure())));
        if (*written == files::WriteResult::written) return path;
        // A bank file sent again after a refusal (other balances, another profile) takes
        // the copy that waits with the same bytes.
        if (bank_file && holds_bytes(path, bytes)) return path;
        path = inbox / ::fmt::format("{} ({}){}", stem, n, extension);
    }
}

}  // namespace korvelin::import
