#pragma once
// The window-event hook: closing the main window also closes every bank site's window.
#include <string_view>

#include "shell/web_windows.hpp"

namespace korvelin::main {

enum class WindowEvent { CloseRequested, Other };

// The label is the window's ("main", "bank-t-bank"). Never prevents the close.
void on_window_event(const shell::Windows& windows, std::string_view window_label, WindowEvent event);

}  // namespace korvelin::main
