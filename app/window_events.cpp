#include "window_events.hpp"

#include "bank/site.hpp"
#include "bank/window.hpp"

namespace korvelin::main {

// A bank window left open would keep the program running without its main window.
void on_window_event(const shell::Windows& windows, std::string_view window_label, WindowEvent event) {
    if (window_label != "main" || event != WindowEvent::CloseRequested) return;
    for (const bank::BankSite& site : bank::SITES) bank::close_window(windows, site);
}

}  // namespace korvelin::main
