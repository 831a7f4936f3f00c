#include "shell/bridge_call.hpp"

namespace korvelin::shell {

namespace {

// The string's length as the page counts it, read before the string is copied out.
double string_length(JSCValue* value) {
    JSCValue* length = jsc_value_object_get_property(value, "length");
    const double units = length && jsc_value_is_number(length) ? jsc_value_to_double(length) : 0;
    if (length) g_object_unref(length);
    return units;
}

enum class Property { read, not_string, too_long };

// The message's property `name` into `text` when it is a string of at most `most` units.
Property string_property(JSCValue* message, const char* name, double most, std::string& text) {
    JSCValue* value = jsc_value_object_get_property(message, name);
    Property outcome = Property::read;
    if (!value || !jsc_value_is_string(value)) {
        outcome = Property::not_string;
    } else if (string_length(value) > most) {
        outcome = Property::too_long;
    } else {
        GBytes* bytes = jsc_value_to_string_as_bytes(value);
        gsize size = 0;
        const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        text.assign(data ? data : "", size);
        g_bytes_unref(bytes);
    }
    if (value) g_object_unref(value);
    return outcome;
}

}  // namespace

Result<BridgeCall> read_call(JSCValue* message, double most) {
    BridgeCall call;
    if (!jsc_value_is_object(message) ||
        string_property(message, "cmd", kMaxCommandLength, call.command) != Property::read)
        return fail("неверный вызов команды");
    // A call's arguments past what a statement file makes are refused before they are
    // copied; only a file's import and preview say so in the file's words, its kind and
    // name unread.
    const Property args = string_property(message, "args", most, call.args);
    if (args == Property::too_long && (call.command == "import_pdf" || call.command == "file_preview"))
        return fail("файл не открывается: файл больше 50 МиБ");
    if (args != Property::read) return fail("неверный вызов команды");
    return call;
}

}  // namespace korvelin::shell
