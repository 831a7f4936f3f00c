#pragma once
// The bank sites the connector works in: one row a bank, found by the bank's id.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvelin::bank {

struct BankSite {
    std::string id;          // the bank's id in the catalogue: "t-bank"
    std::string name;        // its display name: "Т-Банк"
    std::string start_url;   // the page a new window opens: the personal cabinet
    std::string host;        // the only host the window counts as the bank's site
    std::string path_prefix; // the cabinet pages: a path that begins with this
    // A test's own certificate (PEM), accepted for `host` only. Empty in every row of
    // SITES: bank pages are shown only with a certificate that checks out.
    std::string trusted_certificate;
    // The page scripts, each the text of one function expression: the statements script
    // takes the job list, the accounts script nothing.
    std::string_view statements_script = {};
    std::string_view accounts_script = {};
};

// The page scripts of the bank's cabinet, compiled in.
extern const std::string_view kTBankStatementsScript;
extern const std::string_view kTBankAccountsScript;

// The bank's web host, in the start page and the site check alike.
inline constexpr std::string_view kTBankHost = "www.tbank.ru";

extern const std::array<BankSite, 1> SITES;

// The row whose id is exactly `id`, or nullptr.
const BankSite* find_site(std::string_view id);
// "банк {id} не поддерживается", the answer when no row has the id.
std::string unsupported_bank(std::string_view id);

// "bank-t-bank": the one window a site may have.
std::string window_label(const BankSite& site);
// <data>/webview/<id>: the window's cookies, storage and cache, kept after it closes.
std::filesystem::path browser_data_dir(const std::filesystem::path& data_root, const BankSite& site);

}  // namespace korvelin::bank
