#include "shell/updater.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <system_error>

#include "base/file_write.hpp"
#include "net/http.hpp"
#include "shell/signature.hpp"

extern char** environ;

namespace korvelin::shell {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::string_view kPlatform = "linux-x86_64";
// A package is held in memory until its signature is checked; nothing the program could
// be is this large.
constexpr std::uint64_t kLargestPackage = 512ull << 20;

std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

Error folder_not_writable(const fs::path& folder) {
    return fail("папка программы " + folder.string() + " недоступна для записи");
}

bool refused_for_rights(int error) { return error == EACCES || error == EPERM || error == EROFS; }

const json* text_field(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? &*it : nullptr;
}

// Writes the whole of `bytes` to `fd`.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

std::optional<std::array<std::uint64_t, 3>> parse_version(std::string_view text) {
    std::array<std::uint64_t, 3> parts{};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            if (at == end || *at != '.') return std::nullopt;
            ++at;
        }
        if (at == end || *at < '0' || *at > '9') return std::nullopt;
        auto [next, error] = std::from_chars(at, end, parts[i]);
        if (error != std::errc()) return std::nullopt;
        at = next;
    }
    if (at != end) return std::nullopt;
    return parts;
}

Result<std::optional<Release>> read_manifest(std::string_view manifest, std::string_view running_version) {
    const json doc = json::parse(manifest, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return fail("манифест обновлений не разобран");
    const json* version = text_field(doc, "version");
    if (!version || !parse_version(version->get_ref<const std::string&>()))
        return fail("в манифесте обновлений нет версии из трёх чисел");
    const auto running = parse_version(running_version);
    if (!running) return fail("версия программы " + std::string(running_version) + " не из трёх чисел");
    auto platforms = doc.find("platforms");
    if (platforms == doc.end() || !platforms->is_object() || !platforms->contains(kPlatform) ||
        !(*platforms)[std::string(kPlatform)].is_object())
        return fail("в манифесте обновлений нет сборки для " + std::string(kPlatform));
    const json& build = (*platforms)[std::string(kPlatform)];
    const json* url = text_field(build, "url");
    const json* signature = text_field(build, "signature");
    if (!url || !signature) return fail("в манифесте обновлений нет адреса или подписи сборки");
    // The signature guards the bytes, the address their privacy: a package comes over
    // TLS or not at all.
    if (!url->get_ref<const std::string&>().starts_with("https://"))
        return fail("адрес сборки не https: " + url->get<std::string>());
    Release release;
    release.version = version->get<std::string>();
    if (*parse_version(release.version) <= *running) return std::optional<Release>();
    if (const json* notes = text_field(doc, "notes")) release.notes = notes->get<std::string>();
    release.url = url->get<std::string>();
    release.signature = signature->get<std::string>();
    return std::optional<Release>(std::move(release));
}

Result<std::optional<Release>> check_for_release(const Updater& updater) {
    net::Request request;
    request.url = updater.settings.feed_url;
    request.https_only = true;
    request.extra_ca_file = updater.settings.extra_ca_file;
    request.connect_timeout_seconds = 10;
    request.total_timeout_seconds = 30;
    KRV_TRY(net::Response response, net::perform(request));
    return read_manifest(response.body, updater.settings.running_version);
}

Result<InstallTurn> take_install_turn(Updater& updater) {
    if (updater.installing.exchange(true)) return fail("установка уже идёт");
    return InstallTurn(&updater);
}

Status download_and_install(const Updater& updater, const Release& release, const ChunkReport& on_chunk,
                            const std::function<void()>& on_downloaded) {
    const fs::path folder = updater.settings.target.parent_path();
    // Learn it before the download rather than after.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0 && refused_for_rights(errno))
        return folder_not_writable(folder);

    net::Request request;
    request.url = release.url;
    request.https_only = true;
    request.extra_ca_file = updater.settings.extra_ca_file;
    request.connect_timeout_seconds = 10;
    request.total_timeout_seconds = 30 * 60;
    std::string package;
    bool too_large = false;
    Result<long> downloaded =
        net::stream_get(request, [&](std::string_view chunk, std::optional<std::uint64_t> announced) {
            if (package.size() + chunk.size() > kLargestPackage || announced.value_or(0) > kLargestPackage) {
                too_large = true;
                return false;
            }
            package.append(chunk);
            if (on_chunk) on_chunk(chunk.size(), announced);
            return true;
        });
    if (too_large) return fail("сборка больше 512 МиБ");
    if (!downloaded) return std::move(downloaded).take_error();
    if (on_downloaded) on_downloaded();

    KRV_CHECK(verify_signature(package, updater.settings.public_key, release.signature));
    return install_file(updater.settings.target, package);
}

Status restart_program(const fs::path& program, const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    if (args.empty()) args.push_back(const_cast<char*>(program.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, args.data(), environ);
    if (spawned != 0) return fail(system_text(spawned));
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(0);
}

Status install_file(const fs::path& target, std::string_view package) {
    const fs::path folder = target.parent_path();
    std::string temp = (folder / ".korvelin.new-XXXXXX").string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        const int error = errno;
        if (refused_for_rights(error)) return folder_not_writable(folder);
        return fail(system_text(error));
    }
    auto give_up = [&](int error) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(system_text(error));
    };
    if (::fchmod(fd, 0755) != 0) return give_up(errno);
    if (!write_all(fd, package)) return give_up(errno ? errno : EIO);
    if (::fsync(fd) != 0) return give_up(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return fail(system_text(error));
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        if (refused_for_rights(error)) return folder_not_writable(folder);
        return fail(system_text(error));
    }
    files::sync_folder(folder);
    return {};
}

}  // namespace korvelin::shell
