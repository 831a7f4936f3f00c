#pragma once
// The program's self-update: asks the release feed for a newer version, downloads its
// package, checks the package's signature with the publisher's key and only then puts it
// in place of the program file, and restarts into it.
//
// Feed manifest (JSON):
//   {"version":"1.23.0","notes":"…"|null,"pub_date":"…",
//    "platforms":{"linux-x86_64":{"url":"https://…","signature":"<base64 minisign .sig>"}}}
// The signature's trusted comment names the release: one tab-separated field
// "version:1.23.0", the manifest's version exactly.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace korvelin::shell {

struct UpdaterSettings {
    std::string feed_url;          // the manifest; https only
    std::string public_key;        // base64 of a minisign public-key file
    std::string running_version;   // "X.Y.Z"
    std::string extra_ca_file;     // certificates trusted besides the system's; tests only
    std::filesystem::path target;  // the program file an installation replaces
    // Starts the installed program in place of this one. The program's own returns only
    // when the new one could not be started.
    std::function<Status()> restart;
    // A package larger than this is refused as it arrives: nothing the program could be
    // is this large.
    std::uint64_t largest_package = 512ull << 20;
    // A download that received less than 1 KiB a second on average over the last this
    // many seconds is given up (looked at from this long after it started).
    long slow_download_seconds = 60;
    // The package manager's database (dpkg's admindir): a target its list of the package's
    // files names is the package's, and only the package manager replaces it.
    std::filesystem::path package_admindir = "/var/lib/dpkg";
};

struct Updater {
    UpdaterSettings settings;
    std::atomic<bool> installing{false};
};

// A release newer than the running version, as the feed describes it.
struct Release {
    std::string version;
    std::optional<std::string> notes;
    std::string url;        // of the package
    std::string signature;  // base64 of its minisign signature file
};

// "X.Y.Z" as three numbers; none for any other text.
std::optional<std::array<std::uint64_t, 3>> parse_version(std::string_view text);

// The release the manifest offers, when it is newer than `running_version`. A manifest
// that cannot be read, or has no package for this platform, is a failure.
Result<std::optional<Release>> read_manifest(std::string_view manifest, std::string_view running_version);

// One request to the feed.
Result<std::optional<Release>> check_for_release(const Updater& updater);

// While a value lives, the updater installs nothing else.
struct InstallTurn {
    Updater* updater = nullptr;
    InstallTurn() = default;
    explicit InstallTurn(Updater* u) : updater(u) {}
    InstallTurn(InstallTurn&& other) noexcept : updater(std::exchange(other.updater, nullptr)) {}
    InstallTurn& operator=(InstallTurn&&) = delete;
    ~InstallTurn() {
        if (updater) updater->installing.store(false);
    }
};

// The turn to install, or "установка уже идёт" while another installation holds it.
Result<InstallTurn> take_install_turn(Updater& updater);

// Called for every piece of the package as it arrives: its length and the length the
// server announced (none when it announced none).
using ChunkReport = std::function<void(std::size_t length, std::optional<std::uint64_t> announced)>;

// Whether the package manager owns `program`: <admindir>/info/korvelin-app.list names it
// (by its real path, or a path to the same file). A list that is there but cannot be read
// whole counts as naming it: the package is installed, and which files are its is not known.
bool owned_by_package(const std::filesystem::path& program, const std::filesystem::path& admindir);

// Downloads the release's package, verifies it and the version its signature names, and
// replaces the program file with it. A package signed over its digest is written to the
// temporary file as it arrives, one signed over its bytes is held in memory until they
// verify; nothing takes the program's place before both hold, and any failure leaves the
// program file as it was and no temporary file behind. A target the package manager owns
// is refused before anything is downloaded or written.
Status download_and_install(const Updater& updater, const Release& release, const ChunkReport& on_chunk,
                            const std::function<void()>& on_downloaded);

// The restart of the program: `program` started with the same arguments and environment,
// then this process ends. Returns only the reason it could not be started.
Status restart_program(const std::filesystem::path& program, const std::vector<std::string>& argv);

// Replaces `target` with `package`: an exclusive temporary file beside it
// (".korvelin.new-XXXXXX", locked and 0600 while it is written), then mode 0755, on
// disk, and renamed over it. Leftovers of earlier installations are removed first.
Status install_file(const std::filesystem::path& target, std::string_view package);

// Removes every ".korvelin.new-*" file in `folder` whose lock is free: what an
// installation left when it was killed mid-write. A file still being written stays.
void remove_install_leftovers(const std::filesystem::path& folder);

}  // namespace korvelin::shell
