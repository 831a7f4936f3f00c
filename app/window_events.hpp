#pragma once
// The window-event hook: closing the main window also closes the bank's window.
#include <string_view>

namespace korvelin::main {

enum class WindowEvent { CloseRequested, Other };

// The label is the window's ("main", "bank-t-bank"). Never prevents the close.
void on_window_event(std::string_view window_label, WindowEvent event);

}  // namespace korvelin::main
