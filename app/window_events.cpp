#include "window_events.hpp"

#include "bank/site.hpp"
#include "bank/window.hpp"
#include "statement/bank.hpp"

namespace korvelin::main {

void on_window_event(const shell::Windows& windows, std::string_view window_label, WindowEvent event) {
    if (window_label != "main" || event != WindowEvent::CloseRequested) return;
    if (const bank::BankSite* site = bank::find_site(statement::bank_id::tbank)) bank::close_window(windows, *site);
}

}  // namespace korvelin::main
