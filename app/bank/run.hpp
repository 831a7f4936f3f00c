#pragma once
// What the connector does to the bank's window before it drives the page in it.
#include "bank/site.hpp"
#include "base/result.hpp"
#include "shell/web_windows.hpp"

namespace korvelin::bank::run {

// Brings the site's window to the front, or makes it on the start page: true when a new
// window was made.
Result<bool> open_window(const shell::Windows& windows, const BankSite& site);

// Passes while the window's page is an https page of the site's host, whatever its path
// (the login pages too); otherwise "окно банка ушло с {host} — вернитесь на сайт банка".
Status check_on_bank_site(const shell::Windows& windows, const BankSite& site);

}  // namespace korvelin::bank::run
