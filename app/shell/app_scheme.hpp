#pragma once
// The korvelin:// scheme: serves the embedded interface files to the main window only.
typedef struct _WebKitWebContext WebKitWebContext;

namespace korvelin::shell {

inline constexpr const char* kAppScheme = "korvelin";

// Registers the scheme on `context` (the main window's); every file goes out with the
// content policy header of the configuration.
void register_app_scheme(WebKitWebContext* context);

}  // namespace korvelin::shell
