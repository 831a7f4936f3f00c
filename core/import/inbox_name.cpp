#include "import/inbox_name.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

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

// The file at `path`, held, when it holds exactly `bytes`.
std::optional<files::HeldFile> holding_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    Result<files::IdentifiedFile> there = files::read_identified_file(path, bytes.size());
    if (!there || there->bytes.size() != bytes.size()) return std::nullopt;
    if (!std::equal(bytes.begin(), bytes.end(), reinterpret_cast<const std::uint8_t*>(there->bytes.data())))
        return std::nullopt;
    return std::move(there->file);
}

// The most bytes a file's name may take on Linux's file systems.
constexpr std::size_t kMostNameBytes = 255;

// `stem` cut to at most `most` bytes, between characters: a name that is UTF-8 stays
// UTF-8 (a name that is not is cut where it must be).
std::string_view whole_characters(std::string_view stem, std::size_t most) {
    if (stem.size() <= most) return stem;
    std::size_t end = most;
    for (int back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(stem[end]) & 0xC0) == 0x80; ++back) --end;
    if ((static_cast<unsigned char>(stem[end]) & 0xC0) == 0x80) end = most;
    return stem.substr(0, end);
}

// The inbox's n-th name for a file: its stem, " (n)" from the second on, its
// extension; the stem shortened so that the whole fits a name's bytes.
std::string nth_name(std::string_view stem, std::string_view extension, int n) {
    const std::string mark = n > 1 ? ::fmt::format(" ({})", n) : std::string();
    const std::size_t taken = mark.size() + extension.size();
    // An extension too long for any name leaves the stem whole: the system refuses it.
    const std::size_t room = taken < kMostNameBytes ? kMostNameBytes - taken : stem.size();
    std::string name(whole_characters(stem, room));
    name += mark;
    name += extension;
    return name;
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

Result<InboxCopy> write_inbox_file(const store::DataFolder& data, const files::Writer& writer, std::string_view name,
                                   std::span<const std::uint8_t> bytes) {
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
    // Its first name as it came, shortened where it must be.
    InboxCopy copy{.path = inbox / nth_name(stem, extension, 1), .held = std::nullopt};
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const bool bank_file = kind != bankfiles::StatementKind::pdf;
    // A statement is the user's alone: 0600, and never written over another file. The
    // copy is held by the descriptor that wrote it: whatever is put at its name later is
    // not it.
    const files::WriteOptions fresh{.creation = files::Creation::exclusive, .mode = 0600, .held = &copy.held};
    for (int n = 2;; ++n) {
        auto written = writer.write(copy.path, std::as_bytes(bytes), fresh);
        if (!written) return fail(::fmt::format("не записан во входящие: {}", in_words(written.failure())));
        if (*written == files::WriteResult::written) return copy;
        // A bank file sent again after a refusal (other balances, another profile) takes
        // the copy that waits with the same bytes.
        if (bank_file) {
            if (std::optional<files::HeldFile> same = holding_bytes(copy.path, bytes)) {
                copy.held = std::move(same);
                return copy;
            }
        }
        copy.path = inbox / nth_name(stem, extension, n);
    }
}

}  // namespace korvelin::import
