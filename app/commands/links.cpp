#include "commands/links.hpp"

#include <fmt/format.h>

#include <chrono>
#include <optional>
#include <string>

#include "commands/wrap.hpp"
#include "commands/wrappers.hpp"
#include "records/command_args.hpp"
#include "shell/process.hpp"

namespace korvelin::commands {
namespace {

struct Link {
    std::string_view key;
    std::string_view address;
};

// Constants of the program only; nothing of an address comes from the page.
constexpr std::chrono::milliseconds kLauncherWait{2000};

constexpr Link kLinks[] = {
    {"tinvest_tokens", "https://www.tbank.ru/invest/settings/api/"},
};

}  // namespace

std::optional<std::string_view> link_address(std::string_view key) {
    for (const Link& link : kLinks)
        if (link.key == key) return link.address;
    return std::nullopt;
}

Status open_link(std::string_view key) {
    const std::optional<std::string_view> address = link_address(key);
    // Only https pages go to the browser, whatever the list may once hold.
    if (!address || !address->starts_with("https://")) return fail(::fmt::format("неизвестная ссылка: {}", key));
    // Without a desktop xdg-open may run the browser itself in the foreground: a launcher
    // still running after the wait counts as opened and is reaped in the background.
    Result<std::optional<int>> exit_code = shell::run_and_wait_at_most({"xdg-open", std::string(*address)}, kLauncherWait);
    if (!exit_code) return fail(::fmt::format("браузер не открылся: {}", exit_code.error()));
    if (*exit_code && **exit_code != 0) return fail(::fmt::format("браузер не открылся: {}", *address));
    return {};
}

Answer wrapper::open_link(const App&, const std::string& args) {
    return with_args<records::OpenLinkArgs>("open_link", args, [](records::OpenLinkArgs call) {
        return encode(commands::open_link(call.key));
    });
}

}  // namespace korvelin::commands
