/*
 * Gathers what the about page shows from the app's context, the startup cells and the parsers'
 * catalogue. The bank list is built once and shared, while the rest is read on each call.
 */
#include "commands/about.hpp"

#include <vector>

#include "base/version.hpp"
#include "parsers/catalogue.hpp"
#include "state/startup_cells.hpp"

namespace korvelin::commands {

std::span<const records::SupportedBank> supported_banks() {
    // Built on the first call, which the language makes thread-safe, and never changed after, so
    // the returned span stays valid.
    static const std::vector<records::SupportedBank> banks = [] {
        std::vector<records::SupportedBank> read;
        for (const parsers::Bank& bank : parsers::bank_catalogue()) {
            // A zero place keeps the bank off the list.
            if (bank.format_place == 0) continue;
            const std::string_view name = bank.identity.listed_name.empty() ? bank.identity.name : bank.identity.listed_name;
            read.push_back({std::string(bank.identity.id), std::string(name), std::string(bank.document)});
        }
        return read;
    }();
    return banks;
}

std::string home_relative(std::string_view path, std::string_view home) {
    // "/home/anna/" is the same folder as "/home/anna".
    while (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
    if (home.empty() || home == "/" || !path.starts_with(home)) return std::string(path);
    // With home "/home/anna/" and path "/home/anna/data", home is trimmed to "/home/anna", the
    // rest is "/data" and the result "~/data". The home folder itself leaves an empty rest and
    // gives "~".
    const std::string_view rest = path.substr(home.size());
    // /home/annabel is not under /home/anna.
    if (!rest.empty() && rest.front() != '/') return std::string(path);
    std::string relative(1, '~');
    relative.append(rest);
    return relative;
}

records::AboutInfo about(const App& app) {
    records::AboutInfo info;
    info.version = kVersion;
    info.dev = false;
    info.data_dir = home_relative(app.context.data.root.string(), app.context.home);
    info.startup_error = main::startup_error();
    info.previous_version = main::previous_version();
    const auto banks = supported_banks();
    info.banks.assign(banks.begin(), banks.end());
    return info;
}

}  // namespace korvelin::commands
