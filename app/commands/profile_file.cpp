// The place is judged by what it is and what it holds, through one descriptor of its folder
// opened once, as an export's is: never in the data folder, never over a file that is not a
// mapping file this wrote. The file is written beside its name and renamed over it through
// the context's writer, so a failure leaves no half of one.
#include "commands/profile_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bankfiles/profile_store.hpp"
#include "base/failure_words.hpp"
#include "base/file_descriptor.hpp"
#include "base/file_tree.hpp"
#include "base/file_write.hpp"
#include "commands/about.hpp"
#include "records/json.hpp"

namespace korvelin::commands {
namespace {

namespace fs = std::filesystem;

// What every mapping file begins with: the profile's first key, as records write it.
constexpr std::string_view kProfileHead = R"({"name":)";
// A file name's bytes, before ".json": the longest a file system takes is 255.
constexpr std::size_t kNameBytes = 240;

std::string refusal(const fs::path& path, std::string_view why) {
    return ::fmt::format("разметка не сохранена в {}: {}", path.string(), why);
}

std::string system_refusal(const fs::path& path, const Error& failure) {
    return refusal(path, failure.code != 0 ? words::system_failure(failure.code) : failure.message);
}

// The file's name offered in the dialog: the mapping's, a slash made a dash, cut at whole
// characters to what a file system takes.
std::string file_name(std::string_view name) {
    std::string out(name);
    std::replace(out.begin(), out.end(), '/', '-');
    if (out.size() > kNameBytes) {
        std::size_t cut = kNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0U) == 0x80U) --cut;
        out.resize(cut);
    }
    if (out.empty() || out.front() == '.') out.insert(0, "разметка ");
    return out + ".json";
}

// What stands at the name may be replaced only when it is a regular file outside the data
// folder that begins as a mapping file does.
Status judge_target(int folder, const std::string& name, const fs::path& path, const files::TreeIdentities& tree) {
    struct stat there {};
    if (::fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return {};
        return fail(refusal(path, words::system_failure(errno)));
    }
    if (S_ISDIR(there.st_mode)) return fail(refusal(path, "на этом месте папка"));
    if (!S_ISREG(there.st_mode)) return fail(refusal(path, "на этом месте не обычный файл"));
    if (tree.files.contains(files::Identity{there.st_dev, there.st_ino})) return fail(refusal(path, "это папка данных программы"));
    const files::Descriptor held(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (held.get() < 0) return fail(refusal(path, words::system_failure(errno)));
    std::string head(kProfileHead.size(), '\0');
    const ::ssize_t got = ::pread(held.get(), head.data(), head.size(), 0);
    if (got != static_cast<::ssize_t>(head.size()) || head != kProfileHead)
        return fail(::fmt::format("{}: файл уже есть и это не файл разметки — выберите другое имя", name));
    return {};
}

}  // namespace

Result<std::optional<records::ProfileFile>> file_profile_export(const App& app, records::FileProfileExportArgs args) {
    KRV_TRY(store::Connection db, context::open_read(app.context));
    KRV_TRY(const std::vector<bankfiles::Profile> saved, bankfiles::load_profiles(db));
    const auto found = std::find_if(saved.begin(), saved.end(), [&](const bankfiles::Profile& p) { return p.name == args.name; });
    if (found == saved.end()) return fail(::fmt::format("разметки «{}» нет", args.name));
    bankfiles::Profile profile = *found;
    // The program that loads the file makes the signature again from the header.
    profile.signature.reset();
    const std::string text = records::to_json(profile);

    KRV_TRY(const std::optional<fs::path> chosen,
            app.save_dialog.choose({.title = "Сохранить разметку в файл", .name = file_name(profile.name)}, args.path));
    if (!chosen) return std::optional<records::ProfileFile>();
    const fs::path& path = *chosen;
    if (!path.is_absolute() || !path.has_filename()) return fail(refusal(path, "нужен полный путь к файлу"));
    const std::string name = path.filename().string();
    if (files::is_stream_temporary(name)) return fail(refusal(path, "это имя временного файла программы"));
    Result<files::Descriptor> folder = files::open_folder(path.parent_path());
    if (!folder) return fail(system_refusal(path, folder.failure()));
    Result<files::TreeIdentities> tree = files::read_tree(app.context.data.root);
    if (!tree) return fail(system_refusal(path, tree.failure()));
    Result<bool> inside = files::folder_in_tree(folder->get(), *tree);
    if (!inside) return fail(system_refusal(path, inside.failure()));
    if (*inside) return fail(refusal(path, "это папка данных программы"));
    KRV_CHECK(judge_target(folder->get(), name, path, *tree));
    const Status wrote = app.context.writer.stream_at(folder->get(), name,
                                                      [&](const files::StreamSink& sink) { return sink(text); });
    if (!wrote) return fail(system_refusal(path, wrote.failure()));
    return std::optional<records::ProfileFile>(records::ProfileFile{.path = home_relative(path.string(), app.context.home)});
}

}  // namespace korvelin::commands
