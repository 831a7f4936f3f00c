#pragma once
// The one place that names the running version and the program's identity. The build
// reads these lines too (desktop/desktop.cmake): the desktop entry, the AppStream file,
// the manual page and the Debian package take their values from here.
namespace korvelin {

inline constexpr const char* kVersion = "1.22.2";
inline constexpr const char* kIdentifier = "app.korvelin.desktop";
inline constexpr const char* kProductName = "Корвелин";
inline constexpr const char* kDescription = "Корвелин — банк из выписок";
inline constexpr const char* kPackageName = "korvelin-app";
inline constexpr const char* kLicence = "MIT";

}  // namespace korvelin
