#include "commands/about.hpp"

#include <cstdlib>

#include "base/version.hpp"
#include "startup.hpp"
#include "store/paths.hpp"

namespace korvelin::commands {

std::span<const records::SupportedBank> supported_banks() {
    static const records::SupportedBank kBanks[] = {
        {"t-bank", "Т-Банк", "«Справка о движении средств» по счёту"},
        {"alfa", "Альфа-Банк", "«Выписка по счёту»"},
        {"dom-rf", "ДОМ.РФ", "«Выписка по счёту», отдельно по каждому договору"},
        {"yandex", "Яндекс Банк", "«Выписка по договору»"},
        {"ozon", "Озон Банк", "«Справка о движении средств»"},
        {"rshb", "РСХБ", "«Выписка по карточному счёту»"},
        {"cifra", "Цифра банк", "«Выписка по лицевому счёту»"},
        {"sber", "Сбербанк", "«Выписка по счёту дебетовой карты» в СберБанк Онлайн"},
        {"freedom", "Freedom Bank KZ", "«Выписка по счёту»"},
    };
    return kBanks;
}

std::string home_relative(std::string_view path, std::string_view home) {
    // "/home/anna/" is the same folder as "/home/anna".
    while (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
    if (home.empty() || home == "/" || !path.starts_with(home)) return std::string(path);
    const std::string_view rest = path.substr(home.size());
    // /home/annabel is not under /home/anna.
    if (!rest.empty() && rest.front() != '/') return std::string(path);
    std::string relative(1, '~');
    relative.append(rest);
    return relative;
}

records::AboutInfo about() {
    records::AboutInfo info;
    info.version = kVersion;
    info.dev = false;
    const char* home = std::getenv("HOME");
    info.data_dir = home_relative(store::data_dir().string(), home ? home : "");
    info.startup_error = main::startup_error();
    info.previous_version = main::previous_version();
    const auto banks = supported_banks();
    info.banks.assign(banks.begin(), banks.end());
    return info;
}

}  // namespace korvelin::commands
