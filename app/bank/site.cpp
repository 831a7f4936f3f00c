/*
 * Builds the table of bank sites during static initialisation and derives from a row the names
 * used for it elsewhere. The window label and the browser data folder both come from the row's id,
 * so changing an id would leave the site's open window unfound and its stored cookies behind in
 * the old folder.
 */
#include "bank/site.hpp"

#include <fmt/format.h>

#include "statement/bank.hpp"

namespace korvelin::bank {
namespace {

BankSite tbank_site() {
    const statement::BankIdentity* bank = statement::find_bank_identity(statement::bank_id::tbank);
    return BankSite{.id = std::string(bank->id),
                    .name = std::string(bank->name),
                    .start_url = ::fmt::format("https://{}/mybank/", kTBankHost),
                    .host = std::string(kTBankHost),
                    .path_prefix = "/mybank",
                    .trusted_certificate = {},
                    .statements_script = kTBankStatementsScript,
                    .accounts_script = kTBankAccountsScript};
}

}  // namespace

const std::array<BankSite, 1> SITES{tbank_site()};

// The result points into SITES, so it stays valid while the program runs and the caller does not
// own it.
const BankSite* find_site(std::string_view id) {
    for (const BankSite& site : SITES)
        if (site.id == id) return &site;
    return nullptr;
}

std::string unsupported_bank(std::string_view id) { return ::fmt::format("банк {} не поддерживается", id); }

std::string window_label(const BankSite& site) { return "bank-" + site.id; }

std::filesystem::path browser_data_dir(const std::filesystem::path& data_root, const BankSite& site) {
    return data_root / "webview" / site.id;
}

}  // namespace korvelin::bank
