#pragma once
// The one place that names the running version and the identifier.
namespace korvelin {

inline constexpr const char* kVersion = "1.22.2";
inline constexpr const char* kIdentifier = "app.korvelin.desktop";
inline constexpr const char* kProductName = "Корвелин";

}  // namespace korvelin
