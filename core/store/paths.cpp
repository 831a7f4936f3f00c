#include "store/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "base/version.hpp"

namespace korvelin::store {
namespace {

namespace fs = std::filesystem;

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// A base folder taken from the environment only when it is absolute: a relative one
// would put the user's money wherever the program happened to be started.
bool usable_base(const std::string& value) { return !value.empty() && fs::path(value).is_absolute(); }

fs::path home_dir() {
    std::string home = env("HOME");
    if (usable_base(home)) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && usable_base(found->pw_dir))
        return found->pw_dir;
    return fs::path("/");
}

fs::path full_path(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) return path;
    return absolute.lexically_normal();
}

}  // namespace

fs::path data_dir() {
    std::string own = env("KORVELIN_DATA");
    if (!own.empty()) return full_path(own);

    fs::path base;
    if (std::string appdata = env("APPDATA"); usable_base(appdata))
        base = appdata;
    else if (std::string xdg = env("XDG_DATA_HOME"); usable_base(xdg))
        base = xdg;
    else
        base = home_dir() / ".local" / "share";
    return full_path(base / kIdentifier);
}

fs::path db_path() { return data_dir() / "data" / "korvelin.db"; }

fs::path statement_dir() { return data_dir() / "statement"; }

fs::path inbox_dir() { return data_dir() / "statement" / "inbox"; }

fs::path registry_json_path() { return data_dir() / "statement" / "registry.json"; }

}  // namespace korvelin::store
