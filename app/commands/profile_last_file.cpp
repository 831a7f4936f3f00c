// The original is read as every filed statement is: through one descriptor, no link followed,
// no larger than a statement may be, and given only when its digest is still the one its
// import stored, so the window never shows a file that is no longer that statement.
#include "commands/profile_last_file.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "bankfiles/profile_store.hpp"
#include "base/file_read.hpp"
#include "base/sha256.hpp"
#include "pdf/statement_size.hpp"
#include "store/query.hpp"

namespace korvelin::commands {

namespace fs = std::filesystem;

Result<std::optional<records::ProfileLastFile>> file_profile_last_file(const App& app,
                                                                       records::FileProfileLastFileArgs args) {
    KRV_TRY(store::Connection db, context::open_read(app.context));
    KRV_TRY(const std::vector<bankfiles::Profile> saved, bankfiles::load_profiles(db));
    if (std::none_of(saved.begin(), saved.end(), [&](const bankfiles::Profile& p) { return p.name == args.name; }))
        return fail(::fmt::format("разметки «{}» нет", args.name));
    KRV_TRY(const auto rows, (store::query_rows<std::string, std::string>(
                                 db,
                                 "SELECT file_path, file_sha256 FROM statement "
                                 "WHERE profile = ? AND file_path IS NOT NULL ORDER BY imported_at DESC, id DESC",
                                 args.name)));
    for (const auto& [kept, digest] : rows) {
        const fs::path stored(kept);
        const fs::path path = (stored.is_absolute() ? stored : app.context.data.root / stored).lexically_normal();
        Result<std::string> bytes = files::read_regular_file(path, pdf::kMaxStatementBytes);
        // A statement whose original was taken away or replaced: an older one may still be kept.
        if (!bytes && bytes.failure().code == ENOENT) continue;
        if (!bytes) return fail("файл выписки не прочитан: " + bytes.error());
        if (sha256::hex_of(*bytes) != digest) continue;
        return std::optional<records::ProfileLastFile>(records::ProfileLastFile{
            .name = path.filename().string(), .data = records::Bytes(bytes->begin(), bytes->end())});
    }
    return std::optional<records::ProfileLastFile>();
}

}  // namespace korvelin::commands
