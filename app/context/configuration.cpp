/*
 * Works out where the program's data lies and builds its context from a lookup function. Variables
 * are read through that `Lookup`, so a caller can supply a map in place of the process
 * environment; only the account's home folder is asked of the system directly.
 * `read_configuration` starts from the defaults of `over_folder` and then overrides the display,
 * home and seed.
 */
#include "context/configuration.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <system_error>
#include <vector>

#include "base/version.hpp"

namespace korvelin::context {
namespace {

namespace fs = std::filesystem;

// Unset and empty look the same to callers of this.
std::string value_of(const Lookup& env, std::string_view name) { return env(name).value_or(std::string()); }

// A base folder taken from the environment only when it is absolute: a relative one
// would put the user's money wherever the program happened to be started.
bool usable_base(const std::string& value) { return !value.empty() && fs::path(value).is_absolute(); }

fs::path home_dir(const Lookup& env) {
    std::string home = value_of(env, "HOME");
    if (usable_base(home)) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // The call returns 0 with `found` null when the account has no entry, so both are tested.
    // `pw_dir` points into `buffer` and is copied into the returned path.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && usable_base(found->pw_dir))
        return found->pw_dir;
    return fs::path("/");
}

fs::path full_path(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) return path;
    // Normalising works on the text alone, so the folder need not exist and links are not
    // resolved: "/a/../b" becomes "/b".
    return absolute.lexically_normal();
}

}  // namespace

Lookup process_environment() {
    return [](std::string_view name) -> std::optional<std::string> {
        // `getenv` needs a terminated string, which a `string_view` does not promise, hence the
        // copy.
        const char* value = std::getenv(std::string(name).c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

fs::path data_root(const Lookup& env) {
    std::string own = value_of(env, "KORVELIN_DATA");
    // Taken as the data folder itself, with no `kIdentifier` appended.
    if (!own.empty()) return full_path(own);

    fs::path base;
    if (std::string appdata = value_of(env, "APPDATA"); usable_base(appdata))
        base = appdata;
    else if (std::string xdg = value_of(env, "XDG_DATA_HOME"); usable_base(xdg))
        base = xdg;
    else
        base = home_dir(env) / ".local" / "share";
    return full_path(base / kIdentifier);
}

Context read_configuration(const Lookup& env, pdf::ReadPdf read_pdf, bankfiles::ReadTable read_table) {
    Context context = over_folder(data_root(env), std::move(read_pdf), std::move(read_table));
    if (env("KORVELIN_ANON") == std::optional<std::string>("1")) context.display = view::Display::anonymised;
    context.home = value_of(env, "HOME");
    context.seed = std::random_device{}();
    return context;
}

}  // namespace korvelin::context
