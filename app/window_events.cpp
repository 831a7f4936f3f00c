#include "window_events.hpp"

namespace korvelin::main {

void on_window_event(std::string_view window_label, WindowEvent event) {
    if (window_label != "main" || event != WindowEvent::CloseRequested) return;
    // The bank's window closes here once the bank connector is built; until then the
    // main window is the only one.
}

}  // namespace korvelin::main
