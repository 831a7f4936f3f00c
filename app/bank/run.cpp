#include "bank/run.hpp"

#include <fmt/format.h>

#include <string>

#include "net/url.hpp"

namespace korvelin::bank::run {
namespace {

constexpr int kWindowWidth = 1180;
constexpr int kWindowHeight = 860;

}  // namespace

Result<bool> open_window(const shell::Windows& windows, const BankSite& site) {
    const std::string label = window_label(site);
    if (windows.exists(label)) {
        // The window keeps its page; only focusing it must work.
        (void)windows.show(label);
        (void)windows.unminimize(label);
        KRV_CHECK(windows.focus(label));
        return false;
    }
    if (Result<net::UrlParts> start = net::url_parts(site.start_url); !start)
        return fail(::fmt::format("адрес банка: {}", start.error()));
    const shell::WebWindowSpec spec{.label = label,
                                    .url = site.start_url,
                                    .title = ::fmt::format("{} — Корвелин", site.name),
                                    .width = kWindowWidth,
                                    .height = kWindowHeight,
                                    .data_dir = browser_data_dir(site),
                                    .trusted_certificate = site.trusted_certificate,
                                    .trusted_host = site.trusted_certificate.empty() ? std::string() : site.host};
    if (Status created = windows.create(spec); !created)
        return fail(::fmt::format("окно банка не открылось: {}", created.error()));
    return true;
}

Status check_on_bank_site(const shell::Windows& windows, const BankSite& site) {
    KRV_TRY(const std::string address, windows.url(window_label(site)));
    Result<net::UrlParts> page = net::url_parts(address);
    if (page && page->scheme == "https" && page->host == site.host) return {};
    return fail(::fmt::format("окно банка ушло с {} — вернитесь на сайт банка", site.host));
}

}  // namespace korvelin::bank::run
