#pragma once
// The program's default window icon: a 32 × 32 RGBA bitmap compiled into the program,
// made at build time from the icon's drawing (desktop/korvelin.svg) by
// desktop/icon_bitmap.cpp. Every window the shell opens carries it.
#include <cstddef>
#include <span>

namespace korvelin::shell {

inline constexpr int kWindowIconSize = 32;
inline constexpr std::size_t kWindowIconBytes = std::size_t{kWindowIconSize} * kWindowIconSize * 4;

// Rows top to bottom, each pixel red, green, blue, alpha (not premultiplied).
std::span<const unsigned char, kWindowIconBytes> window_icon_rgba();

// Makes the bitmap the default icon of every window opened afterwards. Main thread, after
// the display is open.
void set_default_window_icon();

}  // namespace korvelin::shell
