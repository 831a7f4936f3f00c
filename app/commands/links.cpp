#include "commands/links.hpp"

#include <fmt/format.h>

#include <chrono>
#include <optional>
#include <string>

#include "shell/process.hpp"

namespace korvelin::commands {
namespace {

struct Link {
    std::string_view key;
    std::string_view address;
};

// How long the launcher is waited for; the browser it may start is not.
constexpr std::chrono::milliseconds kLauncherWait{2000};

// Constants of the program only; nothing of an address comes from the page.
constexpr Link kLinks[] = {
    {"tinvest_tokens", "https://www.tbank.ru/invest/settings/api/"},
};

}  // namespace

std::optional<std::string_view> link_address(std::string_view key) {
    for (const Link& link : kLinks)
        if (link.key == key) return link.address;
    return std::nullopt;
}

Status open_link(records::OpenLinkArgs link) {
    const std::optional<std::string_view> address = link_address(link.key);
    // Only https pages go to the browser, whatever the list may once hold.
    if (!address || !address->starts_with("https://")) return fail(::fmt::format("неизвестная ссылка: {}", link.key));
    // Without a desktop xdg-open may run the browser itself in the foreground: a launcher
    // still running after the wait counts as opened and is reaped in the background.
    Result<std::optional<int>> exit_code = shell::run_and_wait_at_most({"xdg-open", std::string(*address)}, kLauncherWait);
    if (!exit_code) return fail(::fmt::format("браузер не открылся: {}", exit_code.error()));
    if (*exit_code && **exit_code != 0) return fail(::fmt::format("браузер не открылся: {}", *address));
    return {};
}

}  // namespace korvelin::commands
