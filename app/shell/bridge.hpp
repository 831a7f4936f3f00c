#pragma once
// The command bridge between the interface and the backend.
//
// In the page, a user script defines the frozen object window.__KORVELIN_BRIDGE__:
//   invoke(cmd, args) -> Promise: resolves with the command's JSON result, rejects with
//                        the Russian error text (a string);
//   listen(event, handler) -> a function that removes the handler;
//   _emit(event, payload)  -> how the backend delivers an event.
// Calls arrive through a script message handler with reply, only from the main window
// while it shows the app origin, and go to the router.
#include <functional>
#include <string>
#include <string_view>

#include "base/result.hpp"

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace korvelin::shell {

// Answers one call, exactly once, from any thread: the result as JSON text, or the
// user's message.
using Reply = std::function<void(Result<std::string>)>;

// Takes one call on the main thread and must never block it: it starts the command's
// work elsewhere (the command pool) and returns true, or returns false when no command
// has that name, and the bridge then refuses the call with command_not_found. `args` is
// the JSON text of the arguments, "{}" without any.
using Router = std::function<bool(const std::string& command, std::string args, Reply reply)>;

// The refusal of a command name that matches no command: "нет такой команды: {name}".
std::string command_not_found(std::string_view command);

// Delivers an event to the main window's page listeners; `payload_json` is JSON text
// ("null" for none). Callable from any thread; without a main window nothing happens.
void emit(std::string_view event, std::string_view payload_json);

// The page's side of the bridge (the user script).
std::string bridge_script();

// Installs the bridge into the main view's content manager; calls go to `router`.
void install_bridge(WebKitUserContentManager* content, WebKitWebView* main_view, Router router);

}  // namespace korvelin::shell
