#include "shell/keyring.hpp"

#include <libsecret/secret.h>

#include <mutex>
#include <string>

#include "base/unicode.hpp"

namespace korvelin::shell::keyring {
namespace {

// Matched by its attributes only, so an item another tool stored under the same
// service and user is the same item.
const SecretSchema* token_schema() {
    static const SecretSchema schema = {
        kService,
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

constexpr const char* kLabel = "app.korvelin.desktop.tinvest/token";

// One call into the store at a time. Commands reach it from several pool threads, while
// libsecret's blocking calls share one service proxy and session between their callers
// and its documentation promises nothing to callers on several threads at once. A token
// is read or written rarely, so waiting costs nothing.
std::mutex& store_mutex() {
    static std::mutex mutex;
    return mutex;
}

bool session_bus_reachable() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (error) g_error_free(error);
    if (!bus) return false;
    g_object_unref(bus);
    return true;
}

// The most of the service's own words that an answer carries.
constexpr std::size_t kReasonChars = 200;

// Why the store failed, in the user's words where the failure is a known one: the
// library's own text is English and names its internals.
std::string take_reason(GError* error) {
    std::string reason;
    if (!session_bus_reachable()) {
        reason = "нет сеансовой шины";
    } else if (error && error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) {
        reason = "хранилище заблокировано";
    } else if (error && error->domain == G_DBUS_ERROR &&
               (error->code == G_DBUS_ERROR_SERVICE_UNKNOWN || error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
                error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND || error->code == G_DBUS_ERROR_SPAWN_EXEC_FAILED ||
                error->code == G_DBUS_ERROR_SPAWN_CHILD_EXITED || error->code == G_DBUS_ERROR_SPAWN_FAILED)) {
        reason = "нет службы секретов";
    } else if (error && error->message) {
        // A failure named nowhere above: the service's own words, never a bare number;
        // a peer's text, so bounded and made one clean line.
        reason = "служба секретов отказала: " +
                 unicode::squeeze_spaces(unicode::sanitize_utf8(unicode::first_chars(error->message, kReasonChars)));
    } else {
        reason = "служба секретов отказала";
    }
    if (error) g_error_free(error);
    return reason;
}

}  // namespace

Result<std::optional<SecretText>> read_token() {
    std::lock_guard lock(store_mutex());
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(token_schema(), nullptr, &error, "service", kService, "user", kUser,
                                               nullptr);
    if (error) {
        if (found) secret_password_free(found);
        return fail("хранилище секретов недоступно: " + take_reason(error));
    }
    if (!found) return std::optional<SecretText>();
    std::string text(found);
    secret_password_free(found);  // wipes libsecret's copy
    return std::optional<SecretText>(SecretText(std::move(text)));
}

namespace {

// Puts `text` into the first item that holds the token, whoever stored it, and deletes
// any others, so that the store keeps exactly one; stores a new item when there is none.
bool replace_secret(const std::string& text, GError** error) {
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error);
    if (!service) return false;
    GHashTable* attributes = secret_attributes_build(token_schema(), "service", kService, "user", kUser, nullptr);
    GList* items = secret_service_search_sync(service, token_schema(), attributes,
                                              static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK),
                                              nullptr, error);
    bool done = !*error;
    if (done && !items) {
        done = secret_password_store_sync(token_schema(), SECRET_COLLECTION_DEFAULT, kLabel, text.c_str(), nullptr,
                                          error, "service", kService, "user", kUser, nullptr);
    } else if (done) {
        SecretValue* value = secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain");
        done = secret_item_set_secret_sync(SECRET_ITEM(items->data), value, nullptr, error);
        secret_value_unref(value);
        for (GList* other = items->next; done && other; other = other->next)
            done = secret_item_delete_sync(SECRET_ITEM(other->data), nullptr, error);
    }
    g_list_free_full(items, g_object_unref);
    g_hash_table_unref(attributes);
    g_object_unref(service);
    return done && !*error;
}

}  // namespace

Status write_token(std::string_view token) {
    std::string text;
    text.reserve(token.size());
    text.assign(token);
    GError* error = nullptr;
    bool stored = false;
    {
        std::lock_guard lock(store_mutex());
        stored = replace_secret(text, &error);
    }
    wipe(text);
    if (!stored)
        return fail("Хранилище секретов: запись не удалась (" + take_reason(error) + ") — токен не сохранён");
    return {};
}

Status erase_token() {
    std::lock_guard lock(store_mutex());
    GError* error = nullptr;
    secret_password_clear_sync(token_schema(), nullptr, &error, "service", kService, "user", kUser, nullptr);
    if (error) return fail("Хранилище секретов: токен не удалён (" + take_reason(error) + ")");
    return {};
}

}  // namespace korvelin::shell::keyring
