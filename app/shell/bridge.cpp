#include "shell/bridge.hpp"

#include <fmt/format.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "shell/bridge_call.hpp"
#include "shell/config.hpp"
#include "shell/main_thread.hpp"
#include "shell/main_window.hpp"

namespace korvelin::shell {

namespace {

constexpr const char* kHandlerName = "korvelin";

// The page's bridge. A reply is one string: "r" and the result's JSON text, or "e" and
// the error text, so the page gets the backend's message exactly, as a string.
constexpr std::string_view kBridgeScript = R"JS((() => {
  'use strict';
  const channel = window.webkit && window.webkit.messageHandlers &&
    window.webkit.messageHandlers.korvelin;
  if (!channel || window.__KORVELIN_BRIDGE__) return;
  const post = channel.postMessage.bind(channel);
  const listeners = new Map();
  const settle = (reply) => {
    if (typeof reply !== 'string' || reply.length === 0) throw 'пустой ответ окна';
    if (reply[0] === 'r') return JSON.parse(reply.slice(1));
    throw reply.slice(1);
  };
  const bridge = Object.freeze({
    invoke(cmd, args) {
      let text;
      try {
        text = JSON.stringify(args === undefined ? {} : args);
      } catch (e) {
        return Promise.reject(String(e && e.message ? e.message : e));
      }
      return post({ cmd: String(cmd), args: text === undefined ? 'null' : text })
        .then(settle, (e) => { throw String(e && e.message ? e.message : e); });
    },
    listen(event, handler) {
      if (typeof handler !== 'function') throw new TypeError('handler is not a function');
      const name = String(event);
      const entry = { handler };
      if (!listeners.has(name)) listeners.set(name, new Set());
      listeners.get(name).add(entry);
      return () => { const set = listeners.get(name); if (set) set.delete(entry); };
    },
    _emit(event, payload) {
      const set = listeners.get(String(event));
      if (!set) return;
      for (const entry of [...set]) {
        try { entry.handler(payload); } catch (e) { setTimeout(() => { throw e; }); }
      }
    },
  });
  Object.defineProperty(window, '__KORVELIN_BRIDGE__', {
    value: bridge, enumerable: false, configurable: false, writable: false,
  });
})();
)JS";

struct BridgeState {
    Router router;
    WebKitWebView* main_view;  // owned by the window; the state dies with the content manager
};

// A pending reply: answered once, on the main thread.
struct PendingReply {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
};

void answer(PendingReply pending, const std::string& text) {
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    JSCValue* value = jsc_value_new_string_from_bytes(pending.context, bytes);
    webkit_script_message_reply_return_value(pending.reply, value);
    g_object_unref(value);
    g_bytes_unref(bytes);
    webkit_script_message_reply_unref(pending.reply);
    g_object_unref(pending.context);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
    const auto* state = static_cast<const BridgeState*>(data);
    // Only the main window's own page may call commands: a page that is not ours (were
    // one ever to load there) gets nothing.
    const char* uri = webkit_web_view_get_uri(state->main_view);
    if (!uri || !std::string_view(uri).starts_with(config::app().app_origin)) {
        webkit_script_message_reply_return_error_message(reply, "команды доступны только странице приложения");
        return TRUE;
    }
    Result<BridgeCall> call = read_call(message);
    if (!call) {
        webkit_script_message_reply_return_error_message(reply, call.error().c_str());
        return TRUE;
    }
    PendingReply pending{webkit_script_message_reply_ref(reply),
                         JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))};
    // The page's promise is settled on the main thread, whichever thread answers.
    Reply settle = [pending](Result<std::string> result) {
        std::string text(1, result ? 'r' : 'e');
        if (!result)
            text += result.error();
        else if (result->empty())
            text += "null";
        else
            text += *result;
        run_on_main([pending, text = std::move(text)] { answer(pending, text); });
    };
    // Arguments are parsed by the command on a worker: a statement file arrives as a
    // JSON array of many megabytes, and the window must not wait for it.
    if (!state->router(call->command, std::move(call->args), settle)) settle(fail(command_not_found(call->command)));
    return TRUE;
}

}  // namespace

std::string bridge_script() { return std::string(kBridgeScript); }

void install_bridge(WebKitUserContentManager* content, WebKitWebView* main_view, Router router) {
    const std::string allowed = std::string(config::app().app_origin) + "*";
    const char* allow_list[] = {allowed.c_str(), nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(kBridgeScript.data(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);

    auto* state = new BridgeState{std::move(router), main_view};
    const std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
    g_signal_connect_data(content, signal.c_str(), G_CALLBACK(on_message), state,
                          [](gpointer data, GClosure*) { delete static_cast<BridgeState*>(data); },
                          GConnectFlags(0));
    webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName, nullptr);
}

void emit(std::string_view event, std::string_view payload_json) {
    const std::string script = ::fmt::format("window.__KORVELIN_BRIDGE__&&window.__KORVELIN_BRIDGE__._emit({},{});",
                                             nlohmann::json(std::string(event)).dump(), payload_json);
    run_on_main([script] {
        if (WebKitWebView* view = main_web_view())
            webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                                nullptr, nullptr, nullptr, nullptr, nullptr);
    });
}

}  // namespace korvelin::shell
