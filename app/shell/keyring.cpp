#include "shell/keyring.hpp"

#include <libsecret/secret.h>

#include <string>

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

std::string take_message(GError* error) {
    std::string message = error && error->message ? error->message : "неизвестная ошибка";
    if (error) g_error_free(error);
    return message;
}

}  // namespace

Result<std::optional<SecretText>> read_token() {
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(token_schema(), nullptr, &error, "service", kService, "user", kUser,
                                               nullptr);
    if (error) {
        if (found) secret_password_free(found);
        return fail("Хранилище секретов: токен не прочитан (" + take_message(error) + ")");
    }
    if (!found) return std::optional<SecretText>();
    std::string text(found);
    secret_password_free(found);  // wipes libsecret's copy
    return std::optional<SecretText>(SecretText(std::move(text)));
}

Status write_token(std::string_view token) {
    std::string text;
    text.reserve(token.size());
    text.assign(token);
    GError* error = nullptr;
    secret_password_store_sync(token_schema(), SECRET_COLLECTION_DEFAULT, kLabel, text.c_str(), nullptr, &error,
                               "service", kService, "user", kUser, nullptr);
    wipe(text);
    if (error)
        return fail("Хранилище секретов: запись не удалась (" + take_message(error) + ") — токен не сохранён");
    return {};
}

Status erase_token() {
    GError* error = nullptr;
    secret_password_clear_sync(token_schema(), nullptr, &error, "service", kService, "user", kUser, nullptr);
    if (error) return fail("Хранилище секретов: токен не удалён (" + take_message(error) + ")");
    return {};
}

}  // namespace korvelin::shell::keyring
