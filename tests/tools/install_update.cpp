// install-update: one self-update installation in a process of its own, for the updater's
// tests that limit the installing process or measure it. A child forked from a test
// process whose loopback server threads run could hang for good on an allocator lock one
// of them held at the fork; a fresh process holds none.
//
//   install-update FEED KEY CA TARGET RUNNING [--largest-package BYTES]
//                  [--file-size-limit BYTES | --small-disk SIZE]
//
// KEY is the base64 public key, RUNNING the version the updater runs as. With
// --file-size-limit no file may grow past BYTES; with --small-disk a tmpfs of SIZE (as
// mount takes it, "256k") covers TARGET's folder, seen by this process only, and TARGET is
// written into it again. Prints one JSON line: {"answer":"installed" or the error,
// "growth_kb": how far the peak memory rose during the installation, and with
// --small-disk "program" (TARGET's bytes after it) and "beside" (the other names in its
// folder)}. An answer "no disk" or "no limit" means the setting could not be made here.
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "commands/app.hpp"
#include "commands/update.hpp"
#include "state/app_state.hpp"
#include "net/http.hpp"
#include "shell/updater.hpp"

namespace {

namespace fs = std::filesystem;

std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

long peak_kb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

bool limit_file_size(const char* bytes) {
    const rlim_t most = std::strtoull(bytes, nullptr, 10);
    const rlimit limit{.rlim_cur = most, .rlim_max = most};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

bool mount_small_disk(const fs::path& target, const char* size) {
    const std::string kept = file_bytes(target);
    const std::string options = std::string("size=") + size;
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", target.parent_path().c_str(), "tmpfs", 0, options.c_str()) != 0)
        return false;
    std::ofstream(target, std::ios::binary) << kept;
    return true;
}

void say(const nlohmann::json& out) {
    std::cout << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
}

int usage() {
    std::fprintf(stderr,
                 "usage: install-update FEED KEY CA TARGET RUNNING [--largest-package BYTES]\n"
                 "       [--file-size-limit BYTES | --small-disk SIZE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace korvelin;
    if (argc < 6 || argc % 2 != 0) return usage();
    const fs::path target = argv[4];
    auto updater = std::make_shared<shell::Updater>();
    updater->settings = shell::UpdaterSettings{
        .feed_url = argv[1],
        .public_key = argv[2],
        .running_version = argv[5],
        .extra_ca_file = argv[3],
        .target = target,
        .restart = [] { return Status{}; },
    };
    const char* file_size_limit = nullptr;
    const char* small_disk = nullptr;
    for (int i = 6; i < argc; i += 2) {
        const std::string_view option = argv[i];
        if (option == "--largest-package")
            updater->settings.largest_package = std::strtoull(argv[i + 1], nullptr, 10);
        else if (option == "--file-size-limit" && !small_disk)
            file_size_limit = argv[i + 1];
        else if (option == "--small-disk" && !file_size_limit)
            small_disk = argv[i + 1];
        else
            return usage();
    }
    if (file_size_limit && !limit_file_size(file_size_limit)) {
        say({{"answer", "no limit"}});
        return 0;
    }
    if (small_disk && !mount_small_disk(target, small_disk)) {
        say({{"answer", "no disk"}});
        return 0;
    }
    // No data folder and no statement: the update commands take only the updater.
    const pdf::ReadPdf no_statements = [](const pdf::PdfFile&, const pdf::Bands&) -> Result<pdf::BandLines> {
        return fail("выписки здесь не читаются");
    };
    const bankfiles::ReadTable no_tables = [](const bankfiles::TableFile&) -> Result<bankfiles::Table> {
        return fail("выписки здесь не читаются");
    };
    const context::Context context = context::over_folder({}, no_statements, no_tables);
    // Never asked for a book: the update commands read nothing of the data folder.
    state::AppState state{context.data.database, context.opener};
    const commands::App app{.context = context, .state = state, .emit = {}, .updater = updater};
    // A program has loaded its network library by the time it installs an update (the
    // library comes with a run's first transfer): loading it is not the installation's.
    net::curl_user_agent();

    // From here the peak counts the installation's own pages only.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = peak_kb();
    const Status installed = commands::update_install(app);
    nlohmann::json out = {{"answer", installed ? std::string("installed") : installed.error()},
                          {"growth_kb", peak_kb() - before}};
    if (small_disk) {
        out["program"] = file_bytes(target);
        out["beside"] = nlohmann::json::array();
        for (const auto& entry : fs::directory_iterator(target.parent_path()))
            if (entry.path() != target) out["beside"].push_back(entry.path().filename().string());
    }
    say(out);
    return 0;
}
