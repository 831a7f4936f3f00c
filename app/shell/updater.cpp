#include "shell/updater.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <new>
#include <nlohmann/json.hpp>

#include "base/failure_words.hpp"
#include "base/file_write.hpp"
#include "base/version.hpp"
#include "net/http.hpp"
#include "shell/signature.hpp"

extern char** environ;

namespace korvelin::shell {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::string_view kPlatform = "linux-x86_64";
// A real manifest is a few hundred bytes; the feed gets no more of the program's memory.
constexpr std::uint64_t kLargestManifest = 1 << 20;
// A download slower than this (for the settings' window) is a server holding it open.
constexpr long kSlowestBytesPerSecond = 1024;
constexpr std::string_view kTempPrefix = ".korvelin.new-";
// Release hosts commonly answer from a download address that redirects to storage.
constexpr int kRedirectsFollowed = 5;

Error system_failure(int error) { return fail(words::system_failure(error)); }

// The package's list of its files is a few lines; a longer one is not read.
constexpr std::size_t kLargestPackageList = 1 << 20;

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

net::Request feed_request(const Updater& updater, std::string url) {
    net::Request request;
    request.url = std::move(url);
    request.https_only = true;
    request.extra_ca_file = updater.settings.extra_ca_file;
    request.connect_timeout_seconds = 10;
    request.max_redirects = kRedirectsFollowed;
    request.wording = net::FailureWording::Russian;
    return request;
}

bool same_file(int fd, const fs::path& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

struct TempFile {
    int fd = -1;
    std::string path;
};

// An exclusive temporary file beside the program, locked for as long as it is open, so
// that a sweep by this or another process leaves it alone. A sweep may take a fresh
// file in the moment before its lock: then another is made.
Result<TempFile> locked_temp_file(const fs::path& folder) {
    for (int attempt = 0;; ++attempt) {
        TempFile temp{.fd = -1, .path = (folder / (std::string(kTempPrefix) + "XXXXXX")).string()};
        temp.fd = ::mkostemp(temp.path.data(), O_CLOEXEC);
        if (temp.fd < 0) {
            const int error = errno;
            if (refused_for_rights(error)) return folder_not_writable(folder);
            return system_failure(error);
        }
        if (::flock(temp.fd, LOCK_EX | LOCK_NB) == 0 && same_file(temp.fd, temp.path)) return temp;
        ::close(temp.fd);
        if (attempt == 3) return system_failure(EBUSY);
    }
}

// The lock lives as long as the descriptor: it is closed only once the file is renamed
// or removed.
void abandon(const TempFile& temp) {
    ::unlink(temp.path.c_str());
    ::close(temp.fd);
}

// The temporary file that will take the place of `target`, empty and only its owner's
// (0600, as made): nothing may change or run it before its signature holds.
Result<TempFile> begin_install(const fs::path& target) {
    files::ignore_file_size_signal();
    const fs::path folder = target.parent_path();
    remove_install_leftovers(folder);
    return locked_temp_file(folder);
}

Status write_piece(const TempFile& temp, std::string_view piece) {
    errno = 0;
    if (write_all(temp.fd, piece)) return {};
    return system_failure(errno ? errno : EIO);
}

// Puts the written and verified file in place of `target`, executable and on disk, or
// removes it.
Status finish_install(const TempFile& temp, const fs::path& target) {
    const fs::path folder = target.parent_path();
    if (::fchmod(temp.fd, 0755) != 0 || ::fsync(temp.fd) != 0) {
        const int error = errno;
        abandon(temp);
        return system_failure(error);
    }
    if (::rename(temp.path.c_str(), target.c_str()) != 0) {
        const int error = errno;
        abandon(temp);
        if (refused_for_rights(error)) return folder_not_writable(folder);
        return system_failure(error);
    }
    // Written and synced above: a late close error changes nothing on disk.
    ::close(temp.fd);
    files::sync_folder(folder);
    return {};
}

// Where each piece of the package goes as it arrives; a failure stops the download.
using PieceTaker = std::function<Status(std::string_view piece, std::optional<std::uint64_t> announced)>;

// Downloads the package piece by piece into `take`, refusing one past the largest size
// as soon as it is announced or grows past it.
Status download_package(const Updater& updater, const Release& release, const ChunkReport& on_chunk,
                        const PieceTaker& take) {
    net::Request request = feed_request(updater, release.url);
    request.total_timeout_seconds = 30 * 60;
    request.slowest_bytes_per_second = kSlowestBytesPerSecond;
    request.slow_for_seconds = updater.settings.slow_download_seconds;
    const std::uint64_t largest = updater.settings.largest_package;
    std::uint64_t received = 0;
    bool too_large = false;
    Status taken;
    Result<long> downloaded =
        net::stream_get(request, [&](std::string_view chunk, std::optional<std::uint64_t> announced) {
            if (chunk.size() > largest - received || announced.value_or(0) > largest) {
                too_large = true;
                return false;
            }
            taken = take(chunk, announced);
            if (!taken) return false;
            received += chunk.size();
            if (on_chunk) on_chunk(chunk.size(), announced);
            return true;
        });
    if (too_large) return fail("сборка больше " + std::to_string(largest >> 20) + " МиБ");
    if (!taken) return taken;
    if (!downloaded) return std::move(downloaded).take_error();
    return {};
}

// The signature verified, the version it names must be the release's own.
Status signed_as_release(Result<std::string> trusted_comment, const Release& release) {
    KRV_TRY(const std::string comment, std::move(trusted_comment));
    KRV_TRY(const std::string version, signed_version(comment));
    if (version != release.version)
        return fail("подписанная версия " + version + " не совпадает с объявленной " + release.version);
    return {};
}

// A package signed over its digest goes straight to the temporary file, hashed as it
// is written, and is never held: the file is put in place only once the digest verifies.
Status install_prehashed(const Updater& updater, const Release& release, const ChunkReport& on_chunk,
                         const std::function<void()>& on_downloaded) {
    const fs::path& target = updater.settings.target;
    KRV_TRY(const TempFile temp, begin_install(target));
    PackageDigest digest = start_digest();
    Status done = download_package(updater, release, on_chunk, [&](std::string_view piece, auto) -> Status {
        KRV_CHECK(write_piece(temp, piece));
        add_to_digest(digest, piece);
        return {};
    });
    if (done) {
        if (on_downloaded) on_downloaded();
        done = signed_as_release(
            verify_digest_signature(finish_digest(digest), updater.settings.public_key, release.signature), release);
    }
    if (!done) {
        abandon(temp);
        return done;
    }
    return finish_install(temp, target);
}

// A package signed over its bytes is held whole until they verify: once, in a buffer of
// the length the server announced.
Status install_held(const Updater& updater, const Release& release, const ChunkReport& on_chunk,
                    const std::function<void()>& on_downloaded) {
    std::string package;
    auto hold = [&](std::string_view piece, std::optional<std::uint64_t> announced) -> Status {
        // Thrown inside the transfer it would cross the library's C frames.
        try {
            if (package.empty() && announced) package.reserve(*announced);
            package.append(piece);
        } catch (const std::bad_alloc&) {
            return fail("не хватило памяти");
        }
        return {};
    };
    KRV_CHECK(download_package(updater, release, on_chunk, hold));
    if (on_downloaded) on_downloaded();
    KRV_CHECK(signed_as_release(verify_signature(package, updater.settings.public_key, release.signature), release));
    return install_file(updater.settings.target, package);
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
    net::Request request = feed_request(updater, updater.settings.feed_url);
    request.total_timeout_seconds = 30;
    KRV_TRY(net::Response response, net::perform(request, kLargestManifest));
    if (response.over_limit) return fail("ответ больше 1 МиБ");
    return read_manifest(response.body, updater.settings.running_version);
}

Result<InstallTurn> take_install_turn(Updater& updater) {
    if (updater.installing.exchange(true)) return fail("установка уже идёт");
    return InstallTurn(&updater);
}

bool owned_by_package(const fs::path& program, const fs::path& admindir) {
    const fs::path list = admindir / "info" / (std::string(kPackageName) + ".list");
    const int fd = ::open(list.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno != ENOENT && errno != ENOTDIR;
    std::string text;
    struct stat st {};
    bool whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buffer[16384];
    while (whole) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            whole = got == 0;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        whole = text.size() <= kLargestPackageList;
    }
    ::close(fd);
    if (!whole) return true;

    std::error_code error;
    const fs::path real = fs::weakly_canonical(program, error);
    struct stat own {};
    const bool own_known = ::stat(program.c_str(), &own) == 0;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!error && line == real.string()) return true;
        // A path through a linked folder (/bin on a merged /usr) names the same file.
        struct stat listed {};
        if (own_known && fs::path(line).filename() == program.filename() &&
            ::stat(std::string(line).c_str(), &listed) == 0 && listed.st_dev == own.st_dev && listed.st_ino == own.st_ino)
            return true;
    }
    return false;
}

Status download_and_install(const Updater& updater, const Release& release, const ChunkReport& on_chunk,
                            const std::function<void()>& on_downloaded) {
    // First: as root the package's folder is writable, and the package manager must stay
    // the one that replaces its files.
    if (owned_by_package(updater.settings.target, updater.settings.package_admindir))
        return fail(std::string(kProductName) + " установлен пакетом " + kPackageName +
                    ": обновите его через менеджер пакетов");
    const fs::path folder = updater.settings.target.parent_path();
    // Learn it before the download rather than after.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0 && refused_for_rights(errno))
        return folder_not_writable(folder);

    // Which form the signature has decides whether the package is ever held.
    const std::optional<SignedOver> over = signed_over(release.signature);
    if (!over) return fail("подпись не сошлась");
    if (*over == SignedOver::Digest) return install_prehashed(updater, release, on_chunk, on_downloaded);
    return install_held(updater, release, on_chunk, on_downloaded);
}

Status restart_program(const fs::path& program, const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    if (args.empty()) args.push_back(const_cast<char*>(program.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, args.data(), environ);
    if (spawned != 0) return system_failure(spawned);
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(0);
}

void remove_install_leftovers(const fs::path& folder) {
    std::error_code error;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().filename().string().starts_with(kTempPrefix)) found.push_back(it->path());
    for (const fs::path& path : found) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // A free lock means its writer is gone: nobody will finish or rename it.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            same_file(fd, path))
            ::unlink(path.c_str());
        ::close(fd);
    }
}

Status install_file(const fs::path& target, std::string_view package) {
    KRV_TRY(const TempFile temp, begin_install(target));
    if (Status written = write_piece(temp, package); !written) {
        abandon(temp);
        return written;
    }
    return finish_install(temp, target);
}

}  // namespace korvelin::shell
